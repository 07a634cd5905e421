// The Z80 processor.
//
// Execution keeps the registers in a local record (`Core`) for the length of one z80_run call,
// so that stores into machine memory (bytes, which may alias anything) force no reloads; the record
// `machine.z80_state` is loaded at the start of the call and written back at the end and around
// the calls that read or change registers (the tape traps, the WAV hook). Memory and ports out of
// line are given only the time (the device page places sound edges by it), so that no register
// has to be stored for them: memory accesses that the map's inline fast path serves call nothing.
// IX and IY, which the ROM seldom uses, stay in the record, so that the host has registers enough
// for all the others; most prefixed instructions run out of line on a copy of the local record.
//
// Decoding: every opcode of every prefix is a template instance on the opcode value, decoded at
// compile time by its x (bits 7-6), y (5-3), z (2-0), p (5-4) and q (3) fields. The unprefixed
// set is dispatched by a table of label addresses, each handler ending in its own dispatch
// (by a switch in a loop where label addresses are missing).
//
// The run loop's end-of-step work (budget, WAV hook, NMI) is folded into one test per
// instruction: the count runs from the earliest time at which any of it can matter, `deadline`,
// and the fast path goes on while it is below zero. Any instruction that calls out to the tape or
// takes no time moves the deadline to now.

#include "cpu.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "cpu_tables.h"

// Label addresses (a GNU extension) thread the dispatch through every handler; without
// them, or when the build asks for it, one switch per instruction does the same.
#if defined(__GNUC__) && !defined(ZILVART_PORTABLE_DISPATCH)
#define ZV_LABEL_DISPATCH 1
#else
#define ZV_LABEL_DISPATCH 0
#endif

// The memory map's inline fast path: the machine's, unless the program building this copy of
// the processor names another map's header.
#ifdef ZILVART_CPU_MEMORY
#include ZILVART_CPU_MEMORY
#else
#include "memory_pages.h"
#endif

// The dispatch table's address, in a register reserved for it in this file (one the calling
// convention keeps across calls): given the choice, GCC keeps it in memory and loads it again at
// every instruction. Only z80_run sets it, and gives the caller's value back.
#if ZV_LABEL_DISPATCH && defined(__x86_64__) && !defined(__clang__)
register const void* const* zv_handlers asm("r15");
#define ZV_HANDLERS_IN_REGISTER 1
#endif

