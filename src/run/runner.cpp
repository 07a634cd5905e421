#include "runner.h"

#include <cstdio>

#include "capture.h"
#include "cpu.h"
#include "debugger.h"
#include "frame.h"
#include "headless.h"
#include "replay.h"
#include "stop_signal.h"
#include "symbols.h"
#include "tape.h"
#include "typing.h"
#ifdef ZILVART_VIDEO
#include "video_export.h"
#endif

namespace {

constexpr int kBootFrames = kFramesPerSecond;  // the ROM reaches its prompt within a second

// An option with its values, found before anything runs.
struct Step {
    const RunOption* option;
    std::vector<std::string> values;
};

const RunOption* find_option(std::string_view name) {
    for (const RunOption& o : run_options())
        if (o.text.name == name || (!o.text.short_name.empty() && o.text.short_name == name))
            return &o;
    return nullptr;
}

// The whole command line read against the table: every name known and every value
// there, as `--opt value` or `--opt=value`. A mistake anywhere is reported before the
// machine runs, so that a long run does not end on a typing error in its last option.
int read_steps(const std::vector<std::string>& args, const RunLimits& limits,
               std::vector<Step>& steps) {
    for (size_t next = 0; next < args.size();) {
        const std::string& arg = args[next++];
        const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, equals);
        const RunOption* option = find_option(name);
        if (!option) return bad("unknown option " + name + " (see --help)");
        const std::vector<std::string_view> words = argument_words(option->text.argument);
        Step step{option, {}};
        if (equals != std::string::npos) {
            if (words.empty()) return bad(name + " takes no argument");
            step.values.push_back(arg.substr(equals + 1));
        }
        while (step.values.size() < words.size()) {
            if (next >= args.size()) return bad(name + " needs an argument");
            step.values.push_back(args[next++]);
        }
        if (limits.file)
            for (size_t i = 0; i < words.size(); ++i)
                if (is_file_word(words[i])) step.values[i] = limits.file(step.values[i]);
        steps.push_back(std::move(step));
    }
    return kGoOn;
}

bool asks_only(const Step& s) {
    return s.option->text.name == "--help" || s.option->text.name == "--version";
}

std::string named(uint16_t address) {
    char text[80];
    const std::string_view name = symbol_for(address);
    std::snprintf(text, sizeof text, name.empty() ? "%04X" : "%04X (%.*s)", address,
                  static_cast<int>(name.size()), name.data());
    return text;
}

}  // namespace

void print_registers() {
    const Z80State& r = machine.z80_state;
    std::fprintf(run_out(),
                 "AF:%04X BC:%04X DE:%04X HL:%04X IX:%04X IY:%04X SP:%04X PC:%04X I:%02X IFF:%d "
                 "T:%u\n",
                 r.af, r.bc, r.de, r.hl, r.ix, r.iy, r.sp, r.pc, r.i, r.iff1,
                 static_cast<unsigned>(r.t_states));
    std::fflush(run_out());
}

std::string runner_named(uint16_t address) {
    return named(address);
}

namespace {

void print_stop(const DebugStop& s) {
    if (s.kind == StopKind::Breakpoint) {
        const Breakpoint& b = debugger_breakpoints()[static_cast<size_t>(s.index)];
        std::fprintf(run_out(), "break at %s, hit %u\n", named(s.pc).c_str(),
                     static_cast<unsigned>(b.hits));
    } else {
        // Ports have numbers of their own: no memory label names them.
        char port[8];
        std::snprintf(port, sizeof port, "port %02X", s.address);
        const bool on_port = s.space == WatchSpace::Port;
        std::fprintf(run_out(), "%s %02X %s %s by the instruction at %s\n",
                     s.write ? "write" : "read", s.value, s.write ? "to" : "from",
                     on_port ? port : named(s.address).c_str(), named(s.instruction).c_str());
    }
    print_registers();
}

void finish_trace(Runner& r) {
    if (!r.tracing) return;
    debugger_set_trace(0, 0, nullptr);
    save_commit(r.trace);
    r.tracing = false;
}

}  // namespace

namespace {
std::FILE* output = stdout;
std::FILE* messages = stderr;
}  // namespace

