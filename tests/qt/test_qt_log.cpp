// The log's collapsing of repeated lines: the first and the latest of a run are kept,
// with the count of those between, and a long run still shows itself once a second.
#include <gtest/gtest.h>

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
