// The machine memory and the processor's view of it.
//
// Array layout (128 KB):
//   0x00000-0x03FFF  working copy of the system ROM (tape traps patch it here)
//   0x04000-0x0FFFF  bank 0; video RAM at 0x0F800-0x0FFFF
//   0x10000-0x1FFFF  bank 1
//
// Processor map, by 4 KB page. The I/O map (ram_page 0x10000) is the only map of the
// 16 KB machine; the 64 KB machine switches to the RAM map (ram_page 0) through its ports.
//
//   page      I/O map read / write                    RAM map read / write
//   0-3       ROM copy / dropped                      ROM copy / dropped
//   4-7       bank 0                                  bank 0
//   8-B       64 KB: bank 1, 16 KB: 0xFF / bank 1     bank 0
//   C         ROM 0x3000-0x3FFF / dropped             bank 0
//   D         0xFF / dropped                          bank 0
//   E         device page / bank 0                    device side effects, bank 0 / bank 0
//   F         video RAM (0x800 forced) / same         bank 1
//
// In 32-column mode bit 0 of every video RAM address is forced to 1 as well, so the
// processor only reaches the odd bytes, the ones the renderer shows in that mode.
//
// The processor reads and writes the pages that are plain memory in the current map through
// `memory_pages` (memory_pages.h), and so video RAM in 64-column mode; ROM writes, the
// unmapped pages, the device page, video RAM in 32-column mode and watched pages come here.
#include "memory.h"

#include <algorithm>

#include "devices.h"
#include "firmware.h"
#include "traps.h"

