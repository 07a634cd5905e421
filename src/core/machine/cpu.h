// The Z80 processor: reset and the run loop, on the registers in machine.z80_state.
#pragma once

#include <cstdint>

#include "machine.h"

// In the namespace of the record's copy, when it has one (machine.h).
#ifdef ZILVART_CPU_NAMESPACE
namespace ZILVART_CPU_NAMESPACE {
#endif

// Program-start state of what the processor keeps besides its registers.
void cpu_power_on();
void z80_reset();
// The Reset key: an NMI, taken before the next instruction.
void z80_raise_nmi();
// Runs whole instructions until at least `budget` T-states have passed (at least one).
int z80_run(int32_t budget);
// What LD A,R would read now, without reading it (the generator stays where it is).
uint8_t cpu_next_r();

// True when time stamp `a` lies before `b` (valid across the counter's wrap).
constexpr bool t_before(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) < 0;
}

// What the processor calls outward. The machine links the real memory map, ports and
// tape; the instruction exerciser shell links a flat RAM of its own. The map's inline fast
// path, mem_fast_read and mem_fast_write (and their _word forms for a word within one
// page), comes from a header the processor is compiled with (memory_pages.h for the
// machine): they make the access and return true, or return false where mem_read and
// mem_write must serve it. During a run, memory and ports find only `t_states` current in
// the record (the count at the start of the instruction), not the registers; the tape
// functions find everything current and may change the registers.
// As a run starts: the machine brings what the processor reads during the run up to date
// with what changed since the last one.
void z80_run_starts();
uint8_t mem_read(uint16_t address);
void mem_write(uint16_t address, uint8_t value);
uint16_t mem_read_word(uint16_t address);
void mem_write_word(uint16_t address, uint16_t value);
uint8_t mem_block_transfer(uint16_t destination, uint16_t source, int direction, uint16_t count);
uint8_t z80_in(uint8_t port);
void z80_out(uint8_t port, uint8_t value);
uint8_t tape_load_byte();
void tape_save_byte(uint8_t value);
void tape_save_header();
int tape_save_end();  // 1 when the recording was stored
void tape_load_wav();

#ifdef ZILVART_CPU_NAMESPACE
}  // namespace ZILVART_CPU_NAMESPACE
#endif
