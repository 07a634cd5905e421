// The memory map's fast path, inlined into the processor. Pages that are plain memory for
// the current map are read and written through a table of page pointers; a null entry
// sends the access out of line to mem_read / mem_write, which know the whole map.
#pragma once

#include <array>
#include <cstdint>

struct MemoryPages {
    std::array<const uint8_t*, 16> read{};
    std::array<uint8_t*, 16> write{};
};
extern MemoryPages memory_pages;

// The byte at `address` where it can be read (written) directly, nullptr otherwise.
inline const uint8_t* mem_fast_read(uint16_t address) {
    const uint8_t* page = memory_pages.read[address >> 12];
    return page ? page + (address & 0x0FFF) : nullptr;
}
inline uint8_t* mem_fast_write(uint16_t address) {
    uint8_t* page = memory_pages.write[address >> 12];
    return page ? page + (address & 0x0FFF) : nullptr;
}
