// zilvart-run started as a process, as its users start it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Starts the program in a process of its own for each run and judges it by its exit status, its
// standard output, its standard error and the files it leaves. Options act on the machine in the
// order given, so a run reads as a script: type, let some frames pass, print the screen. Runs
// share no memory; a tape or snapshot in the test's temporary directory carries state from one to
// the next. In the cases here status 0 is success, 1 a machine that ran but did not reach what was
// asked, and 2 a bad argument or file. Larger tests hold their runs in a table and loop over it.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Binary mode keeps the bytes as they are, which the checks on BMP, WAV and tape files need. A
// file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// check on the text and not as an error here.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class RunTest : public ::testing::Test {
  protected:
    // Standard error goes to a file through a shell redirection added after the arguments, since
    // the command's own result brings back only the standard output. The next run in the same test
    // overwrites that file, so its text is read into the Result at once.
    Result run(const std::vector<std::string>& args) {
        const CommandResult c = run_command(ZILVART_RUN, args, " 2>" + shell_quote(path("stderr")));
        return {c.status, c.out, read_text(path("stderr"))};
    }
    std::string path(const std::string& name) const { return files_.path(name); }

    // The test framework builds a new fixture for each test, so names such as m.zvs do not meet
    // between tests, while all runs within one test see the same files.
    TempDir files_;
};

