// The runner's options: one row each, with its name, argument, help and handler. A
// handler returns kGoOn to let the next option follow, or the run's exit status.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "capture.h"
#include "controls.h"
#include "cpu.h"
#include "debugger.h"
#include "frame.h"
#include "history.h"
#include "host.h"
#include "keyboard.h"
#include "machine.h"
#include "memory.h"
#include "probe.h"
#include "replay.h"
#include "runner.h"
#include "screenshot.h"
#include "snapshot.h"
#include "symbols.h"
#include "tape.h"
#include "typing.h"
#ifdef ZILVART_VIDEO
#include "video_export.h"
#endif

namespace {

constexpr uint32_t kWavRate = 44'100;
// One emulated second. --ram runs this long after changing the memory, so the option that follows
// meets a machine that has had time to boot.
constexpr int kBootFrames = kFramesPerSecond;

// Exit 1 with the reason when the typing stopped short.
int finish_typing(Runner& r, const std::string& option) {
    while (typing_busy() && !stopping(r)) run_frames(r, 1);
    // The loop above also ends when stopping(r) says so, with typing perhaps still under way. That
    // alone is no failure: the result is kGoOn unless the typing left a reason behind.
    const std::string why = typing_take_failure();
    if (why.empty()) return kGoOn;
    std::fprintf(run_err(), "zilvart-run: %s: %s\n", option.c_str(), why.c_str());
    return kExitNotDone;
}

// Rows are searched one by one, so a text is never found across a line end.
bool on_screen(const std::string& wanted) {
    // The text is fetched once and its rows cut from that copy. An empty `wanted` is found in the
    // first row, so --until with an empty text is met at once when the screen text holds a row.
    const std::string text = typing_screen_text();
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        if (text.substr(start, end - start).find(wanted) != std::string::npos) return true;
        start = end + 1;
    }
    return false;
}

// Turns the escapes of --type into characters. A backslash takes the next character with it: n and
// r give a newline, t a tab, and another character stands for itself. So A\nB becomes A, newline,
// B, while A\\nB becomes A, one backslash, n, B, because the second backslash is already used up
// when the n is reached.
std::string unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is. The length test
        // also keeps the text[++i] below inside the text.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\n' : c;
    }
    return out;
}

// Accepts a whole decimal number from 0 to `max` with nothing around it: "12x", " 12" and "+12"
// are refused. On refusal `value` keeps what it held, which --limit relies on, as it passes the
// runner's own limit here.
bool parse_count(const std::string& text, long max, long& value) {
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, v);
    // from_chars stops at the first character that is not a digit, so `at` must have reached the
    // end: "12x" stops at the x. A number too large for long long comes back as an error in `ec`,
    // not as a wrapped value, and the bounds are compared before the narrowing to long.
    if (text.empty() || ec != std::errc() || at != end || v < 0 || v > max) return false;
    value = static_cast<long>(v);
    return true;
}

// A count of frames (or seconds, with a smaller bound), or the message that refuses it.
int count_of(const char* name, const std::string& text, long max, long& value) {
    if (parse_count(text, max, value)) return kGoOn;
    return bad(std::string(name) + " takes a whole number from 0 to " + std::to_string(max) +
               ", not " + text);
}

// Returns an exit status rather than kGoOn, so the options after --help are not carried out;
// --version ends the run in the same way.
int help(Runner&, Values) {
    std::fputs(run_help().c_str(), run_out());
    return kExitOk;
}

int version(Runner&, Values) {
    std::fputs(version_text("zilvart-run").c_str(), run_out());
    return kExitOk;
}

// The value is checked before the machine is touched, so a wrong one leaves it as it was. The boot
// frames run here, inside the option, and count as run frames like those of --frames.
int ram(Runner& r, Values v) {
    if (v[0] != "16" && v[0] != "64") return bad("--ram takes 16 or 64, not " + v[0]);
    controls_set_ram(v[0] == "16" ? kRamSetup16K : kRamSetup64K);
    run_frames(r, kBootFrames);
    return kGoOn;
}