#ifdef ZILVART_CPU_NAMESPACE
namespace ZILVART_CPU_NAMESPACE {
#endif

namespace {

#define ZV_INLINE [[gnu::always_inline]] inline

static_assert(carry_table_proven(std::make_integer_sequence<uint32_t, 16>{}));

struct CpuModule {
    // Unused: with the run loop's fields at the offsets after it, GCC 12 makes the loop
    // some 5 % shorter in host instructions (callgrind, ZEXDOC).
    uint32_t unused = 0;
    int32_t stalled_steps = 0;  // consecutive steps that took no time
    // Unused part of the current call's budget, settled whenever the run loop leaves its fast
    // path.
    int32_t loop_continuous = 0;
    // `t_states` when the budget was last settled.
    int32_t prev_clock_state = 0;
    // The time `Core::t` counts from.
    uint32_t deadline = 0;
};
CpuModule cpu;

// A run of instructions that take no time (memory full of undefined ED opcodes) would never
// use up a budget; after this many in a row the call returns early instead of hanging.
constexpr int32_t kStallLimit = 0x10000;
// Longest stretch of the fast path between two settlements of the budget, well inside the range
// where differences of 32-bit counts are exact.
constexpr int32_t kMaxSpan = 1 << 30;

// The classic library generator: numbers 0 to 32767.
int cpu_rand() {
    uint32_t& next = machine.z80_state.rand_next;
    next = next * 1103515245u + 12345u;
    return static_cast<int>((next >> 16) & 0x7FFF);
}

struct Core {
    uint16_t bc, de, hl, sp, pc;
    uint8_t a, f;
    uint32_t t;  // T-states from `deadline`: the fast path runs while this is negative as signed
    uint8_t* memory;  // mem_fast_memory(), in a register of its own
};

// Where the build allows it, hides how `p` was made, so that the compiler keeps it in a
// register instead of making it again at each use (an instruction per memory access, and
// one per dispatch, in the run loop).
#if defined(__GNUC__) && defined(__x86_64__)
#define ZV_KEEP_IN_REGISTER(p) asm("" : "+r"(p))
#else
#define ZV_KEEP_IN_REGISTER(p) (void)(p)
#endif

ZV_INLINE uint32_t now(const Core& c) {
    return cpu.deadline + c.t;
}

ZV_INLINE void deadline_now(Core& c) {
    cpu.deadline += c.t;
    c.t = 0;
}

ZV_INLINE void load_core(Core& c) {
    const Z80State& s = machine.z80_state;
    c.bc = s.bc;
    c.de = s.de;
    c.hl = s.hl;
    c.sp = s.sp;
    c.pc = s.pc;
    c.a = static_cast<uint8_t>(s.af >> 8);
    c.f = static_cast<uint8_t>(s.af);
    c.t = static_cast<uint32_t>(s.t_states) - cpu.deadline;
}

ZV_INLINE void store_core(const Core& c) {
    Z80State& s = machine.z80_state;
    s.af = static_cast<uint16_t>(c.a << 8 | c.f);
    s.bc = c.bc;
    s.de = c.de;
    s.hl = c.hl;
    s.sp = c.sp;
    s.pc = c.pc;
    s.t_states = static_cast<int32_t>(now(c));
}

// Memory and ports out of line read the time alone (the device page places sound edges by
// it) and leave the registers be: the calls are given the address and the count, and the
// registers stay where the fast path keeps them. Outward calls see the count at the start of
// the current instruction (or repetition): every instruction makes all its accesses before
// adding its cost.
[[gnu::noinline]] uint8_t read_slow(uint16_t address, uint32_t now) {
    if (uint8_t value; mem_piece_read(address, value)) return value;
    machine.z80_state.t_states = static_cast<int32_t>(now);
    return mem_read(address);
}

[[gnu::noinline]] void write_slow(uint16_t address, uint8_t value, uint32_t now) {
    if (mem_piece_write(address, value)) return;
    machine.z80_state.t_states = static_cast<int32_t>(now);
    mem_write(address, value);
}

[[gnu::noinline]] uint16_t read_word_slow(uint16_t address, uint32_t now) {
    if (uint16_t value; mem_piece_read_word(address, value)) return value;
    const uint8_t low = read_slow(address, now);
    return static_cast<uint16_t>(low | read_slow(static_cast<uint16_t>(address + 1), now) << 8);
}

[[gnu::noinline]] void write_word_slow(uint16_t address, uint16_t value, uint32_t now) {
    if (mem_piece_write_word(address, value)) return;
    write_slow(address, static_cast<uint8_t>(value), now);
    write_slow(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8), now);
}

[[gnu::noinline]] uint8_t block_slow(uint16_t destination, uint16_t source, int direction,
                                     uint16_t count, uint32_t now) {
    machine.z80_state.t_states = static_cast<int32_t>(now);
    return mem_block_transfer(destination, source, direction, count);
}

[[gnu::noinline]] uint8_t in_slow(uint8_t port, uint32_t now) {
    machine.z80_state.t_states = static_cast<int32_t>(now);
    return z80_in(port);
}

[[gnu::noinline]] void out_slow(uint8_t port, uint8_t value, uint32_t now) {
    machine.z80_state.t_states = static_cast<int32_t>(now);
    z80_out(port, value);
}

// The tape traps read and change the registers: they find them in the record and the run
// takes them back from it. (No lambdas here: one left out of line would put the whole record
// in memory.)
template <typename F>
ZV_INLINE void call_out(Core& c, F&& f) {
    store_core(c);
    f();
    load_core(c);
    deadline_now(c);
}

// ---- memory and ports ----

ZV_INLINE uint8_t read_byte(Core& c, uint16_t address) {
    uint8_t value;
    if (mem_fast_read(c.memory, address, value)) [[likely]]
        return value;
    return read_slow(address, now(c));
}

// The same widened to the dispatch's index, so that the fast and the slow way meet with nothing
// left to widen.
ZV_INLINE uintptr_t read_opcode(Core& c, uint16_t address) {
    uint8_t value;
    if (mem_fast_read(c.memory, address, value)) [[likely]]
        return value;
    return read_slow(address, now(c));
}

// A jump's displacement, likewise sign-extended on both ways.
ZV_INLINE int32_t read_displacement(Core& c, uint16_t address) {
    uint8_t value;
    if (mem_fast_read(c.memory, address, value)) [[likely]]
        return static_cast<int8_t>(value);
    return static_cast<int8_t>(read_slow(address, now(c)));
}

ZV_INLINE void write_byte(Core& c, uint16_t address, uint8_t value) {
    if (mem_fast_write(c.memory, address, value)) [[likely]]
        return;
    write_slow(address, value, now(c));
}

ZV_INLINE uint16_t read_word(Core& c, uint16_t address) {
    if (uint16_t value; mem_fast_read_word(c.memory, address, value)) [[likely]]
        return value;
    return read_word_slow(address, now(c));
}

ZV_INLINE void write_word(Core& c, uint16_t address, uint16_t value) {
    if (mem_fast_write_word(c.memory, address, value)) [[likely]]
        return;
    write_word_slow(address, value, now(c));
}

ZV_INLINE uint8_t block_transfer(Core& c, uint16_t destination, uint16_t source, int direction,
                                 uint16_t count) {
    return block_slow(destination, source, direction, count, now(c));
}

ZV_INLINE uint8_t port_in(Core& c, uint8_t port) {
    return in_slow(port, now(c));
}

ZV_INLINE void port_out(Core& c, uint8_t port, uint8_t value) {
    out_slow(port, value, now(c));
}

// ---- operands ----

ZV_INLINE uint8_t fetch8(Core& c) {
    const uint8_t v = read_byte(c, c.pc);
    ++c.pc;
    return v;
}

ZV_INLINE uint16_t fetch16(Core& c) {
    const uint16_t v = read_word(c, c.pc);
    c.pc += 2;
    return v;
}

// (X+d): the displacement byte at pc, signed.
ZV_INLINE uint16_t indexed_address(Core& c, uint16_t x) {
    return static_cast<uint16_t>(x + static_cast<int8_t>(fetch8(c)));
}

// r: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A (6, the byte at HL, is handled by the callers).
template <int r>
ZV_INLINE uint8_t reg8(const Core& c) {
    static_assert(r != 6);
    if constexpr (r == 0) return static_cast<uint8_t>(c.bc >> 8);
    if constexpr (r == 1) return static_cast<uint8_t>(c.bc);
    if constexpr (r == 2) return static_cast<uint8_t>(c.de >> 8);
    if constexpr (r == 3) return static_cast<uint8_t>(c.de);
    if constexpr (r == 4) return static_cast<uint8_t>(c.hl >> 8);
    if constexpr (r == 5) return static_cast<uint8_t>(c.hl);
    if constexpr (r == 7) return c.a;
}

ZV_INLINE void set_high(uint16_t& pair, uint8_t v) {
    pair = static_cast<uint16_t>((pair & 0x00FF) | v << 8);
}
ZV_INLINE void set_low(uint16_t& pair, uint8_t v) {
    pair = static_cast<uint16_t>((pair & 0xFF00) | v);
}

template <int r>
ZV_INLINE void set_reg8(Core& c, uint8_t v) {
    static_assert(r != 6);
    if constexpr (r == 0) set_high(c.bc, v);
    if constexpr (r == 1) set_low(c.bc, v);
    if constexpr (r == 2) set_high(c.de, v);
    if constexpr (r == 3) set_low(c.de, v);
    if constexpr (r == 4) set_high(c.hl, v);
    if constexpr (r == 5) set_low(c.hl, v);
    if constexpr (r == 7) c.a = v;
}

// The same with H and L standing for the halves of the index register x.
template <int r>
ZV_INLINE uint8_t reg8x(const Core& c, const uint16_t& x) {
    if constexpr (r == 4)
        return static_cast<uint8_t>(x >> 8);
    else if constexpr (r == 5)
        return static_cast<uint8_t>(x);
    else
        return reg8<r>(c);
}

template <int r>
ZV_INLINE void set_reg8x(Core& c, uint16_t& x, uint8_t v) {
    if constexpr (r == 4)
        set_high(x, v);
    else if constexpr (r == 5)
        set_low(x, v);
    else
        set_reg8<r>(c, v);
}

// rr: 0 BC, 1 DE, 2 HL (or the index register), 3 SP.
template <int p>
ZV_INLINE uint16_t& pair(Core& c, uint16_t& hl) {
    if constexpr (p == 0) return c.bc;
    if constexpr (p == 1) return c.de;
    if constexpr (p == 2) return hl;
    if constexpr (p == 3) return c.sp;
}

// cc: NZ, Z, NC, C, PO, PE, P, M.
template <int cc>
ZV_INLINE bool condition(const Core& c) {
    constexpr uint8_t masks[4] = {kFlagZ, kFlagC, kFlagPV, kFlagS};
    const bool set = (c.f & masks[cc >> 1]) != 0;
    return (cc & 1) ? set : !set;
}

ZV_INLINE void push(Core& c, uint16_t v) {
    c.sp -= 2;
    write_word(c, c.sp, v);
}

ZV_INLINE uint16_t pop(Core& c) {
    const uint16_t v = read_word(c, c.sp);
    c.sp += 2;
    return v;
}

ZV_INLINE void relative_jump(Core& c) {
    c.pc = static_cast<uint16_t>(c.pc + 1 + read_displacement(c, c.pc));
}

// ---- arithmetic and logic ----

// The two tables an 8-bit addition or subtraction looks in, side by side, so that both are
// found from one base address.
struct ArithmeticTables {
    std::array<uint8_t, 256> sz53;
    std::array<uint8_t, 32> carry;
};
constexpr ArithmeticTables kArithmetic{sz53_table, carry_table};

ZV_INLINE void add8(Core& c, uint32_t v, uint32_t carry) {
    const uint32_t sum = c.a + v + carry;
    c.f = kArithmetic.sz53[sum & 0xFF] | kArithmetic.carry[((c.a ^ v ^ sum) >> 4) & 0x1F];
    c.a = static_cast<uint8_t>(sum);
}

ZV_INLINE void sub8(Core& c, uint32_t v, uint32_t borrow) {
    const uint32_t diff = c.a - v - borrow;
    c.f =
        kArithmetic.sz53[diff & 0xFF] | kArithmetic.carry[((c.a ^ v ^ diff) >> 4) & 0x1F] | kFlagN;
    c.a = static_cast<uint8_t>(diff);
}

ZV_INLINE void compare8(Core& c, uint32_t v) {
    const uint32_t diff = c.a - v;
    c.f = (kArithmetic.sz53[diff & 0xFF] & ~(kFlag5 | kFlag3)) | (v & (kFlag5 | kFlag3)) |
          kArithmetic.carry[((c.a ^ v ^ diff) >> 4) & 0x1F] | kFlagN;
}

// y: ADD, ADC, SUB, SBC, AND, XOR, OR, CP.
template <int y>
ZV_INLINE void alu(Core& c, uint8_t v) {
    if constexpr (y == 0) add8(c, v, 0);
    if constexpr (y == 1) add8(c, v, c.f & kFlagC);
    if constexpr (y == 2) sub8(c, v, 0);
    if constexpr (y == 3) sub8(c, v, c.f & kFlagC);
    if constexpr (y == 4) {
        c.a &= v;
        c.f = sz53p_table[c.a] | kFlagH;
    }
    if constexpr (y == 5) {
        c.a ^= v;
        c.f = sz53p_table[c.a];
    }
    if constexpr (y == 6) {
        c.a |= v;
        c.f = sz53p_table[c.a];
    }
    if constexpr (y == 7) compare8(c, v);
}

ZV_INLINE uint8_t inc8(Core& c, uint8_t v) {
    const uint8_t r = static_cast<uint8_t>(v + 1);
    c.f = (c.f & kFlagC) | inc_table[r];
    return r;
}

ZV_INLINE uint8_t dec8(Core& c, uint8_t v) {
    const uint8_t r = static_cast<uint8_t>(v - 1);
    c.f = (c.f & kFlagC) | dec_table[r];
    return r;
}

template <bool increment>
ZV_INLINE uint8_t inc_or_dec(Core& c, uint8_t v) {
    return increment ? inc8(c, v) : dec8(c, v);
}

ZV_INLINE void add16(Core& c, uint16_t& x, uint32_t v) {
    const uint32_t sum = x + v;
    c.f = (c.f & (kFlagS | kFlagZ | kFlagPV)) | ((sum >> 8) & (kFlag5 | kFlag3)) |
          (((x ^ v ^ sum) >> 8) & kFlagH) | (sum >> 16);
    x = static_cast<uint16_t>(sum);
}

ZV_INLINE void adc16(Core& c, uint32_t v) {
    const uint32_t sum = c.hl + v + (c.f & kFlagC);
    c.f = ((sum >> 8) & (kFlagS | kFlag5 | kFlag3)) | ((sum & 0xFFFF) == 0 ? kFlagZ : 0) |
          carry_table[((c.hl ^ v ^ sum) >> 12) & 0x1F];
    c.hl = static_cast<uint16_t>(sum);
}

ZV_INLINE void sbc16(Core& c, uint32_t v) {
    const uint32_t diff = c.hl - v - (c.f & kFlagC);
    c.f = ((diff >> 8) & (kFlagS | kFlag5 | kFlag3)) | ((diff & 0xFFFF) == 0 ? kFlagZ : 0) |
          carry_table[((c.hl ^ v ^ diff) >> 12) & 0x1F] | kFlagN;
    c.hl = static_cast<uint16_t>(diff);
}

ZV_INLINE void do_daa(Core& c) {
    const uint8_t a = c.a, lo = a & 0x0F;
    const bool n = c.f & kFlagN, h = c.f & kFlagH, carry = c.f & kFlagC;
    uint8_t new_h = 0, new_c = 0;
    if (n) {
        uint8_t v = a;
        if (h || lo > 9) {
            v -= 6;
            new_h = (h && lo < 6) ? kFlagH : 0;
        }
        if (carry || a > 0x99) {
            v -= 0x60;
            new_c = kFlagC;
        }
        c.a = v;
    } else {
        uint32_t v = a;
        if (h || lo > 9) {
            v += 6;
            new_h = lo > 9 ? kFlagH : 0;
        }
        if (carry || v >= 0xA0) {
            v += 0x60;
            new_c = kFlagC;
        }
        c.a = static_cast<uint8_t>(v);
    }
    c.f = sz53p_table[c.a] | new_h | (c.f & kFlagN) | new_c;
}

// Rotates and shifts of the CB set, y: RLC, RRC, RL, RR, SLA, SRA, SLL, SRL.
template <int y>
ZV_INLINE uint8_t rotate(Core& c, uint8_t v) {
    uint8_t r = 0, out = 0;
    if constexpr (y == 0) r = static_cast<uint8_t>(v << 1 | v >> 7), out = v >> 7;
    if constexpr (y == 1) r = static_cast<uint8_t>(v >> 1 | v << 7), out = v & 1;
    if constexpr (y == 2) r = static_cast<uint8_t>(v << 1 | (c.f & kFlagC)), out = v >> 7;
    if constexpr (y == 3) r = static_cast<uint8_t>(v >> 1 | (c.f & kFlagC) << 7), out = v & 1;
    if constexpr (y == 4) r = static_cast<uint8_t>(v << 1), out = v >> 7;
    if constexpr (y == 5) r = static_cast<uint8_t>(v >> 1 | (v & 0x80)), out = v & 1;
    if constexpr (y == 6) r = static_cast<uint8_t>(v << 1 | 1), out = v >> 7;
    if constexpr (y == 7) r = static_cast<uint8_t>(v >> 1), out = v & 1;
    c.f = sz53p_table[r] | out;
    return r;
}

// BIT b: `undocumented` supplies bits 5 and 3.
ZV_INLINE void bit_test(Core& c, int b, uint8_t v, uint8_t undocumented) {
    const uint8_t m = v & (1 << b);
    c.f = (c.f & kFlagC) | kFlagH | (undocumented & (kFlag5 | kFlag3)) |
          (m ? (m & kFlagS) : (kFlagZ | kFlagPV));
}

// ---- CB prefix ----

template <int op>
ZV_INLINE void cb_instruction(Core& c) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    constexpr uint8_t bit = 1 << y;
    if constexpr (z == 6) {
        const uint8_t v = read_byte(c, c.hl);
        if constexpr (x == 0) write_byte(c, c.hl, rotate<y>(c, v)), c.t += 15;  // rot (HL)
        if constexpr (x == 1) bit_test(c, y, v, 0), c.t += 12;                  // BIT b,(HL)
        if constexpr (x == 2) write_byte(c, c.hl, v & ~bit), c.t += 15;         // RES b,(HL)
        if constexpr (x == 3) write_byte(c, c.hl, v | bit), c.t += 15;          // SET b,(HL)
    } else {
        const uint8_t v = reg8<z>(c);
        if constexpr (x == 0) set_reg8<z>(c, rotate<y>(c, v));  // rot r
        if constexpr (x == 1) bit_test(c, y, v, v);             // BIT b,r
        if constexpr (x == 2) set_reg8<z>(c, v & ~bit);         // RES b,r
        if constexpr (x == 3) set_reg8<z>(c, v | bit);          // SET b,r
        c.t += 8;
    }
}

