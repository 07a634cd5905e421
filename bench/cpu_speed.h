// What cpu_speed measures, shared by its two halves: the machine's processor (cpu_speed.cpp)
// and the CP/M shell's flat copy of it with z80ex beside it (cpu_speed_flat.cpp), which are
// built apart because the two copies of the processor have the same names.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>

struct Measure {
    uint64_t t_states = 0;
    double seconds = 0;
    double cpu_seconds = 0;
    double mhz() const { return seconds > 0 ? t_states / seconds / 1e6 : 0; }
    double cpu_mhz() const { return cpu_seconds > 0 ? t_states / cpu_seconds / 1e6 : 0; }
};

// Wall and processor time of one run; processor time holds steady while other programs
// share the machine.
struct Stopwatch {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
    Measure stop(uint64_t t_states) const {
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - wall;
        return {t_states, spent.count(), static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC};
    }
};

// The five-instruction loop both copies run, at kLoopAt in RAM of either:
//   again: LD HL,6000h / LD B,0
//   turn:  LD A,(HL) / ADD A,B / LD (HL),A / INC HL / DJNZ turn
//          JR again
inline constexpr uint16_t kLoopAt = 0x5000;
inline constexpr std::array<uint8_t, 13> kLoop = {0x21, 0x00, 0x60, 0x06, 0x00, 0x7E, 0x80,
                                                  0x77, 0x23, 0x10, 0xFA, 0x18, 0xF3};
// Both run in budgets of one frame, as the machine's frame loop gives them.
inline constexpr int32_t kFrameBudget = 59999;

Measure flat_run_loop(uint64_t t_states);
// The first `t_states` of a CP/M program; a run with no T-states when it cannot be loaded.
Measure flat_run_program(const char* path, uint64_t t_states);
// The same on the Debian z80ex core; false when it is not built in.
bool z80ex_run_program(const char* path, uint64_t t_states, Measure& measure);
