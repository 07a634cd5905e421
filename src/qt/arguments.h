// The desktop program's command line: --help and --version, and files opened by their
// kind as if dropped on the window. Qt takes its own options (-platform, -display, ...)
// out of the line before the rest is read here.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "command_line.h"

std::span<const OptionText> desktop_options();
std::string desktop_help();

struct DesktopArguments {
    bool help = false;
    bool version = false;
    std::vector<std::string> files;
    std::string gdb;    // --gdb [HOST:]PORT: the debugging server started with the window
    std::string play;   // --play FILE: a replay played once the window shows
    std::string error;  // a line for stderr; empty when the line was good
};
DesktopArguments desktop_arguments(const std::vector<std::string>& args);

// Before any window system is asked for: --help and --version print their text and
// give 0, an option that no program takes gives 2 with a line on stderr; -1 otherwise.
int desktop_answer_alone(const std::vector<std::string>& args);
