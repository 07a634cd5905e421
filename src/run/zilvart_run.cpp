// zilvart-run: the machine without a window, driven from the command line. It boots
// the ROM and carries out its options in the order given.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "cpu.h"
#include "file_io.h"
#include "frame.h"
#include "headless.h"
#include "history.h"
#include "memory.h"
#include "screenshot.h"
#include "snapshot.h"
#include "stop_signal.h"
#include "tape.h"
#include "typing.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitTimeout = 1;
constexpr int kExitBadArgument = 2;
constexpr int kFramesPerSecond = 50;
constexpr int kBootFrames = kFramesPerSecond;  // the ROM reaches its prompt within a second
constexpr long kDefaultUntilLimit = 60 * kFramesPerSecond;
constexpr uint32_t kWavRate = 44'100;

constexpr const char* kHelp = R"(usage: zilvart-run [OPTION]...
Runs the Zilvart 4 without a window: boots its ROM, then carries out the options
in the order given.

  --ram 16|64            RAM size; resets the machine and boots it again
  --ztp FILE             attach a tape image (.ztp)
  --save-ztp FILE        the tape image that the machine's SAVE commands record into,
                         named exactly so; it is written only when a SAVE is made
  --record-onto-tape     the machine's SAVE commands add their recordings to the end
                         of the tape attached with --ztp, as a cassette would
  --autoload             after --ztp: type the command that loads the first program
                         from the tape, wait for it, and run it
  --wav FILE             attach a WAV tape and start the tape transport
  --record-wav FILE      record the cassette output into a new WAV file (transport on)
  --load-snapshot FILE   load a snapshot (.zvs)
  --save-snapshot FILE   save a snapshot (.zvs)
  --type TEXT            type TEXT on the machine's keyboard; \n is Enter, \t TAB,
                         \\ a backslash
  --frames N             run N frames (50 frames are one emulated second)
  --seconds S            run S emulated seconds
  --until TEXT           run until TEXT shows on the screen, at most the frame limit
  --back S               go back S emulated seconds, to the machine as it was then
                         (the last 30 seconds at least are kept)
  --limit N              frame limit of the following --until options (default 3000)
  --screenshot FILE.bmp  save the screen as a one-bit bitmap
  --screen               print the screen as text (UTF-8)
  --paced                run in real time (50 frames a second)
  --unpaced              run as fast as possible (the default)
  --help                 this text

Exit status: 0 on success, 1 when --until did not see its text in time, 2 on a bad
argument or a file that cannot be read or written. A save that fails keeps the old
file. SIGINT, SIGTERM and SIGHUP stop the run with its files closed.
)";

struct OptionSpec {
    std::string_view name;
    bool takes_argument;
};
constexpr std::array<OptionSpec, 20> kOptions = {{
    {"--help", false},
    {"--ram", true},
    {"--ztp", true},
    {"--save-ztp", true},
    {"--record-onto-tape", false},
    {"--autoload", false},
    {"--wav", true},
    {"--record-wav", true},
    {"--load-snapshot", true},
    {"--save-snapshot", true},
    {"--type", true},
    {"--frames", true},
    {"--seconds", true},
    {"--until", true},
    {"--limit", true},
    {"--back", true},
    {"--screenshot", true},
    {"--screen", false},
    {"--paced", false},
    {"--unpaced", false},
}};

struct Runner {
    std::vector<std::string> args;
    size_t next = 0;
    long until_limit = kDefaultUntilLimit;
    bool tape_attached = false;
    std::string save_ztp;
};

int bad(const std::string& message) {
    std::fprintf(stderr, "zilvart-run: %s\n", message.c_str());
    return kExitBadArgument;
}

// A stop signal ends every run of frames at once.
bool stopping() {
    return stop_signal_caught() != 0;
}

void run_frames(long n) {
    for (long i = 0; i < n && !stopping(); ++i) {
        typing_frame();
        frame_emulate();
    }
}

void finish_typing() {
    while (typing_busy() && !stopping()) run_frames(1);
}

// Rows are searched one by one, so a text is never found across a line end.
bool on_screen(const std::string& wanted) {
    const std::string text = typing_screen_text();
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        if (text.substr(start, end - start).find(wanted) != std::string::npos) return true;
        start = end + 1;
    }
    return false;
}

std::string unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\n' : c;
    }
    return out;
}

bool readable_file(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    return std::ifstream(path, std::ios::binary).good();
}

bool parse_count(const std::string& text, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= 0;
}

void reset_and_boot(int setup) {
    memory_set_active_setup(setup);
    memory_reset();
    z80_reset();
    history_mark();
    run_frames(kBootFrames);
}

// A going back that did not go as asked says so, and the script goes on.
void go_back(long seconds) {
    constexpr long kLongest = 1000;  // far more than is ever kept
    uint32_t gone = 0;
    switch (history_back_seconds(static_cast<uint32_t>(std::min(seconds, kLongest)), &gone)) {
        case HistoryOutcome::Done: break;
        case HistoryOutcome::Partly:
            std::fprintf(stderr,
                         "zilvart-run: --back %ld: only %.1f seconds are kept; went back to the "
                         "oldest of them\n",
                         seconds, gone / static_cast<double>(z80_state.clock_hz));
            break;
        case HistoryOutcome::Nothing:
            std::fprintf(stderr, "zilvart-run: --back %ld: nothing earlier is kept\n", seconds);
            break;
        case HistoryOutcome::Failed:
            std::fprintf(stderr,
                         "zilvart-run: --back %ld: the past did not replay as it went; the "
                         "machine stays as it was\n",
                         seconds);
            break;
    }
}