namespace {

constexpr uint32_t kRomSize = 0x4000;
constexpr uint32_t kBank1 = 0x10000;
constexpr uint16_t kRomMirror = 0x3000;
constexpr uint16_t kVideoFold = 0x0800;

uint16_t watched_pages = 0;  // bit n: page n always out of line
MemoryWatchHook watch_hook = nullptr;

// What the two maps' tables were built for, and which map `memory_pages` holds now.
struct BuiltFor {
    int ram_mask = -1;
    uint16_t watched = 0;
    int dotclk = -1;
    int ram_page = -1;
};
BuiltFor built_for;

uint8_t* at(uint32_t index) {
    return machine.memory.data() + index;
}

uint16_t video_address(uint16_t address) {
    return static_cast<uint16_t>(address | kVideoFold | machine.single_dotclk);
}

// clang-format off
inline uint8_t map_read(uint16_t address) {
    switch (address >> 12) {
        case 0x0: case 0x1: case 0x2: case 0x3:
        case 0x4: case 0x5: case 0x6: case 0x7:
            return machine.memory[address];
        case 0x8: case 0x9: case 0xA: case 0xB:
            if (machine.ram_page != kIoMap) return machine.memory[address];
            return machine.ram_mask == kRamMask64K ? machine.memory[address + kBank1] : 0xFF;
        case 0xC:
            if (machine.ram_page != kIoMap) return machine.memory[address];
            return machine.memory[kRomMirror + (address & 0x0FFF)];
        case 0xD:
            return machine.ram_page != kIoMap ? machine.memory[address] : 0xFF;
        case 0xE:
            return device_read(address);
        default:
            if (machine.ram_page != kIoMap) return machine.memory[address + kBank1];
            return machine.memory[video_address(address)];
    }
}

inline void map_write(uint16_t address, uint8_t value) {
    switch (address >> 12) {
        case 0x0: case 0x1: case 0x2: case 0x3:
            return;
        case 0x4: case 0x5: case 0x6: case 0x7: case 0xE:
            machine.memory[address] = value;
            return;
        case 0x8: case 0x9: case 0xA: case 0xB:
            machine.memory[machine.ram_page != kIoMap ? address : address + kBank1] = value;
            return;
        case 0xC: case 0xD:
            if (machine.ram_page != kIoMap) machine.memory[address] = value;
            return;
        default:
            if (machine.ram_page != kIoMap)
                machine.memory[address + kBank1] = value;
            else
                machine.memory[video_address(address)] = value;
            return;
    }
}
// clang-format on

uint8_t watched_read(uint16_t address) {
    const uint8_t value = map_read(address);
    if (watch_hook) watch_hook(address, value, false);
    return value;
}

void watched_write(uint16_t address, uint8_t value) {
    map_write(address, value);
    if (watch_hook) watch_hook(address, value, true);
}

uint8_t plain_read(uint16_t address) {
    return map_read(address);
}

void plain_write(uint16_t address, uint8_t value) {
    map_write(address, value);
}

// What serves each page out of line, chosen with `memory_pages`: a watched page tells the
// hook, the device page goes straight to the devices, so that neither costs a test.
struct OutOfLine {
    std::array<uint8_t (*)(uint16_t), 16> read{};
    std::array<void (*)(uint16_t, uint8_t), 16> write{};
};
constinit OutOfLine out_of_line = [] {
    OutOfLine o;
    o.read.fill(plain_read);
    o.write.fill(plain_write);
    return o;
}();

void choose_out_of_line(uint32_t page, bool watched) {
    out_of_line.read[page] = watched ? watched_read : page == 0xE ? device_read : plain_read;
    out_of_line.write[page] = watched ? watched_write : plain_write;
}

// The table entry for a page at `base` that the processor finds at `host` (0: none).
uintptr_t page_bias(const uint8_t* host, uint32_t base) {
    return host ? reinterpret_cast<uintptr_t>(host) - base : 0;
}

// The stretch from 0 (for writes from kLowWriteStart) over which the map's pieces are
// `machine.memory` at their own addresses: below 0x8000 in the I/O map, up to the device
// page in the RAM map, up to the first watched page in either.
void set_low_ends(MemoryPages& p, const PieceTable& t) {
    const auto identity = reinterpret_cast<uintptr_t>(machine.memory.data());
    constexpr uint32_t kPiece = 1u << kPieceShift;
    constexpr uint32_t kLast = 0xF000;  // the top page is never at its own address
    uint32_t end = 0;
    while (end < kLast && t.read[end >> kPieceShift] == identity) end += kPiece;
    uint32_t write_end = kLowWriteStart;
    while (write_end < kLast && t.write[write_end >> kPieceShift] == identity) write_end += kPiece;
    const uint32_t span = write_end - kLowWriteStart;
    p.low_read_end = static_cast<uint16_t>(end);
    p.low_word_read_end = static_cast<uint16_t>(end > 0 ? end - 1 : 0);
    p.low_write_span = static_cast<uint16_t>(span);
    p.low_word_write_span = static_cast<uint16_t>(span > 0 ? span - 1 : 0);
}

// The processor's table for the I/O map or the RAM map.
PieceTable map_pieces(bool io) {
    PieceTable p;
    for (uint32_t piece = 0; piece < p.read.size(); ++piece) {
        const uint32_t base = piece << kPieceShift;
        const uint32_t page = base >> 12;
        const uint8_t* read = nullptr;
        uint8_t* write = nullptr;
        if (page < 0x8) {
            read = at(base);
            if (page >= 0x4) write = at(base);
        } else if (page < 0xC) {
            if (!io)
                read = at(base);
            else if (machine.ram_mask == kRamMask64K)
                read = at(base + kBank1);
            write = at(io ? base + kBank1 : base);
        } else if (page < 0xE) {
            if (!io)
                read = write = at(base);
            else if (page == 0xC)
                read = at(kRomMirror + (base & 0x0FFF));
        } else if (page == 0xE) {
            write = at(base);
        } else if (!io) {
            read = write = at(base + kBank1);
        } else if (machine.single_dotclk == 0) {
            // Both halves fold onto the video RAM, each in one piece; in 32-column mode
            // the forced bit 0 is no such piece.
            read = write = at(video_address(static_cast<uint16_t>(base)));
        }
        const bool watched = (watched_pages >> page) & 1;
        p.read[piece] = watched ? 0 : page_bias(read, base);
        p.write[piece] = watched ? 0 : page_bias(write, base);
    }
    return p;
}

// Both maps' tables and fast paths, made when the RAM size, the column mode or the watched
// pages change, so that a port switching the map (many times a frame in the 64 KB machine)
// only copies one's fast path in.
struct MapPages {
    PieceTable pieces;
    MemoryPages pages;
};
std::array<MapPages, 2> pages_of_map;  // [0] the RAM map, [1] the I/O map

void build_pages() {
    for (size_t io = 0; io < pages_of_map.size(); ++io) {
        MapPages& map = pages_of_map[io];
        map.pieces = map_pieces(io != 0);
        map.pages = MemoryPages{};
        set_low_ends(map.pages, map.pieces);
        map.pages.pieces = &map.pieces;
    }
    for (uint32_t page = 0; page < 16; ++page)
        choose_out_of_line(page, (watched_pages >> page) & 1);
    built_for = {machine.ram_mask, watched_pages, machine.single_dotclk, -1};
}

}  // namespace

// Until the machine is powered on every access goes out of line.
MemoryPages memory_pages{.pieces = &pages_of_map[0].pieces};

uint8_t mem_read(uint16_t address) {
    return out_of_line.read[address >> 12](address);
}

void mem_write(uint16_t address, uint8_t value) {
    out_of_line.write[address >> 12](address, value);
}

uint8_t mem_peek(uint16_t address) {
    return (address >> 12) == 0xE ? device_peek(address) : map_read(address);
}

void mem_set_watch_hook(MemoryWatchHook hook) {
    watch_hook = hook;
}