// Expands M(0x00) ... M(0xFF).
// clang-format off
#define ZV_ROW(M, h)                                                                             \
    M(0x##h##0) M(0x##h##1) M(0x##h##2) M(0x##h##3) M(0x##h##4) M(0x##h##5) M(0x##h##6)          \
    M(0x##h##7) M(0x##h##8) M(0x##h##9) M(0x##h##A) M(0x##h##B) M(0x##h##C) M(0x##h##D)          \
    M(0x##h##E) M(0x##h##F)
#define ZV_ALL(M)                                                                                \
    ZV_ROW(M, 0) ZV_ROW(M, 1) ZV_ROW(M, 2) ZV_ROW(M, 3) ZV_ROW(M, 4) ZV_ROW(M, 5) ZV_ROW(M, 6)   \
    ZV_ROW(M, 7) ZV_ROW(M, 8) ZV_ROW(M, 9) ZV_ROW(M, A) ZV_ROW(M, B) ZV_ROW(M, C) ZV_ROW(M, D)   \
    ZV_ROW(M, E) ZV_ROW(M, F)
// clang-format on

ZV_INLINE void do_CB_instruction(Core& c, uint8_t op) {
    switch (op) {
#define ZV_CB_CASE(n) \
    case n: cb_instruction<n>(c); break;
        ZV_ALL(ZV_CB_CASE)
#undef ZV_CB_CASE
    }
}

// ---- DD and FD prefixes ----

// DD CB d op / FD CB d op on the byte at `address`; r != 6 also copies the result into r.
template <int op>
ZV_INLINE void indexed_cb_instruction(Core& c, uint16_t address) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    constexpr uint8_t bit = 1 << y;
    const uint8_t v = read_byte(c, address);
    if constexpr (x == 1) {  // BIT b,(X+d)
        bit_test(c, y, v, z == 6 ? 0 : v);
        c.t += 20;
    } else {
        uint8_t r;
        if constexpr (x == 0) r = rotate<y>(c, v);  // rot (X+d) [,r]
        if constexpr (x == 2) r = v & ~bit;         // RES b,(X+d) [,r]
        if constexpr (x == 3) r = v | bit;          // SET b,(X+d) [,r]
        write_byte(c, address, r);
        if constexpr (z != 6) set_reg8<z>(c, r);
        c.t += 23;
    }
}

// Opcodes with no indexed form: the prefix alone, 4 T-states, and the opcode runs next step.
ZV_INLINE void indexed_fallback(Core& c) {
    --c.pc;
    c.t += 4;
}

template <int op>
ZV_INLINE void indexed_instruction(Core& c, uint16_t& x) {
    constexpr int ox = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    constexpr bool uses_half = y == 4 || y == 5 || z == 4 || z == 5;
    if constexpr (ox == 0 && z == 1 && q == 1) {  // ADD X,rr
        add16(c, x, pair<p>(c, x));
        c.t += 15;
    } else if constexpr (op == 0x21) {  // LD X,nn
        x = fetch16(c);
        c.t += 14;
    } else if constexpr (op == 0x22) {  // LD (nn),X
        write_word(c, fetch16(c), x);
        c.t += 20;
    } else if constexpr (op == 0x2A) {  // LD X,(nn)
        x = read_word(c, fetch16(c));
        c.t += 20;
    } else if constexpr (op == 0x23) {  // INC X
        ++x;
        c.t += 10;
    } else if constexpr (op == 0x2B) {  // DEC X
        --x;
        c.t += 10;
    } else if constexpr (op == 0x24 || op == 0x2C) {  // INC XH / INC XL
        set_reg8x<y>(c, x, inc8(c, reg8x<y>(c, x)));
        c.t += 8;
    } else if constexpr (op == 0x25 || op == 0x2D) {  // DEC XH / DEC XL
        set_reg8x<y>(c, x, dec8(c, reg8x<y>(c, x)));
        c.t += 8;
    } else if constexpr (op == 0x26 || op == 0x2E) {  // LD XH,n / LD XL,n
        set_reg8x<y>(c, x, fetch8(c));
        c.t += 11;
    } else if constexpr (op == 0x34) {  // INC (X+d)
        const uint16_t a = indexed_address(c, x);
        write_byte(c, a, inc8(c, read_byte(c, a)));
        c.t += 23;
    } else if constexpr (op == 0x35) {  // DEC (X+d)
        const uint16_t a = indexed_address(c, x);
        write_byte(c, a, dec8(c, read_byte(c, a)));
        c.t += 23;
    } else if constexpr (op == 0x36) {  // LD (X+d),n
        const uint16_t a = indexed_address(c, x);
        write_byte(c, a, fetch8(c));
        c.t += 19;
    } else if constexpr (ox == 1 && y == 6 && z == 6) {  // HALT: no indexed form
        indexed_fallback(c);
    } else if constexpr (ox == 1 && z == 6) {  // LD r,(X+d), real H and L
        set_reg8<y>(c, read_byte(c, indexed_address(c, x)));
        c.t += 19;
    } else if constexpr (ox == 1 && y == 6) {  // LD (X+d),r, real H and L
        write_byte(c, indexed_address(c, x), reg8<z>(c));
        c.t += 19;
    } else if constexpr (ox == 1 && uses_half) {  // LD r,XH ... LD XL,XL
        set_reg8x<y>(c, x, reg8x<z>(c, x));
        c.t += 8;
    } else if constexpr (ox == 2 && z == 6) {  // ALU A,(X+d)
        alu<y>(c, read_byte(c, indexed_address(c, x)));
        c.t += 19;
    } else if constexpr (ox == 2 && (z == 4 || z == 5)) {  // ALU A,XH / XL
        alu<y>(c, reg8x<z>(c, x));
        c.t += 8;
    } else if constexpr (op == 0xCB) {  // DD CB d op
        const uint16_t a = indexed_address(c, x);
        switch (fetch8(c)) {
#define ZV_XCB_CASE(n) \
    case n: indexed_cb_instruction<n>(c, a); break;
            ZV_ALL(ZV_XCB_CASE)
#undef ZV_XCB_CASE
        }
    } else if constexpr (op == 0xE1) {  // POP X
        x = pop(c);
        c.t += 14;
    } else if constexpr (op == 0xE5) {  // PUSH X
        push(c, x);
        c.t += 15;
    } else if constexpr (op == 0xE3) {  // EX (SP),X
        const uint16_t v = read_word(c, c.sp);
        write_word(c, c.sp, x);
        x = v;
        c.t += 23;
    } else if constexpr (op == 0xE9) {  // JP (X)
        c.pc = x;
        c.t += 8;
    } else if constexpr (op == 0xF9) {  // LD SP,X
        c.sp = x;
        c.t += 10;
    } else {
        indexed_fallback(c);
    }
}

ZV_INLINE void do_indexed_instruction(Core& c, uint16_t& x) {
    switch (fetch8(c)) {
#define ZV_X_CASE(n) \
    case n: indexed_instruction<n>(c, x); break;
        ZV_ALL(ZV_X_CASE)
#undef ZV_X_CASE
    }
}

// ---- ED prefix ----

// Port input through C: S, Z and P/V of the value, H and N clear, C, 5 and 3 kept.
ZV_INLINE uint8_t in_c(Core& c) {
    const uint8_t v = port_in(c, static_cast<uint8_t>(c.bc));
    c.f = (c.f & (kFlagC | kFlag5 | kFlag3)) | (sz53p_table[v] & (kFlagS | kFlagZ | kFlagPV));
    return v;
}

// LDI / LDD
ZV_INLINE void block_load(Core& c, int step) {
    const uint8_t v = read_byte(c, c.hl);
    write_byte(c, c.de, v);
    c.de = static_cast<uint16_t>(c.de + step);
    c.hl = static_cast<uint16_t>(c.hl + step);
    --c.bc;
    const uint8_t n = static_cast<uint8_t>(c.a + v);
    c.f = (c.f & (kFlagS | kFlagZ | kFlagC)) | (c.bc ? kFlagPV : 0) | (n & kFlag3) |
          ((n << 4) & kFlag5);
}

// CPI / CPD; returns true when A matched.
ZV_INLINE bool block_compare(Core& c, int step) {
    const uint8_t v = read_byte(c, c.hl);
    const uint32_t diff = c.a - v;
    const uint8_t half = (c.a ^ v ^ diff) & kFlagH;
    c.hl = static_cast<uint16_t>(c.hl + step);
    --c.bc;
    const uint32_t m = diff - (half >> 4);
    c.f = (c.f & kFlagC) | (sz53_table[diff & 0xFF] & (kFlagS | kFlagZ)) | half | kFlagN |
          (c.bc ? kFlagPV : 0) | (m & kFlag3) | ((m << 4) & kFlag5);
    return (diff & 0xFF) == 0;
}

// INI / IND / OUTI / OUTD: Z from the new B, N set, the rest kept.
ZV_INLINE void block_io(Core& c, int step, bool output) {
    if (output) {
        port_out(c, static_cast<uint8_t>(c.bc), read_byte(c, c.hl));
    } else {
        write_byte(c, c.hl, port_in(c, static_cast<uint8_t>(c.bc)));
    }
    c.hl = static_cast<uint16_t>(c.hl + step);
    c.bc -= 0x100;
    c.f = (c.f & ~kFlagZ) | kFlagN | ((c.bc >> 8) == 0 ? kFlagZ : 0);
}

// z: LD, CP, IN, OUT; y: 4 increment, 5 decrement, 6 and 7 the same repeated.
template <int y, int z>
ZV_INLINE void block_instruction(Core& c) {
    constexpr int step = (y & 1) ? -1 : 1;
    constexpr bool repeat = y >= 6;
    if constexpr (z == 0 && !repeat) {  // LDI / LDD
        block_load(c, step);
        c.t += 16;
    } else if constexpr (z == 0) {  // LDIR / LDDR: one block copy, then the cost
        const uint16_t count = c.bc;
        const uint8_t last = block_transfer(c, c.de, c.hl, step, count);
        c.de = static_cast<uint16_t>(c.de + step * count);
        c.hl = static_cast<uint16_t>(c.hl + step * count);
        c.bc = 0;
        const uint8_t n = static_cast<uint8_t>(c.a + last);
        c.f = (c.f & (kFlagS | kFlagZ | kFlagC)) | (n & kFlag3) | ((n << 4) & kFlag5);
        c.t += 21u * static_cast<uint16_t>(count - 1) + 16;
    } else if constexpr (z == 1 && !repeat) {  // CPI / CPD
        block_compare(c, step);
        c.t += 16;
    } else if constexpr (z == 1) {  // CPIR / CPDR
        for (;;) {
            const bool found = block_compare(c, step);
            c.t += 21;
            if (found || c.bc == 0) break;
        }
        c.t -= 5;
    } else if constexpr (!repeat) {  // INI / IND / OUTI / OUTD
        block_io(c, step, z == 3);
        c.t += 15;
    } else {  // INIR / INDR / OTIR / OTDR
        for (;;) {
            block_io(c, step, z == 3);
            if ((c.bc >> 8) == 0) break;
            c.t += 20;
        }
        c.t += 15;
    }
}

// Undefined opcodes: nothing, and no time.
ZV_INLINE void ed_undefined(Core& c) {
    deadline_now(c);
}

template <int op>
ZV_INLINE void ed_instruction(Core& c) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    if constexpr (op == 0x00) {  // trap: load a tape byte
        uint8_t v = 0;
        call_out(c, [&] { v = tape_load_byte(); });
        c.a = v;
        c.f = (c.f & ~kFlagZ) | kFlagC | (v == 0 ? kFlagZ : 0);
    } else if constexpr (op == 0x01) {  // trap: save a tape byte
        const uint8_t a = c.a;
        call_out(c, [a] { tape_save_byte(a); });
    } else if constexpr (op == 0x02) {  // trap: save header
        call_out(c, [] { tape_save_header(); });
    } else if constexpr (op == 0x03) {  // trap: end of recording, carry when not stored
        int stored = 0;
        call_out(c, [&] { stored = tape_save_end(); });
        c.f = (c.f & ~kFlagC) | (stored ? 0 : kFlagC);
    } else if constexpr (x == 1 && z == 0) {  // IN r,(C) / IN (C)
        const uint8_t v = in_c(c);
        if constexpr (y != 6) set_reg8<y>(c, v);
        c.t += 11;
    } else if constexpr (x == 1 && z == 1) {  // OUT (C),r / OUT (C),0
        uint8_t v = 0;
        if constexpr (y != 6) v = reg8<y>(c);
        port_out(c, static_cast<uint8_t>(c.bc), v);
        c.t += 12;
    } else if constexpr (x == 1 && z == 2) {  // SBC HL,rr / ADC HL,rr
        const uint16_t v = pair<p>(c, c.hl);
        if constexpr (q == 0)
            sbc16(c, v);
        else
            adc16(c, v);
        c.t += 15;
    } else if constexpr (x == 1 && z == 3) {  // LD (nn),rr / LD rr,(nn)
        const uint16_t address = fetch16(c);
        if constexpr (q == 0)
            write_word(c, address, pair<p>(c, c.hl));
        else
            pair<p>(c, c.hl) = read_word(c, address);
        c.t += 20;
    } else if constexpr (x == 1 && z == 4) {  // NEG
        const uint8_t v = c.a;
        c.a = 0;
        sub8(c, v, 0);
        c.t += 8;
    } else if constexpr (x == 1 && z == 5) {  // RETN (0x45) / RETI
        c.pc = pop(c);
        if constexpr (y == 0) machine.z80_state.iff1 = machine.z80_state.iff2;
        c.t += 14;
    } else if constexpr (x == 1 && z == 6 && (y & 3) == 1) {  // 0x4E, 0x6E: undefined
        ed_undefined(c);
    } else if constexpr (x == 1 && z == 6) {  // IM 0 / IM 1 / IM 2
        constexpr uint8_t modes[4] = {0, 0, 1, 2};
        machine.z80_state.im = modes[y & 3];
        c.t += 8;
    } else if constexpr (op == 0x47) {  // LD I,A
        machine.z80_state.i = c.a;
        c.t += 9;
    } else if constexpr (op == 0x4F) {  // LD R,A: there is no R
        c.t += 9;
    } else if constexpr (op == 0x57 || op == 0x5F) {  // LD A,I / LD A,R
        if constexpr (op == 0x57)
            c.a = machine.z80_state.i;
        else
            c.a = static_cast<uint8_t>((cpu_rand() >> 8) & 0xFF);
        c.f = (c.f & kFlagC) | sz53_table[c.a] | (machine.z80_state.iff2 ? kFlagPV : 0);
        c.t += 9;
    } else if constexpr (op == 0x67 || op == 0x6F) {  // RRD / RLD
        const uint8_t v = read_byte(c, c.hl);
        const uint8_t a = c.a;
        if constexpr (op == 0x67) {
            c.a = (a & 0xF0) | (v & 0x0F);
            write_byte(c, c.hl, static_cast<uint8_t>((a & 0x0F) << 4 | v >> 4));
        } else {
            c.a = (a & 0xF0) | (v >> 4);
            write_byte(c, c.hl, static_cast<uint8_t>(v << 4 | (a & 0x0F)));
        }
        c.f = (c.f & kFlagC) | sz53p_table[c.a];
        c.t += 18;
    } else if constexpr (x == 2 && y >= 4 && z <= 3) {  // LDI ... OTDR
        block_instruction<y, z>(c);
    } else {  // 0x04-0x3F, 0x77, 0x7F, 0x80-0x9F, 0xA4-0xA7, ..., 0xBC-0xFF
        ed_undefined(c);
    }
}

ZV_INLINE void do_ED_instruction(Core& c, uint8_t op) {
    switch (op) {
#define ZV_ED_CASE(n) \
    case n: ed_instruction<n>(c); break;
        ZV_ALL(ZV_ED_CASE)
#undef ZV_ED_CASE
    }
}

// ---- the prefixed sets, out of line ----

// The prefixed instructions, a few in a hundred of the ROM's, run out of line on a copy of the
// registers in memory, but for those the ROM keeps using (below). Inline, their thousand
// handlers make the run loop so large that GCC gives up allocating its registers with care,
// and the unprefixed instructions pay for it.
[[gnu::noinline]] void cb_out_of_line(Core& c, uint8_t op) {
    do_CB_instruction(c, op);
}

[[gnu::noinline]] void ed_out_of_line(Core& c, uint8_t op) {
    do_ED_instruction(c, op);
}

[[gnu::noinline]] void dd_out_of_line(Core& c) {
    do_indexed_instruction(c, machine.z80_state.ix);
}

[[gnu::noinline]] void fd_out_of_line(Core& c) {
    do_indexed_instruction(c, machine.z80_state.iy);
}

// Runs `f` on the registers copied field by field into memory and back (a copy of the whole
// record would have the compiler keep the run's registers packed together).
template <typename F>
ZV_INLINE void on_copy(Core& c, F f) {
    Core copy;
    copy.bc = c.bc, copy.de = c.de, copy.hl = c.hl, copy.sp = c.sp, copy.pc = c.pc;
    copy.a = c.a, copy.f = c.f, copy.t = c.t, copy.memory = c.memory;
    f(copy);
    c.bc = copy.bc, c.de = copy.de, c.hl = copy.hl, c.sp = copy.sp, c.pc = copy.pc;
    c.a = copy.a, c.f = copy.f, c.t = copy.t;
}

// The ED instructions that BASIC's arithmetic and variables keep using stay inline: 16-bit
// ADC and SBC, and loads of register pairs from and to memory.
// clang-format off
#define ZV_ED_KEPT_INLINE(X) \
    X(0x42) X(0x4A) X(0x52) X(0x5A) X(0x62) X(0x6A) X(0x72) X(0x7A) \
    X(0x43) X(0x4B) X(0x53) X(0x5B) X(0x73) X(0x7B)
// clang-format on
ZV_INLINE void ed_prefix(Core& c) {
    const uint8_t op = fetch8(c);
    switch (op) {
#define ZV_ED_INLINE(n) \
    case n: ed_instruction<n>(c); return;
        ZV_ED_KEPT_INLINE(ZV_ED_INLINE)
#undef ZV_ED_INLINE
#undef ZV_ED_KEPT_INLINE
    }
    on_copy(c, [op](Core& copy) { ed_out_of_line(copy, op); });
}

// The CB instructions the interpreter's arithmetic shifts its numbers with stay inline: the
// rotates and shifts of a register, and BIT 7 of one.
// clang-format off
#define ZV_CB_KEPT_INLINE(X) \
    X(0x00) X(0x01) X(0x02) X(0x03) X(0x04) X(0x05) X(0x07) \
    X(0x08) X(0x09) X(0x0A) X(0x0B) X(0x0C) X(0x0D) X(0x0F) \
    X(0x10) X(0x11) X(0x12) X(0x13) X(0x14) X(0x15) X(0x17) \
    X(0x18) X(0x19) X(0x1A) X(0x1B) X(0x1C) X(0x1D) X(0x1F) \
    X(0x20) X(0x21) X(0x22) X(0x23) X(0x24) X(0x25) X(0x27) \
    X(0x28) X(0x29) X(0x2A) X(0x2B) X(0x2C) X(0x2D) X(0x2F) \
    X(0x30) X(0x31) X(0x32) X(0x33) X(0x34) X(0x35) X(0x37) \
    X(0x38) X(0x39) X(0x3A) X(0x3B) X(0x3C) X(0x3D) X(0x3F) \
    X(0x78) X(0x79) X(0x7A) X(0x7B) X(0x7C) X(0x7D) X(0x7F)
// clang-format on
ZV_INLINE void cb_prefix(Core& c) {
    const uint8_t op = fetch8(c);
    switch (op) {
#define ZV_CB_INLINE(n) \
    case n: cb_instruction<n>(c); return;
        ZV_CB_KEPT_INLINE(ZV_CB_INLINE)
#undef ZV_CB_INLINE
#undef ZV_CB_KEPT_INLINE
    }
    on_copy(c, [op](Core& copy) { cb_out_of_line(copy, op); });
}

// ---- unprefixed ----

ZV_INLINE void exchange(uint16_t& a, uint16_t& b) {
    const uint16_t v = a;
    a = b;
    b = v;
}

ZV_INLINE void exchange_af(Core& c) {
    const uint16_t other = machine.z80_state.af_alt;
    machine.z80_state.af_alt = static_cast<uint16_t>(c.a << 8 | c.f);
    c.a = static_cast<uint8_t>(other >> 8);
    c.f = static_cast<uint8_t>(other);
}

ZV_INLINE void exchange_all(Core& c) {
    exchange(c.bc, machine.z80_state.bc_alt);
    exchange(c.de, machine.z80_state.de_alt);
    exchange(c.hl, machine.z80_state.hl_alt);
}

template <int op>
ZV_INLINE void instruction(Core& c) {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    constexpr uint8_t preserved = kFlagS | kFlagZ | kFlagPV;
    if constexpr (x == 0 && z == 0) {
        if constexpr (y == 0) {  // NOP
            c.t += 4;
        } else if constexpr (y == 1) {  // EX AF,AF'
            exchange_af(c);
            c.t += 4;
        } else if constexpr (y == 2) {  // DJNZ e
            c.bc -= 0x100;
            if (c.bc >> 8)
                relative_jump(c), c.t += 13;
            else
                ++c.pc, c.t += 8;
        } else if constexpr (y == 3) {  // JR e
            relative_jump(c);
            c.t += 12;
        } else {  // JR NZ/Z/NC/C,e
            if (condition<y - 4>(c))
                relative_jump(c), c.t += 12;
            else
                ++c.pc, c.t += 7;
        }
    } else if constexpr (x == 0 && z == 1) {
        if constexpr (q == 0)
            pair<p>(c, c.hl) = fetch16(c), c.t += 10;  // LD rr,nn
        else
            add16(c, c.hl, pair<p>(c, c.hl)), c.t += 11;  // ADD HL,rr
    } else if constexpr (x == 0 && z == 2) {
        if constexpr (op == 0x02) write_byte(c, c.bc, c.a), c.t += 7;          // LD (BC),A
        if constexpr (op == 0x12) write_byte(c, c.de, c.a), c.t += 7;          // LD (DE),A
        if constexpr (op == 0x0A) c.a = read_byte(c, c.bc), c.t += 7;          // LD A,(BC)
        if constexpr (op == 0x1A) c.a = read_byte(c, c.de), c.t += 7;          // LD A,(DE)
        if constexpr (op == 0x22) write_word(c, fetch16(c), c.hl), c.t += 16;  // LD (nn),HL
        if constexpr (op == 0x2A) c.hl = read_word(c, fetch16(c)), c.t += 16;  // LD HL,(nn)
        if constexpr (op == 0x32) write_byte(c, fetch16(c), c.a), c.t += 13;   // LD (nn),A
        if constexpr (op == 0x3A) c.a = read_byte(c, fetch16(c)), c.t += 13;   // LD A,(nn)
    } else if constexpr (x == 0 && z == 3) {
        if constexpr (q == 0)
            ++pair<p>(c, c.hl);  // INC rr
        else
            --pair<p>(c, c.hl);  // DEC rr
        c.t += 6;
    } else if constexpr (x == 0 && (z == 4 || z == 5)) {
        // INC r / DEC r / INC (HL) / DEC (HL)
        if constexpr (y == 6)
            write_byte(c, c.hl, inc_or_dec<z == 4>(c, read_byte(c, c.hl))), c.t += 11;
        else
            set_reg8<y>(c, inc_or_dec<z == 4>(c, reg8<y>(c))), c.t += 4;
    } else if constexpr (x == 0 && z == 6) {
        if constexpr (y == 6)
            write_byte(c, c.hl, fetch8(c)), c.t += 10;  // LD (HL),n
        else
            set_reg8<y>(c, fetch8(c)), c.t += 7;  // LD r,n
    } else if constexpr (x == 0 && z == 7) {
        const uint8_t a = c.a;
        if constexpr (y == 0) {  // RLCA
            c.a = static_cast<uint8_t>(a << 1 | a >> 7);
            c.f = (c.f & preserved) | (c.a & (kFlag5 | kFlag3)) | (a >> 7);
        } else if constexpr (y == 1) {  // RRCA
            c.a = static_cast<uint8_t>(a >> 1 | a << 7);
            c.f = (c.f & preserved) | (c.a & (kFlag5 | kFlag3)) | (a & 1);
        } else if constexpr (y == 2) {  // RLA
            c.a = static_cast<uint8_t>(a << 1 | (c.f & kFlagC));
            c.f = (c.f & preserved) | (c.a & (kFlag5 | kFlag3)) | (a >> 7);
        } else if constexpr (y == 3) {  // RRA
            c.a = static_cast<uint8_t>(a >> 1 | (c.f & kFlagC) << 7);
            c.f = (c.f & preserved) | (c.a & (kFlag5 | kFlag3)) | (a & 1);
        } else if constexpr (y == 4) {  // DAA
            do_daa(c);
        } else if constexpr (y == 5) {  // CPL
            c.a = static_cast<uint8_t>(~a);
            c.f = (c.f & (preserved | kFlagC)) | kFlagH | kFlagN | (c.a & (kFlag5 | kFlag3));
        } else if constexpr (y == 6) {  // SCF
            c.f = (c.f & preserved) | kFlagC | (a & (kFlag5 | kFlag3));
        } else {  // CCF
            c.f = (c.f & preserved) | ((c.f & kFlagC) ? kFlagH : kFlagC) | (a & (kFlag5 | kFlag3));
        }
        c.t += 4;
    } else if constexpr (op == 0x76) {  // HALT: stays on itself until an NMI
        --c.pc;
        c.t += 4;
    } else if constexpr (x == 1) {
        if constexpr (z == 6)
            set_reg8<y>(c, read_byte(c, c.hl)), c.t += 7;  // LD r,(HL)
        else if constexpr (y == 6)
            write_byte(c, c.hl, reg8<z>(c)), c.t += 7;  // LD (HL),r
        else
            set_reg8<y>(c, reg8<z>(c)), c.t += 4;  // LD r,r'
    } else if constexpr (x == 2) {
        if constexpr (z == 6)
            alu<y>(c, read_byte(c, c.hl)), c.t += 7;  // ALU A,(HL)
        else
            alu<y>(c, reg8<z>(c)), c.t += 4;  // ALU A,r
    } else if constexpr (z == 0) {            // RET cc
        if (condition<y>(c))
            c.pc = pop(c), c.t += 11;
        else
            c.t += 5;
    } else if constexpr (z == 1 && q == 0) {  // POP rr / POP AF
        const uint16_t v = pop(c);
        if constexpr (p == 3)
            c.a = static_cast<uint8_t>(v >> 8), c.f = static_cast<uint8_t>(v);
        else
            pair<p>(c, c.hl) = v;
        c.t += 10;
    } else if constexpr (z == 1) {
        if constexpr (p == 0) c.pc = pop(c), c.t += 10;   // RET
        if constexpr (p == 1) exchange_all(c), c.t += 4;  // EXX
        if constexpr (p == 2) c.pc = c.hl, c.t += 4;      // JP (HL)
        if constexpr (p == 3) c.sp = c.hl, c.t += 6;      // LD SP,HL
    } else if constexpr (z == 2) {                        // JP cc,nn
        if (condition<y>(c))
            c.pc = read_word(c, c.pc);
        else
            c.pc += 2;
        c.t += 10;
    } else if constexpr (z == 3) {
        if constexpr (y == 0) c.pc = read_word(c, c.pc), c.t += 10;  // JP nn
        if constexpr (y == 1) cb_prefix(c);                          // CB prefix
        if constexpr (y == 2) {                                      // OUT (n),A
            port_out(c, fetch8(c), c.a);
            c.t += 11;
        }
        if constexpr (y == 3) c.a = port_in(c, fetch8(c)), c.t += 10;  // IN A,(n)
        if constexpr (y == 4) {                                        // EX (SP),HL
            const uint16_t v = read_word(c, c.sp);
            write_word(c, c.sp, c.hl);
            c.hl = v;
            c.t += 19;
        }
        if constexpr (y == 5) exchange(c.de, c.hl), c.t += 4;  // EX DE,HL
        if constexpr (y == 6) {                                // DI
            machine.z80_state.iff1 = machine.z80_state.iff2 = 0;
            c.t += 4;
        }
        if constexpr (y == 7) {  // EI
            machine.z80_state.iff1 = machine.z80_state.iff2 = 1;
            c.t += 4;
        }
    } else if constexpr (z == 4) {  // CALL cc,nn
        if (condition<y>(c)) {
            const uint16_t target = fetch16(c);
            push(c, c.pc);
            c.pc = target;
            c.t += 17;
        } else {
            c.pc += 2;
            c.t += 10;
        }
    } else if constexpr (z == 5 && q == 0) {  // PUSH rr / PUSH AF
        if constexpr (p == 3)
            push(c, static_cast<uint16_t>(c.a << 8 | c.f));
        else
            push(c, pair<p>(c, c.hl));
        c.t += 11;
    } else if constexpr (z == 5) {
        if constexpr (p == 0) {  // CALL nn
            const uint16_t target = fetch16(c);
            push(c, c.pc);
            c.pc = target;
            c.t += 17;
        }
        if constexpr (p == 1) on_copy(c, dd_out_of_line);  // DD prefix
        if constexpr (p == 2) ed_prefix(c);                // ED prefix
        if constexpr (p == 3) on_copy(c, fd_out_of_line);  // FD prefix
    } else if constexpr (z == 6) {                         // ALU A,n
        alu<y>(c, fetch8(c));
        c.t += 7;
    } else {  // RST 8*y
        push(c, c.pc);
        c.pc = static_cast<uint16_t>(y * 8);
        c.t += 11;
    }
}

// The fast path may run until the budget is spent, a pending NMI must be taken, or the WAV
// sampling mark is passed.
ZV_INLINE void set_deadline(Core& c) {
    const uint32_t t = now(c);
    uint32_t due = t + static_cast<uint32_t>(std::min(cpu.loop_continuous, kMaxSpan));
    if (machine.z80_state.nmi_request != 0 && machine.z80_state.nmi_taken == 0) due = t;
    const int32_t mark = machine.z80_state.wav_next_sample;
    if (mark != 0) {
        // Distances ahead of now: a mark half a wrap away is far ahead, never in the past.
        const uint32_t sample = static_cast<uint32_t>(mark) + 1;
        if (sample - t < due - t) due = sample;
        if (t_before(mark, static_cast<int32_t>(t))) due = t;
    }
    cpu.deadline = due;
    c.t = t - due;
}

ZV_INLINE void accept_nmi(Core& c, bool halted) {
    if (halted) ++c.pc;  // return past the HALT
    push(c, c.pc);
    c.t += 11;
    machine.z80_state.iff1 = 0;
    c.pc = 0x0066;
    machine.z80_state.nmi_taken = 1;
}

// The budget settled, the WAV hook and an NMI: false when the run is over. `halted`: the
// step was a HALT.
ZV_INLINE bool end_step(Core& c, bool halted) {
    const uint32_t t = now(c);
    machine.z80_state.t_states = static_cast<int32_t>(t);
    const int32_t elapsed = static_cast<int32_t>(t - static_cast<uint32_t>(cpu.prev_clock_state));
    if (elapsed == 0) {
        if (++cpu.stalled_steps >= kStallLimit) return false;
    } else {
        cpu.stalled_steps = 0;
    }
    cpu.loop_continuous -= elapsed;
    cpu.prev_clock_state = static_cast<int32_t>(t);

    const int32_t mark = machine.z80_state.wav_next_sample;
    if (mark != 0 && t_before(mark, static_cast<int32_t>(t))) {
        store_core(c);
        tape_load_wav();
        load_core(c);
    }

    if (machine.z80_state.nmi_request != 0 && machine.z80_state.nmi_taken == 0) {
        accept_nmi(c, halted);
        cpu.loop_continuous -= 11;
        cpu.prev_clock_state = static_cast<int32_t>(now(c));
    }
    if (cpu.loop_continuous <= 0) return false;
    set_deadline(c);
    return true;
}

ZV_INLINE bool before_deadline(const Core& c) {
    return static_cast<int32_t>(c.t) < 0;
}

}  // namespace

