// The CP/M instruction exercisers ZEXDOC and ZEXALL on the processor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpm_shell.h"

namespace {

std::filesystem::path zex_dir() {
    const char* env = std::getenv("ZEX_DIR");
    return (env != nullptr && *env != '\0') ? std::filesystem::path(env)
                                            : std::filesystem::path(ZEX_DEFAULT_DIR);
}

struct Report {
    std::vector<std::string> ok;     // names of the groups that passed
    std::vector<std::string> error;  // names of the groups that failed
    bool complete = false;
};

// A group's line is its name, a run of dots, then "  OK" or "  ERROR ****" and the checksums.
Report parse(const std::string& output) {
    Report report;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find("Tests complete") != std::string::npos) report.complete = true;
        const size_t error = line.find("  ERROR");
        const bool ok = line.size() > 4 && line.compare(line.size() - 4, 4, "  OK") == 0;
        if (error == std::string::npos && !ok) continue;
        std::string name = line.substr(0, error != std::string::npos ? error : line.size() - 4);
        while (!name.empty() && name.back() == '.') name.pop_back();
        (ok ? report.ok : report.error).push_back(name);
    }
    return report;
}

// Runs a program, echoing its output as it comes; the output is also returned.
std::string run_exerciser(const std::filesystem::path& path) {
    shell_reset();
    if (!cpm_load(path)) {
        ADD_FAILURE() << "cannot load " << path;
        return {};
    }
    std::string output;
    shell.console = [&output](char ch) {
        output += ch;
        std::fputc(ch, stdout);
        if (ch == '\n') std::fflush(stdout);
    };
    // A full run is about 46.7 billion T-states; a runaway program stops well after that.
    cpm_run(80'000'000'000ULL);
    std::fflush(stdout);
    EXPECT_TRUE(cpm_finished()) << "the exerciser did not return to CP/M";
    return output;
}

#define SKIP_WITHOUT(file)                               \
    const std::filesystem::path path = zex_dir() / file; \
    if (!std::filesystem::is_regular_file(path))         \
        GTEST_SKIP() << path << " is not there; set ZEX_DIR to the folder holding " file;

TEST(Exerciser, zexdoc) {
    SKIP_WITHOUT("zexdoc.com");
    const Report report = parse(run_exerciser(path));
    EXPECT_TRUE(report.complete);
    EXPECT_EQ(report.ok.size(), 67u);
    EXPECT_TRUE(report.error.empty()) << "first failing group: " << report.error.front();
}

// Groups whose checksum is changed by this processor's deliberate departures from the chip.
// None is: with bits 5 and 3 of BIT n,(HL) and of DD CB / FD CB BIT as this processor gives
// them, and its own costs of the I/O instructions (which ZEXALL does not time), every group
// reports OK, so every group must.
const std::set<std::string> kZexallExpectedErrors = {};

TEST(Exerciser, zexall) {
    SKIP_WITHOUT("zexall.com");
    const Report report = parse(run_exerciser(path));
    EXPECT_TRUE(report.complete);
    EXPECT_EQ(report.ok.size() + report.error.size(), 67u);
    const std::set<std::string> errors(report.error.begin(), report.error.end());
    EXPECT_EQ(errors, kZexallExpectedErrors);
}

}  // namespace
