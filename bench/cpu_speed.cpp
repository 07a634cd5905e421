// Processor speed on the instruction exerciser: cpu_speed PATH/zexdoc.com [T-STATES [ours]]
//
// Runs the first T-STATES (default 3 000 000 000) of the program through z80_run in frame-sized
// budgets on the CP/M shell's flat RAM and prints the emulated clock rate. Where z80ex is
// available (and `ours` is not given) it runs the same workload on z80ex, stepped an
// instruction at a time on a flat RAM of its own, and prints the ratio. Each figure comes twice:
// by the wall clock and by the processor time this program was given, which holds steady while
// other programs share the machine.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpm_shell.h"

#ifdef HAVE_Z80EX
#include <z80ex.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Measure {
    uint64_t t_states;
    double seconds;
    double cpu_seconds;
    double mhz() const { return seconds > 0 ? t_states / seconds / 1e6 : 0; }
    double cpu_mhz() const { return cpu_seconds > 0 ? t_states / cpu_seconds / 1e6 : 0; }
};

// Wall and processor time of one run.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    std::clock_t cpu = std::clock();
    Measure stop(uint64_t t_states) const {
        const std::chrono::duration<double> spent = Clock::now() - wall;
        return {t_states, spent.count(), static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC};
    }
};

void print(const char* prefix, const Measure& m) {
    std::printf("%sT-states: %llu\n%sseconds: %.3f\n%semulated MHz: %.1f\n", prefix,
                static_cast<unsigned long long>(m.t_states), prefix, m.seconds, prefix, m.mhz());
    std::printf("%sprocessor seconds: %.3f\n%semulated MHz per processor second: %.1f\n", prefix,
                m.cpu_seconds, prefix, m.cpu_mhz());
}

Measure run_ours(const char* path, uint64_t target) {
    shell_reset();
    if (!cpm_load(path)) {
        std::fprintf(stderr, "cannot load %s\n", path);
        std::exit(1);
    }
    const Stopwatch watch;
    return watch.stop(cpm_run(target));
}

#ifdef HAVE_Z80EX
// The same machine for z80ex: the program at 0x0100 with the shell's page zero and BDOS stub.
std::vector<uint8_t> z80ex_ram;

Z80EX_BYTE read_memory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void*) {
    return z80ex_ram[address];
}
void write_memory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void*) {
    z80ex_ram[address] = value;
}
Z80EX_BYTE read_port(Z80EX_CONTEXT*, Z80EX_WORD, void*) {
    return 0xFF;
}
void write_port(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE read_vector(Z80EX_CONTEXT*, void*) {
    return 0xFF;
}

Measure run_z80ex(const char* path, uint64_t target) {
    shell_reset();
    cpm_load(path);  // builds the memory image; copied over to z80ex's RAM
    z80ex_ram.assign(shell_ram.begin(), shell_ram.end());
    Z80EX_CONTEXT* cpu = z80ex_create(read_memory, nullptr, write_memory, nullptr, read_port,
                                      nullptr, write_port, nullptr, read_vector, nullptr);
    z80ex_set_reg(cpu, regPC, machine.z80_state.pc);
    z80ex_set_reg(cpu, regSP, machine.z80_state.sp);
    const Stopwatch watch;
    uint64_t done = 0;
    while (done < target && !(z80ex_get_reg(cpu, regPC) == 0 && z80ex_doing_halt(cpu))) {
        done += static_cast<unsigned>(z80ex_step(cpu));
    }
    const Measure m = watch.stop(done);
    z80ex_destroy(cpu);
    return m;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH/zexdoc.com [T-STATES]\n", argv[0]);
        return 2;
    }
    const uint64_t target = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 3'000'000'000ULL;
    const bool ours_only = argc > 3 && std::string(argv[3]) == "ours";

    const Measure ours = run_ours(argv[1], target);
    print("", ours);
#ifdef HAVE_Z80EX
    if (ours_only) return 0;
    const Measure theirs = run_z80ex(argv[1], target);
    print("z80ex ", theirs);
    std::printf("ratio to z80ex: %.2f\n", theirs.mhz() > 0 ? ours.mhz() / theirs.mhz() : 0.0);
    std::printf("ratio to z80ex by processor time: %.2f\n",
                theirs.cpu_mhz() > 0 ? ours.cpu_mhz() / theirs.cpu_mhz() : 0.0);
#endif
    return 0;
}