TEST_F(RunTest, HelpDescribesTheOptions) {
    const Result r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option :
         {"--ram",           "--ztp",        "--autoload", "--wav",   "--record-wav",
          "--load-snapshot", "--type",       "--key",      "--reset", "--cold-reset",
          "--wait-ready",    "--frames",     "--seconds",  "--until", "--back",
          "--save-snapshot", "--screenshot", "--screen",   "--paced", "--unpaced"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// --help and --version answer alone, whatever stands beside them: nothing runs.
TEST_F(RunTest, HelpAndVersionAnswerWithoutRunning) {
    const Result help = run({"--help"});
    // The snapshot option stands before -h, so a program that acted on options as it met them
    // would have left the file behind.
    EXPECT_EQ(run({"--save-snapshot", path("m.zvs"), "-h"}).out, help.out);
    EXPECT_FALSE(fs::exists(path("m.zvs")));
    const Result version = run({"--frames", "5", "--version", "--screen"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the start, so this asks for the program's name as
    // the very first text.
    EXPECT_EQ(version.out.rfind("zilvart-run ", 0), 0u) << version.out;
    EXPECT_NE(version.out.find("GPL"), std::string::npos) << version.out;
    // BASIC is in the banner the machine shows after starting; its absence shows that --screen
    // printed nothing.
    EXPECT_EQ(version.out.find("BASIC"), std::string::npos) << version.out;
}

// A value after an equals sign is the same value; an equals sign further on is the
// value's own.
TEST_F(RunTest, OptionValuesAfterAnEqualsSign) {
    // Only the first equals sign divides option from value: --type=A=1 types "A=1".
    const Result r = run({"--type=A=1", "--frames=5", "--screen"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("A=1"), std::string::npos) << r.out;
    // An option with two values takes the first after the equals sign and the second from the next
    // argument, here the range and then the file.
    EXPECT_EQ(run({"--trace=0000-3FFF", path("t.txt"), "--frames=1"}).status, 0);
    EXPECT_GT(fs::file_size(path("t.txt")), 0u);
}

// The whole line is read before the machine starts: a mistake at its end leaves the
// files of the options before it unwritten.
TEST_F(RunTest, AMistakeAnywhereStopsTheRunBeforeItStarts) {
    // The wrong option comes last on purpose: both options before it are valid and would have
    // written the file if they had been carried out while the line was being read.
    const Result r = run({"--save-snapshot", path("m.zvs"), "--frames", "5", "--bogus"});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(fs::exists(path("m.zvs")));
}

TEST_F(RunTest, TypedTextShowsOnTheScreen) {
    // The text ends without a newline, so BASIC never takes it as a command and it stays at the
    // prompt. The accented letters have to survive the way from UTF-8 to keys and from the screen
    // back to UTF-8. No --ram is given, so the 64 KB in the banner is the default.
    const Result r = run({"--type", "HELLO Árvíztűrő", "--frames", "5", "--screen"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("HELLO Árvíztűrő"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("64 KB RAM"), std::string::npos) << r.out;
}

TEST_F(RunTest, RamSizeBootsTheOtherMachine) {
    const Result r = run({"--ram", "16", "--screen"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("16 KB RAM"), std::string::npos) << r.out;
}

TEST_F(RunTest, UntilSucceedsOrTimesOut) {
    EXPECT_EQ(run({"--type", "XYZZY", "--until", "XYZZY"}).status, 0);
    // The limit keeps the wait short. Running out of it is status 1, not 2, because the command
    // line itself was right, and the error repeats the text that was waited for.
    const Result timeout = run({"--limit", "20", "--until", "never shown"});
    EXPECT_EQ(timeout.status, 1);
    EXPECT_NE(timeout.err.find("never shown"), std::string::npos) << timeout.err;
}

TEST_F(RunTest, SnapshotCarriesTheMachineToTheNextRun) {
    ASSERT_EQ(
        run({"--type", "SNAPSHOT TEXT", "--frames", "2", "--save-snapshot", path("m.zvs")}).status,
        0);
    // The exact size pins the file's layout: a field added to or dropped from the snapshot fails
    // here even if the program can still read back its own files.
    EXPECT_EQ(fs::file_size(path("m.zvs")), 115238u);
    const Result r = run({"--load-snapshot", path("m.zvs"), "--frames", "2", "--screen"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("SNAPSHOT TEXT"), std::string::npos) << r.out;
}

// Going back shows the screen as it was; asked for more than is kept, it says how far
// it went and goes on.
TEST_F(RunTest, BackGoesToTheScreenOfThen) {
    // At 50 frames a second the 200 frames are four seconds. Three seconds back from the end
    // therefore passes the typing of KETTO but stays after EGY, so one word must be on the screen
    // and the other must not.
    const Result r = run({"--type", "EGY\n", "--frames", "200", "--type", "KETTO", "--frames", "5",
                          "--back", "3", "--screen"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("EGY"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("KETTO"), std::string::npos) << r.out;

    // Back to the first frame: the ROM starts again and comes up as it did.
    const Result far = run({"--back", "100", "--frames", "100", "--screen"});
    // Falling short of the time asked for is no failure: the status stays 0 and the note about it
    // goes to standard error. The 100 frames that follow give the ROM time to print its banner
    // again.
    EXPECT_EQ(far.status, 0);
    EXPECT_NE(far.err.find("only"), std::string::npos) << far.err;
    EXPECT_NE(far.out.find("BASIC"), std::string::npos) << far.out;
}

TEST_F(RunTest, ScreenshotIsTheBitmapFile) {
    ASSERT_EQ(run({"--screenshot", path("screen.bmp")}).status, 0);
    const std::string bmp = read_text(path("screen.bmp"));
    // ASSERT and not EXPECT, so that a file of the wrong length ends the test before its contents
    // are looked at.
    ASSERT_EQ(bmp.size(), 16446u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
}

TEST_F(RunTest, WavRecordingIsClosedWithItsSizes) {
    ASSERT_EQ(run({"--record-wav", path("out.wav"), "--type", "A", "--frames", "10"}).status, 0);
    const std::string wav = read_text(path("out.wav"));
    // A WAV header of this form takes 44 bytes; without them the reads at 4 and 40 below could run
    // past the string.
    ASSERT_GE(wav.size(), 44u);
    // Reads a little-endian 32-bit number from its highest byte down: bytes 24 01 00 00 give
    // 0x124, or 292. The cast matters where char is signed, since a byte of 80 or more would
    // otherwise widen to a negative number and set all the bits above it.
    const auto le32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(wav[at + i]);
        return v;
    };
    // The RIFF size leaves out the first 8 bytes and the data size leaves out the whole header: a
    // file of 1044 bytes holds 1036 at offset 4 and 1000 at offset 40. Both depend on the final
    // length, so they are right only if the recording was closed properly.
    EXPECT_EQ(le32(4), wav.size() - 8);
    EXPECT_EQ(le32(40), wav.size() - 44);
}

// The message is a fragment to be found anywhere in the error line, picked to show that the line
// names the option, value or file at fault.
struct BadCase {
    std::vector<std::string> args;
    const char* message;
};

TEST_F(RunTest, BadArgumentsAndFilesExitWithTwoAndOneLine) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before the first run. Four bytes are far too few for a snapshot.
    std::ofstream(path("short.zvs")) << "ZV01";
    std::ofstream(path("t.ztp")) << "tape";
    fs::create_directory(path("folder"));
    // Trailing spaces and newlines in the messages are part of the check: "--bogus " shows the
    // value was cut off, and "not \n" that an empty value is quoted as empty. The limits agree
    // with each other: 1000000000 frames at 50 a second are 20000000 seconds. 200000000000000000
    // seconds would be 10^19 frames, more than a signed 64-bit number holds, and the next value
    // does not fit 64 bits even as seconds. The trace onto t.ztp names the tape before --ztp does,
    // so the clash must be seen in either order.
    const BadCase cases[] = {
        {{"--bogus"}, "unknown option"},
        {{"--ram", "32"}, "--ram"},
        {{"--ram"}, "needs an argument"},
        {{"--ram="}, "--ram takes 16 or 64, not \n"},
        {{"--bogus=1"}, "unknown option --bogus "},
        {{"-x"}, "unknown option -x "},
        {{"--paced=1"}, "--paced takes no argument"},
        {{"--trace", "0-1"}, "--trace needs an argument"},
        {{"--frames=ten"}, "--frames"},
        {{"--frames", "ten"}, "--frames"},
        {{"--frames", "-1"}, "--frames"},
        {{"--back", "ten"}, "--back"},
        {{"--frames", ""}, "--frames"},
        {{"--frames", "+5"}, "--frames"},
        {{"--frames", "1000000001"}, "1000000000"},
        {{"--seconds", "200000000000000000"}, "20000000"},
        {{"--seconds", "99999999999999999999999"}, "--seconds"},
        {{"--limit", "5x"}, "--limit"},
        {{"--key", "A"}, "NAME[+NAME]:FRAMES"},
        {{"--key", ":5"}, "NAME[+NAME]:FRAMES"},
        {{"--key", "A:x"}, "--key"},
        {{"--key", "A:-1"}, "--key"},
        {{"--key", "XX:3"}, "'XX'"},
        {{"--key", "A+:3"}, "''"},
        {{"--key", "SH+ESC:3"}, "'ESC'"},
        {{"--ztp", path("missing.ztp")}, "missing.ztp"},
        {{"--ztp", path("folder")}, "folder"},
        {{"--wav", path("missing.wav")}, "missing.wav"},
        {{"--load-snapshot", path("short.zvs")}, "short.zvs"},
        {{"--load-snapshot", path("folder")}, "folder"},
        {{"--save-snapshot", path("no/such/dir.zvs")}, "dir.zvs"},
        {{"--screenshot", path("no/such/dir.bmp")}, "dir.bmp"},
        {{"--record-wav", path("no/such/dir.wav")}, "dir.wav"},
        {{"--record-wav", ""}, "cannot save : it is not a regular file"},
        {{"--trace", "0-3FFF", path("t.ztp"), "--ztp", path("t.ztp"), "--frames", "1"},
         "t.ztp: it is the tape being read"},
        {{"--type", "price: 5€"}, "€"},
    };
    for (const BadCase& c : cases) {
        // Names the case by its first two arguments, enough to find it in the table when it fails.
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Exactly one newline: neither a silent failure nor a usage text printed after the error
        // passes.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace

namespace {

// The multiplication makes running visible: the listing holds "SOR";I*7, while "SOR 21" can come
// only from the last pass, I=3. Later tests rely on this to tell a program that ran from one that
// was merely loaded or listed.
constexpr const char* kProgram = "10 FOR I=1 TO 3\n20 PRINT \"SOR\";I*7\n30 NEXT I\n";

TEST_F(RunTest, ABasicProgramTypedAndRunPrintsItsOutput) {
    const Result r = run({"--type", std::string(kProgram) + "RUN\n", "--frames", "10", "--screen"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("SOR 7\nSOR 14\nSOR 21\n"), std::string::npos) << r.out;
}

TEST_F(RunTest, ATapeSavedByOneRunLoadsInTheNext) {
    const Result save = run({"--type", kProgram, "--save-ztp", path("prog.ztp"), "--type",
                             "SAVE \"PROG\"\n", "--frames", "20"});
    ASSERT_EQ(save.status, 0) << save.err;
    // Leader, sync byte, name and its end, address, length, the data, sum, two zeros.
    EXPECT_GT(fs::file_size(path("prog.ztp")), 256u + 1 + 4 + 1 + 2 + 2 + 1 + 2);
    // A new process knows nothing of the first one's memory, so the listing and the output below
    // can come only from the tape file.
    const Result load = run({"--ztp", path("prog.ztp"), "--type", "LOAD \"PROG\"\n", "--frames",
                             "20", "--type", "LIST\nRUN\n", "--frames", "10", "--screen"});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_NE(load.out.find("20 PRINT \"SOR\";I*7"), std::string::npos) << load.out;
    EXPECT_NE(load.out.find("SOR 21"), std::string::npos) << load.out;
}

// One run and what it must show. Both out and not_out are looked for in the standard output, and a
// null in either skips that check.
struct OptionCase {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* out;      // shown on the screen printed, or null
    const char* not_out;  // not shown there, or null
    const char* err;      // in the error line, or null
};

// EXPECT throughout, so a failing case reports all that is wrong with it and the table goes on.
void check(const OptionCase& c, const Result& r) {
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.out) {
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    if (c.not_out) {
        EXPECT_EQ(r.out.find(c.not_out), std::string::npos) << r.out;
    }
    if (c.err) {
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    } else {
        // A null err is a demand, not a skipped check: the run must leave standard error empty,
        // even when its status is 0.
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(RunTest, MachineKeysResetsAndWaitingForTheMachine) {
    // An endless loop that never reads the keyboard. It is what Reset has to break, and what makes
    // both --wait-ready and further typing give up.
    const std::string loop = "10 GOTO 10\nRUN\n";
    // In the --key values the last colon divides the key from its frames, so "::5" is the colon
    // key held for 5 frames. Names may be in lower case, and SH with A gives a small a, hence
    // "aB:ÍÓ". Z held for 40 frames gives one letter from the press and two from the repeat. The
    // last two cases end with status 1 for different reasons: the first runs out of its 30 frames,
    // the second is the typing's own wait of ten seconds for the machine to take a character.
    const OptionCase cases[] = {
        {"Reset breaks a program",
         {"--type", loop, "--reset", "--wait-ready", "--screen"},
         0,
         "Megszakítva, 10. sor\n]",
         nullptr,
         nullptr},
        {"Reset keeps the program",
         {"--type", loop, "--reset", "--wait-ready", "--type", "LIST\n", "--wait-ready",
          "--screen"},
         0,
         "] LIST\n10 GOTO 10\n]",
         nullptr,
         nullptr},
        {"a cold reset forgets it",
         {"--type", "10 PRINT 1\n", "--cold-reset", "--wait-ready", "--type", "LIST\n",
          "--wait-ready", "--screen"},
         0,
         "BASIC - 38629",
         "10 PRINT 1",
         nullptr},
        {"ALT held through a cold start starts the monitor",
         {"--cold-reset", "--key", "ALT:50", "--wait-ready", "--screen"},
         0,
         "(? = súgó)\n\n>",
         "BASIC",
         nullptr},
        {"keys held together and one after the other",
         {"--key", "SH+A:5", "--key", "B:5", "--key", "::5", "--key", "alt+i:5", "--key", "Ó:5",
          "--screen"},
         0,
         "] aB:ÍÓ",
         nullptr,
         nullptr},
        {"a key held past the repeat delay repeats",
         {"--key", "Z:40", "--screen"},
         0,
         "] ZZZ",
         nullptr,
         nullptr},
        {"ready at the prompt", {"--wait-ready", "--screen"}, 0, "]", nullptr, nullptr},
        {"a program that reads no keys is never ready",
         {"--type", loop, "--limit", "30", "--wait-ready", "--screen"},
         1,
         nullptr,
         nullptr,
         "did not wait for a key within 30 frames"},
        {"typing into it gives up and names the character",
         {"--type", loop, "--type", "PRINT 1\n", "--screen"},
         1,
         nullptr,
         nullptr,
         "--type: A gép 10 másodpercig nem vette át a szöveg 1. karakterét ('P')"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        check(c, run(c.args));
    }
}

// The typing waits while the ROM is busy after a key: a long line, a save, a monitor
// fill. Each key lost here once showed as one of the `not_out` texts.
TEST_F(RunTest, TypingWaitsWhileTheMachineIsBusy) {
    // In each case the text typed next begins while the ROM is still at work, and not_out is what
    // the screen would show with its first character gone: 130 becomes 30, LIST becomes IST, and
    // the monitor's R leaves only a space before "NAGY".
    const OptionCase cases[] = {
        {"a long line",
         {"--type",
          "10 PRINT \"A\"\n20 P=P+1:N(P)=N(P-1)-1:F(P)=F(P-1):T(P)=V(P-1):V(P)=T(P-1)\n"
          "130 PRINT \"B\"\nLIST\n",
          "--frames", "20", "--screen"},
         0,
         "\n130 PRINT \"B\"\n]",
         "\n30 PRINT",
         nullptr},
        {"a save",
         {"--type", "10 PRINT 1\n", "--save-ztp", path("y.ztp"), "--type", "SAVE \"X\"\nLIST\n",
          "--frames", "20", "--screen"},
         0,
         "] LIST\n10 PRINT 1\n]",
         "] IST",
         nullptr},
        {"a monitor fill",
         {"--type", "MON\n", "--frames", "20", "--type", "K 5000 CFFF 5A\n", "--frames", "20",
          "--type", "R \"NAGY\" 5000 5FFF\n", "--frames", "20", "--screen"},
         0,
         "> R \"NAGY\" 5000 5FFF\n",
         ">  \"NAGY\"",
         nullptr},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        check(c, run(c.args));
    }
}

TEST_F(RunTest, ALongProgramTypedInOnePieceListsBackExactly) {
    // 120 lines of BASIC's longest, 60 characters, with shifted and ALT characters.
    const std::string chars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz0123456789:;,=.?!#$%&'()*+<->/@^[]{}_|~\\";
    std::vector<std::string> lines;
    std::string program;
    for (int n = 1; n <= 120; ++n) {
        std::string line = std::to_string(n * 10) + " PRINT \"";
        for (size_t i = 0; line.size() < 59; ++i) line += chars[(n * 5 + i) % chars.size()];
        lines.push_back(line + "\"");
        program += lines.back() + "\n";
    }
    // Only the typed copy is escaped; `lines` keeps the plain text, since that is what the listing
    // has to match.
    std::string escaped;  // --type reads a backslash as the start of an escape
    for (const char c : program) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::vector<std::string> args = {"--type", escaped};
    // Lists in five blocks of 24 lines, 10-240 up to 970-1200, and prints the screen after each
    // one, before the next block can scroll it away. Waiting for the prompt first makes sure the
    // block is complete.
    for (int from = 1; from <= 120; from += 24) {
        args.insert(args.end(), {"--type",
                                 "LIST " + std::to_string(from * 10) + "-" +
                                     std::to_string((from + 23) * 10) + "\n",
                                 "--wait-ready", "--screen"});
    }
    const Result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int from = 1; from <= 120; from += 24) {
        // One unbroken piece from the command to the next prompt: a lost, doubled or changed
        // character anywhere in the 24 lines, or a line too many, makes the search fail.
        std::string listing =
            "LIST " + std::to_string(from * 10) + "-" + std::to_string((from + 23) * 10) + "\n";
        for (int n = from; n < from + 24; ++n) listing += lines[n - 1] + "\n";
        EXPECT_NE(r.out.find(listing + "]"), std::string::npos) << listing << "\n" << r.out;
    }
}

TEST_F(RunTest, AutoloadRunsWhatLoadedAndExitsWithOneWhenTheLoadFails) {
    ASSERT_EQ(run({"--type", kProgram, "--save-ztp", path("prog.ztp"), "--type", "SAVE \"FIRST\"\n",
                   "--wait-ready"})
                  .status,
              0);
    // A recording made by the monitor's own R command: a sound tape, but not a BASIC program.
    ASSERT_EQ(run({"--type", "MON\n", "--save-ztp", path("mon.ztp"), "--type",
                   "R \"M\" 5000 50FF\n", "--wait-ready"})
                  .status,
              0);
    std::string tape = read_text(path("prog.ztp"));
    ASSERT_GT(tape.size(), 300u);
    // The tape ends with the sum and two zeros, so the last data byte is the fourth from the end
    // and this is the one before it. The XOR is with a value other than zero, so the byte is sure
    // to change. The size check above keeps the index well inside the file.
    tape[tape.size() - 5] ^= 0x55;  // in the program's bytes: the sum no longer fits
    std::ofstream(path("sum.ztp"), std::ios::binary) << tape;
    // 300 bytes with no recording among them: the tape can be played, but the load reaches its end
    // without finding anything. The empty file below is refused earlier, as a bad file with status
    // 2.
    std::ofstream(path("junk.ztp"), std::ios::binary) << std::string(300, 'Z');
    std::ofstream(path("empty.ztp"), std::ios::binary).close();

    // No RUN is typed by the test, so "SOR 21" on the screen shows that --autoload started the
    // program by itself.
    const auto autoload = [&](const char* tape_name) {
        return std::vector<std::string>{"--ztp", path(tape_name), "--autoload", "--frames",
                                        "10",    "--screen"};
    };
    const OptionCase cases[] = {
        {"a program", autoload("prog.ztp"), 0, "SOR 21", nullptr, nullptr},
        {"a monitor recording", autoload("mon.ztp"), 1, nullptr, nullptr,
         "--autoload: A betöltés nem sikerült: Nem BASIC program"},
        {"a wrong checksum", autoload("sum.ztp"), 1, nullptr, nullptr,
         "--autoload: A betöltés nem sikerült: Hibás ellenőrző összeg"},
        {"nothing on the tape", autoload("junk.ztp"), 1, nullptr, nullptr,
         "--autoload: A betöltés nem sikerült: Vége a kazettának"},
        {"an empty tape image", autoload("empty.ztp"), 2, nullptr, nullptr, "empty.ztp is empty"},
        {"no tape image", {"--autoload"}, 2, nullptr, nullptr, "--ztp"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = run(c.args);
        check(c, r);
        // After a load that failed, RUN must not have been typed, for it would start whatever the
        // memory then holds.
        if (c.status != 0) {
            EXPECT_EQ(r.out.find("RUN"), std::string::npos) << r.out;
        }
    }
}

}  // namespace

namespace {

// Stops, the run target and the trace, each with the exit status and what it prints.
TEST_F(RunTest, DebuggerOptions) {
    std::ofstream(path("labels.sym")) << "NEVER equ 0x7FF0\nbad line\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // in the standard output (or, for a failure, its error line)
        int out_count;    // times it shows there
    };
    // Most counts follow from key_scan being reached once a frame: 3 frames with --continue give 3
    // stops, while without it the first stop ends the option and one is printed however many
    // frames were asked for. A hit count of 3 is not met in 2 frames but is in 3. With a
    // condition, only the passes that meet it are counted. A name in brackets is the byte at that
    // address, and W() the word there. VALUE exists only where there is an access, so a breakpoint
    // refuses it. Port range 0-7E ends just below the port being written.
    const Case cases[] = {
        {{"--break", "key_scan", "--frames", "50"}, 0, "break at", 1},
        {{"--break", "key_scan", "--frames", "50"}, 0, "(key_scan)", 1},
        {{"--break", "key_scan", "--continue", "--frames", "3"}, 0, "break at", 3},
        {{"--break", "7FF0", "--frames", "5", "--screen"}, 0, "64 KB RAM", 1},
        {{"--watch", "CURX:w", "--type", "A"}, 0, "to 4002 (CURX) by the instruction at", 1},
        {{"--watch", "7FF0:w", "--frames", "10"}, 0, "write", 0},
        // Reaching the address prints the registers too.
        {{"--until-pc", "key_scan", "--break", "key_scan", "--frames", "5"}, 0, "PC:", 2},
        {{"--until-pc", "key_scan"}, 0, " (key_scan)\nAF:", 1},
        // A stop ends the option running the machine; the script goes on after it.
        {{"--break", "key_scan", "--frames", "5", "--screen"}, 0, "64 KB RAM", 1},
        {{"--break", "key_scan", "--frames", "5", "--frames", "2"}, 0, "break at", 2},
        {{"--trace", "0400-key_scan", path("t.txt")}, 2, "runs backwards (0400 after ", 1},
        {{"--limit", "5", "--until-pc", "7FF0"}, 1, "7FF0", 1},
        // A hit count and a condition: key_scan runs once a frame.
        {{"--break", "key_scan:3", "--frames", "2"}, 0, "break at", 0},
        {{"--break", "key_scan:3", "--frames", "3"}, 0, "(key_scan), hit 3", 1},
        {{"--break", "key_scan,SP>0", "--frames", "3"}, 0, "(key_scan), hit 1", 1},
        {{"--break", "key_scan,SP=0", "--frames", "3"}, 0, "break at", 0},
        {{"--break", "key_scan,(key_scan)<>21:2", "--frames", "5"}, 0, "break at", 0},
        {{"--break", "key_scan,(key_scan)=21:2", "--frames", "5"}, 0, "hit 2", 1},
        {{"--break", "key_scan,Q=1"}, 2, "Q is no register", 1},
        // Conditions as expressions, and on watchpoints, with the access's value.
        {{"--break", "key_scan,SP>0 && (PC=key_scan || Z):2", "--frames", "3"}, 0, "hit 2", 1},
        {{"--break", "key_scan,!(SP>0)", "--frames", "3"}, 0, "break at", 0},
        {{"--break", "key_scan,W(SP)<>0", "--frames", "3"}, 0, "hit 1", 1},
        {{"--break", "key_scan,A=(4002"}, 2, "has no \")\"", 1},
        {{"--watch", "CURX:w,VALUE=5", "--type", "AB"}, 0, "write 05 to 4002 (CURX)", 1},
        {{"--watch", "CURX:w,VALUE=9", "--type", "A"}, 0, "write", 0},
        {{"--watch", "CURX:w:2", "--type", "ABC"}, 0, "write 04 to 4002 (CURX)", 1},
        {{"--watch", "CURX:w,VALUE=7:"}, 2, "hit count", 1},
        {{"--break", "key_scan,VALUE=1"}, 2, "only to a watchpoint", 1},
        {{"--break", "key_scan:x"}, 2, "hit count: x", 1},
        {{"--break", "key_scan,A=0:"}, 2, "hit count", 1},
        // The ROM writes its memory map to port 7F once it has a key.
        {{"--watch-port", "7F:w", "--type", "A"},
         0,
         "write 41 to port 7F by the instruction at",
         1},
        {{"--watch-port", "7F:r", "--type", "A"}, 0, "port", 0},
        {{"--watch-port", "0-7E", "--type", "A"}, 0, "port", 0},
        {{"--watch-port", "100"}, 2, "100", 1},
        {{"--watch-port", "7F:x"}, 2, "7F:x", 1},
        {{"--break", "nowhere"}, 2, "nowhere", 1},
        {{"--watch", "4000-4010:x"}, 2, "--watch", 1},
        {{"--until-pc", "12345"}, 2, "12345", 1},
        {{"--trace", "zz", path("t.txt")}, 2, "zz", 1},
        {{"--trace", "0000-3FFF"}, 2, "needs", 1},
        {{"--labels", path("labels.sym")}, 2, "line 2", 1},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // A run that fails is judged by its error text, one that succeeds by what it printed.
        const std::string& text = c.status == 0 ? r.out : r.err;
        int count = 0;
        // Counts every place the text occurs, stepping on by one character each time. The number
        // must match exactly, so an extra stop fails a case just as a missing one does; 0 asks for
        // none at all.
        for (size_t at = text.find(c.out); at != std::string::npos; at = text.find(c.out, at + 1))
            ++count;
        EXPECT_EQ(count, c.out_count) << text;
    }
}

// The full registers, the calls, a search, the last writer and the time per routine, as
// the monitor shows them.
TEST_F(RunTest, WhatTheDebuggerTellsBesidesAStop) {
    // The questions are asked in one run after the typing, so all of them look at the same kept
    // past, and their answers stand one after another in the output.
    const Result r = run({"--type", "AB", "--registers", "--call-stack", "--find", "\"BASIC\"",
                          "--who-wrote", "CURX", "--profile"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* shown : {"PC:", "AF':", "IM:", "flags S", "called from ", "into ",
                              "4002 (CURX) was last written with 04 by the instruction at ",
                              "T-states in each routine over the last ", "key_scan "}) {
        SCOPED_TRACE(shown);
        EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
    }
    // BASIC's banner holds the word.
    EXPECT_NE(r.out.find("\n3"), std::string::npos) << r.out;
    // A question that cannot be understood is a bad argument, status 2, and the error begins with
    // the option that asked it.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } bad[] = {
        {{"--find", "C"}, "--find: bytes are pairs of hexadecimal digits"},
        {{"--who-wrote", "nowhere"}, "--who-wrote: not an address: nowhere"},
    };
    for (const auto& b : bad) {
        const Result e = run(b.args);
        EXPECT_EQ(e.status, 2);
        EXPECT_NE(e.err.find(b.error), std::string::npos) << e.err;
    }
}

TEST_F(RunTest, TraceWritesALinePerInstructionInItsRange) {
    // A range from key_scan to itself is a single address, so only the routine's first instruction
    // is traced, not its body.
    const Result r = run({"--trace", "key_scan-key_scan", path("trace.txt"), "--frames", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = read_text(path("trace.txt"));
    const size_t lines = std::count(text.begin(), text.end(), '\n');
    // One line each time the routine is entered: every frame scans the keys.
    EXPECT_GE(lines, 3u);
    // Compares the first five characters of the first and last lines, which hold the address. The
    // search for the last line's start begins at size - 2 to step over the newline that ends the
    // file; from the very end it would find that one and leave an empty line.
    EXPECT_EQ(text.substr(0, 5), text.substr(text.rfind('\n', text.size() - 2) + 1, 5));
    EXPECT_NE(text.find("SP:"), std::string::npos) << text.substr(0, 200);
    // The routine's entry is named as the monitor names it.
    EXPECT_NE(text.substr(0, text.find('\n')).find("  ; key_scan:"), std::string::npos)
        << text.substr(0, 200);
}

}  // namespace
