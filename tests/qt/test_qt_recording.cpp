// The desktop's recorders through their menu items and dialogs: the picture saved as PNG
// or bitmap by the kind chosen, a replay recorded and played back to the same machine,
// the speaker's sound and a video started and stopped.
#include <QComboBox>
#include <filesystem>
#include <fstream>

#include "arguments.h"
#include "menu.h"
#include "qt_fixture.h"
#include "recording.h"
#include "replay.h"
#include "status.h"
#include "typing.h"

namespace {

namespace fs = std::filesystem;

// Drives the recorders as a user would: a test first leaves an answer for the next dialog, then
// triggers the menu command that opens it, and afterwards looks at the item's mark, the status
// text and the file written. The machine advances by counted frames, so a recording's length
// follows from run_frames() and not from the clock. Choosing a recorder's item a second time ends
// the recording, and the tests look for the finished file after that.
class RecordingTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        run_frames(100);  // to BASIC's prompt
    }
    // A save dialog with the file kind `label` chosen and `path` typed.
    void then_choose_kind(const fs::path& path, const char* label) {
        // Path and label are captured by value because the lambda runs later, when a command opens
        // the dialog; by then this function has returned and a reference to a temporary path would
        // dangle.
        then([path, label](QDialog& d) {
            auto* fd = qobject_cast<QFileDialog*>(&d);
            ASSERT_NE(fd, nullptr);
            fd->selectNameFilter(QString::fromUtf8(label));
            // This is the object name inside Qt's own file dialog. A native dialog has no such
            // child, and the assertion below would stop the answer there.
            auto* combo = fd->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(combo, nullptr);
            // Selecting a filter from code does not make the combo box send activated(), which Qt
            // keeps for a user's choice. It is sent by hand so that whatever listens for that
            // choice hears of it.
            emit combo->activated(combo->currentIndex());
            fd->selectFile(QString::fromStdString(path.string()));
            // QFileDialog makes accept() protected while QDialog has it public, hence the cast.
            // The call is virtual and still reaches the file dialog's own version.
            static_cast<QDialog*>(fd)->accept();
        });
    }
    static std::vector<uint8_t> head(const fs::path& p, size_t n) {
        std::ifstream f(p, std::ios::binary);
        std::vector<uint8_t> out(n);
        f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
        // Cut to what was really read: a short file gives fewer bytes and a missing one an empty
        // vector, so a comparison fails instead of matching padding zeros.
        out.resize(static_cast<size_t>(f.gcount()));
        return out;
    }
};

