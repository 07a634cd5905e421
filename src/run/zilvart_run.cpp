// zilvart-run: the machine without a window, driven from the command line. It boots
// the ROM and carries out its options in the order given.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "controls.h"
#include "cpu.h"
#include "debugger.h"
#include "file_io.h"
#include "frame.h"
#include "headless.h"
#include "history.h"
#include "keyboard.h"
#include "machine.h"
#include "memory.h"
#include "screenshot.h"
#include "snapshot.h"
#include "stop_signal.h"
#include "symbols.h"
#include "tape.h"
#include "typing.h"

namespace {

// Boots the emulated machine without a window, then walks the command line once from left to
// right, so an option acts on the machine as the ones before it left it. main moves a cursor over
// the arguments and hands each name to option(), which takes the values belonging to it. A result
// of -1 means go on; zero or more ends the script and becomes the exit status. Machine time is
// spent through run_frames, which turns debugger halts into flags that the waiting loops and main
// both read. After the last option the trace and tape are closed before the remaining save
// failures are counted.
constexpr int kExitOk = 0;
constexpr int kExitNotDone = 1;
// Unreadable files and failed saves end with this status too, because both are reported through
// bad().
constexpr int kExitBadArgument = 2;
constexpr int kFramesPerSecond = 50;
constexpr int kBootFrames = kFramesPerSecond;  // the ROM reaches its prompt within a second
// 60 seconds of 50 frames make 3000, the default that the help text states for --limit.
constexpr long kDefaultUntilLimit = 60 * kFramesPerSecond;
constexpr long kMostFrames = 1'000'000'000;  // counts of frames stay far from overflow
constexpr uint32_t kWavRate = 44'100;

// A raw string, so the \n and \t in the text for --type are printed as typed and do not become
// control characters. Its numbers are written by hand: the default of 3000 and the top count of
// 1000000000 have to follow kDefaultUntilLimit and kMostFrames when those change.
constexpr const char* kHelp = R"(usage: zilvart-run [OPTION]...
Runs the Zilvart 4 without a window: boots its ROM, then carries out the options
in the order given.

  --ram 16|64            RAM size; resets the machine and boots it again
  --ztp FILE             attach a tape image (.ztp); an empty one is a blank tape
  --save-ztp FILE        the tape image that the machine's SAVE commands record into,
                         named exactly so; it is written only when a SAVE is made
  --record-onto-tape     the machine's SAVE commands add their recordings to the end
                         of the tape attached with --ztp, as a cassette would
  --autoload             after --ztp: type the command that loads the first program
                         from the tape, wait for it, and run it; exit 1 when the
                         load fails
  --wav FILE             attach a WAV tape and start the tape transport
  --record-wav FILE      record the cassette output into a new WAV file (transport on)
  --load-snapshot FILE   load a snapshot (.zvs)
  --save-snapshot FILE   save a snapshot (.zvs)
  --type TEXT            type TEXT on the machine's keyboard; \n is Enter, \t TAB,
                         \\ a backslash. Each key waits until the ROM reads keys;
                         exit 1 when the machine takes none for 10 seconds
  --key NAME[+NAME]:N    hold machine keys for N frames, named as on the keyboard
                         picture: A, Á, 7, :, SH, ALT, F1, F2, CR, fel, le, bal,
                         jobb, space (e.g. --key SH+ALT:10)
  --reset                press Reset: a warm start, Break in BASIC
  --cold-reset           start the machine cold, as at power-on (memory cleared);
                         the options after it run it, e.g. --wait-ready
  --wait-ready           run until the machine waits for a key (its ROM reads the
                         keyboard), at most the frame limit
  --frames N             run N frames (50 frames are one emulated second)
  --seconds S            run S emulated seconds
  --until TEXT           run until TEXT shows on the screen, at most the frame limit
  --back S               go back S emulated seconds, to the machine as it was then
                         (the last 30 seconds at least are kept)
  --limit N              frame limit of the following --until and --wait-ready
                         options (default 3000)
  --screenshot FILE.bmp  save the screen as a one-bit bitmap
  --screen               print the screen as text (UTF-8)
  --break ADDR[,COND][:N] stop before the instruction at ADDR, print the registers
                         and exit with 0 (ADDR: hexadecimal or a label of the ROM or of
                         --labels); with COND only while it holds (A=0, (4002)>10,
                         (HL)<>FF, BC>=4000), with N from its Nth hit on
  --watch RANGE[:r|w]    stop after an instruction that reads (r) or writes (w) memory
                         in RANGE (ADDR or FIRST-LAST; both kinds without a suffix)
  --watch-port PORT[-PORT][:r|w]
                         the same for the ports 00-FF: IN (r) and OUT (w)
  --continue             after --break and --watch: print each stop and run on
  --until-pc ADDR        run until the program counter reaches ADDR, at most the
                         frame limit
  --trace FROM[-TO] FILE write one line per instruction executed at FROM (to TO) into
                         FILE: address, bytes, disassembly and the registers before it
  --labels FILE          a label file whose names may stand for addresses
  --paced                run in real time (50 frames a second)
  --unpaced              run as fast as possible (the default)
  --help                 this text

Exit status: 0 on success or a stop at --break or --watch; 1 when --until,
--until-pc or --wait-ready did not come true in time, typing stopped or an autoload
failed; 2 on a bad argument or a file that cannot be read or written. Counts of frames
and seconds go up to 1000000000 frames. A save that fails keeps the old
file. SIGINT, SIGTERM and SIGHUP stop the run with its files closed.
)";

