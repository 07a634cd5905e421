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

namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class RunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/zilvart-run-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    Result run(const std::vector<std::string>& args) {
        std::string command = quote(ZILVART_RUN);
        for (const auto& a : args) command += " " + quote(a);
        command += " 2>" + quote((dir / "stderr").string());
        Result r{};
        FILE* p = popen(command.c_str(), "r");
        if (!p) return r;
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
        const int status = pclose(p);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = read_text(dir / "stderr");
        return r;
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

TEST_F(RunTest, HelpDescribesTheOptions) {
    const Result r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option :
         {"--ram", "--ztp", "--autoload", "--wav", "--record-wav", "--load-snapshot", "--type",
          "--frames", "--seconds", "--until", "--save-snapshot", "--screenshot", "--screen",
          "--paced", "--unpaced"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(RunTest, TypedTextShowsOnTheScreen) {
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
    const Result timeout = run({"--limit", "20", "--until", "never shown"});
    EXPECT_EQ(timeout.status, 1);
    EXPECT_NE(timeout.err.find("never shown"), std::string::npos) << timeout.err;
}

TEST_F(RunTest, SnapshotCarriesTheMachineToTheNextRun) {
    ASSERT_EQ(
        run({"--type", "SNAPSHOT TEXT", "--frames", "2", "--save-snapshot", path("m.zvs")}).status,
        0);
    EXPECT_EQ(fs::file_size(path("m.zvs")), 115238u);
    const Result r = run({"--load-snapshot", path("m.zvs"), "--frames", "2", "--screen"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("SNAPSHOT TEXT"), std::string::npos) << r.out;
}

// Going back shows the screen as it was; asked for more than is kept, it says how far
// it went and goes on.
TEST_F(RunTest, BackGoesToTheScreenOfThen) {
    const Result r = run({"--type", "EGY\n", "--frames", "200", "--type", "KETTO", "--frames", "5",
                          "--back", "3", "--screen"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("EGY"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("KETTO"), std::string::npos) << r.out;

    // Back to the first frame: the ROM starts again and comes up as it did.
    const Result far = run({"--back", "100", "--frames", "100", "--screen"});
    EXPECT_EQ(far.status, 0);
    EXPECT_NE(far.err.find("only"), std::string::npos) << far.err;
    EXPECT_NE(far.out.find("BASIC"), std::string::npos) << far.out;
}

TEST_F(RunTest, ScreenshotIsTheBitmapFile) {
    ASSERT_EQ(run({"--screenshot", path("screen.bmp")}).status, 0);
    const std::string bmp = read_text(path("screen.bmp"));
    ASSERT_EQ(bmp.size(), 16446u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
}

TEST_F(RunTest, WavRecordingIsClosedWithItsSizes) {
    ASSERT_EQ(run({"--record-wav", path("out.wav"), "--type", "A", "--frames", "10"}).status, 0);
    const std::string wav = read_text(path("out.wav"));
    ASSERT_GE(wav.size(), 44u);
    const auto le32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(wav[at + i]);
        return v;
    };
    EXPECT_EQ(le32(4), wav.size() - 8);
    EXPECT_EQ(le32(40), wav.size() - 44);
}

struct BadCase {
    std::vector<std::string> args;
    const char* message;
};

TEST_F(RunTest, BadArgumentsAndFilesExitWithTwoAndOneLine) {
    std::ofstream(path("short.zvs")) << "ZV01";
    fs::create_directory(path("folder"));
    const BadCase cases[] = {
        {{"--bogus"}, "unknown option"},
        {{"--ram", "32"}, "--ram"},
        {{"--ram"}, "needs an argument"},
        {{"--frames", "ten"}, "--frames"},
        {{"--frames", "-1"}, "--frames"},
        {{"--back", "ten"}, "--back"},
        {{"--ztp", path("missing.ztp")}, "missing.ztp"},
        {{"--ztp", path("folder")}, "folder"},
        {{"--wav", path("missing.wav")}, "missing.wav"},
        {{"--load-snapshot", path("short.zvs")}, "short.zvs"},
        {{"--load-snapshot", path("folder")}, "folder"},
        {{"--save-snapshot", path("no/such/dir.zvs")}, "dir.zvs"},
        {{"--screenshot", path("no/such/dir.bmp")}, "dir.bmp"},
        {{"--record-wav", path("no/such/dir.wav")}, "dir.wav"},
        {{"--type", "price: 5€"}, "€"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace

namespace {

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
    const Result load = run({"--ztp", path("prog.ztp"), "--type", "LOAD \"PROG\"\n", "--frames",
                             "20", "--type", "LIST\nRUN\n", "--frames", "10", "--screen"});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_NE(load.out.find("20 PRINT \"SOR\";I*7"), std::string::npos) << load.out;
    EXPECT_NE(load.out.find("SOR 21"), std::string::npos) << load.out;
}

TEST_F(RunTest, AutoloadLoadsTheFirstProgramAndRunsIt) {
    ASSERT_EQ(run({"--type", kProgram, "--save-ztp", path("prog.ztp"), "--type", "SAVE \"FIRST\"\n",
                   "--frames", "20"})
                  .status,
              0);
    const Result r = run({"--ztp", path("prog.ztp"), "--autoload", "--frames", "10", "--screen"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("SOR 21"), std::string::npos) << r.out;
    const Result no_tape = run({"--autoload"});
    EXPECT_EQ(no_tape.status, 2);
    EXPECT_NE(no_tape.err.find("--ztp"), std::string::npos) << no_tape.err;
}

}  // namespace