int ztp(Runner& r, Values v) {
    if (!file_readable(v[0])) return bad("cannot read the tape image " + v[0]);
    // Reading and recording must not share one image. same_file compares the files rather than
    // this code comparing the two names as text.
    if (same_file(v[0], r.save_ztp))
        return bad("cannot save " + r.save_ztp + ": it is the tape being read");
    tape_attach_ztp(v[0]);
    // Remembered for --autoload, which refuses to start without a name here and looks up the
    // file's size by it.
    r.tape = v[0];
    return kGoOn;
}

// The name is checked now, so that an unusable one ends the run here and not at a SAVE many frames
// later. It is also kept in the runner, where --ztp compares it with the tape it is about to
// attach.
int save_ztp(Runner& r, Values v) {
    if (const SaveFailure f = save_check(v[0]); f.error != SaveError::None)
        return bad(save_failure_line(f));
    tape_set_save_file(v[0]);
    r.save_ztp = v[0];
    return kGoOn;
}

int record_onto_tape(Runner&, Values) {
    tape_set_record_onto_attached(true);
    return kGoOn;
}

// The tape's first program is loaded and run. An empty image is refused, as the
// desktop refuses one dropped on it: it holds no program to load.
int autoload(Runner& r, Values) {
    if (r.tape.empty()) return bad("--autoload needs a tape image: give --ztp FILE first");
    // With an error code file_size does not throw. When the size cannot be read it returns the
    // largest value, not 0, so such a file is not reported as empty and goes on to the typing.
    std::error_code ec;
    if (std::filesystem::file_size(r.tape, ec) == 0)
        return bad("--autoload: the tape image " + r.tape + " is empty");
    // This begins the typing; the frames in which it takes place are run by finish_typing, which
    // also turns a failed load into kExitNotDone.
    typing_begin_autoload();
    return finish_typing(r, "--autoload");
}

int wav(Runner&, Values v) {
    if (!controls_open(v[0], OpenKind::WavTape)) {
        // The reason may be empty; the message then names the file alone, without a dangling
        // colon.
        const std::string why = tape_wav_failure();
        return bad("cannot read the WAV tape " + v[0] + (why.empty() ? "" : ": " + why));
    }
    controls_start_tape();
    return kGoOn;
}

// The outcome of creating the file is not looked at here but collected by failed_saves(), whose
// result becomes the handler's own. --record-sound, --record-replay, --save-snapshot and
// --screenshot report in the same way.
int record_wav(Runner&, Values v) {
    tape_create_wav(v[0], kWavRate);
    controls_start_tape();
    return failed_saves();
}

int record_sound(Runner&, Values v) {
    capture_sound_start(v[0]);
    return failed_saves();
}

int record_video(Runner&, Values v) {
#ifdef ZILVART_VIDEO
    // Two kinds of failure: a file that could not be written goes through failed_saves() like the
    // other outputs, and the rest have a text of their own from video_error_text.
    const VideoError error = video_start(v[0]);
    if (error == VideoError::Write) return failed_saves();
    if (error != VideoError::None) return bad(video_error_text(error, v[0]));
    return kGoOn;
#else
    // The option stays in the table of a build without video, so it is listed and recognised there
    // but refused with this message.
    return bad("cannot record " + v[0] + ": this build has no video recording");
#endif
}

int record_replay(Runner&, Values v) {
    replay_record_start(v[0]);
    return failed_saves();
}