TEST_F(RecordingTest, TheRecordersShowTheirDialogs) {
    struct Case {
        int command;
        const char* title;
        bool save;
        std::vector<std::string> filters;
    };
    const std::vector<std::string> replays = {"Zilvart visszajátszás (*.zrp)", "All Files (*.*)"};
    const Case cases[] = {
        {cmd::SavePictureAs, "Kép mentése másként", true, {"PNG kép (*.png)", "BMP kép (*.bmp)"}},
        {cmd::RecordVideo,
         "Videó felvétele",
         true,
         {"MP4 videó (*.mp4)", "WebM videó (*.webm)", "Matroska videó (*.mkv)"}},
        {cmd::RecordSound, "Hang felvétele WAV fájlba", true, {"WAV files (*.wav)", "All (*.*)"}},
        {cmd::RecordReplay, "Visszajátszás felvétele", true, replays},
        {cmd::PlayReplay, "Visszajátszás lejátszása", false, replays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Emptied for each case, so that the count of one below speaks of this command alone. No
        // answer is queued, and the dialog is cancelled.
        seen.clear();
        trigger(c.command);
        ASSERT_EQ(seen.size(), 1u) << "a cancelled dialog and nothing after it";
        EXPECT_EQ(seen[0].title, c.title);
        EXPECT_EQ(seen[0].save, c.save);
        EXPECT_EQ(seen[0].filters, c.filters);
        if (c.save) {
            EXPECT_TRUE(seen[0].confirm_overwrite);
        }
        if (window_action(c.command)->isCheckable()) {
            EXPECT_FALSE(checked(c.command)) << "cancelled: nothing is being recorded";
        }
    }
}

TEST_F(RecordingTest, ThePictureIsSavedAsTheKindChosen) {
    // The name is typed without an ending; the kind chosen supplies it, so "shot" becomes shot.bmp
    // here and shot.png further down.
    then_choose_kind(file("shot"), "BMP kép (*.bmp)");
    trigger(cmd::SavePictureAs);
    ASSERT_TRUE(fs::exists(file("shot.bmp")));
    EXPECT_EQ(fs::file_size(file("shot.bmp")), 16446u);
    then_choose_kind(file("shot"), "PNG kép (*.png)");
    trigger(cmd::SavePictureAs);
    EXPECT_EQ(head(file("shot.png"), 4), (std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));
    // A name of its own kind wins over the one chosen.
    then_choose_kind(file("other.bmp"), "PNG kép (*.png)");
    trigger(cmd::SavePictureAs);
    // The same 16446 bytes as shot.bmp: a bitmap was written although the PNG kind was selected.
    EXPECT_EQ(fs::file_size(file("other.bmp")), 16446u);
}

TEST_F(RecordingTest, AReplayRecordedFromTheMenuPlaysBackToTheSameMachine) {
    then_choose(file("run"));
    trigger(cmd::RecordReplay);
    EXPECT_TRUE(checked(cmd::RecordReplay));
    ASSERT_TRUE(typing_begin("10 FOR I=1 TO 9:PRINT I*11;:NEXT\nRUN\n", nullptr));
    // The frame limit turns typing that never finishes into a failed check later on, not an
    // endless loop.
    for (int i = 0; i < 5000 && typing_busy(); ++i) run_frames(1);
    // Typing is over once the last key is in, but RUN still has to print. These frames belong to
    // the recording, so the replay holds the output as well.
    run_frames(60);
    trigger(cmd::RecordReplay);
    EXPECT_FALSE(checked(cmd::RecordReplay));
    ASSERT_TRUE(fs::exists(file("run.zrp")));

    // The restart takes the machine away from the state it was recorded in, so the numbers looked
    // for below have to come from the playback.
    trigger(cmd::ColdRestart);
    run_frames(50);
    then_choose(file("run.zrp"));
    trigger(cmd::PlayReplay);
    ASSERT_TRUE(replay_playing());
    for (int i = 0; i < 5000 && replay_playing(); ++i) run_frames(1);
    EXPECT_FALSE(replay_playing());
    window_refresh_status();
    EXPECT_NE(window_status_text().find("A visszajátszás véget ért."), std::string::npos)
        << window_status_text() << " / " << replay_play_problem() << " / " << replay_play_frames();
    // The frame after the end ran live; the machine it ran from is the recorded one.
    EXPECT_NE(typing_screen_text().find(" 11 22 33 44 55 66 77 88 99"), std::string::npos)
        << typing_screen_text();

    // `zilvart --play FILE` plays it whatever its name; one that is none says why.
    fs::copy_file(file("run.zrp"), file("run.data"));
    // Restarted again, or the first playback's screen could satisfy the check on the second.
    trigger(cmd::ColdRestart);
    run_frames(50);
    play_replay_file(desktop_arguments({"--play", file("run.data").string()}).play);
    ASSERT_TRUE(replay_playing());
    for (int i = 0; i < 5000 && replay_playing(); ++i) run_frames(1);
    EXPECT_NE(typing_screen_text().find(" 11 22 33 44 55 66 77 88 99"), std::string::npos)
        << typing_screen_text();
    play_replay_file(file("none.zrp").string());
    EXPECT_FALSE(replay_playing());
    // The earlier file dialogs are still in the list, so the message is its last entry. rfind()
    // from position 0 tests for a prefix and leaves the reason after it open.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().text.rfind("A visszajátszás nem indítható:\n", 0), 0u)
        << seen.back().text;
}

TEST_F(RecordingTest, TheSoundAndAVideoAreRecordedUntilTheItemIsChosenAgain) {
    then_choose(file("sound"));
    trigger(cmd::RecordSound);
    EXPECT_TRUE(checked(cmd::RecordSound));
    run_frames(50);
    trigger(cmd::RecordSound);
    EXPECT_FALSE(checked(cmd::RecordSound));
    ASSERT_TRUE(fs::exists(file("sound.wav")));
    // A 44-byte WAV header, then at least 882 samples of 2 bytes for each of the 50 frames: 44 +
    // 88200 = 88244 bytes. More is allowed.
    EXPECT_GE(fs::file_size(file("sound.wav")), 44u + 50 * 882 * 2);
#ifdef ZILVART_VIDEO
    // No kind is chosen here, and the name gets the ending .mp4, the first kind in the dialog's
    // list.
    then_choose(file("film"));
    trigger(cmd::RecordVideo);
    EXPECT_TRUE(checked(cmd::RecordVideo));
    run_frames(25);
    EXPECT_FALSE(fs::exists(file("film.mp4"))) << "it appears when it is complete";
    trigger(cmd::RecordVideo);
    EXPECT_FALSE(checked(cmd::RecordVideo));
    EXPECT_GT(fs::file_size(file("film.mp4")), 1000u);
#endif
}

}  // namespace
