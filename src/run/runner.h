// zilvart-run's insides: the machine without a window, driven by a list of options
// carried out in the order given. The table of options (run_options.cpp) holds each
// option's name, argument, help and handler; the rest here runs the machine for them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "command_line.h"
#include "file_io.h"

constexpr int kExitOk = 0;
constexpr int kExitNotDone = 1;
constexpr int kExitBadArgument = 2;
constexpr int kGoOn = -1;  // a handler's answer: the next option follows

constexpr int kFramesPerSecond = 50;
constexpr long kMostFrames = 1'000'000'000;  // counts of frames stay far from overflow

// What a run may do beyond its options' word: a fuzz target runs short, unpaced runs
// with its own files.
struct RunLimits {
    long frames = std::numeric_limits<long>::max();  // all the frames of the run together
    bool boot = true;                                // the ROM is booted before the first option
    bool may_pace = true;
    // Every FILE argument goes through this first, when it is set.
    std::string (*file)(const std::string& given) = nullptr;
    // Where the run's output and its messages go.
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

struct Runner {
    RunLimits limits;
    long frames_left = 0;
    long until_limit = 60 * kFramesPerSecond;
    std::string tape;  // the attached tape image
    std::string save_ztp;
    bool go_on = false;  // --continue
    Saving trace;
    bool tracing = false;
    bool stopped = false;  // at a breakpoint or watchpoint: the run ends
    bool reached = false;  // the --until-pc address
};

// An option's values, as many as its argument has words.
using Values = std::span<const std::string>;

struct RunOption {
    OptionText text;
    int (*handler)(Runner& r, Values values);
};
std::span<const RunOption> run_options();
std::vector<OptionText> run_option_texts();
// The text --help prints.
std::string run_help();

// Carries out `args` as the command line `zilvart-run ARGS...` would; the exit status.
int runner_main(const std::vector<std::string>& args, const RunLimits& limits = {});

// For the handlers.
std::FILE* run_out();                 // the run's output (--screen, stops, --help)
std::FILE* run_err();                 // its messages
int bad(const std::string& message);  // one line on run_err(), kExitBadArgument
bool stopping(const Runner& r);       // a signal or a stop at a breakpoint ends the run
void run_frames(Runner& r, long n);   // fewer when the run stops or its frames are spent
int failed_saves();  // each save failed since the last look, one line; kExitBadArgument
// The registers in one line, as a stop prints them; an address with its label.
void print_registers();
std::string runner_named(uint16_t address);
// The debugger's stops printed, and the run going on after them with --continue.
void runner_install_stop_handler(Runner& r);
// --gdb [HOST:]PORT (gdb_serve.cpp).
int serve_gdb(Runner& r, const std::string& where);
