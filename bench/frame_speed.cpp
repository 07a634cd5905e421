// Frames of the whole machine (memory map, devices, renderer, sound) back to back on the
// headless host with the built-in ROM. Prints figures; never fails on time.
//   frame_speed [FRAMES [busy] [nohistory] [break|watch]]
// Without `busy` BASIC waits at its prompt; with it a BASIC program counts and prints
// without end, so that the processor is busy and the screen changes. `nohistory` runs
// without keeping the machine's past. `break` sets a breakpoint that is never reached,
// `watch` a write watchpoint on a byte nothing writes: what the debugger costs while it
// looks at every instruction.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "bench_machine.h"
#include "cpu.h"
#include "debugger.h"
#include "frame.h"
#include "history.h"

namespace {

constexpr long kBootFrames = 100;  // the ROM comes up to BASIC's prompt
constexpr std::string_view kProgram = "10 I=I+1\n20 PRINT I\n30 GOTO 10\nRUN\n";
constexpr uint16_t kUnused = 0x7FF0;  // neither run nor written by the ROM or the program

void start_program() {
    std::string error;
    if (bench_type(kProgram, &error)) return;
    std::fprintf(stderr, "frame_speed: cannot type the program: %s\n", error.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    bool busy = false, history = true, breaking = false, watching = false, known = frames > 0;
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        busy = busy || word == "busy";
        history = history && word != "nohistory";
        breaking = breaking || word == "break";
        watching = watching || word == "watch";
        known =
            known && (word == "busy" || word == "nohistory" || word == "break" || word == "watch");
    }
    if (!known) {
        std::fprintf(stderr, "usage: frame_speed [FRAMES [busy] [nohistory] [break|watch]]\n");
        return 2;
    }
    bench_power_on();
    history_set_enabled(history);
    if (busy) {
        for (long i = 0; i < kBootFrames; ++i) frame_emulate();
        start_program();
    }
    if (breaking) debugger_add_breakpoint(breakpoint_at(kUnused));
    if (watching)
        debugger_add_watchpoint(watch_range(WatchSpace::Memory, kUnused, kUnused, false, true));

    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    // Added up a frame at a time: the count itself wraps every 2^32 T-states.
    uint64_t t_states = 0;
    for (long i = 0; i < frames; ++i) {
        const auto before = static_cast<uint32_t>(machine.z80_state.t_states);
        frame_emulate();
        t_states += static_cast<uint32_t>(machine.z80_state.t_states) - before;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Processor time holds steady while other programs share the machine.
    const double cpu_seconds = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;

    std::printf("BASIC: %s\n", busy ? "running a program" : "idle at its prompt");
    std::printf("debugger: %s\n", breaking ? "a breakpoint" : watching ? "a watchpoint" : "off");
    const HistoryFigures past = history_figures();
    std::printf("history: %s, %zu states, %.1f MB\n", history ? "kept" : "off", past.states,
                past.bytes / 1e6);
    std::printf("frames: %ld\n", frames);
    std::printf("seconds: %.3f\n", seconds);
    std::printf("frames per second: %.0f\n", frames / seconds);
    std::printf("processor seconds: %.3f\n", cpu_seconds);
    std::printf("frames per processor second: %.0f\n", frames / cpu_seconds);
    std::printf("speed: %.0f%% of real time\n", frames / seconds / 50.0 * 100.0);
    std::printf("emulated MHz: %.1f\n", static_cast<double>(t_states) / seconds / 1e6);
    return 0;
}