// Plays the whole replay; the options after it go on from the machine it ended in.
int play(Runner& r, Values v) {
    std::string why;
    if (!replay_play_start(v[0], why)) return bad("cannot play " + v[0] + ": " + why);
    PlayState state;
    // The replay is asked for its next step before the frame is emulated, and the answer is kept
    // in `state`. When stopping(r) ends the loop, `state` is still Playing, which is not treated
    // as a failure below.
    while ((state = replay_play_next()) == PlayState::Playing && !stopping(r)) {
        // Frames are emulated directly here rather than through run_frames, so the runner's
        // allowance is counted down by hand, as the debugging server does. typing_frame() is left
        // out, since the keys come from the replay.
        --r.frames_left;
        frame_emulate();
    }
    // Playing is ended on every way out of the loop, a stop in the middle included, so that later
    // options run the machine from its own input. The problem's text is read after this call and
    // must outlast it.
    replay_play_stop();
    if (state == PlayState::Diverged || state == PlayState::Broken) {
        std::fprintf(run_err(), "zilvart-run: --play %s: %s\n", v[0].c_str(),
                     replay_play_problem().c_str());
        return kExitNotDone;
    }
    return kGoOn;
}

int load_snapshot(Runner&, Values v) {
    if (!controls_open(v[0], OpenKind::Snapshot)) return bad("cannot load the snapshot " + v[0]);
    return kGoOn;
}

int save_snapshot(Runner&, Values v) {
    snapshot_save(v[0], machine);
    return failed_saves();
}

int type(Runner& r, Values v) {
    std::string error;
    // A text that cannot be typed is refused before a frame is run. Trouble that arises while the
    // keys are being taken is reported by finish_typing with kExitNotDone instead.
    if (!typing_begin(unescape(v[0]), &error)) return bad("--type: " + error);
    return finish_typing(r, "--type");
}

// NAME[+NAME]:FRAMES, the last colon before the count (":" is a key).
int key(Runner& r, Values v) {
    const std::string& value = v[0];
    // Searching from the right lets the colon key be named: in "::10" the last colon is at 1,
    // which leaves ":" as the name and 10 as the count. ":10" has its colon at 0, so no name, and
    // is refused.
    const size_t colon = value.rfind(':');
    long frames = 0;
    if (colon == std::string::npos || colon == 0)
        return bad("--key takes NAME[+NAME]:FRAMES, not " + value);
    if (const int s = count_of("--key", value.substr(colon + 1), kMostFrames, frames); s != kGoOn)
        return s;
    std::vector<uint32_t> keys;
    // For "SH+ALT:10" the colon is at 6. The first pass finds the plus at 2 and takes "SH"; the
    // second finds no more, so min gives 6 and it takes "ALT"; start is then 7 and the loop ends.
    // With <= a name left empty, as in "SH+:10", is still looked up rather than passed over.
    for (size_t start = 0; start <= colon;) {
        const size_t plus = std::min(value.find('+', start), colon);
        const std::string name = value.substr(start, plus - start);
        const uint32_t code = keyboard_key_named(name);
        // All names are looked up before a key is pressed, so an unknown second name does not
        // leave the first key held down.
        if (code == 0) return bad("--key: the machine has no key named '" + name + "'");
        keys.push_back(code);
        start = plus + 1;
    }
    // The keys go down together and are released together after the frames, also when the run was
    // cut short. With a count of 0 they are pressed and released with no frame between.
    for (const uint32_t code : keys) host_key_set(code, true);
    run_frames(r, frames);
    for (const uint32_t code : keys) host_key_set(code, false);
    return kGoOn;
}

int reset(Runner&, Values) {
    controls_reset();
    return kGoOn;
}

// No boot frames are run here, unlike in --ram: the machine stands at its cold start until a later
// option runs it.
int cold_reset(Runner&, Values) {
    controls_cold_restart();
    return kGoOn;
}

// A frame in which the ROM scanned the keyboard: it is waiting for a key.
int wait_ready(Runner& r, Values) {
    for (long frames = 0; frames < r.until_limit && !stopping(r); ++frames) {
        // The count is a byte and may wrap, so it is compared for being different, not greater:
        // going from 255 to 0 still shows a scan. It is read afresh before every frame, so scans
        // from before the option do not count.
        const uint8_t scans = keyboard_scan_count();
        run_frames(r, 1);
        if (keyboard_scan_count() != scans) return kGoOn;
    }
    // A stop is not a failure to wait for a key, so it must be told apart before the message
    // below. A frame limit of 0 runs no frame and ends in that message.
    if (stopping(r)) return kGoOn;
    std::fprintf(run_err(), "zilvart-run: the machine did not wait for a key within %ld frames\n",
                 r.until_limit);
    return kExitNotDone;
}