std::FILE* run_out() {
    return output;
}

std::FILE* run_err() {
    return messages;
}

int bad(const std::string& message) {
    std::fprintf(run_err(), "zilvart-run: %s\n", message.c_str());
    return kExitBadArgument;
}

bool stopping(const Runner& r) {
    return stop_signal_caught() != 0 || r.stopped || r.frames_left <= 0;
}

void run_frames(Runner& r, long n) {
    for (long i = 0; i < n && !stopping(r) && !r.reached; ++i) {
        --r.frames_left;
        typing_frame();
        frame_emulate();
        if (!debugger_take_halt()) continue;
        if (debugger_last_stop().kind == StopKind::Target)
            r.reached = true;
        else
            r.stopped = true;
    }
}

void runner_install_stop_handler(Runner& r) {
    // Stops of the run target are the runner's own; the others are printed, and with
    // --continue the run goes on past them.
    debugger_set_stop_handler([&r](const DebugStop& s) {
        if (s.kind == StopKind::Target) return false;
        print_stop(s);
        return r.go_on;
    });
}

int failed_saves() {
    const std::vector<SaveFailure> failures = save_failures_take();
    for (const SaveFailure& f : failures) bad(save_failure_line(f));
    return failures.empty() ? kGoOn : kExitBadArgument;
}

std::vector<OptionText> run_option_texts() {
    std::vector<OptionText> texts;
    for (const RunOption& o : run_options()) texts.push_back(o.text);
    return texts;
}

std::string run_help() {
    const std::vector<OptionText> texts = run_option_texts();
    return "usage: zilvart-run [OPTION]...\n"
           "Runs the Zilvart 4 without a window: boots its ROM, then carries out the options\n"
           "in the order given. An option's value follows it as the next argument or after\n"
           "an equals sign: --frames 10 or --frames=10.\n\n" +
           options_help(texts) +
           "\nA stop at --break or --watch ends the option that was running the machine\n"
           "(--frames, --until and the like); the options after it are carried out, and the\n"
           "next one that runs the machine goes on from the stop.\n"
           "\nExit status: 0 on success or a stop at --break or --watch; 1 when --until,\n"
           "--until-pc or --wait-ready did not come true in time, typing stopped or an\n"
           "autoload failed; 2 on a bad argument or a file that cannot be read or written.\n"
           "Counts of frames and seconds go up to 1000000000 frames. A save that fails keeps\n"
           "the old file. SIGINT, SIGTERM and SIGHUP stop the run with its files closed.\n";
}

int runner_main(const std::vector<std::string>& args, const RunLimits& limits) {
    output = limits.out;
    messages = limits.err;
    std::vector<Step> steps;
    if (const int status = read_steps(args, limits, steps); status != kGoOn) return status;
    Runner r;
    // --help and --version answer at once; the machine does not start for them.
    for (const Step& s : steps)
        if (asks_only(s)) return s.option->handler(r, {});

    r.limits = limits;
    r.frames_left = limits.frames;
    headless_reset();
    machine_power_on();
    frame_startup();
    // What options set beyond the machine, as a new process has it.
    tape_set_save_file({});
    tape_set_record_onto_attached(false);
    symbols_clear_user();
    g_Timer = 0;
    if (limits.boot) run_frames(r, kBootFrames);
    runner_install_stop_handler(r);

    int status = kGoOn;
    // A stop ends the option that ran the machine; the script goes on after it.
    for (size_t i = 0;
         status == kGoOn && i < steps.size() && stop_signal_caught() == 0 && r.frames_left > 0;
         ++i) {
        status = steps[i].option->handler(r, steps[i].values);
        r.stopped = false;
    }
    // A recording takes its file's place only once it is closed. The saves the machine
    // made on its own (SAVE, a WAV recording) are reported at the end.
    finish_trace(r);
#ifdef ZILVART_VIDEO
    video_stop();
#endif
    capture_shutdown();
    replay_record_stop();
    tape_shutdown();
    debugger_set_stop_handler(nullptr);
    const int saves = failed_saves();
    if (status == kGoOn) status = saves;
    std::fflush(run_out());
    return status == kGoOn ? kExitOk : status;
}