// What option() must know before it acts: whether the name exists and whether an argument has to
// be there. A flag can stand for one argument only, so --trace fetches its second one, the file,
// in its own branch.
struct OptionSpec {
    std::string_view name;
    bool takes_argument;
};
// Looked up by name, so the order is free. A new option needs both an entry here and a branch in
// option(): without the entry it is refused as unknown, and without the branch it is accepted and
// does nothing. The size must be raised with it, since a count larger than the list would leave
// entries with an empty name.
constexpr std::array<OptionSpec, 31> kOptions = {{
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
    {"--key", true},
    {"--reset", false},
    {"--cold-reset", false},
    {"--wait-ready", false},
    {"--frames", true},
    {"--seconds", true},
    {"--until", true},
    {"--limit", true},
    {"--back", true},
    {"--screenshot", true},
    {"--screen", false},
    {"--paced", false},
    {"--unpaced", false},
    {"--break", true},
    {"--watch", true},
    {"--watch-port", true},
    {"--continue", false},
    {"--until-pc", true},
    {"--trace", true},
    {"--labels", true},
}};

// State that lasts from option to option. args and next form the cursor that main and option()
// share; it only moves forward, past names and values alike. The trace and stop callbacks hold a
// reference to this object, so it has to stay in place while the machine runs.
struct Runner {
    std::vector<std::string> args;
    size_t next = 0;
    long until_limit = kDefaultUntilLimit;
    std::string tape;  // the attached tape image
    std::string save_ztp;
    bool go_on = false;  // --continue
    Saving trace;
    // True from a successful save_begin until finish_trace; trace is an open save only during that
    // time.
    bool tracing = false;
};

// What the debugger last did to the run: a stop at a breakpoint or watchpoint ends it.
struct DebugRun {
    // Once set it stays set, so the first stop that halts the machine ends the running option and
    // then the loop in main.
    bool stopped = false;
    bool reached = false;  // the --until-pc address
};
// Kept at file scope so that stopping() and run_frames() can read it without being handed the
// Runner.
DebugRun debug_run;

// Returns the status as well as printing the line, so that a caller can refuse an argument with a
// single return statement.
int bad(const std::string& message) {
    std::fprintf(stderr, "zilvart-run: %s\n", message.c_str());
    return kExitBadArgument;
}

// A stop signal or a breakpoint ends every run of frames at once.
bool stopping() {
    // Reaching the --until-pc address is deliberately not part of this test: it ends that wait but
    // lets the options after it run.
    return stop_signal_caught() != 0 || debug_run.stopped;
}

// Runs up to n frames and tells nobody how many it managed, so callers that wait for something ask
// for one frame at a time and test their condition in between. While reached is set it runs
// nothing at all, which is why --until-pc clears that flag on both sides of its loop.
void run_frames(long n) {
    for (long i = 0; i < n && !stopping() && !debug_run.reached; ++i) {
        typing_frame();
        frame_emulate();
        // A halt is looked for after each frame and sorted by its kind: the run target only ends
        // the wait, while a breakpoint or watchpoint ends the script.
        if (!debugger_take_halt()) continue;
        if (debugger_last_stop().kind == StopKind::Target)
            debug_run.reached = true;
        else
            debug_run.stopped = true;
    }
}