int frames(Runner& r, Values v) {
    long count = 0;
    if (const int s = count_of("--frames", v[0], kMostFrames, count); s != kGoOn) return s;
    run_frames(r, count);
    return kGoOn;
}

int seconds(Runner& r, Values v) {
    long count = 0;
    // The bound is divided so that the product passed to run_frames below cannot exceed
    // kMostFrames.
    const long most = kMostFrames / kFramesPerSecond;
    if (const int s = count_of("--seconds", v[0], most, count); s != kGoOn) return s;
    run_frames(r, count * kFramesPerSecond);
    return kGoOn;
}

int until(Runner& r, Values v) {
    // The screen is looked at before the first frame, so a text already showing costs no time.
    // With a limit of 3000 it is looked at once more after the 3000th frame, and the option fails
    // if the text is still missing.
    for (long frames = 0; !on_screen(v[0]) && !stopping(r); ++frames) {
        if (frames >= r.until_limit) {
            std::fprintf(run_err(), "zilvart-run: \"%s\" did not show within %ld frames\n",
                         v[0].c_str(), r.until_limit);
            return kExitNotDone;
        }
        run_frames(r, 1);
    }
    return kGoOn;
}

// A going back that did not go as asked says so, and the script goes on. Far more
// seconds back than are ever kept is still a number, not a mistake.
int back(Runner&, Values v) {
    long seconds = 0;
    const long most = kMostFrames / kFramesPerSecond;
    if (const int s = count_of("--back", v[0], most, seconds); s != kGoOn) return s;
    // Counted in clock cycles, hence the division by the clock rate for the message: a `gone` of
    // two and a half times clock_hz is printed as 2.5 seconds.
    uint32_t gone = 0;
    switch (history_back_seconds(static_cast<uint32_t>(seconds), &gone)) {
        case HistoryOutcome::Done: break;
        case HistoryOutcome::Partly:
            std::fprintf(run_err(),
                         "zilvart-run: --back %ld: only %.1f seconds are kept; went back to the "
                         "oldest of them\n",
                         seconds, gone / static_cast<double>(machine.z80_state.clock_hz));
            break;
        case HistoryOutcome::Nothing:
            std::fprintf(run_err(), "zilvart-run: --back %ld: nothing earlier is kept\n", seconds);
            break;
        case HistoryOutcome::Failed:
            std::fprintf(run_err(),
                         "zilvart-run: --back %ld: the past did not replay as it went; the "
                         "machine stays as it was\n",
                         seconds);
            break;
    }
    return kGoOn;
}

int limit(Runner& r, Values v) {
    // Written straight into the runner, where later waiting options read it when they start. A
    // refused value leaves the earlier limit standing, though the message then ends the option
    // with a status other than kGoOn.
    return count_of("--limit", v[0], kMostFrames, r.until_limit);
}

int screenshot(Runner&, Values v) {
    save_picture_to(v[0]);
    return failed_saves();
}

int screen(Runner&, Values) {
    std::fputs(typing_screen_text().c_str(), run_out());
    return kGoOn;
}

int break_at(Runner&, Values v) {
    Breakpoint b;
    std::string why;
    if (!breakpoint_parse(v[0], b, why)) return bad("--break: " + why);
    // This adds to the breakpoints and runs nothing; the stop comes in the frames of a later
    // option. A repeated --break therefore adds another place instead of replacing the first.
    debugger_add_breakpoint(b);
    return kGoOn;
}

