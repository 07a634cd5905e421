// The memory map's fast path for the processor. Where the map has the memory at its own
// addresses from the bottom up (below 0x8000 in the I/O map, up to the device page in the RAM
// map; writes from 0x4000 on), an access is made in `machine.memory` after one comparison,
// inline in the run loop. Above that, out of line, the pieces that are plain memory for the
// current map are read and written through a table with one entry per 2 KB (half a page, so
// that the two halves of the video page, folded onto one 2 KB, each have theirs); a zero
// entry sends the access on to mem_read / mem_write, which know the whole map. A watched page
// is taken out of both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine.h"

// An entry is the host address of its piece's first byte less the piece's own address, so
// that the whole 16-bit address is added and needs no mask.
inline constexpr int kPieceShift = 11;
inline constexpr uint16_t kPieceLast = (1u << kPieceShift) - 1;
inline constexpr size_t kPieces = 0x10000 >> kPieceShift;
inline constexpr uint16_t kLowWriteStart = 0x4000;
struct PieceTable {
    std::array<uintptr_t, kPieces> read{};
    std::array<uintptr_t, kPieces> write{};
};
struct MemoryPages {
    // Below this end reads are made in `machine.memory` at their own address;
    // `low_write_span` bytes from kLowWriteStart on likewise for writes. The _word forms
    // leave room for the second byte.
    uint16_t low_read_end = 0;
    uint16_t low_word_read_end = 0;
    uint16_t low_write_span = 0;
    uint16_t low_word_write_span = 0;
    // The current map's table (each map has its own, so that a switch of maps, many times a
    // frame in the 64 KB machine, changes a pointer).
    const PieceTable* pieces = nullptr;
};
extern MemoryPages memory_pages;

// What the processor passes back as `memory` to the functions below.
inline uint8_t* mem_fast_memory() {
    return machine.memory.data();
}

// The stretch at the bottom, inline in the processor: true when `address` lies in it; then
// the byte is read (written) here.
[[gnu::always_inline]] inline bool mem_fast_read(const uint8_t* memory, uint16_t address,
                                                 uint8_t& value) {
    if (address >= memory_pages.low_read_end) return false;
    value = memory[address];
    return true;
}
[[gnu::always_inline]] inline bool mem_fast_write(uint8_t* memory, uint16_t address,
                                                  uint8_t value) {
    if (static_cast<uint16_t>(address - kLowWriteStart) >= memory_pages.low_write_span)
        return false;
    memory[address] = value;
    return true;
}

// The same for a little-endian word, both bytes in the stretch.
[[gnu::always_inline]] inline bool mem_fast_read_word(const uint8_t* memory, uint16_t address,
                                                      uint16_t& value) {
    if (address >= memory_pages.low_word_read_end) return false;
    value = static_cast<uint16_t>(memory[address] | memory[address + 1u] << 8);
    return true;
}
[[gnu::always_inline]] inline bool mem_fast_write_word(uint8_t* memory, uint16_t address,
                                                       uint16_t value) {
    if (static_cast<uint16_t>(address - kLowWriteStart) >= memory_pages.low_word_write_span)
        return false;
    memory[address] = static_cast<uint8_t>(value);
    memory[address + 1u] = static_cast<uint8_t>(value >> 8);
    return true;
}

// Everywhere else, out of line in the processor: true when `address` is plain memory; then the
// byte is read (written) here through the table.
inline bool mem_piece_read(uint16_t address, uint8_t& value) {
    const uintptr_t bias = memory_pages.pieces->read[address >> kPieceShift];
    if (bias == 0) return false;
    value = *reinterpret_cast<const uint8_t*>(bias + address);
    return true;
}
inline bool mem_piece_write(uint16_t address, uint8_t value) {
    const uintptr_t bias = memory_pages.pieces->write[address >> kPieceShift];
    if (bias == 0) return false;
    *reinterpret_cast<uint8_t*>(bias + address) = value;
    return true;
}

// The same for a word, both bytes in one plain piece: one look in the table.
inline bool mem_piece_read_word(uint16_t address, uint16_t& value) {
    const uintptr_t bias = memory_pages.pieces->read[address >> kPieceShift];
    if (bias == 0 || (address & kPieceLast) == kPieceLast) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(bias + address);
    value = static_cast<uint16_t>(p[0] | p[1] << 8);
    return true;
}
inline bool mem_piece_write_word(uint16_t address, uint16_t value) {
    const uintptr_t bias = memory_pages.pieces->write[address >> kPieceShift];
    if (bias == 0 || (address & kPieceLast) == kPieceLast) return false;
    auto* p = reinterpret_cast<uint8_t*>(bias + address);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    return true;
}
