// The 128 KB machine memory, its address decoding, the device page and the ports.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cpu.h"  // mem_read, mem_write and friends, z80_in, z80_out
#include "machine.h"
#include "memory_pages.h"

inline constexpr int kRamSetup16K = 0;  // the setups memory_set_active_setup takes
inline constexpr int kRamSetup64K = 2;

// Program-start state of what the map keeps besides the record: nothing watched, the
// tables made for the record's values.
void memory_power_on();
void memory_set_active_setup(int setup);  // kRamSetup16K or kRamSetup64K
void memory_reset();
uint8_t* rom_pointer();
const uint8_t* source_rom_pointer();
uint8_t* memory_get_ram();
uint8_t* memory_get_video_ram();

// The processor's fast path (memory_pages.h) follows machine.ram_mask and ram_page: it is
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