void cpu_power_on() {
    cpu = CpuModule{};
}

void z80_raise_nmi() {
    machine.z80_state.nmi_request = 1;
    machine.z80_state.nmi_taken = 0;
}

void z80_reset() {
    machine.z80_state.pc = 0;
    machine.z80_state.int_request = 0;
    machine.z80_state.nmi_request = 0;
    machine.z80_state.sp = 0xFFFF;
    machine.z80_state.i = 0;
    machine.z80_state.iff1 = 0;
    machine.z80_state.iff2 = 0;
    machine.z80_state.im = 0;
    machine.z80_state.wav_next_sample = 0;
    machine.z80_state.af = 0xFFFF;
    machine.z80_state.rand_next = 0;
}

uint8_t cpu_next_r() {
    const uint32_t next = machine.z80_state.rand_next * 1103515245u + 12345u;
    return static_cast<uint8_t>((((next >> 16) & 0x7FFF) >> 8) & 0xFF);
}

int z80_run(int32_t budget) {
    // Maskable interrupts are never accepted: nothing in the machine raises `int_request`.
    z80_run_starts();
    cpu.loop_continuous = std::max(budget, 0);
    cpu.prev_clock_state = machine.z80_state.t_states;
    cpu.stalled_steps = 0;
    cpu.deadline = static_cast<uint32_t>(machine.z80_state.t_states);
    Core c;
    c.memory = mem_fast_memory();
    ZV_KEEP_IN_REGISTER(c.memory);
    load_core(c);
    set_deadline(c);

#if ZV_LABEL_DISPATCH
    static const void* const dispatch[256] = {
#define ZV_LABEL(n) &&op_##n,
        ZV_ALL(ZV_LABEL)
#undef ZV_LABEL
    };

#ifdef ZV_HANDLERS_IN_REGISTER
    const void* const* const callers = zv_handlers;
    zv_handlers = dispatch;
#define handlers zv_handlers
#else
    const void* const* handlers = dispatch;
    ZV_KEEP_IN_REGISTER(handlers);
#endif

#define ZV_FETCH()                                      \
    do {                                                \
        const uintptr_t fetched = read_opcode(c, c.pc); \
        ++c.pc;                                         \
        goto* handlers[fetched];                        \
    } while (0)

    ZV_FETCH();

    // The HALT ends its steps apart, so that no register carries the opcode.
#define ZV_HANDLER(n)                   \
    op_##n : instruction<n>(c);         \
    if (before_deadline(c)) ZV_FETCH(); \
    if constexpr (n == 0x76)            \
        goto halt_end;                  \
    else                                \
        goto step_end;
    ZV_ALL(ZV_HANDLER)
#undef ZV_HANDLER

step_end:
    if (end_step(c, false)) ZV_FETCH();
    goto run_end;
halt_end:
    if (end_step(c, true)) ZV_FETCH();
run_end:
#undef ZV_FETCH
#ifdef ZV_HANDLERS_IN_REGISTER
#undef handlers
    zv_handlers = callers;
#endif
#else
    for (;;) {
        const uint8_t opcode = read_byte(c, c.pc);
        ++c.pc;
        switch (opcode) {
#define ZV_CASE(n)         \
    case n:                \
        instruction<n>(c); \
        break;
            ZV_ALL(ZV_CASE)
#undef ZV_CASE
        }
        if (before_deadline(c)) continue;
        if (!end_step(c, opcode == 0x76)) break;
    }
#endif

    store_core(c);
    return 0;
}

#ifdef ZILVART_CPU_NAMESPACE
}  // namespace ZILVART_CPU_NAMESPACE
#endif
