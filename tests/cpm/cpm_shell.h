// The processor on a flat 64 KB RAM: every function the processor calls outward, with controls
// for the processor tests, and a CP/M program runner for the instruction exercisers.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "cpu.h"

extern std::array<uint8_t, 0x10000> shell_ram;

// One memory or port access as the processor made it, with the T-state count it saw.
struct ShellAccess {
    char kind;  // 'r' memory read, 'w' memory write, 'i' port in, 'o' port out
    uint16_t address;
    uint8_t value;
    int32_t t_states;
    bool operator==(const ShellAccess&) const = default;
};

struct ShellControls {
    bool trace = false;                   // record every access into `accesses` (not in programs
                                          // built without recording: benchmark, exercisers)
    std::vector<ShellAccess> accesses;    // filled only while `trace` is on
    uint8_t in_value = 0xFF;              // what z80_in returns
    std::deque<uint8_t> tape_in;          // bytes for tape_load_byte (0 when empty)
    std::vector<uint8_t> tape_out;        // bytes given to tape_save_byte
    int headers = 0;                      // tape_save_header calls
    int ends = 0;                         // tape_save_end calls
    bool tape_stored = true;              // what tape_save_end answers
    int wav_calls = 0;                    // tape_load_wav calls
    std::vector<int32_t> wav_call_times;  // t_states at each of them
    int32_t wav_period = 0;               // tape_load_wav advances the mark by this
    std::function<void(char)> console;    // CP/M console output; unset: port writes only
};
extern ShellControls shell;

// Appends an access to `shell.accesses`; out of line so that the accessors stay small enough
// to inline into the processor.
[[gnu::cold, gnu::noinline]] void shell_record(char kind, uint16_t address, uint8_t value);

// RAM cleared, controls back to their defaults, the processor at power-on and reset.
void shell_reset();
// Copies bytes into RAM at `address` (wrapping at 0xFFFF).
void shell_poke(uint16_t address, std::initializer_list<uint8_t> bytes);
// Runs exactly one instruction (budget 0) and returns the T-states it took.
int32_t shell_step();

// CP/M: loads a .com file at 0x0100 with a BDOS stub answering C=2 and C=9 at 0x0005, SP at
// the top of RAM under the stub, and a HALT at 0x0000 that ends the run. False when the file
// cannot be read or does not fit.
bool cpm_load(const std::filesystem::path& path);
// True once the program has jumped to 0x0000.
bool cpm_finished();
// Runs the loaded program until it ends or `limit` T-states have passed; returns the T-states.
uint64_t cpm_run(uint64_t limit);