// Shared by --watch and --watch-port. The space tells the parser how to read the range and also
// picks the option name that a refusal is printed under.
int watch_in(WatchSpace space, const std::string& value) {
    Watchpoint w;
    std::string why;
    if (!watchpoint_parse(value, space, w, why))
        return bad(std::string(space == WatchSpace::Port ? "--watch-port: " : "--watch: ") + why);
    debugger_add_watchpoint(w);
    return kGoOn;
}

int watch(Runner&, Values v) {
    return watch_in(WatchSpace::Memory, v[0]);
}

int watch_port(Runner&, Values v) {
    return watch_in(WatchSpace::Port, v[0]);
}

int go_on(Runner& r, Values) {
    r.go_on = true;
    return kGoOn;
}

int until_pc(Runner& r, Values v) {
    uint16_t address = 0;
    if (!parse_address(v[0], address)) return bad("--until-pc: not an address: " + v[0]);
    debugger_run_to(address);
    // Cleared so that an earlier hit is not taken for this one. Nothing in this function sets it:
    // it turns true while run_frames runs, and the loop sees it between frames.
    r.reached = false;
    for (long frames = 0; !r.reached && !stopping(r); ++frames) {
        if (frames >= r.until_limit) {
            // The target must be withdrawn on giving up, or a later option's frames could still
            // halt at an address that is no longer awaited.
            debugger_cancel_target();
            std::fprintf(run_err(),
                         "zilvart-run: the program counter did not reach %04X within %ld frames\n",
                         address, r.until_limit);
            return kExitNotDone;
        }
        run_frames(r, 1);
    }
    // The loop also ends when the run is being stopped for another reason; then nothing is
    // printed, as the address was not reached.
    if (r.reached) {
        std::fprintf(run_out(), "reached %s\n", runner_named(address).c_str());
        print_registers();
    }
    r.reached = false;
    return kGoOn;
}

int trace(Runner& r, Values v) {
    uint16_t first = 0, last = 0;
    if (!parse_range(v[0], first, last)) return bad("--trace: not an address range: " + v[0]);
    // A range given backwards is a mistake, not the stretch between the two.
    if (first > last)
        return bad("--trace: " + v[0] + " runs backwards (" + runner_named(first) + " after " +
                   runner_named(last) + "); give FROM-TO in rising order");
    // There is one trace file and one flag in the runner, so a second trace is refused. This test
    // comes before save_begin, which would otherwise start a new file over the one in use.
    if (r.tracing) return bad("--trace is given once");
    if (!save_begin(r.trace, v[1])) return failed_saves();
    r.tracing = true;
    // The callback outlives this handler and holds the runner by reference, so the runner must
    // live as long as the trace is set. The address it is given is not needed, because
    // debugger_trace_line() makes the line from the debugger's present state.
    debugger_set_trace(first, last, [&r](uint16_t) {
        const std::string line = debugger_trace_line() + "\n";
        save_write(r.trace, line.data(), line.size());
    });
    return kGoOn;
}

void print_lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    // Standard output may be buffered when it goes to a file or a pipe; the flush puts the lines
    // out before the next option runs the machine.
    std::fflush(stdout);
}

int registers(Runner&, Values) {
    print_lines(probe_registers());
    return kGoOn;
}

int call_stack(Runner&, Values) {
    print_lines(probe_call_stack_lines());
    return kGoOn;
}

int find(Runner&, Values v) {
    std::vector<uint8_t> bytes;
    std::string why;
    // Parsed here just to refuse a malformed pattern with its reason: the search below is given
    // the text again, not these bytes.
    if (!probe_parse_bytes(v[0], bytes, why)) return bad("--find: " + why);
    print_lines(probe_find_lines(v[0]));
    return kGoOn;
}

int who_wrote(Runner&, Values v) {
    uint16_t address = 0;
    if (!parse_address(v[0], address)) return bad("--who-wrote: not an address: " + v[0]);
    print_lines(probe_who_wrote_lines(address));
    return kGoOn;
}

int profile(Runner&, Values) {
    print_lines(probe_profile_lines());
    return kGoOn;
}