void mem_refresh_pages() {
    if (built_for.ram_mask != machine.ram_mask || built_for.watched != watched_pages ||
        built_for.dotclk != machine.single_dotclk)
        build_pages();
    if (built_for.ram_page == machine.ram_page) return;
    memory_pages = pages_of_map[machine.ram_page == kIoMap].pages;
    built_for.ram_page = machine.ram_page;
}

void mem_set_page_watched(int page, bool watched) {
    const auto bit = static_cast<uint16_t>(1u << (page & 0x0F));
    watched_pages = watched ? watched_pages | bit : watched_pages & ~bit;
    mem_refresh_pages();
}

uint16_t mem_read_word(uint16_t address) {
    const uint8_t low = mem_read(address);
    const uint8_t high = mem_read(static_cast<uint16_t>(address + 1));
    return static_cast<uint16_t>(low | high << 8);
}

void mem_write_word(uint16_t address, uint16_t value) {
    mem_write(address, static_cast<uint8_t>(value));
    mem_write(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

namespace {

template <uint8_t (*Read)(uint16_t), void (*Write)(uint16_t, uint8_t)>
uint8_t block_transfer(uint16_t destination, uint16_t source, int direction, uint16_t count) {
    const uint16_t step = direction > 0 ? 1 : 0xFFFF;
    uint32_t remaining = count == 0 ? 0x10000 : count;
    uint8_t value = 0;
    while (remaining-- > 0) {
        value = Read(source);
        Write(destination, value);
        source = static_cast<uint16_t>(source + step);
        destination = static_cast<uint16_t>(destination + step);
    }
    return value;
}

// Bytes left in the piece of `address`, going up or down from it.
uint32_t room_in_piece(uint16_t address, bool up) {
    return up ? kPieceLast + 1u - (address & kPieceLast) : (address & kPieceLast) + 1u;
}

// While nothing is watched: runs whose bytes lie in plain pieces on both sides are copied
// in host memory, a byte at a time in the processor's order, so that an overlap repeats
// bytes as the processor's copy does; everything else goes through the map.
uint8_t table_transfer(uint16_t destination, uint16_t source, int direction, uint16_t count) {
    const bool up = direction > 0;
    uint32_t remaining = count == 0 ? 0x10000 : count;
    uint8_t value = 0;
    while (remaining > 0) {
        const uintptr_t from = memory_pages.pieces->read[source >> kPieceShift];
        const uintptr_t to = memory_pages.pieces->write[destination >> kPieceShift];
        uint32_t run = 1;
        if (from != 0 && to != 0) {
            run = std::min({remaining, room_in_piece(source, up), room_in_piece(destination, up)});
            const auto* s = reinterpret_cast<const uint8_t*>(from + source);
            auto* d = reinterpret_cast<uint8_t*>(to + destination);
            if (up) {
                for (uint32_t i = 0; i < run; ++i) d[i] = s[i];
                value = d[run - 1];
            } else {
                for (uint32_t i = 0; i < run; ++i) *(d - i) = *(s - i);
                value = *(d - (run - 1));
            }
        } else {
            value = map_read(source);
            map_write(destination, value);
        }
        source = static_cast<uint16_t>(up ? source + run : source - run);
        destination = static_cast<uint16_t>(up ? destination + run : destination - run);
        remaining -= run;
    }
    return value;
}

}  // namespace

uint8_t mem_block_transfer(uint16_t destination, uint16_t source, int direction, uint16_t count) {
    // A copy (a screen scroll) asks about watched pages once, not twice per byte.
    mem_refresh_pages();  // callers besides the processor may have switched the map
    if (watched_pages == 0) return table_transfer(destination, source, direction, count);
    return block_transfer<mem_read, mem_write>(destination, source, direction, count);
}

void memory_power_on() {
    watched_pages = 0;
    build_pages();
    mem_refresh_pages();
}

void memory_set_active_setup(int setup) {
    // Only the two machines exist; any other number keeps the current one.
    if (setup == kRamSetup16K)
        machine.ram_mask = kRamMask16K;
    else if (setup == kRamSetup64K)
        machine.ram_mask = kRamMask64K;
    else
        return;
    machine.ram_page = kIoMap;
    mem_refresh_pages();
}

void memory_reset() {
    std::copy_n(ZV4eprom.begin(), kRomSize, machine.memory.begin());
    std::fill(machine.memory.begin() + kRomSize, machine.memory.end(), uint8_t{0});
    tape_place_traps();
}

uint8_t* rom_pointer() {
    return machine.memory.data();
}
const uint8_t* source_rom_pointer() {
    return ZV4eprom.data();
}
uint8_t* memory_get_ram() {
    return machine.memory.data() + 0x4000;
}
uint8_t* memory_get_video_ram() {
    return machine.memory.data() + 0xF800;
}
