// The log's collapsing of repeated lines: the first and the latest of a run are kept,
// with the count of those between, and a long run still shows itself once a second.
// The log's file: one per running instance, in the XDG state folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "logfile.h"

namespace {

// Feeds text into a LogCollapse and checks what comes back to be written and when. A first line
// passes at once; lines that differ from it only in their numbers are held, the latest replacing
// the one before, until other text arrives, a second has passed or a flush is forced. All state is
// in the LogCollapse, so the order of calls matters.
std::string feed(LogCollapse& log, std::string_view text, int64_t ms = 0) {
    return log_collapse_feed(log, text, ms);
}

}  // namespace

TEST(LogCollapse, ARunOfSimilarLinesKeepsItsFirstAndLatest) {
    LogCollapse log;
    std::string out = feed(log, "waveOutOpen returned 2\n");
    // Header 0 goes out at once and 39 is the latest held, which leaves 1 to 38, so 38 lines, for
    // the count.
    for (int k = 0; k < 40; ++k)
        out += feed(log, "wave header " + std::to_string(k) + " is in use!\n");
    out += feed(log, "waveOutWrite(3) returned 1\n");
    EXPECT_EQ(out,
              "waveOutOpen returned 2\n"
              "wave header 0 is in use!\n"
              "… még 38 hasonló sor, a legutóbbi:\n"
              "wave header 39 is in use!\n"
              "waveOutWrite(3) returned 1\n");
}

TEST(LogCollapse, LinesOnlyOnceRepeatedAndTextWithoutLineEndGoOutAsTheyCame) {
    LogCollapse log;
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"DirectDraw Init failed!", "DirectDraw Init failed!"},
        {"DirectDrawCreate initialised.\n", "DirectDrawCreate initialised.\n"},
        {"a 1\n", "a 1\n"},
        {"b\n", "b\n"},
        {"a 1\n", "a 1\n"},
        {"a 2\n", ""},
        {"partial", "a 2\npartial"},  // the held line first, in its place
        {" end\n", " end\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(feed(log, c.in), c.out) << c.in;
    EXPECT_EQ(log_collapse_due(log, 0, true), "");
}

TEST(LogCollapse, ALongRunIsWrittenOnceASecondAndAtTheEnd) {
    LogCollapse log;
    std::string out;
    for (int ms = 0; ms <= 2500; ms += 20)
        out += feed(log, "wave header " + std::to_string(ms / 20 % 50) + " is in use!\n", ms);
    EXPECT_EQ(out,
              "wave header 0 is in use!\n"
              "… még 49 hasonló sor, a legutóbbi:\n"
              "wave header 0 is in use!\n"
              "… még 49 hasonló sor, a legutóbbi:\n"
              "wave header 0 is in use!\n");
    EXPECT_EQ(log_collapse_due(log, 2510, false), "");
    EXPECT_EQ(log_collapse_due(log, 2510, true),
              "… még 24 hasonló sor, a legutóbbi:\nwave header 25 is in use!\n");
}

namespace {

std::string read_all(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// log_open() takes the process's standard error: the test's own comes back after it.
class LogFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("zilvart_log_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "zilvart");
        ::setenv("XDG_STATE_HOME", dir_.c_str(), 1);
        std::fflush(stderr);
        console_ = ::dup(STDERR_FILENO);
    }
    void TearDown() override {
        std::fflush(stderr);
        ::dup2(console_, STDERR_FILENO);
        ::close(console_);
        ::unsetenv("XDG_STATE_HOME");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path log(const char* name) const { return dir_ / "zilvart" / name; }

    std::filesystem::path dir_;
    int console_ = -1;
};

}  // namespace

// Another instance holds log.txt: its lines stay, this one writes the next name. The
// program's own log opened again starts empty, as every run's does.
TEST_F(LogFileTest, EachRunningInstanceHasALogOfItsOwn) {
    std::ofstream(log("log.txt")) << "the other instance's line\n";
    const int other = ::open(log("log.txt").c_str(), O_WRONLY);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(log_open(), log("log-2.txt").string());
    std::fputs("this instance\n", stderr);
    std::fflush(stderr);
    EXPECT_EQ(read_all(log("log.txt")), "the other instance's line\n");
    EXPECT_EQ(read_all(log("log-2.txt")), "this instance\n");
    EXPECT_EQ(log_open(), log("log-2.txt").string());
    EXPECT_EQ(read_all(log("log-2.txt")), "");

    ::close(other);  // that instance ended: its log is free for the next run
    EXPECT_EQ(log_open(), log("log.txt").string());
    EXPECT_EQ(read_all(log("log.txt")), "");
}

// A FIFO or a folder in the log's place is passed by without waiting for a reader; a
// relative XDG_STATE_HOME is no base folder and is passed by too.
TEST_F(LogFileTest, WhatIsNoRegularFileIsPassedBy) {
    ASSERT_EQ(::mkfifo(log("log.txt").c_str(), 0600), 0);
    std::filesystem::create_directory(log("log-2.txt"));
    EXPECT_EQ(log_open(), log("log-3.txt").string());

    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    const char* home = std::getenv("HOME");
    EXPECT_EQ(log_folder(), std::string(home ? home : ".") + "/.local/state/zilvart");
}
