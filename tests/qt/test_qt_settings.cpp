// What the window remembers between runs, its recent files, the status line, full
// screen and the whole-multiple scale.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>

#include "commands.h"
#include "keymap.h"
#include "machine.h"
#include "memory.h"
#include "menu.h"
#include "qt_fixture.h"
#include "status.h"
#include "tape.h"
#include "typing.h"
#include "video.h"

namespace {

// A new run: the window goes as at exit and comes again as at start.
void restart() {
    // The order matters: the shutdown writes the options and the window's place, the power-on
    // gives a fresh machine, and the startup then applies what was stored. A failed ASSERT leaves
    // just this helper; the calling test goes on.
    desktop_shutdown();
    machine_power_on();
    ASSERT_TRUE(desktop_startup());
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

std::string read_text(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so callers see missing text and not
    // an error.
    return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<uint8_t> read_file(const std::filesystem::path& p) {
    const std::string text = read_text(p);
    return {text.begin(), text.end()};
}

// The log's lines about the settings.
std::string settings_lines(const std::string& log) {
    std::string out;
    for (size_t start = 0; start < log.size();) {
        // find() gives npos for a last line without a newline, and min() turns that into the log's
        // size. For "ab", end is 2, substr() clamps the length of 3 to what is there, and start
        // becomes 3, which ends the loop.
        const size_t end = std::min(log.find('\n', start), log.size());
        const std::string line = log.substr(start, end + 1 - start);
        if (line.find("settings") != std::string::npos) out += line;
        start = end + 1;
    }
    return out;
}

std::string recent_label(int i) {
    // The recent items have consecutive command ids from cmd::Recent. A slot without a visible
    // action gives "", which is how the tests recognise an unused place in the list.
    const QAction* a = window_action(cmd::Recent + i);
    return a && a->isVisible() ? a->text().toStdString() : std::string{};
}

}  // namespace

TEST_F(DesktopTest, OptionsAndTheWindowsPlaceOutlastTheRun) {
    // Each of these is moved away from its default by one trigger: Timer and Sound go off, the
    // others go on. Ram16 is one of a pair with Ram64.
    const int changed[] = {cmd::Timer,          cmd::Sound,           cmd::Columns32,
                           cmd::KeysByPosition, cmd::RunInBackground, cmd::AskBeforeLosing,
                           cmd::StatusLine,     cmd::IntegerScale,    cmd::Ram16,
                           cmd::Pause};
    for (int id : changed) trigger(id);
    const WinRect place{30, 20, 30 + 700, 20 + 560};
    window_move(place);
    settle();
    // Read back after settling and not taken from the requested rectangle, since the window system
    // may adjust what it was asked for.
    const WinRect before = window_outer_rect();

    restart();
    // The right side is true for Timer and Sound alone, so those two must be unchecked and the
    // rest checked.
    for (int id : changed) EXPECT_TRUE(checked(id) != (id == cmd::Timer || id == cmd::Sound)) << id;
    EXPECT_FALSE(checked(cmd::Ram64));
    // The commands themselves ran, not only the marks.
    EXPECT_EQ(g_Timer, 0);
    EXPECT_EQ(g_bSound, 0);
    EXPECT_EQ(machine.single_dotclk, 1);
    EXPECT_EQ(keys_mode(), KeyMode::Position);
    EXPECT_TRUE(window_status_line_shown());
    EXPECT_TRUE(display_integer_scale());
    EXPECT_EQ(g_bPaused, 1);
    EXPECT_EQ(title(), "Zilvart - (Felfüggesztve)");
    EXPECT_EQ(window_outer_rect(), before) << "the status line is not added twice";

    // Back to the defaults, and those are remembered as well.
    for (int id : changed) trigger(id == cmd::Ram16 ? cmd::Ram64 : id);
    trigger(cmd::PlainDisplay);
    // Without this second run the test would not notice a default that is never written and leaves
    // the older value in the file.
    restart();
    for (int id : changed) EXPECT_EQ(checked(id), id == cmd::Timer || id == cmd::Sound) << id;
    EXPECT_TRUE(checked(cmd::Ram64));
    EXPECT_TRUE(checked(cmd::PlainDisplay));
    EXPECT_EQ(g_bUseGDI, 1);
    EXPECT_FALSE(window_status_line_shown());
}

TEST_F(DesktopTest, AWindowPlaceNoScreenShowsKeepsOnlyItsSize) {
    window_move({30, 20, 30 + 640, 20 + 520});
    settle();
    const WinRect shown = window_outer_rect();
    // The shutdown saves the real window place, so the invented one has to be stored after it and
    // before the next startup.
    desktop_shutdown();
    {
        // QSettings writes its changes when it is destroyed at the latest. The block ends its life
        // before the desktop reads the file.
        QSettings s(QString::fromStdString(file("settings.ini").string()), QSettings::IniFormat);
        s.setValue("window/geometry", QRect(-5000, -5000, shown.width(), shown.height()));
    }
    machine_power_on();
    ASSERT_TRUE(desktop_startup());
    settle();
    const WinRect r = window_outer_rect();
    EXPECT_EQ(r.width(), shown.width());
    EXPECT_EQ(r.height(), shown.height());
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
}

TEST_F(DesktopTest, EachFileKindOpensInTheFolderLastChosenForIt) {
    std::filesystem::create_directories(file("tapes"));
    std::filesystem::create_directories(file("sounds"));
    write_file("tapes/a.ztp", {1, 2, 3});
    write_file("sounds/a.wav", std::vector<uint8_t>(44));
    then_choose(file("tapes/a.ztp"));
    trigger(cmd::AttachZtp);
    then_choose(file("sounds/a.wav"));
    trigger(cmd::AttachWav);
    // Asks where a command's dialog opens by triggering it and rejecting the dialog, so that
    // asking chooses no new folder. The local string may be captured by reference because the
    // dialog is answered before trigger() returns.
    const auto opens_in = [this](int command) {
        std::string folder;
        then([&folder](QDialog& d) {
            folder = qobject_cast<QFileDialog*>(&d)->directory().absolutePath().toStdString();
            d.reject();
        });
        trigger(command);
        return std::filesystem::path(folder);
    };
    // canonical() resolves symbolic links, so a linked temporary folder does not make equal
    // folders compare as different.
    EXPECT_EQ(opens_in(cmd::AttachZtp), std::filesystem::canonical(file("tapes")));
    EXPECT_EQ(opens_in(cmd::AttachWav), std::filesystem::canonical(file("sounds")));
    restart();
    EXPECT_EQ(opens_in(cmd::AttachZtp), std::filesystem::canonical(file("tapes")));
    EXPECT_EQ(opens_in(cmd::AttachWav), std::filesystem::canonical(file("sounds")));

    // Saving and loading the same files share a folder: the snapshot load opens where the
    // last snapshot was saved.
    std::filesystem::create_directories(file("snaps"));
    then_choose(file("snaps/s.zvs"));
    trigger(cmd::SaveSnapshot);
    EXPECT_EQ(opens_in(cmd::LoadSnapshot), std::filesystem::canonical(file("snaps")));
    // The WAV folder was learned from attaching a WAV, and creating one opens there too. Saving
    // the snapshot elsewhere in between has not moved it.
    EXPECT_EQ(opens_in(cmd::CreateWav), std::filesystem::canonical(file("sounds")));
}

TEST_F(DesktopTest, RecentFilesOpenByTheirKindNewestFirst) {
    EXPECT_FALSE(window_action(cmd::Recent)->isVisible());
    write_file("t.ztp", {1, 2, 3});
    then_choose(file("s.zvs"));
    trigger(cmd::SaveSnapshot);
    then_choose(file("t.ztp"));
    trigger(cmd::AttachZtp);
    then_choose(file("s.zvs"));
    trigger(cmd::LoadSnapshot);
    // Only the start of the label is compared: the shortcut number, counted from 1, and the file's
    // name. Whatever follows the name is left open.
    EXPECT_EQ(recent_label(0).rfind("&1 s.zvs", 0), 0u) << recent_label(0);
    EXPECT_EQ(recent_label(1).rfind("&2 t.ztp", 0), 0u) << recent_label(1);
    EXPECT_EQ(recent_label(2), "") << "a save is not listed";

    // The tape's item attaches it as a tape again, and it moves up.
    tape_detach_ztp();
    trigger(cmd::Recent + 1);
    EXPECT_EQ(tape_status().medium, TapeMedium::Image);
    EXPECT_EQ(status_file_name(tape_status().path), "t.ztp");
    EXPECT_EQ(recent_label(0).rfind("&1 t.ztp", 0), 0u);

    // Kept past the run; beyond five the oldest falls off.
    restart();
    EXPECT_EQ(recent_label(0).rfind("&1 t.ztp", 0), 0u);
    // Five new files fill the list and push out both earlier entries. The last one attached, n4,
    // stands first and n0 fifth.
    for (int i = 0; i < cmd::kRecentCount; ++i) {
        const std::string name = "n" + std::to_string(i) + ".ztp";
        write_file(name, {1});
        then_choose(file(name));
        trigger(cmd::AttachZtp);
    }
    EXPECT_EQ(recent_label(0).rfind("&1 n4.ztp", 0), 0u);
    EXPECT_EQ(recent_label(4).rfind("&5 n0.ztp", 0), 0u);
    for (int i = 0; i < cmd::kRecentCount; ++i)
        EXPECT_EQ(recent_label(i).find("t.ztp"), std::string::npos) << i;
}

TEST_F(DesktopTest, ARecentFileThatIsGoneSaysSoAndLeavesTheList) {
    write_file("a.ztp", {1});
    write_file("b.ztp", {2});
    // The order of attaching decides the slots: b.ztp, the later one, is in slot 0 and a.ztp in
    // slot 1, which is the item triggered after a.ztp is removed.
    for (const char* name : {"a.ztp", "b.ztp"}) {
        then_choose(file(name));
        trigger(cmd::AttachZtp);
    }
    tape_detach_ztp();
    std::filesystem::remove(file("a.ztp"));
    // The two file dialogs that attached the tapes are in the list as well; without clearing it
    // the error box would not be the single entry.
    seen.clear();
    trigger(cmd::Recent + 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Hiba!");
    EXPECT_EQ(seen[0].text, "A megadott file betöltése sikertelen.");
    EXPECT_EQ(tape_status().medium, TapeMedium::None);
    EXPECT_EQ(recent_label(0).rfind("&1 b.ztp", 0), 0u);
    EXPECT_EQ(recent_label(1), "");
}

TEST_F(DesktopTest, ARecentMemoryImageAsksForItsRangeAgain) {
    write_file("code.bin", {0xAA, 0xBB});
    then_choose(file("code.bin"), "8000", "8001");
    trigger(cmd::LoadBin);
    // Cleared so that the 0xAA found here later must come from the second load. The first one went
    // to 8000.
    machine.memory[0x9000] = 0;
    then([](QDialog& d) {
        // The answer replaces just the start address, yet both bytes of the file are expected from
        // 9000 on.
        d.findChild<QLineEdit*>(kRangeStartName)->setText("9000");
        d.accept();
    });
    trigger(cmd::Recent);
    EXPECT_EQ(machine.memory[0x9000], 0xAA);
    EXPECT_EQ(machine.memory[0x9001], 0xBB);
}

TEST(StatusLine, Texts) {
    // The plain ZTP and WAV states are the bases; each variant copies one and changes what its
    // case is about, so a difference in the text can be traced to one or two fields.
    TapeStatus ztp{TapeMedium::Image, "/tmp/x/game.ztp", false, false, 1234, 0, false, {}};
    TapeStatus ztp_rec = ztp;
    ztp_rec.recording = true;
    // The position is counted in samples and turned into seconds by the rate: 66150 / 44100 = 1.5,
    // shown with a decimal comma. The stopped variant's 4410 samples give 0.1.
    TapeStatus wav{TapeMedium::Wav, "song.wav", true, false, 66'150, 44'100, false, {}};
    TapeStatus wav_rec = wav;
    wav_rec.recording = true;
    TapeStatus wav_stopped = wav;
    wav_stopped.rolling = false;
    wav_stopped.byte = 4'410;
    TapeStatus wav_end = wav;
    // The tape is still marked as rolling here, so this case shows that the end takes precedence
    // over the word for playing.
    wav_end.at_end = true;
    struct Case {
        StatusInfo info;
        const char* text;
    };
    // Speed 0 leaves its part out, and so does a machine that is not running, even with 100 given.
    // An empty note adds no separator. A path is shortened to its file name.
    const Case cases[] = {
        {{{}, 0, MachineState::Running, ""}, "Nincs kazetta   |   Fut"},
        {{ztp, 100, MachineState::Running, ""},
         "ZTP: game.ztp, 1234. bájt   |   Sebesség: 100%   |   Fut"},
        {{ztp_rec, 99, MachineState::Running, ""},
         "ZTP: game.ztp, felvétel, 1234. bájt   |   Sebesség: 99%   |   Fut"},
        {{wav, 0, MachineState::Running, ""},
         "WAV: song.wav, lejátszás, 1,5 mp, 66150. minta   |   Fut"},
        {{wav_rec, 0, MachineState::Running, ""},
         "WAV: song.wav, felvétel, 1,5 mp, 66150. minta   |   Fut"},
        {{wav_stopped, 0, MachineState::Running, ""},
         "WAV: song.wav, áll, 0,1 mp, 4410. minta   |   Fut"},
        {{wav_end, 0, MachineState::Running, ""},
         "WAV: song.wav, a végén, 1,5 mp, 66150. minta   |   Fut"},
        {{{}, 100, MachineState::Paused, "Kép mentve: zilv0001.bmp"},
         "Nincs kazetta   |   Szünet   |   Kép mentve: zilv0001.bmp"},
        {{{}, 100, MachineState::Monitor, ""}, "Nincs kazetta   |   Monitor"},
        {{{}, 100, MachineState::Background, ""}, "Nincs kazetta   |   Háttérben: áll"},
    };
    for (const Case& c : cases) EXPECT_EQ(status_text(c.info), c.text);
}

// At the window's smallest width the line keeps the machine's state whole and cuts the
// tape's side short instead ("… | Fut | Me" before).
TEST_F(DesktopTest, AtTheSmallestWidthTheStatusLineShowsTheStateWhole) {
    trigger(cmd::StatusLine);
    write_file("a_rather_long_name_for_a_tape_image_of_a_game.ztp", {0});
    tape_attach_ztp(file("a_rather_long_name_for_a_tape_image_of_a_game.ztp").string());
    // The note is as long as the tape's name, so there is too much text on both sides of the
    // machine's state.
    status_note("Csatolva: a_rather_long_name_for_a_tape_image_of_a_game.ztp");
    window_refresh_status();
    settle();
    EXPECT_EQ(window_outer_rect().width(), 512) << "the line does not widen the window";
    auto* whole = window_widget()->findChild<QLabel*>("status_state");
    auto* cut = window_widget()->findChild<QLabel*>("status_text");
    ASSERT_TRUE(whole && cut);
    EXPECT_EQ(whole->text().toStdString(), "Fut");
    // A label at least as wide as its size hint shows its text uncut. The next check keeps the
    // shortened label from running over it.
    EXPECT_GE(whole->width(), whole->sizeHint().width());
    EXPECT_LE(cut->geometry().right(), whole->geometry().left());
    EXPECT_NE(window_status_text().find("a_rather_long_name"), std::string::npos);
    tape_detach_ztp();
}

// A WAV tape played through to its end says so, not that it still plays.
TEST_F(DesktopTest, AWavPlayedToItsEndSaysSoInTheStatusLine) {
    trigger(cmd::StatusLine);
    // A one-line program, so that SAVE has something short to put on the tape and the playback
    // reaches its end within the frame limit.
    ASSERT_TRUE(typing_begin("10 END\n", nullptr));
    for (int i = 0; i < 3000 && typing_busy(); ++i) run_frames(1);
    tape_create_wav("short.wav", 44'100);
    trigger(cmd::PlayRecord);
    ASSERT_TRUE(typing_begin("SAVE \"P\"\n", nullptr));
    // SAVE goes on after its last key has been typed, so the wait lasts until the prompt is back
    // as well. Closing the file earlier would cut the recording off.
    for (int i = 0; i < 3000 && (typing_busy() || !typing_at_prompt()); ++i) run_frames(1);
    trigger(cmd::CloseWav);
    // Opened afresh, because the tape just recorded stands at its end; playing has to start from
    // the beginning.
    ASSERT_TRUE(tape_open_wav("short.wav"));
    trigger(cmd::PlayRecord);
    run_frames(2);
    window_refresh_status();
    // Checked before the loop, which would otherwise stop at once for a tape that never played.
    EXPECT_NE(window_status_text().find("lejátszás"), std::string::npos) << window_status_text();
    for (int i = 0; i < 3000 && window_status_text().find("lejátszás") != std::string::npos; ++i) {
        run_frames(1);
        window_refresh_status();
    }
    EXPECT_NE(window_status_text().find("a végén"), std::string::npos) << window_status_text();
    EXPECT_EQ(window_status_text().find("lejátszás"), std::string::npos);
    trigger(cmd::CloseWav);
}

TEST_F(DesktopTest, TheStatusLineFollowsTheMachineAndKeepsThePictureSize) {
    // The view's size is the fixed point of this test: switching the status line must change the
    // window around the picture and not the picture.
    const QSize picture = window_view()->size();
    trigger(cmd::StatusLine);
    settle();
    EXPECT_TRUE(window_widget()->statusBar()->isVisible());
    EXPECT_EQ(window_view()->size(), picture);
    EXPECT_EQ(window_status_text(), "Nincs kazetta   |   Fut");

    tap(Qt::Key_F2);
    const std::string shot = window_status_text(), saved = "Kép mentve: ";
    const auto at = shot.find(saved);
    ASSERT_NE(at, std::string::npos) << shot;
    // The note is the last part of the status text, so what follows its prefix is the file name,
    // and that file must exist in the test's folder.
    EXPECT_TRUE(std::filesystem::exists(file(shot.substr(at + saved.size())))) << shot;

    write_file("t.ztp", {1, 2, 3});
    then_choose(file("t.ztp"));
    trigger(cmd::AttachZtp);
    EXPECT_EQ(window_status_text(), "ZTP: t.ztp, 0. bájt   |   Fut   |   Csatolva: t.ztp");

    // Stopped in the background: the title says it too, and it runs again in front under
    // the title it had.
    const std::string before = title();
    // Running in the background is off by default, so losing the activation stops the machine
    // until it comes back.
    app_activated(false);
    EXPECT_EQ(title(), "Zilvart - (Háttérben megállítva)");
    EXPECT_NE(window_status_text().find("Háttérben: áll"), std::string::npos);
    app_activated(true);
    EXPECT_EQ(title(), before);
    EXPECT_NE(window_status_text().find("Fut"), std::string::npos);

    trigger(cmd::StatusLine);
    settle();
    EXPECT_FALSE(window_widget()->statusBar()->isVisible());
    EXPECT_EQ(window_view()->size(), picture);

    // Switched on while full screen, it shows with the window again, the picture as
    // large as before.
    trigger(cmd::FullScreen);
    trigger(cmd::StatusLine);
    settle();
    EXPECT_FALSE(window_widget()->statusBar()->isVisible());
    trigger(cmd::FullScreen);
    settle();
    EXPECT_TRUE(window_widget()->statusBar()->isVisible());
    EXPECT_EQ(window_view()->size(), picture);
}

TEST_F(DesktopTest, RecordingOntoTheAttachedTapeIsAnOptionOffByDefault) {
    EXPECT_FALSE(checked(cmd::RecordOntoTape));
    EXPECT_FALSE(tape_record_onto_attached());
    trigger(cmd::RecordOntoTape);
    EXPECT_TRUE(checked(cmd::RecordOntoTape));
    // The mark and the tape code's own setting are checked side by side: an item could show its
    // mark without having changed what a recording does.
    EXPECT_TRUE(tape_record_onto_attached());
    trigger(cmd::RecordOntoTape);
    EXPECT_FALSE(tape_record_onto_attached());
}

TEST_F(DesktopTest, FullScreenShowsThePictureAloneInItsShape) {
    // Taken before going full screen and compared on the last line, after a restart: the windowed
    // place has to be stored even by a run that ends full screen.
    const WinRect windowed = window_outer_rect();
    // A white picture, so that the borders show.
    machine.screenptr.fill(0xFF);
    trigger(cmd::FullScreen);
    settle();
    ASSERT_TRUE(window_full_screen());
    EXPECT_TRUE(checked(cmd::FullScreen));
    EXPECT_FALSE(window_widget()->menuBar()->isVisible());
    const QSize all = window_view()->size();
    EXPECT_EQ(all, window_widget()->size()) << "nothing but the picture";
    const WinRect client{0, 0, all.width(), all.height()};
    // Without whole-multiple scaling the picture's rectangle is the plain fit into the whole view;
    // the same call with true gives the one expected after the option is switched on.
    EXPECT_EQ(g_rcScreen, fitted_rect(client, false));

    trigger(cmd::IntegerScale);
    settle();
    EXPECT_EQ(g_rcScreen, fitted_rect(client, true));
    window_view()->repaint();
    const QImage shot = window_view()->grab().toImage();
    const WinRect r = g_rcScreen;
    // The samples below are taken halfway into the borders, so there must be a border on the left
    // and at the top. Otherwise they would hit the white picture.
    ASSERT_GT(r.left, 0);
    ASSERT_GT(r.top, 0);
    // pixel() gives alpha, red, green and blue from the top byte down: opaque black here, opaque
    // white in the picture's middle.
    EXPECT_EQ(shot.pixel(r.left / 2, all.height() / 2), 0xFF000000u) << "border at the side";
    EXPECT_EQ(shot.pixel(all.width() / 2, r.top / 2), 0xFF000000u) << "border above";
    EXPECT_EQ(shot.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0xFFFFFFFFu);

    // A run that ends full screen starts full screen, and leaves it for the window's
    // earlier place. F11 goes back whether the machine runs or not.
    restart();
    settle();
    EXPECT_TRUE(window_full_screen());
    EXPECT_TRUE(display_integer_scale());
    // The machine is paused so that F11 is tried while no frames run.
    trigger(cmd::Pause);
    tap(Qt::Key_F11);
    settle();
    EXPECT_FALSE(window_full_screen());
    EXPECT_FALSE(checked(cmd::FullScreen));
    EXPECT_TRUE(window_widget()->menuBar()->isVisible());
    EXPECT_EQ(window_outer_rect(), windowed);
}

// Each kind of settings file that is not one, or cannot be written: the program goes
// on, the log says why once, and what stands there is not replaced.
TEST_F(DesktopTest, SettingsFilesThatCannotBeUsedAreLeftAndLogged) {
    const std::vector<uint8_t> garbage = {'Z', 'V', 0, 1, 0xFF, '\n'};
    write_file("garbage.bin", garbage);
    write_file("prose.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    // An ordinary file used as a folder: plain/settings.ini cannot exist, so there is nothing to
    // refuse at the start and the trouble appears when the settings are saved.
    write_file("plain", {'x'});
    std::filesystem::create_directories(file("folder.ini"));
    ASSERT_EQ(::mkfifo(file("fifo.ini").c_str(), 0600), 0);
    // Making a device node needs root, so that case joins the table only then. The node is Linux's
    // null device, which would read as an empty file; it has to be refused for its kind, not its
    // content.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod(file("null.ini").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    struct Case {
        const char* name;
        std::string log;
    };
    const auto not_read = [this](const char* name, const char* why) {
        return "the settings in " + file(name).string() + " are not read (" + why +
               ") and are left as they are\n";
    };
    std::vector<Case> cases = {
        {"folder.ini", not_read("folder.ini", "not a regular file")},
        {"fifo.ini", not_read("fifo.ini", "not a regular file")},  // never waits for a writer
        {"garbage.bin", not_read("garbage.bin", "it holds a NUL byte: not text")},
        {"prose.txt", not_read("prose.txt", "line 1: neither a section nor name=value")},
        {"plain/settings.ini", "cannot save the settings: cannot save " +
                                   file("plain/settings.ini").string() + ": Not a directory\n"},
    };
    if (root) cases.push_back({"null.ini", not_read("null.ini", "not a regular file")});
    write_file("t.ztp", {1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins by ending the running desktop and finishes by starting one, so the next
        // case and the end of the test find the state they expect.
        desktop_shutdown();
        // Set between shutdown and startup: earlier, the old run's settings would be aimed at the
        // new path; later, the new run would already have read another file.
        qputenv(kSettingsFileVariable, QByteArray::fromStdString(file(c.name).string()));
        machine_power_on();
        ASSERT_TRUE(desktop_startup());
        settle();
        then_choose(file("t.ztp"));
        trigger(cmd::AttachZtp);  // writes the folder and the recent files
        EXPECT_EQ(tape_status().medium, TapeMedium::Image);
        // The tape itself is attached, but the recent list stays empty when the settings cannot be
        // kept.
        EXPECT_EQ(recent_label(0), "");
        desktop_shutdown();  // writes the options and the window
        // The whole text is compared, not searched: attaching and shutting down both try to write,
        // and a second line about it would fail the case.
        EXPECT_EQ(settings_lines(log()), c.log);
        machine_power_on();
        ASSERT_TRUE(desktop_startup());
    }
    EXPECT_EQ(read_file(file("garbage.bin")), garbage);
    EXPECT_TRUE(std::filesystem::is_fifo(file("fifo.ini")));
    EXPECT_TRUE(std::filesystem::is_directory(file("folder.ini")));
    if (root) {
        EXPECT_TRUE(std::filesystem::is_character_file(file("null.ini")));
    }
    // An iterator equal to the default one means the folder is empty, so no partly written file
    // was left in it.
    EXPECT_EQ(std::filesystem::directory_iterator(file("folder.ini")),
              std::filesystem::directory_iterator());
}

// A file Qt's settings wrote before is read as it stands; written again, it keeps what
// this program does not know, and a good write logs nothing.
TEST_F(DesktopTest, AnOlderSettingsFileCarriesOver) {
    // The running desktop must end first, as its shutdown writes the settings and would change the
    // file prepared here.
    desktop_shutdown();
    {
        std::ofstream f(file("settings.ini"));
        // The recent list has the layout of a QSettings array: numbered entries and a size. Kind
        // 11 must come back as TapeAttach, and the quotes and the comma as part of the path. The
        // file does not exist, yet its entry stays in the list at startup.
        f << "[General]\nsomeone_else=kept\n\n[options]\ncolumns32=true\n\n"
             "[recent]\n1\\kind=11\n1\\path=/nowhere/\"odd, name\".ztp\nsize=1\n";
    }
    machine_power_on();
    ASSERT_TRUE(desktop_startup());
    settle();
    EXPECT_TRUE(checked(cmd::Columns32));
    EXPECT_EQ(settings_recent(),
              (std::vector<RecentFile>{{FileKind::TapeAttach, "/nowhere/\"odd, name\".ztp"}}));
    desktop_shutdown();
    EXPECT_EQ(log().find("settings"), std::string::npos) << log();
    // Read after the shutdown has written the file again: the unknown key must have survived the
    // rewriting, not merely the reading.
    const std::string text = read_text(file("settings.ini"));
    EXPECT_NE(text.find("someone_else=kept\n"), std::string::npos) << text;
    EXPECT_NE(text.find("columns32=true\n"), std::string::npos) << text;
    machine_power_on();
    ASSERT_TRUE(desktop_startup());
}

// A stored window larger than the screen comes back as large as the screen, on it.
TEST_F(DesktopTest, ARestoredWindowFitsTheScreen) {
    desktop_shutdown();
    {
        std::ofstream f(file("settings.ini"));
        // This is how QSettings writes a QRect as text: x, y, width and height.
        f << "[window]\ngeometry=@Rect(0 0 20000 20000)\n";
    }
    machine_power_on();
    ASSERT_TRUE(desktop_startup());
    settle();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const WinRect r = window_outer_rect();
    EXPECT_LE(r.width(), screen.width());
    EXPECT_LE(r.height(), screen.height());
    desktop_shutdown();
    // The shutdown must store the fitted size; the old number left in the file would mean that the
    // oversized window is kept for later runs.
    EXPECT_EQ(read_text(file("settings.ini")).find("20000"), std::string::npos);
    machine_power_on();
    ASSERT_TRUE(desktop_startup());
}

// GoogleTest calls this to show a QRect in a failed comparison. It finds the function through the
// argument's namespace, so it has to stay in the global one, where QRect is declared.
void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

TEST(WindowGeometry, FittedToTheScreens) {
    const std::vector<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    // The fallback position for a window that lies on no screen, chosen to differ from the
    // screens' corners so that its use shows in the result.
    const QPoint now(50, 60);
    struct Case {
        QRect wanted, fitted;
    };
    // Size is bounded first, then place. At 1500,800 a 640x480 window would end at 2140,1280; the
    // first screen ends at 1920,1080, so it moves to 1280,600. On the second screen 1600x1200
    // shrinks to 1280x1024 and then fits only at that screen's corner.
    const Case cases[] = {
        {QRect(100, 100, 640, 480), QRect(100, 100, 640, 480)},      // as it was
        {QRect(0, 0, 20000, 20000), QRect(0, 0, 1920, 1080)},        // the whole screen
        {QRect(1500, 800, 640, 480), QRect(1280, 600, 640, 480)},    // pulled onto it
        {QRect(2000, 100, 1600, 1200), QRect(1920, 0, 1280, 1024)},  // the second screen
        {QRect(-5000, -5000, 640, 480), QRect(50, 60, 640, 480)},    // on none: size only
        {QRect(-90000, 0, 90000, 9000), QRect(50, 60, 1920, 1080)},  // ... bounded too
    };
    for (const Case& c : cases)
        EXPECT_EQ(geometry_on_screens(c.wanted, screens, now), c.fitted) << c.wanted.x();
    // With no screens known there is nothing to bound the size by: 700x500 stays and the place is
    // the fallback.
    EXPECT_EQ(geometry_on_screens(QRect(5, 5, 700, 500), {}, now), QRect(50, 60, 700, 500));
}

// Pictures go to the desktop's pictures folder (made if it is not there) until the user
// chooses another, which is remembered; the names count up in each folder.
TEST_F(DesktopTest, PicturesGoToTheFolderChosenAtFirstThePicturesFolder) {
    // The folder is named in the configuration but not created, so the first picture has to make
    // it. Its accented name also takes a non-ASCII path through the lookup.
    std::ofstream(file("config/user-dirs.dirs"))
        << "XDG_PICTURES_DIR=\"" << file("Képek").string() << "\"\n";
    tap(Qt::Key_F2);
    EXPECT_TRUE(std::filesystem::exists(file("Képek/zilvart0000.png")));

    std::filesystem::create_directories(file("shots"));
    then([this](QDialog& d) {
        auto* fd = qobject_cast<QFileDialog*>(&d);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(fd->windowTitle().toStdString(), "Képek mappája");
        EXPECT_EQ(std::filesystem::path(fd->directory().absolutePath().toStdString()),
                  std::filesystem::canonical(file("Képek")));
        fd->selectFile(QString::fromStdString(file("shots").string()));
        static_cast<QDialog*>(fd)->accept();
    });
    trigger(cmd::PicturesFolder);
    // The folder is chosen before the restart and used after it, so the two pictures prove that it
    // was stored and not just held in memory.
    restart();
    trigger(cmd::SavePicture);
    trigger(cmd::SavePicture);
    EXPECT_TRUE(std::filesystem::exists(file("shots/zilvart0000.png")));
    // Counting begins again at 0000 in the new folder; the number used in the old one plays no
    // part.
    EXPECT_TRUE(std::filesystem::exists(file("shots/zilvart0001.png")));
    EXPECT_FALSE(std::filesystem::exists(file("Képek/zilvart0001.png")));

    then_cancel();  // a cancelled choice keeps the folder
    trigger(cmd::PicturesFolder);
    trigger(cmd::SavePicture);
    EXPECT_TRUE(std::filesystem::exists(file("shots/zilvart0002.png")));
}

// The real program with a FIFO for its settings: it starts without waiting for a writer,
// and SIGTERM ends it with the FIFO left as it was.
TEST(RealProgramSettings, AFifoForTheSettingsNeitherHoldsUpTheStartNorTheEnd) {
    // The process id in the name keeps test runs side by side apart, and removing the folder first
    // clears what an earlier process with the same id may have left.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zilvart_fifo_settings_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto fifo = dir / "settings.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start without a display. The variables after it
    // point its settings, log and configuration into the test's folder, away from the user's own.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZILVART_SETTINGS", QString::fromStdString(fifo.string()));
    env.insert("XDG_STATE_HOME", QString::fromStdString(dir.string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.string()));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(dir.string()));
    program.start(ZILVART_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(30'000));
    const auto log_path = dir / "zilvart" / "log.txt";
    std::string log;
    // Waits up to 300 times 100 ms, 30 seconds, for the line in the log. waitForFinished() serves
    // as the pause and returns early if the program has already ended.
    for (int i = 0; i < 300 && log.find("are not read") == std::string::npos; ++i) {
        program.waitForFinished(100);
        log = read_text(log_path);
    }
    EXPECT_NE(log.find("the settings in " + fifo.string() + " are not read"), std::string::npos)
        << log;
    // On Unix this sends SIGTERM, which a program can handle and end in order. kill() below is for
    // one that has not ended after 15 seconds, so that it does not outlive the test.
    program.terminate();
    const bool ended = program.waitForFinished(15'000);
    if (!ended) program.kill();
    EXPECT_TRUE(ended) << "SIGTERM did not end the program";
    // Saving by putting a new file in place of the old would leave a regular file here, so the
    // kind is checked after the program has ended.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    std::filesystem::remove_all(dir);
}
