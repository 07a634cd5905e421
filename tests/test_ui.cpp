// File selection by kind: what each kind asks the host for, the extension rule of the
// save kinds, and cancelling.
#include <gtest/gtest.h>

#include <string>

#include "headless.h"
#include "ui.h"

namespace {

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
        int kind;
        bool save;
        std::string title;
        std::string filters;
    };
    const Case cases[] = {
        {2, true, "Mentés WAV formátumban", wav},
        {4, false, "WAV kazettaállomány csatolása", wav},
        {5, true, "ZVS file mentés", zvs},
        {6, false, "ZVS file beolvasás", zvs},
        {8, false, "ROM/BIN betöltése...", bin},
        {9, false, "Karakterkészlet betöltése...", chr},
        {10, true, "ROM/BIN kimentése...", bin},
        {11, false, "ZTP kazettaállomány csatolása...", ztp},
        {12, true, "ZTP kazettaállomány mentése...", ztp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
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

TEST_F(UiTest, SaveKindsAddTheirExtensionToAFileNameWithoutADot) {
    struct Case {
        int kind;
        std::string chosen;
        std::string result;
    };
    const Case cases[] = {
        {12, "tape1", "tape1.ztp"},
        {12, "tape1.old", "tape1.old"},
        {12, "dir.d/tape1", "dir.d/tape1.ztp"},  // a dot in a folder is not an extension
        {12, "/home/u/my.dir/tape1", "/home/u/my.dir/tape1.ztp"},
        {12, "dir/tape1.", "dir/tape1."},
        {2, "rec", "rec.wav"},
        {5, "snap", "snap.zvs"},
        {10, "dump", "dump.bin"},
        {4, "rec", "rec"},  // open kinds return the name as chosen
        {6, "dir.d/snap", "dir.d/snap"},
        {11, "tape1", "tape1"},
        {12, "", ""},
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
    EXPECT_EQ(headless_file_prompts()[0].kind, 12);
    EXPECT_TRUE(headless_file_prompts()[0].save);
}

TEST_F(UiTest, RangeKindsCarryTheRangeFieldsBothWays) {
    RangeFields range{"4000", "7FFF"};
    headless_answer_range("8000", "8FFFF");
    headless_answer_file("mem");
    EXPECT_EQ(ui_select_file(10, &range), "mem.bin");
    EXPECT_EQ(headless_file_prompts()[0].range_shown.start, "4000");
    EXPECT_EQ(headless_file_prompts()[0].range_shown.end, "7FFF");
    EXPECT_EQ(range.start, "8000");
    EXPECT_EQ(range.end, "8FFFF");

    // A kind without range fields leaves the caller's fields alone.
    headless_answer_range("1", "2");
    headless_answer_file("x");
    EXPECT_EQ(ui_select_file(6, &range), "x");
    EXPECT_EQ(range.start, "8000");
}

TEST_F(UiTest, AnUnknownKindIsACancelWithoutADialog) {
    headless_answer_file("x");
    EXPECT_EQ(ui_select_file(7), "");
    EXPECT_TRUE(headless_file_prompts().empty());
}

}  // namespace
