// The memory map's fast path, inlined into the processor. Pieces that are plain memory for
// the current map are read and written through a table with one entry per 2 KB (half a
// page, so that the two halves of the video page, folded onto one 2 KB, each have theirs);
// a zero entry sends the access out of line to mem_read / mem_write, which know the whole
// map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// An entry is the host address of its piece's first byte less the piece's own address, so
// that the whole 16-bit address is added: the address is loaded as the 16 bits it was
// stored as (a wider load of a spilled register stalls the host) and needs no mask.
inline constexpr int kPieceShift = 11;
inline constexpr uint16_t kPieceLast = (1u << kPieceShift) - 1;
inline constexpr size_t kPieces = 0x10000 >> kPieceShift;
struct MemoryPages {
    std::array<uintptr_t, kPieces> read{};
    std::array<uintptr_t, kPieces> write{};
};
extern MemoryPages memory_pages;

// True when the piece of `address` is plain memory; then the byte is read (written) here.
inline bool mem_fast_read(uint16_t address, uint8_t& value) {
    const uintptr_t bias = memory_pages.read[address >> kPieceShift];
    if (bias == 0) return false;
    value = *reinterpret_cast<const uint8_t*>(bias + address);
    return true;
}
inline bool mem_fast_write(uint16_t address, uint8_t value) {
    const uintptr_t bias = memory_pages.write[address >> kPieceShift];
    if (bias == 0) return false;
    *reinterpret_cast<uint8_t*>(bias + address) = value;
    return true;
}

// The same for a little-endian word, both bytes in one plain piece: one look in the table.
inline bool mem_fast_read_word(uint16_t address, uint16_t& value) {
    const uintptr_t bias = memory_pages.read[address >> kPieceShift];
    if (bias == 0 || (address & kPieceLast) == kPieceLast) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(bias + address);
    value = static_cast<uint16_t>(p[0] | p[1] << 8);
    return true;
}
inline bool mem_fast_write_word(uint16_t address, uint16_t value) {
    const uintptr_t bias = memory_pages.write[address >> kPieceShift];
    if (bias == 0 || (address & kPieceLast) == kPieceLast) return false;
    auto* p = reinterpret_cast<uint8_t*>(bias + address);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    return true;
}
