// The 128 KB machine memory, its address decoding, the device page and the ports.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cpu.h"  // mem_read, mem_write and friends, z80_in, z80_out
#include "memory_pages.h"

inline constexpr int kRamMask16K = 0x77FF;
inline constexpr int kRamMask64K = 0xF7FF;
inline constexpr int kRamSetup16K = 0;  // the setups memory_set_active_setup takes
inline constexpr int kRamSetup64K = 2;
inline constexpr int kIoMap = 0x10000;
inline constexpr int kRamMap = 0;

extern int ram_mask;  // 0x77FF: 16 KB, 0xF7FF: 64 KB
extern int ram_page;  // 0x10000: I/O map, 0: RAM map

// Program-start state: memory zero, ram_mask 0, the I/O map, sound_bit 0 (devices.h).
void memory_power_on();
void memory_set_active_setup(int setup);  // kRamSetup16K or kRamSetup64K
void memory_reset();
uint8_t* rom_pointer();
const uint8_t* source_rom_pointer();
uint8_t* memory_get_ram();
uint8_t* memory_get_video_ram();

// The processor's fast path (memory_pages.h) follows `ram_mask` and `ram_page`: it is
// brought up to date as every run starts and when a port switches the map.
void mem_refresh_pages();
// A watched page (0-15, 4 KB each) bypasses the fast path: every processor access to it
// goes through mem_read / mem_write, which tell the watch hook. Pages not watched pay
// nothing for it, in or out of line.
void mem_set_page_watched(int page, bool watched);
using MemoryWatchHook = void (*)(uint16_t address, uint8_t value, bool write);
void mem_set_watch_hook(MemoryWatchHook hook);  // the debugger's; nullptr: none

// The byte the processor would read, with nothing changed: the device page gives its
// value without the output level its address sets, and no watch hears it. What looks at
// the machine (the monitor, the disassembler, the debugger's conditions) reads this way.
uint8_t mem_peek(uint16_t address);

// Raw memory image files; addresses wrap within bank 0.
int memory_load_bin_from_file(const std::string& path, uint16_t start, uint32_t count);
int memory_save_bin(const std::string& path, uint16_t start, uint32_t count);