void start_transport() {
    if (!loading) loading = tape_press_play();
}

// The tape's first program is loaded and run; waits at most the frame limit.
int autoload() {
    typing_begin_autoload();
    for (long frames = 0; typing_busy() && !stopping(); ++frames) {
        if (frames >= kDefaultUntilLimit) {
            std::fprintf(stderr, "zilvart-run: the tape did not load within %ld frames\n", frames);
            return kExitTimeout;
        }
        run_frames(1);
    }
    return -1;
}

// Every save that failed or was refused since the last look: one line each, exit 2.
int failed_saves() {
    const std::vector<SaveFailure> failures = save_failures_take();
    for (const SaveFailure& f : failures) bad(save_failure_line(f));
    return failures.empty() ? -1 : kExitBadArgument;
}

// Carries out one option with its argument; returns an exit status, or -1 to go on.
int option(Runner& r, const std::string& name) {
    const auto argument = [&](std::string& value) {
        if (r.next >= r.args.size()) return false;
        value = r.args[r.next++];
        return true;
    };
    const auto known = std::find_if(kOptions.begin(), kOptions.end(),
                                    [&](const OptionSpec& o) { return o.name == name; });
    if (known == kOptions.end()) return bad("unknown option " + name + " (see --help)");
    std::string value;
    if (known->takes_argument && !argument(value)) return bad(name + " needs an argument");

    if (name == "--help") {
        std::fputs(kHelp, stdout);
    } else if (name == "--ram") {
        if (value != "16" && value != "64") return bad("--ram takes 16 or 64, not " + value);
        reset_and_boot(value == "16" ? 0 : 2);
    } else if (name == "--ztp") {
        if (!readable_file(value)) return bad("cannot read the tape image " + value);
        if (same_file(value, r.save_ztp))
            return bad("cannot save " + r.save_ztp + ": it is the tape being read");
        tape_attach_ztp(value);
        r.tape_attached = true;
    } else if (name == "--save-ztp") {
        if (const SaveFailure f = save_check(value); f.error != SaveError::None)
            return bad(save_failure_line(f));
        tape_set_save_file(value);
        r.save_ztp = value;
    } else if (name == "--record-onto-tape") {
        tape_set_record_onto_attached(true);
    } else if (name == "--autoload") {
        if (!r.tape_attached) return bad("--autoload needs a tape image: give --ztp FILE first");
        return autoload();
    } else if (name == "--wav") {
        if (!readable_file(value)) return bad("cannot read the WAV tape " + value);
        tape_open_wav(value);
        start_transport();
    } else if (name == "--record-wav") {
        tape_create_wav(value, kWavRate);
        start_transport();
        return failed_saves();
    } else if (name == "--load-snapshot") {
        if (!readable_file(value) || !snapshot_load(value, memory_get_ram()))
            return bad("cannot load the snapshot " + value);
        history_mark();
    } else if (name == "--save-snapshot") {
        snapshot_save(value, memory_get_ram());
        return failed_saves();
    } else if (name == "--type") {
        std::string error;
        if (!typing_begin(unescape(value), &error)) return bad("--type: " + error);
        finish_typing();
    } else if (name == "--frames" || name == "--seconds" || name == "--limit" || name == "--back") {
        long count = 0;
        if (!parse_count(value, count)) return bad(name + " takes a whole number, not " + value);
        if (name == "--limit")
            r.until_limit = count;
        else if (name == "--back")
            go_back(count);
        else
            run_frames(name == "--seconds" ? count * kFramesPerSecond : count);
    } else if (name == "--until") {
        for (long frames = 0; !on_screen(value) && !stopping(); ++frames) {
            if (frames >= r.until_limit) {
                std::fprintf(stderr, "zilvart-run: \"%s\" did not show within %ld frames\n",
                             value.c_str(), r.until_limit);
                return kExitTimeout;
            }
            run_frames(1);
        }
    } else if (name == "--screenshot") {
        save_bitmap_to(value);
        return failed_saves();
    } else if (name == "--screen") {
        std::fputs(typing_screen_text().c_str(), stdout);
    } else if (name == "--paced" || name == "--unpaced") {
        g_Timer = name == "--paced";
        frame_clock_reset();
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    Runner r;
    r.args.assign(argv + 1, argv + argc);

    stop_signals_install();
    headless_reset();
    machine_power_on();
    frame_startup();
    g_Timer = 0;
    run_frames(kBootFrames);

    int status = -1;
    while (status < 0 && r.next < r.args.size() && !stopping()) {
        const std::string name = r.args[r.next++];
        status = option(r, name);
    }
    // A recording takes its file's place only once it is closed. The saves the machine
    // made on its own (SAVE, a WAV recording) are reported at the end.
    tape_shutdown();
    const int saves = failed_saves();
    if (status < 0) status = saves;
    std::fflush(stdout);
    stop_signal_reraise();
    return status < 0 ? kExitOk : status;
}
