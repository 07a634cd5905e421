// File selection by kind: what each kind asks the host for, the extension rule of the
// save kinds, and cancelling.
#include <gtest/gtest.h>

#include <string>

#include "headless.h"
#include "ui.h"

namespace {

// Plays the host's side of the file dialogs: a test queues an answer in the headless layer, calls
// ui_select_file, then checks the name that comes back and the prompt that the layer recorded.
// Queued answers and recorded prompts are state shared by all tests, so headless_reset runs before
// each of them. An answer has to be queued before the call, because the call takes it and returns
// in one go; with none queued the dialog counts as cancelled and the result is empty.
class UiTest : public ::testing::Test {
  protected:
    void SetUp() override { headless_reset(); }
};

TEST_F(UiTest, EachKindShowsItsDialog) {
    const std::string wav = "WAV files (*.wav)|*.wav\nAll (*.*)|*.*";
    const std::string zvs = "Zilvart snapshot files (*.zvs)|*.zvs\nAll Files (*.*)|*.*";
    const std::string bin = "ROM/BIN files (*.rom;*.bin)|*.rom;*.bin\nAll Files (*.*)|*.*";
    const std::string chr =
        "ROM/BIN/CHR files (*.rom;*.bin;*.chr)|*.rom;*.bin;*chr\nAll Files (*.*)|*.*";
    const std::string ztp = "Zilvart tape files (*.ztp)|*.ztp\nAll Files (*.*)|*.*";
    struct Case {
        FileKind kind;
        bool save;
        std::string title;
        std::string filters;
    };
    const Case cases[] = {
        {FileKind::WavSave, true, "Mentés WAV formátumban", wav},
        {FileKind::WavAttach, false, "WAV kazettaállomány csatolása", wav},
        {FileKind::SnapshotSave, true, "ZVS file mentés", zvs},
        {FileKind::SnapshotLoad, false, "ZVS file beolvasás", zvs},
        {FileKind::BinLoad, false, "ROM/BIN betöltése...", bin},
        {FileKind::CharsetLoad, false, "Karakterkészlet betöltése...", chr},
        {FileKind::BinSave, true, "ROM/BIN kimentése...", bin},
        {FileKind::TapeAttach, false, "ZTP kazettaállomány csatolása...", ztp},
        {FileKind::TapeSave, true, "ZTP kazettaállomány mentése...", ztp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Drops the prompt of the case before, so that the count of 1 and index 0 below refer to
        // this kind alone.
        headless_reset();
        EXPECT_EQ(ui_select_file(c.kind), "");  // no answer: cancelled
        ASSERT_EQ(headless_file_prompts().size(), 1u);
        const auto& prompt = headless_file_prompts()[0];
        EXPECT_EQ(prompt.kind, c.kind);
        EXPECT_EQ(prompt.save, c.save);
        EXPECT_EQ(prompt.title, c.title);
        EXPECT_EQ(prompt.filters, c.filters);
    }
}

// The dot is looked for after the last slash: "dir.d/tape1" has none there and becomes
// "dir.d/tape1.ztp", while the closing dot of "dir/tape1." is enough to leave it alone. A
// cancelled save stays empty instead of turning into a bare ".ztp".
TEST_F(UiTest, SaveKindsAddTheirExtensionToAFileNameWithoutADot) {
    struct Case {
        FileKind kind;
        std::string chosen;
        std::string result;
    };
    const Case cases[] = {
        {FileKind::TapeSave, "tape1", "tape1.ztp"},
        {FileKind::TapeSave, "tape1.old", "tape1.old"},
        {FileKind::TapeSave, "dir.d/tape1",
         "dir.d/tape1.ztp"},  // a dot in a folder is not an extension
        {FileKind::TapeSave, "/home/u/my.dir/tape1", "/home/u/my.dir/tape1.ztp"},
        {FileKind::TapeSave, "dir/tape1.", "dir/tape1."},
        {FileKind::WavSave, "rec", "rec.wav"},
        {FileKind::SnapshotSave, "snap", "snap.zvs"},
        {FileKind::BinSave, "dump", "dump.bin"},
        {FileKind::WavAttach, "rec", "rec"},  // open kinds return the name as chosen
        {FileKind::SnapshotLoad, "dir.d/snap", "dir.d/snap"},
        {FileKind::TapeAttach, "tape1", "tape1"},
        {FileKind::TapeSave, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        headless_answer_file(c.chosen);
        EXPECT_EQ(ui_select_file(c.kind), c.result);
    }
}

TEST_F(UiTest, TheTapePromptIsTheTapeImageSaveDialog) {
    headless_answer_file("out/t");
    EXPECT_EQ(get_ui_prompt_for_filename(), "out/t.ztp");
    ASSERT_EQ(headless_file_prompts().size(), 1u);
    EXPECT_EQ(headless_file_prompts()[0].kind, FileKind::TapeSave);
    EXPECT_TRUE(headless_file_prompts()[0].save);
}

TEST_F(UiTest, RangeKindsCarryTheRangeFieldsBothWays) {
    // The fields go in as the text the dialog first shows and come out as what the user left
    // there. They are plain text at this level: the five digits of "8FFFF" come back unshortened.
    RangeFields range{"4000", "7FFF"};
    headless_answer_range("8000", "8FFFF");
    headless_answer_file("mem");
    EXPECT_EQ(ui_select_file(FileKind::BinSave, &range), "mem.bin");
    EXPECT_EQ(headless_file_prompts()[0].range_shown.start, "4000");
    EXPECT_EQ(headless_file_prompts()[0].range_shown.end, "7FFF");
    EXPECT_EQ(range.start, "8000");
    EXPECT_EQ(range.end, "8FFFF");

    // A kind without range fields leaves the caller's fields alone.
    headless_answer_range("1", "2");
    headless_answer_file("x");
    EXPECT_EQ(ui_select_file(FileKind::SnapshotLoad, &range), "x");
    // Still the value from the BinSave call above; the "1" queued for this dialog was not copied.
    EXPECT_EQ(range.start, "8000");
}

TEST_F(UiTest, AnUnknownKindIsACancelWithoutADialog) {
    // With an answer waiting, an empty result can't be mistaken for a user who cancelled.
    headless_answer_file("x");
    EXPECT_EQ(ui_select_file(static_cast<FileKind>(7)), "");
    EXPECT_TRUE(headless_file_prompts().empty());
}

}  // namespace
