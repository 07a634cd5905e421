// The desktop program's command line: --help and --version from the real program with
// no window system at all, and files given on the line opened by their kind, as main()
// hands them to the window once it is up.
#include <QProcess>
#include <algorithm>

#include "arguments.h"
#include "firmware.h"
#include "memory.h"
#include "menu.h"
#include "qt_fixture.h"
#include "snapshot.h"
#include "tape.h"
#include "transfer.h"
#include "typing.h"

namespace {

// Checks the command line at three depths. The built program is run as a child process and judged
// by its exit status and two output streams; the argument parser is called directly on a table of
// cases; and files are passed through that parser into a desktop running inside the test. The last
// group steps frames by hand and queues each dialog's answer before the action that opens the
// dialog, since an unanswered one is cancelled.
struct Finished {
    // Stays -1 when the program did not finish by itself, which matches neither the 0 nor the 2
    // the tests expect.
    int status = -1;
    std::string out, err;
};

// The program with no display and no platform named: what needs no window must not
// ask for one.
Finished run_program(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(ZILVART_PROGRAM, args);
    // Also false when the program could not be started. After a timeout the second wait lets the
    // killed process end before `p` is destroyed.
    if (!p.waitForFinished(30'000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // An exit code means something only after a normal exit, so a crash is reported as -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

bool on_screen(const std::string& wanted) {
    return typing_screen_text().find(wanted) != std::string::npos;
}

}  // namespace

TEST(DesktopCommandLine, HelpAndVersionNeedNoWindowSystem) {
    const Finished help = run_program({"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out, desktop_help());
    EXPECT_NE(help.out.find("usage: zilvart [OPTION]... [FILE]..."), std::string::npos);
    EXPECT_EQ(run_program({"-h"}).out, help.out);
    // Qt's options beside it change nothing.
    EXPECT_EQ(run_program({"-platform", "xcb", "--help"}).out, help.out);

    const Finished version = run_program({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind from position 0 is a prefix test: the first line must match in full, and more lines
    // may follow it.
    EXPECT_EQ(version.out.rfind(std::string("zilvart ") + ZILVART_VERSION_TEXT + "\n", 0), 0u)
        << version.out;

    const Finished bad = run_program({"--bogus"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "zilvart: unknown option --bogus (see --help)\n");
}

TEST(DesktopCommandLine, FilesOptionsAndTheEndOfOptions) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;
        bool help, version;
        const char* error;
        const char* gdb = "";
        const char* play = "";
    };
    // Rows that leave out the last fields expect empty gdb and play texts. After "--" even --help
    // is a file, a lone "-" is a file too, and of two unknown options the first is the one
    // reported. The = form accepts a value that begins with a dash.
    const Case cases[] = {
        {{"prog.ztp"}, {"prog.ztp"}, false, false, ""},
        {{"a.zvs", "b.wav"}, {"a.zvs", "b.wav"}, false, false, ""},
        {{"--", "-x.ztp", "--help"}, {"-x.ztp", "--help"}, false, false, ""},
        {{"-", "a.zvs"}, {"-", "a.zvs"}, false, false, ""},
        {{"--version", "a.zvs"}, {"a.zvs"}, false, true, ""},
        {{"-h"}, {}, true, false, ""},
        {{"-stylex", "--nope"}, {}, false, false, "unknown option -stylex (see --help)"},
        {{"--gdb", "2345", "a.zvs"}, {"a.zvs"}, false, false, "", "2345"},
        {{"--gdb=127.0.0.1:0"}, {}, false, false, "", "127.0.0.1:0"},
        {{"--gdb"}, {}, false, false, "--gdb needs an argument"},
        {{"--play", "run.zrp", "a.zvs"}, {"a.zvs"}, false, false, "", "", "run.zrp"},
        {{"--play=-x"}, {}, false, false, "", "", "-x"},
        {{"--play"}, {}, false, false, "--play needs an argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const DesktopArguments a = desktop_arguments(c.args);
        EXPECT_EQ(a.files, c.files);
        EXPECT_EQ(a.help, c.help);
        EXPECT_EQ(a.version, c.version);
        EXPECT_EQ(a.error, c.error);
        EXPECT_EQ(a.gdb, c.gdb);
        EXPECT_EQ(a.play, c.play);
    }
    // A place that is none is refused before any window opens.
    const Finished bad = run_program({"--gdb", "99999"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "zilvart: --gdb takes [HOST:]PORT (PORT 0-65535), not 99999\n");
}

class GivenFileTest : public DesktopTest {
  protected:
    void SetUp() override {
        // Must come first: it makes the test's directory and starts the desktop whose frames are
        // run next.
        DesktopTest::SetUp();
        run_frames(100);  // to BASIC's prompt
    }
    // As main() does with `zilvart FILE`.
    void open_given(const std::string& name) const {
        drop_files(desktop_arguments({file(name).string()}).files);
        settle();
    }
    // The message boxes seen so far, as "title: text". File dialogs are left out, and so is a
    // dialog whose range start field already held text when it came up, such as the one asking
    // where a memory image goes.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const SeenDialog& s : seen)
            if (!s.file && s.range_start.empty()) out.push_back(s.title + ": " + s.text);
        return out;
    }
};

TEST_F(GivenFileTest, ATapeImageIsAttachedAndItsProgramLoadedAndRun) {
    ASSERT_TRUE(typing_begin("10 PRINT \"ADOTT\";6*7\nSAVE \"P\"\n", nullptr));
    // Queued before any frame runs, because the typed SAVE brings up its dialog inside the loop
    // below.
    then_choose(file("prog.ztp"));
    for (int i = 0; i < 5000 && typing_busy(); ++i) run_frames(1);
    run_frames(20);
    ASSERT_GT(std::filesystem::file_size(file("prog.ztp")), 256u);
    // Clears away the typed program, so that the text can come back only from the tape. The
    // listing itself never matches: it holds 6*7, and only a run prints 42.
    trigger(cmd::ColdRestart);
    run_frames(100);
    ASSERT_FALSE(on_screen("ADOTT 42"));

    open_given("prog.ztp");
    // Stops at the first frame that shows the result; 3000 frames is the limit for a load that
    // never gets there.
    for (int i = 0; i < 3000 && !on_screen("ADOTT 42"); ++i) run_frames(1);
    EXPECT_TRUE(on_screen("ADOTT 42")) << typing_screen_text();
    EXPECT_TRUE(boxes().empty());
}

TEST_F(GivenFileTest, ASnapshotIsLoadedAWavTapeAttachedAMemoryImageAsksWhere) {
    // Marks are saved and then zeroed, so the checks pass only if the snapshot brings them back.
    machine.memory[0x5000] = 0x5A;
    machine.z80_state.pc = 0x4567;
    ASSERT_EQ(snapshot_save(file("s.zvs").string(), machine), 1);
    machine.memory[0x5000] = 0;
    machine.z80_state.pc = 0;
    open_given("s.zvs");
    EXPECT_EQ(machine.memory[0x5000], 0x5A);
    EXPECT_EQ(machine.z80_state.pc, 0x4567);

    // 8-bit mono at 44 100 Hz; the data size 0 of a recording never closed.
    std::vector<uint8_t> wav = {'R', 'I', 'F',  'F',  0,   0,   0,    0,    'W', 'A', 'V',
                                'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,   1,   0,
                                1,   0,   0x44, 0xAC, 0,   0,   0x44, 0xAC, 0,   0,   1,
                                0,   8,   0,    'd',  'a', 't', 'a',  0,    0,   0,   0};
    // 2000 samples follow a header that declares none, about 45 ms of sound at 44 100 Hz.
    wav.insert(wav.end(), 2000, 50);
    write_file("t.wav", wav);
    open_given("t.wav");
    // Compares the whole EPROM image with memory from address 0 up; a single byte still patched
    // there fails it.
    EXPECT_TRUE(std::equal(ZV4eprom.begin(), ZV4eprom.end(), machine.memory.begin()))
        << "the WAV tape took the traps' place";
    EXPECT_NE(machine.z80_state.wav_next_sample, 0u);

    write_file("m.bin", {1, 2, 3});
    // The address is read as hexadecimal, so the three bytes land at 6000h to 6002h.
    then([](QDialog& d) {
        d.findChild<QLineEdit*>(kRangeStartName)->setText("6000");
        d.accept();
    });
    open_given("m.bin");
    EXPECT_EQ(machine.memory[0x6000], 1);
    EXPECT_EQ(machine.memory[0x6002], 3);
    EXPECT_TRUE(boxes().empty());

    write_file("notes.txt", {'A'});
    open_given("notes.txt");
    open_given("missing.zvs");
    // No answers are queued for these boxes, so each is noted and then cancelled. None had
    // appeared before, hence exactly two in this order: an unknown kind of file, then a known kind
    // that does not exist.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Hiba!: Ismeretlen file típus.",
                                                 "Hiba!: A megadott file betöltése sikertelen."}));
}