// Prints one line saying what stopped the machine and one with the registers. A breakpoint is
// identified by its index in the debugger's list; a watchpoint by the access, its value, its place
// and the instruction that made it.
void print_stop(const DebugStop& s) {
    const auto named = [](uint16_t address) {
        char text[80];
        const std::string_view name = symbol_for(address);
        // The label is a string_view and need not end in a zero byte, so its length is passed as
        // the precision. An address without a label uses the short format, and printf ignores the
        // arguments left over. A long label is cut to fit the buffer.
        std::snprintf(text, sizeof text, name.empty() ? "%04X" : "%04X (%.*s)", address,
                      static_cast<int>(name.size()), name.data());
        return std::string(text);
    };
    if (s.kind == StopKind::Breakpoint) {
        const Breakpoint& b = debugger_breakpoints()[static_cast<size_t>(s.index)];
        std::printf("break at %s, hit %u\n", named(s.pc).c_str(), static_cast<unsigned>(b.hits));
    } else {
        // Ports have numbers of their own: no memory label names them.
        char port[8];
        // "port FF" is seven characters and fills the buffer exactly with its closing zero. For a
        // memory access the text may be cut, but then it is not used.
        std::snprintf(port, sizeof port, "port %02X", s.address);
        const bool on_port = s.space == WatchSpace::Port;
        std::printf("%s %02X %s %s by the instruction at %s\n", s.write ? "write" : "read", s.value,
                    s.write ? "to" : "from", on_port ? port : named(s.address).c_str(),
                    named(s.instruction).c_str());
    }
    const Z80State& r = z80_state;
    std::printf(
        "AF:%04X BC:%04X DE:%04X HL:%04X IX:%04X IY:%04X SP:%04X PC:%04X I:%02X IFF:%d "
        "T:%u\n",
        r.af, r.bc, r.de, r.hl, r.ix, r.iy, r.sp, r.pc, r.i, r.iff1,
        static_cast<unsigned>(r.t_states));
    // Flushed at each stop, so that the lines show at once even when the output goes to a pipe or
    // a file.
    std::fflush(stdout);
}

// --watch RANGE[:r|w] and --watch-port PORT[-PORT][:r|w]
bool parse_watch(const std::string& text, WatchSpace space, Watchpoint& w) {
    std::string range = text;
    w.space = space;
    // Without a suffix both kinds of access count; a suffix then narrows it to one. For
    // "4000-40FF:w" the last colon splits off "w", which leaves writes only and the range
    // "4000-40FF".
    w.on_read = w.on_write = true;
    if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        const std::string kind = text.substr(colon + 1);
        // Anything else after the colon is refused, an empty suffix and "rw" included.
        if (kind != "r" && kind != "w") return false;
        w.on_read = kind == "r";
        w.on_write = kind == "w";
        range = text.substr(0, colon);
    }
    if (!parse_range(range, w.first, w.last)) return false;
    // Ports are eight bits wide, so both ends must be at most FF; "100" is a valid memory address
    // but no port. On a false result w may already be partly filled in and must not be used.
    return space == WatchSpace::Memory || (w.first <= 0xFF && w.last <= 0xFF);
}

// Exit 1 with the reason when the typing stopped short.
int finish_typing(const std::string& option) {
    while (typing_busy() && !stopping()) run_frames(1);
    // Asked for after the loop whether the typing ran out or a stop cut it off; an empty reason
    // counts as success.
    const std::string why = typing_take_failure();
    if (why.empty()) return -1;
    std::fprintf(stderr, "zilvart-run: %s: %s\n", option.c_str(), why.c_str());
    return kExitNotDone;
}

// Rows are searched one by one, so a text is never found across a line end.
bool on_screen(const std::string& wanted) {
    const std::string text = typing_screen_text();
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        // The comparison is exact and case counts. An empty wanted text matches the first row it
        // is tried on.
        if (text.substr(start, end - start).find(wanted) != std::string::npos) return true;
        start = end + 1;
    }
    return false;
}

std::string unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is; the test also
        // keeps the read of the next character inside the text.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\n' : c;
    }
    return out;
}

// Reads a whole decimal number from 0 to max and leaves value untouched on failure, so a caller's
// earlier setting survives a bad argument.
bool parse_count(const std::string& text, long max, long& value) {
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, v);
    // The parse must use up the whole text: "12x" stops at the x and is refused, as are "", "+5"
    // and " 5". A number too large for long long comes back as an error in ec, and "-1" parses but
    // fails the range test.
    if (text.empty() || ec != std::errc() || at != end || v < 0 || v > max) return false;
    value = static_cast<long>(v);
    return true;
}

