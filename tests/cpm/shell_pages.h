// The flat RAM's inline fast path for the processor's copies built for the shell. Programs
// built with ZILVART_SHELL_UNRECORDED (the benchmark and the exercisers) always take it;
// the others leave it while `shell.trace` records accesses.
#pragma once

#include "cpm_shell.h"

#ifdef ZILVART_SHELL_UNRECORDED
inline constexpr bool kShellRecordable = false;
#else
inline constexpr bool kShellRecordable = true;
#endif

inline bool mem_fast_read(uint16_t address, uint8_t& value) {
    if (kShellRecordable && shell.trace) [[unlikely]]
        return false;
    value = shell_ram[address];
    return true;
}

inline bool mem_fast_write(uint16_t address, uint8_t value) {
    if (kShellRecordable && shell.trace) [[unlikely]]
        return false;
    shell_ram[address] = value;
    return true;
}

inline bool mem_fast_read_word(uint16_t address, uint16_t& value) {
    if ((kShellRecordable && shell.trace) || address == 0xFFFF) [[unlikely]]
        return false;
    value = static_cast<uint16_t>(shell_ram[address] | shell_ram[address + 1u] << 8);
    return true;
}

inline bool mem_fast_write_word(uint16_t address, uint16_t value) {
    if ((kShellRecordable && shell.trace) || address == 0xFFFF) [[unlikely]]
        return false;
    shell_ram[address] = static_cast<uint8_t>(value);
    shell_ram[address + 1u] = static_cast<uint8_t>(value >> 8);
    return true;
}
