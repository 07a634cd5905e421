// Flag tables of the processor: the five base tables, and the combined tables derived from
// them at compile time that the instructions actually index.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

inline constexpr uint8_t kFlagS = 0x80;
inline constexpr uint8_t kFlagZ = 0x40;
inline constexpr uint8_t kFlag5 = 0x20;
inline constexpr uint8_t kFlagH = 0x10;
inline constexpr uint8_t kFlag3 = 0x08;
inline constexpr uint8_t kFlagPV = 0x04;
inline constexpr uint8_t kFlagN = 0x02;
inline constexpr uint8_t kFlagC = 0x01;

// 1 when the index has an even number of set bits.
inline constexpr std::array<uint8_t, 256> parity_table = {
    1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1,  // 0x00
    0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0,  // 0x10
    0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0,  // 0x20
    1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1,  // 0x30
    0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0,  // 0x40
    1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1,  // 0x50
    1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1,  // 0x60
    0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0,  // 0x70
    0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0,  // 0x80
    1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1,  // 0x90
    1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1,  // 0xA0
    0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0,  // 0xB0
    1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1,  // 0xC0
    0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0,  // 0xD0
    0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0,  // 0xE0
    1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1,  // 0xF0
};
static_assert(parity_table[0x00] == 1 && parity_table[0x01] == 0 && parity_table[0x03] == 1);
static_assert(parity_table[0x7F] == 0 && parity_table[0x80] == 0 && parity_table[0xFF] == 1);

// Indexed by 4 * (bit of the first operand) + 2 * (bit of the second) + (bit of the result):
// bit 7 for the sign tables, bit 3 for the half tables (bits 15 and 11 in 16-bit arithmetic).
inline constexpr std::array<uint8_t, 8> sign_carry_overflow_table = {0x00, 0x84, 0x01, 0x80,
                                                                     0x01, 0x80, 0x05, 0x81};
inline constexpr std::array<uint8_t, 8> half_carry_table = {0x00, 0x00, 0x10, 0x00,
                                                            0x10, 0x00, 0x10, 0x10};
inline constexpr std::array<uint8_t, 8> subtract_sign_carry_overflow_table = {
    0x00, 0x81, 0x01, 0x85, 0x04, 0x80, 0x00, 0x81};
inline constexpr std::array<uint8_t, 8> subtract_half_carry_table = {0x00, 0x10, 0x10, 0x10,
                                                                     0x00, 0x00, 0x00, 0x10};

// The add- and subtract-flag lookups exactly as defined on the base tables; the reference that
// the faster combined tables below are proven against.
constexpr uint8_t table_index(uint32_t first, uint32_t second, uint32_t result, int bit) {
    return static_cast<uint8_t>(((first >> bit) & 1) << 2 | ((second >> bit) & 1) << 1 |
                                ((result >> bit) & 1));
}
constexpr uint8_t add_flag_lookup(uint32_t first, uint32_t second, uint32_t result, int sign_bit) {
    return sign_carry_overflow_table[table_index(first, second, result, sign_bit)] |
           half_carry_table[table_index(first, second, result, sign_bit - 4)];
}
constexpr uint8_t subtract_flag_lookup(uint32_t first, uint32_t second, uint32_t result,
                                       int sign_bit) {
    return subtract_sign_carry_overflow_table[table_index(first, second, result, sign_bit)] |
           subtract_half_carry_table[table_index(first, second, result, sign_bit - 4)];
}

// Combined tables. With w = first ^ second ^ (result with its carry or borrow bit above the top),
// bit k of w is the carry (borrow) into bit k, so bits 4, 7 and 8 of w give H, the carry into
// the sign bit and the carry out: H, P/V (the two carries differ) and C for addition and
// subtraction alike. Indexed by (w >> 4) & 0x1F (by (w >> 12) & 0x1F in 16-bit arithmetic).
constexpr std::array<uint8_t, 32> make_carry_table() {
    std::array<uint8_t, 32> t{};
    for (int i = 0; i < 32; ++i) {
        const int half = i & 1, into_sign = (i >> 3) & 1, out = (i >> 4) & 1;
        t[i] = static_cast<uint8_t>((half ? kFlagH : 0) | (into_sign != out ? kFlagPV : 0) |
                                    (out ? kFlagC : 0));
    }
    return t;
}
inline constexpr std::array<uint8_t, 32> carry_table = make_carry_table();

// S, Z, 5 and 3 of a byte; the same with P/V as parity; and INC / DEC results (all but C).
constexpr std::array<uint8_t, 256> make_sz53_table(bool with_parity) {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        t[v] = static_cast<uint8_t>((v & (kFlagS | kFlag5 | kFlag3)) | (v == 0 ? kFlagZ : 0) |
                                    (with_parity && parity_table[v] ? kFlagPV : 0));
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> sz53_table = make_sz53_table(false);
inline constexpr std::array<uint8_t, 256> sz53p_table = make_sz53_table(true);

constexpr std::array<uint8_t, 256> make_inc_table(bool decrement) {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        const bool half = decrement ? (v & 0x0F) == 0x0F : (v & 0x0F) == 0;
        const bool overflow = v == (decrement ? 0x7F : 0x80);
        t[v] = static_cast<uint8_t>(sz53_table[v] | (half ? kFlagH : 0) | (overflow ? kFlagPV : 0) |
                                    (decrement ? kFlagN : 0));
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> inc_table = make_inc_table(false);  // by the result
inline constexpr std::array<uint8_t, 256> dec_table = make_inc_table(true);   // by the result

static_assert(sz53p_table[0x00] == 0x44 && sz53p_table[0x28] == 0x2C && sz53p_table[0x80] == 0x80);
static_assert(inc_table[0x80] == 0x94 && dec_table[0x7F] == 0x3E);

// The combined lookup agrees with the base tables for every carry-in and every operand pair
// whose first operand lies in [first, last).
constexpr bool carry_table_matches_base_tables(uint32_t first, uint32_t last) {
    for (uint32_t a = first; a < last; ++a) {
        for (uint32_t v = 0; v < 256; ++v) {
            for (uint32_t c = 0; c < 2; ++c) {
                const uint32_t sum = a + v + c, diff = a - v - c;
                if ((carry_table[((a ^ v ^ sum) >> 4) & 0x1F] | (sum & 0x80)) !=
                    add_flag_lookup(a, v, sum, 7))
                    return false;
                if ((carry_table[((a ^ v ^ diff) >> 4) & 0x1F] | (diff & 0x80)) !=
                    subtract_flag_lookup(a, v, diff, 7))
                    return false;
            }
        }
    }
    return true;
}

// Proven sixteen first operands per constant evaluation: the whole proof in one evaluation
// runs past clang's default step limit, and past GCC's when debug information adds its
// statement markers to the count.
template <uint32_t slice>
inline constexpr bool carry_table_slice_proven = carry_table_matches_base_tables(slice * 16,
                                                                                 slice * 16 + 16);
template <uint32_t... slice>
constexpr bool carry_table_proven(std::integer_sequence<uint32_t, slice...>) {
    return (carry_table_slice_proven<slice> && ...);
}
