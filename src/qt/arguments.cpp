#include "arguments.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace {

constexpr auto kDesktopOptions = std::to_array<OptionText>({
    {"--help", "", "show this help and exit", "-h"},
    {"--version", "", "show the version and licence and exit"},
    {"--gdb", "[HOST:]PORT",
     "start the debugging server (Gép / Hibakereső szerver) on PORT of HOST (default "
     "127.0.0.1; PORT 0 takes a free one): one client of the GDB remote protocol at a time"},
    {"--play", "FILE",
     "play back the replay FILE whatever its name, as Fájl / Visszajátszás lejátszása... "
     "does; the machine runs on from where it ends"},
});

// An option with a value, as "--NAME VALUE" or "--NAME=VALUE": true when args[i] is
// `name`, with its value in `out` (and i past it), or the fault in `error`.
bool take_value(const std::vector<std::string>& args, size_t& i, std::string_view name,
                std::string& out, std::string& error) {
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 < args.size())
            out = args[++i];
        else if (error.empty())
            error = std::string(name) + " needs an argument";
        return true;
    }
    if (!arg.starts_with(name) || arg.size() <= name.size() || arg[name.size()] != '=')
        return false;
    out = arg.substr(name.size() + 1);
    return true;
}

}  // namespace

std::span<const OptionText> desktop_options() {
    return kDesktopOptions;
}

std::string desktop_help() {
    return "usage: zilvart [OPTION]... [FILE]...\n"
           "Shows the Zilvart 4 in a window. Each FILE is opened by its kind, as a file\n"
           "dropped on the window: a tape image (.ztp) is attached and its first program\n"
           "loaded and run, a WAV tape (.wav) attached, a snapshot (.zvs) loaded, a replay\n"
           "(.zrp) played back, a memory image (.bin, .rom) loaded at the addresses asked\n"
           "for.\n\n" +
           options_help(kDesktopOptions) +
           "\nQt's own options (-platform, -display, -style ...) are taken as Qt describes\n"
           "them. zilvart-run runs the machine without a window.\n";
}

// Options have two dashes (and -h); Qt's own, left behind when Qt does not know them,
// have one. "--" ends the options: what follows is a file whatever its name.
DesktopArguments desktop_arguments(const std::vector<std::string>& args) {
    DesktopArguments a;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            a.help = true;
        } else if (options && arg == "--version") {
            a.version = true;
        } else if (options && (take_value(args, i, "--gdb", a.gdb, a.error) ||
                               take_value(args, i, "--play", a.play, a.error))) {
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            if (a.error.empty()) a.error = "unknown option " + arg + " (see --help)";
        } else {
            a.files.push_back(arg);
        }
    }
    return a;
}

int desktop_answer_alone(const std::vector<std::string>& args) {
    DesktopArguments a = desktop_arguments(args);
    if (a.help) {
        std::fputs(desktop_help().c_str(), stdout);
        return 0;
    }
    if (a.version) {
        std::fputs(version_text("zilvart").c_str(), stdout);
        return 0;
    }
    // Qt's options have one dash; two dashes are ours, and unknown.
    if (a.error.starts_with("unknown option --") || a.error.starts_with("--gdb") ||
        a.error.starts_with("--play")) {
        std::fprintf(stderr, "zilvart: %s\n", a.error.c_str());
        return 2;
    }
    return -1;
}
