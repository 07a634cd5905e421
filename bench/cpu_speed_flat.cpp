// cpu_speed's half on the CP/M shell's flat RAM: the flat copy of the processor, and z80ex on
// the same workload where it is installed.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "cpm_shell.h"
#include "cpu_speed.h"

#ifdef HAVE_Z80EX
#include <z80ex.h>
#endif

// Times processor runs on the shell's flat RAM. Each run resets the shell and puts its code in RAM
// before the stopwatch starts, so set-up and loading stay out of the figures. The z80ex run loads
// through the shell too, then takes over its memory image, PC and SP, so both cores begin the
// program at the same place.
Measure flat_run_loop(uint64_t t_states) {
    shell_reset();
    std::copy(kLoop.begin(), kLoop.end(), shell_ram.begin() + kLoopAt);
    machine.z80_state.pc = kLoopAt;
    const Stopwatch watch;
    uint64_t done = 0;
    while (done < t_states) {
        const auto before = static_cast<uint32_t>(machine.z80_state.t_states);
        z80_run(kFrameBudget);
        // Subtracting as unsigned 32-bit values survives one wrap of the counter: from FFFFFFF0h
        // to 10h gives 20h.
        done += static_cast<uint32_t>(machine.z80_state.t_states) - before;
    }
    return watch.stop(done);
}

Measure flat_run_program(const char* path, uint64_t t_states) {
    shell_reset();
    // The empty Measure has zero T-states, which main takes as a failed load.
    if (!cpm_load(path)) return {};
    const Stopwatch watch;
    // The argument is evaluated before stop() reads the clocks, so the whole run is timed.
    return watch.stop(cpm_run(t_states));
}

#ifdef HAVE_Z80EX
namespace {

// The shell's memory image of the program, with its page zero and BDOS stub, on z80ex.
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

}  // namespace

bool z80ex_run_program(const char* path, uint64_t t_states, Measure& measure) {
    shell_reset();
    if (!cpm_load(path)) return false;
    z80ex_ram.assign(shell_ram.begin(), shell_ram.end());
    Z80EX_CONTEXT* cpu = z80ex_create(read_memory, nullptr, write_memory, nullptr, read_port,
                                      nullptr, write_port, nullptr, read_vector, nullptr);
    z80ex_set_reg(cpu, regPC, machine.z80_state.pc);
    z80ex_set_reg(cpu, regSP, machine.z80_state.sp);
    const Stopwatch watch;
    uint64_t done = 0;
    // A halt at address 0 ends the run early, leaving done below t_states; a halt elsewhere does
    // not.
    while (done < t_states && !(z80ex_get_reg(cpu, regPC) == 0 && z80ex_doing_halt(cpu))) {
        done += static_cast<unsigned>(z80ex_step(cpu));
    }
    measure = watch.stop(done);
    z80ex_destroy(cpu);
    return true;
}
#else
bool z80ex_run_program(const char*, uint64_t, Measure&) {
    return false;
}
#endif