std::string count_error(const std::string& name, long max, const std::string& value) {
    return name + " takes a whole number from 0 to " + std::to_string(max) + ", not " + value;
}

// A going back that did not go as asked says so, and the script goes on.
void go_back(long seconds) {
    uint32_t gone = 0;
    // The cast cannot lose anything: the caller admits at most 1000000000 / 50 = 20000000 seconds.
    switch (history_back_seconds(static_cast<uint32_t>(seconds), &gone)) {
        case HistoryOutcome::Done: break;
        case HistoryOutcome::Partly:
            // gone counts clock cycles, so dividing by the clock rate gives the seconds that are
            // printed.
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
    // Play is pressed only when the transport is not already running, so --wav followed by
    // --record-wav does not press it twice.
    if (!machine.loading) machine.loading = tape_press_play();
}

// The tape's first program is loaded and run. An empty image is refused, as the
// desktop refuses one dropped on it: it holds no program to load.
int autoload(const Runner& r) {
    if (r.tape.empty()) return bad("--autoload needs a tape image: give --ztp FILE first");
    std::error_code ec;
    // When the size cannot be read, file_size returns the largest value and not 0, so only a file
    // that exists and is empty is refused here.
    if (std::filesystem::file_size(r.tape, ec) == 0)
        return bad("--autoload: the tape image " + r.tape + " is empty");
    typing_begin_autoload();
    return finish_typing("--autoload");
}

// NAME[+NAME]:FRAMES, the last colon before the count (":" is a key).
int hold_keys(const std::string& value) {
    // In "::5" the last colon is at 1, which leaves the key ":" and the count 5. A colon at 0
    // means that no key was named.
    const size_t colon = value.rfind(':');
    long frames = 0;
    if (colon == std::string::npos || colon == 0)
        return bad("--key takes NAME[+NAME]:FRAMES, not " + value);
    if (!parse_count(value.substr(colon + 1), kMostFrames, frames))
        return bad(count_error("--key", kMostFrames, value.substr(colon + 1)));
    std::vector<uint32_t> keys;
    // For "SH+ALT:10" the colon is at 6. The first plus, at 2, gives "SH"; the next search finds
    // none and is held to the colon, giving "ALT"; start is then 7 and the loop ends.
    for (size_t start = 0; start <= colon;) {
        const size_t plus = std::min(value.find('+', start), colon);
        const std::string name = value.substr(start, plus - start);
        const uint32_t key = keyboard_key_named(name);
        // Every name is checked before the first key goes down, so a mistake in the second name
        // cannot leave the first key held.
        if (key == 0) return bad("--key: the machine has no key named '" + name + "'");
        keys.push_back(key);
        start = plus + 1;
    }
    for (const uint32_t key : keys) host_key_set(key, true);
    run_frames(frames);
    // The keys are let go even when a stop cut the frames short. With a count of 0 they go down
    // and up without a frame in between.
    for (const uint32_t key : keys) host_key_set(key, false);
    return -1;
}

// A frame in which the ROM scanned the keyboard: it is waiting for a key.
int wait_ready(long limit) {
    for (long frames = 0; frames < limit && !stopping(); ++frames) {
        // The counter is a single byte and may wrap, so it is compared for a difference and not
        // for growth: from 255 to 0 is still a scan.
        const uint8_t scans = keyboard_scan_count();
        run_frames(1);
        if (keyboard_scan_count() != scans) return -1;
    }
    // A stop is no failure to wait; it ends the option without a message, and main sees the same
    // stop and ends the script.
    if (stopping()) return -1;
    std::fprintf(stderr, "zilvart-run: the machine did not wait for a key within %ld frames\n",
                 limit);
    return kExitNotDone;
}

// Every save that failed or was refused since the last look: one line each, exit 2.
int failed_saves() {
    // Failures not yet reported are taken whoever caused them, so an option that ends with this
    // call can also report, and end the script for, a SAVE the machine made earlier.
    const std::vector<SaveFailure> failures = save_failures_take();
    for (const SaveFailure& f : failures) bad(save_failure_line(f));
    return failures.empty() ? -1 : kExitBadArgument;
}

int start_trace(Runner& r, const std::string& range, const std::string& path) {
    uint16_t first = 0, last = 0;
    if (!parse_range(range, first, last)) return bad("--trace: not an address range: " + range);
    // Tested before save_begin, which would otherwise start a new save in the object that the
    // running trace still writes to.
    if (r.tracing) return bad("--trace is given once");
    if (!save_begin(r.trace, path)) return failed_saves();
    r.tracing = true;
    // Called by the debugger for instructions in the range; it keeps a reference to r, so
    // finish_trace takes it away before the save is closed.
    debugger_set_trace(first, last, [&r](uint16_t) {
        const std::string line = debugger_trace_line() + "\n";
        save_write(r.trace, line.data(), line.size());
    });
    return -1;
}

void finish_trace(Runner& r) {
    if (!r.tracing) return;
    // The callback goes first, so that no line can be written into a save already committed.
    debugger_set_trace(0, 0, nullptr);
    save_commit(r.trace);
    r.tracing = false;
}

// Carries out one option with its argument; returns an exit status, or -1 to go on.
int option(Runner& r, const std::string& name) {
    // Takes the next word whatever it looks like, so "--type --reset" types the text "--reset". At
    // the end of the line it returns false and leaves the cursor alone.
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

    // Printing the help does not end the script; the options after it are still carried out.
    if (name == "--help") {
        std::fputs(kHelp, stdout);
    } else if (name == "--ram") {
        if (value != "16" && value != "64") return bad("--ram takes 16 or 64, not " + value);
        controls_set_ram(value == "16" ? kRamSetup16K : kRamSetup64K);
        // The mark follows the change to the machine and comes before any further frame runs; the
        // snapshot and reset branches keep the same order.
        history_mark();
        run_frames(kBootFrames);
    } else if (name == "--ztp") {
        if (!file_readable(value)) return bad("cannot read the tape image " + value);
        // save_ztp holds the name from an earlier --save-ztp. Both tests come before the attach,
        // so a refused image leaves the present tape in place.
        if (same_file(value, r.save_ztp))
            return bad("cannot save " + r.save_ztp + ": it is the tape being read");
        tape_attach_ztp(value);
        r.tape = value;
    } else if (name == "--save-ztp") {
        // Checked now because the file is written only when the machine makes a SAVE, which may be
        // many frames later.
        if (const SaveFailure f = save_check(value); f.error != SaveError::None)
            return bad(save_failure_line(f));
        tape_set_save_file(value);
        r.save_ztp = value;
    } else if (name == "--record-onto-tape") {
        tape_set_record_onto_attached(true);
    } else if (name == "--autoload") {
        return autoload(r);
    } else if (name == "--wav") {
        if (!controls_open(value, OpenKind::WavTape))
            return bad("cannot read the WAV tape " + value);
        start_transport();
    } else if (name == "--record-wav") {
        tape_create_wav(value, kWavRate);
        start_transport();
        // The outcome of creating the file is not returned here; it is found in the list of failed
        // saves.
        return failed_saves();
    } else if (name == "--load-snapshot") {
        if (!controls_open(value, OpenKind::Snapshot))
            return bad("cannot load the snapshot " + value);
        history_mark();
    } else if (name == "--save-snapshot") {
        snapshot_save(value, memory_get_ram());
        return failed_saves();
    } else if (name == "--type") {
        std::string error;
        if (!typing_begin(unescape(value), &error)) return bad("--type: " + error);
        return finish_typing(name);
    } else if (name == "--key") {
        return hold_keys(value);
    } else if (name == "--reset") {
        // Neither reset runs a frame itself, so a later option such as --frames or --wait-ready
        // has to give the machine its time.
        z80_raise_nmi();
        history_mark();
    } else if (name == "--cold-reset") {
        controls_cold_restart();
        history_mark();
    } else if (name == "--wait-ready") {
        return wait_ready(r.until_limit);
    } else if (name == "--frames" || name == "--seconds" || name == "--limit" || name == "--back") {
        // Far more seconds back than are ever kept is still a number, not a mistake.
        const long max =
            name == "--seconds" || name == "--back" ? kMostFrames / kFramesPerSecond : kMostFrames;
        long count = 0;
        // For --seconds the limit is 1000000000 / 50 = 20000000, so the multiplication by 50 below
        // ends at 1000000000 at most and fits even a 32-bit long.
        if (!parse_count(value, max, count)) return bad(count_error(name, max, value));
        if (name == "--limit")
            r.until_limit = count;
        else if (name == "--back")
            go_back(count);
        else
            run_frames(name == "--seconds" ? count * kFramesPerSecond : count);
    } else if (name == "--until") {
        // The screen is read before the first frame, so text already showing succeeds at once,
        // even with a limit of 0. With the default limit 3000 frames are run, and the screen is
        // looked at once more after the last of them.
        for (long frames = 0; !on_screen(value) && !stopping(); ++frames) {
            if (frames >= r.until_limit) {
                std::fprintf(stderr, "zilvart-run: \"%s\" did not show within %ld frames\n",
                             value.c_str(), r.until_limit);
                return kExitNotDone;
            }
            run_frames(1);
        }
    } else if (name == "--screenshot") {
        save_bitmap_to(value);
        return failed_saves();
    } else if (name == "--screen") {
        std::fputs(typing_screen_text().c_str(), stdout);
    } else if (name == "--break") {
        Breakpoint b;
        std::string why;
        if (!breakpoint_parse(value, b, why)) return bad("--break: " + why);
        debugger_add_breakpoint(b);
    } else if (name == "--watch" || name == "--watch-port") {
        const bool port = name == "--watch-port";
        Watchpoint w;
        if (!parse_watch(value, port ? WatchSpace::Port : WatchSpace::Memory, w))
            return bad(name + " takes " + (port ? "PORT (00-FF) or FIRST-LAST" : "RANGE") +
                       ", with :r or :w after it if only reads or writes count, not " + value);
        debugger_add_watchpoint(w);
    } else if (name == "--continue") {
        r.go_on = true;
    } else if (name == "--until-pc") {
        uint16_t address = 0;
        if (!parse_address(value, address)) return bad("--until-pc: not an address: " + value);
        // The target is set before any frame runs. When the limit passes it is cancelled, so that
        // it cannot halt the machine later.
        debugger_run_to(address);
        debug_run.reached = false;
        for (long frames = 0; !debug_run.reached && !stopping(); ++frames) {
            if (frames >= r.until_limit) {
                debugger_cancel_target();
                std::fprintf(
                    stderr,
                    "zilvart-run: the program counter did not reach %04X within %ld frames\n",
                    address, r.until_limit);
                return kExitNotDone;
            }
            run_frames(1);
        }
        // Left set, this flag would keep run_frames from running a single frame for the options
        // that follow.
        debug_run.reached = false;
    } else if (name == "--trace") {
        std::string path;
        // The second argument of --trace; the first, the range, is already in value.
        if (!argument(path)) return bad("--trace needs a range and a file");
        return start_trace(r, value, path);
    } else if (name == "--labels") {
        std::string why;
        if (!symbols_load_file(value, why)) return bad("--labels: " + why);
    } else if (name == "--paced" || name == "--unpaced") {
        g_Timer = name == "--paced";
        frame_clock_reset();
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    Runner r;
    // The program's own name is left out, so the cursor starts at the first option.
    r.args.assign(argv + 1, argv + argc);

    // Comes before the boot, so that a signal during the boot frames is already caught and ends
    // them in an orderly way.
    stop_signals_install();
    headless_reset();
    machine_power_on();
    frame_startup();
    g_Timer = 0;
    run_frames(kBootFrames);
    // Stops of the run target are the runner's own; the others are printed, and with
    // --continue the run goes on past them.
    debugger_set_stop_handler([&r](const DebugStop& s) {
        if (s.kind == StopKind::Target) return false;
        print_stop(s);
        return r.go_on;
    });

    int status = -1;
    // stopping() is tested before each option, so a signal or a breakpoint keeps the rest of the
    // line from being carried out. Names are checked only when their turn comes: a mistake late in
    // the line shows after the options before it have run.
    while (status < 0 && r.next < r.args.size() && !stopping()) {
        const std::string name = r.args[r.next++];
        status = option(r, name);
    }
    // A recording takes its file's place only once it is closed. The saves the machine
    // made on its own (SAVE, a WAV recording) are reported at the end.
    finish_trace(r);
    // Closing the tape can itself add a failed save, so it has to come before the failures are
    // counted.
    tape_shutdown();
    const int saves = failed_saves();
    // An option's own status wins; failed saves are still printed but change the status only when
    // the options went well. A stop at a breakpoint leaves -1 here and so ends with 0.
    if (status < 0) status = saves;
    std::fflush(stdout);
    // Comes after the files are closed and the output is flushed, so that nothing is lost if the
    // call ends the process.
    stop_signal_reraise();
    return status < 0 ? kExitOk : status;
}
