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

inline uint8_t* mem_fast_memory() {
    return shell_ram.data();
}

inline bool mem_fast_read(const uint8_t* memory, uint16_t address, uint8_t& value) {
    if (kShellRecordable && shell.trace) [[unlikely]]
        return false;
    value = memory[address];
    return true;
}

inline bool mem_fast_write(uint8_t* memory, uint16_t address, uint8_t value) {
    if (kShellRecordable && shell.trace) [[unlikely]]
        return false;
    memory[address] = value;
    return true;
}

inline bool mem_fast_read_word(const uint8_t* memory, uint16_t address, uint16_t& value) {
    if ((kShellRecordable && shell.trace) || address == 0xFFFF) [[unlikely]]
        return false;
    value = static_cast<uint16_t>(memory[address] | memory[address + 1u] << 8);
    return true;
}

inline bool mem_fast_write_word(uint8_t* memory, uint16_t address, uint16_t value) {
    if ((kShellRecordable && shell.trace) || address == 0xFFFF) [[unlikely]]
        return false;
    memory[address] = static_cast<uint8_t>(value);
    memory[address + 1u] = static_cast<uint8_t>(value >> 8);
    return true;
}

// Nothing lies beyond the flat RAM: what the functions above leave goes to mem_read and
// mem_write.
inline bool mem_piece_read(uint16_t, uint8_t&) {
    return false;
}
inline bool mem_piece_write(uint16_t, uint8_t) {
    return false;
}
inline bool mem_piece_read_word(uint16_t, uint16_t&) {
    return false;
}
inline bool mem_piece_write_word(uint16_t, uint16_t) {
    return false;
}