// Options are carried out in order, and --break, --trace and the like read their addresses when
// their turn comes, so the label file must be named before the options that use its names.
int labels(Runner&, Values v) {
    std::string why;
    if (!symbols_load_file(v[0], why)) return bad("--labels: " + why);
    return kGoOn;
}

int pacing(Runner& r, bool paced) {
    // Both conditions must hold: where the runner's limits do not allow pacing, --paced is
    // accepted without a message and the machine runs unpaced.
    g_Timer = paced && r.limits.may_pace;
    frame_clock_reset();
    return kGoOn;
}

int paced(Runner& r, Values) {
    return pacing(r, true);
}

int unpaced(Runner& r, Values) {
    return pacing(r, false);
}

// Stays in the server until the client is gone or a stop signal arrives, then returns kGoOn, so
// the options after it act on the machine as the client left it. A bad address or a port that
// cannot be used ends in a refusal.
int gdb(Runner& r, Values v) {
    return serve_gdb(r, v[0]);
}

// In the order --help lists them.
constexpr auto kRunOptions = std::to_array<RunOption>({
    {{"--ram", "16|64", "RAM size; resets the machine and boots it again"}, ram},
    {{"--ztp", "FILE", "attach a tape image (.ztp); an empty one is a blank tape"}, ztp},
    {{"--save-ztp", "FILE",
      "the tape image that the machine's SAVE commands record into, named exactly so; it is "
      "written only when a SAVE is made"},
     save_ztp},
    {{"--record-onto-tape", "",
      "the machine's SAVE commands add their recordings to the end of the tape attached with "
      "--ztp, as a cassette would"},
     record_onto_tape},
    {{"--autoload", "",
      "after --ztp: type the command that loads the first program from the tape, wait for it, "
      "and run it; exit 1 when the load fails"},
     autoload},
    {{"--wav", "FILE", "attach a WAV tape and start the tape transport"}, wav},
    {{"--record-wav", "FILE", "record the cassette output into a new WAV file (transport on)"},
     record_wav},
    {{"--record-sound", "FILE",
      "record the loudspeaker into a new WAV file (16-bit mono, 44 100 Hz), from here to the "
      "end of the run"},
     record_sound},
    {{"--video", "FILE",
      "record the picture as shown and the sound into a video (.mp4 or .mkv: H.264 and AAC; "
      ".webm: VP9 and Vorbis), from here to the end of the run"},
     record_video},
    {{"--record-replay", "FILE",
      "record a replay (.zrp) from here to the end of the run: the machine, its tapes and "
      "every frame's keys, to be played back exactly"},
     record_replay},
    {{"--play", "FILE",
      "play a replay back to its end, unpaced unless --paced came before; exit 1 with where "
      "when the machine does not follow it"},
     play},
    {{"--load-snapshot", "FILE", "load a snapshot (.zvs)"}, load_snapshot},
    {{"--save-snapshot", "FILE", "save a snapshot (.zvs)"}, save_snapshot},
    {{"--type", "TEXT",
      "type TEXT on the machine's keyboard; \\n is Enter, \\t TAB, \\\\ a backslash. Each key "
      "waits until the ROM reads keys; exit 1 when the machine takes none for 10 seconds"},
     type},
    {{"--key", "NAME[+NAME]:N",
      "hold machine keys for N frames, named as on the keyboard picture: A, Á, 7, :, SH, ALT, "
      "F1, F2, CR, fel, le, bal, jobb, space (e.g. --key SH+ALT:10)"},
     key},
    {{"--reset", "", "press Reset: a warm start, Break in BASIC"}, reset},
    {{"--cold-reset", "",
      "start the machine cold, as at power-on (memory cleared); the options after it run it, "
      "e.g. --wait-ready"},
     cold_reset},
    {{"--wait-ready", "",
      "run until the machine waits for a key (its ROM reads the keyboard), at most the frame "
      "limit"},
     wait_ready},
    {{"--frames", "N", "run N frames (50 frames are one emulated second)"}, frames},
    {{"--seconds", "S", "run S emulated seconds"}, seconds},
    {{"--until", "TEXT", "run until TEXT shows on the screen, at most the frame limit"}, until},
    {{"--back", "S",
      "go back S emulated seconds, to the machine as it was then (the last 30 seconds at least "
      "are kept)"},
     back},
    {{"--limit", "N",
      "frame limit of the following --until, --until-pc and --wait-ready options (default "
      "3000)"},
     limit},
    {{"--screenshot", "FILE",
      "save the screen: a .png name as shown (4:3), any other a one-bit bitmap"},
     screenshot},
    {{"--screen", "", "print the screen as text (UTF-8)"}, screen},
    {{"--break", "ADDR[,COND][:N]",
      "stop before the instruction at ADDR, print the registers and exit with 0 (ADDR: "
      "hexadecimal or a label of the ROM or of --labels); with COND only while it holds, with N "
      "from its Nth hit on. COND: registers, flags (Z, C, NZ ...), (ADDR) bytes, W(ADDR) words, "
      "+ - & |, comparisons, !, && and || with brackets: A=0, (HL)<>FF, Z && (4002)>10"},
     break_at},
    {{"--watch", "RANGE[:r|w][,COND][:N]",
      "stop after an instruction that reads (r) or writes (w) memory in RANGE (ADDR or "
      "FIRST-LAST; both kinds without a suffix); COND as for --break, where VALUE is the byte "
      "read or written and ADDRESS its address (5100:w,VALUE=0), and N counts its hits"},
     watch},
    {{"--watch-port", "PORT[-PORT][:r|w][,COND][:N]",
      "the same for the ports 00-FF: IN (r) and OUT (w)"},
     watch_port},
    {{"--continue", "", "after --break and --watch: print each stop and run on"}, go_on},
    {{"--until-pc", "ADDR", "run until the program counter reaches ADDR, at most the frame limit"},
     until_pc},
    {{"--trace", "FROM[-TO] FILE",
      "write one line per instruction executed at FROM (to TO) into FILE: address, bytes, "
      "disassembly and the registers before it"},
     trace},
    {{"--gdb", "[HOST:]PORT",
      "serve one debugging client in the GDB remote protocol (MAME's Z80 registers, as DeZog "
      "and GDB speak it) on PORT of HOST (default 127.0.0.1; PORT 0 takes a free one, named on "
      "stderr); the machine waits for the client and the options after it follow once it "
      "detaches"},
     gdb},
    {{"--registers", "",
      "print every register: PC, SP, the pairs, the alternates, IX, IY, I, "
      "R, IM, IFF1, IFF2, the T-states and the flags"},
     registers},
    {{"--call-stack", "",
      "print the calls the machine is in (CALL, RST, NMI), worked out exactly from the kept "
      "past"},
     call_stack},
    {{"--find", "BYTES",
      "print where in memory BYTES stand: hexadecimal (CD 75 03) or "
      "\"TEXT\" in double quotes"},
     find},
    {{"--who-wrote", "ADDR",
      "print which instruction last wrote the byte at ADDR within the kept past, its value "
      "and when"},
     who_wrote},
    {{"--profile", "",
      "print the T-states spent in each routine (of --labels, or the ROM's) over the kept "
      "past, the last 30 seconds at least"},
     profile},
    {{"--labels", "FILE", "a label file whose names may stand for addresses"}, labels},
    {{"--paced", "", "run in real time (50 frames a second)"}, paced},
    {{"--unpaced", "", "run as fast as possible (the default)"}, unpaced},
    {{"--help", "", "show this help and exit", "-h"}, help},
    {{"--version", "", "show the version and licence and exit"}, version},
});

}  // namespace

// A view of the table itself, which lasts as long as the program, so it may be kept. Handlers read
// v[0], and --trace also v[1], without checking the count: the caller must have gathered as many
// values as the row's argument text names before calling one.
std::span<const RunOption> run_options() {
    return kRunOptions;
}
