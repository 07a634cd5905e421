// Processor speed: cpu_speed [PATH/zexdoc.com|- [T-STATES [ours|machine|flat]]]
//
// Two copies of the processor are built: the machine's, on its memory map and devices, which
// is the one a user runs, and the CP/M shell's, on a flat RAM with nothing else behind it.
// Both run the same five-instruction loop (cpu_speed.h) for T-STATES (default 3 000 000 000)
// in frame-sized budgets, the machine's first: its figure is the headline. With a program
// (the ZEXDOC exerciser) the flat copy then runs its first T-STATES, and where z80ex is
// available (and `ours` is not given) z80ex runs the same, stepped an instruction at a time on
// a flat RAM of its own. `machine` or `flat` runs only that copy (for callgrind). Each figure
// comes twice: by the wall clock and by the processor time this program was given.

#include "cpu_speed.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cpu.h"
#include "frame.h"
#include "memory.h"

namespace {

Measure machine_run_loop(uint64_t t_states) {
    machine_power_on();
    memory_set_active_setup(kRamSetup64K);
    memory_reset();
    z80_reset();
    std::copy(kLoop.begin(), kLoop.end(), machine.memory.begin() + kLoopAt);
    machine.z80_state.pc = kLoopAt;
    const Stopwatch watch;
    uint64_t done = 0;
    while (done < t_states) {
        const auto before = static_cast<uint32_t>(machine.z80_state.t_states);
        z80_run(kFrameBudget);
        done += static_cast<uint32_t>(machine.z80_state.t_states) - before;
    }
    return watch.stop(done);
}

void print(const char* prefix, const Measure& m) {
    std::printf("%sT-states: %llu\n%sseconds: %.3f\n%semulated MHz: %.1f\n", prefix,
                static_cast<unsigned long long>(m.t_states), prefix, m.seconds, prefix, m.mhz());
    std::printf("%sprocessor seconds: %.3f\n%semulated MHz per processor second: %.1f\n", prefix,
                m.cpu_seconds, prefix, m.cpu_mhz());
}

double ratio(double a, double b) {
    return b > 0 ? a / b : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 1 && std::string_view(argv[1]) != "-" ? argv[1] : nullptr;
    const uint64_t target = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 3'000'000'000ULL;
    const std::string_view only = argc > 3 ? argv[3] : "";
    if (argc > 4 || target == 0 ||
        (only != "" && only != "ours" && only != "machine" && only != "flat")) {
        std::fprintf(stderr, "usage: %s [PATH/zexdoc.com|- [T-STATES [ours|machine|flat]]]\n",
                     argv[0]);
        return 2;
    }
    const bool machine = only != "flat", flat = only != "machine";

    Measure mine, theirs;
    if (machine) {
        mine = machine_run_loop(target);
        print("machine, loop: ", mine);
    }
    if (flat) {
        const Measure loop = flat_run_loop(target);
        print("flat, loop: ", loop);
        if (machine)
            std::printf("machine's copy to the flat copy: %.2f\n",
                        ratio(mine.cpu_mhz(), loop.cpu_mhz()));
    }
    if (!flat || !program) return 0;

    const Measure ours = flat_run_program(program, target);
    if (ours.t_states == 0) {
        std::fprintf(stderr, "cannot load %s\n", program);
        return 1;
    }
    print("flat, program: ", ours);
    if (only == "ours" || !z80ex_run_program(program, target, theirs)) return 0;
    print("z80ex, program: ", theirs);
    std::printf("ratio to z80ex: %.2f\n", ratio(ours.mhz(), theirs.mhz()));
    std::printf("ratio to z80ex by processor time: %.2f\n",
                ratio(ours.cpu_mhz(), theirs.cpu_mhz()));
    return 0;
}
