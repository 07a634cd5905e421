// The processor's view of memory: both machines, both maps, 32-column mode.
#include <algorithm>
#include <string>
#include <vector>

#include "devices.h"
#include "firmware.h"
#include "machine_fixture.h"
#include "video.h"

namespace {

constexpr int kNone = -1;  // the access reaches no array byte
constexpr int k16K = 0;
constexpr int k64K = 2;

struct DecodeCase {
    int setup;
    int map;
    int dotclk;
    uint16_t address;
    int index;  // array index reached, or kNone
};

// clang-format off
constexpr DecodeCase kReads[] = {
    // 16 KB machine (I/O map only)
    {k16K, kIoMap, 0, 0x0000, 0x0000},  {k16K, kIoMap, 0, 0x3FFF, 0x3FFF},
    {k16K, kIoMap, 0, 0x4000, 0x4000},  {k16K, kIoMap, 0, 0x7FFF, 0x7FFF},
    {k16K, kIoMap, 0, 0x8000, kNone},   {k16K, kIoMap, 0, 0xBFFF, kNone},
    {k16K, kIoMap, 0, 0xC000, 0x3000},  {k16K, kIoMap, 0, 0xC123, 0x3123},
    {k16K, kIoMap, 0, 0xCFFF, 0x3FFF},  {k16K, kIoMap, 0, 0xD000, kNone},
    {k16K, kIoMap, 0, 0xDFFF, kNone},   {k16K, kIoMap, 0, 0xF012, 0xF812},
    {k16K, kIoMap, 0, 0xF812, 0xF812},  {k16K, kIoMap, 0, 0xFFFF, 0xFFFF},
    // 64 KB machine, I/O map: bank 1 behind 0x8000-0xBFFF
    {k64K, kIoMap, 0, 0x0000, 0x0000},  {k64K, kIoMap, 0, 0x4000, 0x4000},
    {k64K, kIoMap, 0, 0x8000, 0x18000}, {k64K, kIoMap, 0, 0xBFFF, 0x1BFFF},
    {k64K, kIoMap, 0, 0xC123, 0x3123},  {k64K, kIoMap, 0, 0xD000, kNone},
    {k64K, kIoMap, 0, 0xF000, 0xF800},  {k64K, kIoMap, 0, 0xF7FF, 0xFFFF},
    // 64 KB machine, RAM map
    {k64K, kRamMap, 0, 0x0000, 0x0000}, {k64K, kRamMap, 0, 0x3FFF, 0x3FFF},
    {k64K, kRamMap, 0, 0x8000, 0x8000}, {k64K, kRamMap, 0, 0xBFFF, 0xBFFF},
    {k64K, kRamMap, 0, 0xC123, 0xC123}, {k64K, kRamMap, 0, 0xD000, 0xD000},
    {k64K, kRamMap, 0, 0xE123, 0xE123}, {k64K, kRamMap, 0, 0xE805, 0xE805},
    {k64K, kRamMap, 0, 0xF000, 0x1F000}, {k64K, kRamMap, 0, 0xFFFF, 0x1FFFF},
    // 32-column mode forces bit 0 of video RAM addresses, in the I/O map only
    {k64K, kIoMap, 1, 0xF800, 0xF801},  {k64K, kIoMap, 1, 0xF801, 0xF801},
    {k64K, kIoMap, 1, 0xF012, 0xF813},  {k16K, kIoMap, 1, 0xFFFE, 0xFFFF},
    {k64K, kRamMap, 1, 0xF800, 0x1F800}, {k64K, kIoMap, 1, 0x4000, 0x4000},
};

constexpr DecodeCase kWrites[] = {
    // 16 KB machine: 0x8000-0xBFFF still stores into bank 1 although it reads 0xFF
    {k16K, kIoMap, 0, 0x0000, kNone},   {k16K, kIoMap, 0, 0x3FFF, kNone},
    {k16K, kIoMap, 0, 0x4000, 0x4000},  {k16K, kIoMap, 0, 0x7FFF, 0x7FFF},
    {k16K, kIoMap, 0, 0x8000, 0x18000}, {k16K, kIoMap, 0, 0xBFFF, 0x1BFFF},
    {k16K, kIoMap, 0, 0xC000, kNone},   {k16K, kIoMap, 0, 0xD000, kNone},
    {k16K, kIoMap, 0, 0xE800, 0xE800},  {k16K, kIoMap, 0, 0xEFFF, 0xEFFF},
    {k16K, kIoMap, 0, 0xF012, 0xF812},  {k16K, kIoMap, 0, 0xF812, 0xF812},
    // 64 KB machine, I/O map
    {k64K, kIoMap, 0, 0x0000, kNone},   {k64K, kIoMap, 0, 0x8000, 0x18000},
    {k64K, kIoMap, 0, 0xC123, kNone},   {k64K, kIoMap, 0, 0xDFFF, kNone},
    {k64K, kIoMap, 0, 0xE883, 0xE883},  {k64K, kIoMap, 0, 0xF000, 0xF800},
    // 64 KB machine, RAM map
    {k64K, kRamMap, 0, 0x0000, kNone},  {k64K, kRamMap, 0, 0x3FFF, kNone},
    {k64K, kRamMap, 0, 0x8000, 0x8000}, {k64K, kRamMap, 0, 0xC000, 0xC000},
    {k64K, kRamMap, 0, 0xD000, 0xD000}, {k64K, kRamMap, 0, 0xE800, 0xE800},
    {k64K, kRamMap, 0, 0xF000, 0x1F000}, {k64K, kRamMap, 0, 0xF812, 0x1F812},
    // 32-column mode
    {k64K, kIoMap, 1, 0xF800, 0xF801},  {k64K, kIoMap, 1, 0xF012, 0xF813},
    {k64K, kRamMap, 1, 0xF800, 0x1F800},
};
// clang-format on

class MemoryTest : public MachineTest {
  protected:
    void select(const DecodeCase& c) {
        memory_set_active_setup(c.setup);
        machine.memory.fill(0);
        machine.ram_page = c.map;
        machine.single_dotclk = c.dotclk;
    }
    static std::vector<int> changed_indexes() {
        std::vector<int> changed;
        for (uint32_t i = 0; i < kMemorySize; ++i)
            if (machine.memory[i] != 0) changed.push_back(static_cast<int>(i));
        return changed;
    }
};

std::string describe(const DecodeCase& c) {
    char text[80];
    std::snprintf(text, sizeof text, "%s %s map, dotclk %d, address %04X",
                  c.setup == k16K ? "16K" : "64K", c.map == kIoMap ? "I/O" : "RAM", c.dotclk,
                  c.address);
    return text;
}

TEST_F(MemoryTest, ReadsReachTheDecodedArrayByteOrGiveFF) {
    for (const auto& c : kReads) {
        SCOPED_TRACE(describe(c));
        select(c);
        if (c.index == kNone) {
            // Whatever lies under the address or its bank 1 twin must stay hidden.
            machine.memory[c.address] = 0x5A;
            machine.memory[c.address + 0x10000] = 0x5A;
            EXPECT_EQ(mem_read(c.address), 0xFF);
        } else {
            machine.memory[c.index] = 0x5A;
            EXPECT_EQ(mem_read(c.address), 0x5A);
        }
    }
}

TEST_F(MemoryTest, WritesLandInTheDecodedArrayByteOnly) {
    for (const auto& c : kWrites) {
        SCOPED_TRACE(describe(c));
        select(c);
        mem_write(c.address, 0x5A);
        const auto changed = changed_indexes();
        if (c.index == kNone)
            EXPECT_TRUE(changed.empty());
        else
            EXPECT_EQ(changed, std::vector<int>{c.index});
    }
}

// The processor's own accesses, served inline for plain pages and out of line for the rest
// (and for every page while all are watched), decode exactly as mem_read and mem_write, by
// plain and by indexed instructions alike (those run apart from the others).
TEST_F(MemoryTest, TheProcessorDecodesAsTheMemoryMap) {
    constexpr uint16_t kCode = 0x7000;  // plain RAM in every map, in no case below
    struct Form {
        const char* name;
        uint8_t code[3];  // the address goes into bytes 1-2 unless indexed
        bool indexed;     // IX holds the address
    };
    constexpr Form kReadForms[] = {{"LD A,(nn)", {0x3A}, false},
                                   {"LD A,(IX+0)", {0xDD, 0x7E, 0x00}, true}};
    constexpr Form kWriteForms[] = {{"LD (nn),A", {0x32}, false},
                                    {"LD (IX+0),A", {0xDD, 0x77, 0x00}, true}};
    auto run = [](const Form& form, uint16_t address) {
        machine.memory[kCode] = form.code[0];
        machine.memory[kCode + 1] = form.indexed ? form.code[1] : static_cast<uint8_t>(address);
        machine.memory[kCode + 2] =
            form.indexed ? form.code[2] : static_cast<uint8_t>(address >> 8);
        machine.z80_state.ix = address;
        machine.z80_state.pc = kCode;
        z80_run(0);
        for (int i = 0; i < 3; ++i) machine.memory[kCode + i] = 0;
    };
    for (const bool watched : {false, true}) {
        for (int page = 0; page < 16; ++page) mem_set_page_watched(page, watched);
        for (const Form& form : kReadForms) {
            for (const auto& c : kReads) {
                SCOPED_TRACE(describe(c) + ", " + form.name + (watched ? ", watched" : ""));
                select(c);
                machine.memory[c.index == kNone ? c.address : c.index] = 0x5A;
                run(form, c.address);
                EXPECT_EQ(machine.z80_state.af >> 8, c.index == kNone ? 0xFF : 0x5A);
            }
        }
        for (const Form& form : kWriteForms) {
            for (const auto& c : kWrites) {
                SCOPED_TRACE(describe(c) + ", " + form.name + (watched ? ", watched" : ""));
                select(c);
                machine.z80_state.af = 0x5A00;
                run(form, c.address);
                const auto changed = changed_indexes();
                EXPECT_EQ(changed,
                          c.index == kNone ? std::vector<int>{} : std::vector<int>{c.index});
            }
        }
    }
}

// One watched page among plain ones, in either map: the processor's accesses to it reach
// the watch, those to the pages around it do not.
TEST_F(MemoryTest, AWatchedPageIsSeenWhereverItLies) {
    static int seen = 0;
    mem_set_watch_hook([](uint16_t, uint8_t, bool) { ++seen; });
    constexpr uint16_t kCode = 0x7000;
    const auto access = [](uint8_t opcode, uint16_t address) {
        machine.memory[kCode] = opcode;  // LD A,(nn) or LD (nn),A
        machine.memory[kCode + 1] = static_cast<uint8_t>(address);
        machine.memory[kCode + 2] = static_cast<uint8_t>(address >> 8);
        machine.z80_state.pc = kCode;
        seen = 0;
        z80_run(0);
        return seen;
    };
    memory_set_active_setup(k64K);
    for (const int map : {kIoMap, kRamMap}) {
        for (const int page : {0x4, 0x5, 0x9, 0xD}) {
            if (map == kIoMap && page > 0x7) continue;  // not plain there
            SCOPED_TRACE("map " + std::to_string(map) + ", page " + std::to_string(page));
            machine.ram_page = map;
            mem_set_page_watched(page, true);
            mem_refresh_pages();
            const auto inside = static_cast<uint16_t>(page << 12 | 0x123);
            EXPECT_EQ(access(0x3A, inside), 1);
            EXPECT_EQ(access(0x32, inside), 1);
            for (const int other : {page - 1, page + 1}) {
                if (other == 7) continue;  // the code's own page
                const auto outside = static_cast<uint16_t>(other << 12 | 0x123);
                EXPECT_EQ(access(0x3A, outside), 0);
                EXPECT_EQ(access(0x32, outside), 0);
            }
            mem_set_page_watched(page, false);
        }
    }
    mem_set_watch_hook(nullptr);
}

// The processor reads and writes a word inline when both bytes lie in one plain piece of
// the map; at a piece's last byte the high byte is the next piece's, which may be another
// kind (the device page, ROM) or, in the video page, fold elsewhere. The prefixed forms run
// apart from the plain ones, some of them inline, the rest out of line.
TEST_F(MemoryTest, TheProcessorsWordAccessesDecodeAsTwoByteAccesses) {
    constexpr uint16_t kCode = 0x7100;  // plain RAM that no word below reaches
    struct Form {
        const char* name;
        uint8_t read[2];  // opcode, after a prefix when it has one
        uint8_t write[2];
        uint16_t Z80State::*pair;
    };
    constexpr Form kForms[] = {
        {"HL", {0x2A}, {0x22}, &Z80State::hl},
        {"BC (ED)", {0xED, 0x4B}, {0xED, 0x43}, &Z80State::bc},
        {"HL (ED)", {0xED, 0x6B}, {0xED, 0x63}, &Z80State::hl},
        {"IX", {0xDD, 0x2A}, {0xDD, 0x22}, &Z80State::ix},
    };
    const auto place = [](const uint8_t(&code)[2], uint16_t address) {
        const bool prefixed = code[1] != 0;
        uint16_t at = kCode;
        machine.memory[at++] = code[0];
        if (prefixed) machine.memory[at++] = code[1];
        machine.memory[at++] = static_cast<uint8_t>(address);
        machine.memory[at++] = static_cast<uint8_t>(address >> 8);
        machine.z80_state.pc = kCode;
    };
    const auto fill = [] {
        for (uint32_t i = 0; i < kMemorySize; ++i)
            if (i < kCode || i > kCode + 3) machine.memory[i] = static_cast<uint8_t>(i * 7 + 3);
    };
    struct Map {
        int setup;
        int map;
        int dotclk;
    };
    for (const Map m : {Map{k16K, kIoMap, 0}, Map{k64K, kIoMap, 0}, Map{k64K, kRamMap, 0},
                        Map{k64K, kIoMap, 1}}) {
        memory_set_active_setup(m.setup);
        machine.ram_page = m.map;
        machine.single_dotclk = m.dotclk;
        for (const Form& form : kForms) {
            for (int page = 0; page < 16; ++page) {
                for (const int offset : {0x7FE, 0x7FF, 0xFFF}) {
                    const auto address = static_cast<uint16_t>(page << 12 | offset);
                    SCOPED_TRACE(describe({m.setup, m.map, m.dotclk, address, 0}) + ", " +
                                 form.name);
                    place(form.read, address);
                    fill();
                    const uint16_t read = mem_read_word(address);
                    z80_run(0);
                    EXPECT_EQ(machine.z80_state.*form.pair, read);

                    place(form.write, address);
                    fill();
                    mem_write_word(address, 0x3412);
                    const auto written = machine.memory;
                    fill();
                    machine.z80_state.*form.pair = 0x3412;
                    z80_run(0);
                    EXPECT_TRUE(machine.memory == written);
                }
            }
        }
    }
}

TEST_F(MemoryTest, TheRomCopyCannotBeWrittenByTheProcessor) {
    const uint8_t first = machine.memory[0x0000];
    EXPECT_EQ(first, ZV4eprom[0]);
    for (int map : {kIoMap, kRamMap}) {
        machine.ram_page = map;
        mem_write(0x0000, static_cast<uint8_t>(first ^ 0xFF));
        mem_write_word(0x1FFF, 0x1234);
        EXPECT_EQ(mem_read(0x0000), first);
    }
    EXPECT_TRUE(std::equal(machine.memory.begin() + 0x1FFF, machine.memory.begin() + 0x2001,
                           ZV4eprom.begin() + 0x1FFF));
}

TEST_F(MemoryTest, BanksKeepTheirContentsAcrossMapSwitches) {
    mem_write(0x8000, 0x12);  // I/O map: bank 1
    EXPECT_EQ(machine.memory[0x18000], 0x12);
    z80_out(0x00, 0);  // RAM map
    EXPECT_EQ(mem_read(0x8000), 0x00);
    mem_write(0x8000, 0x34);
    z80_in(0x80);  // I/O map
    EXPECT_EQ(mem_read(0x8000), 0x12);
    EXPECT_EQ(machine.memory[0x8000], 0x34);
}

TEST_F(MemoryTest, WordAccessesAreLowByteFirstAndWrap) {
    machine.memory[0xFFFF] = 0x34;  // video RAM, last byte
    EXPECT_EQ(mem_read_word(0xFFFF), 0x34 | ZV4eprom[0] << 8);

    machine.ram_page = kRamMap;
    mem_write_word(0xFFFF, 0xABCD);  // 0xFFFF is bank 1 here, 0x0000 the ROM
    EXPECT_EQ(machine.memory[0x1FFFF], 0xCD);
    EXPECT_EQ(machine.memory[0x0000], ZV4eprom[0]);

    mem_write_word(0x5000, 0xBEEF);
    EXPECT_EQ(machine.memory[0x5000], 0xEF);
    EXPECT_EQ(machine.memory[0x5001], 0xBE);
    EXPECT_EQ(mem_read_word(0x5000), 0xBEEF);

    // The order shows on the device page: the low byte's read comes first, so the
    // output level ends at the high byte's address bit 7.
    machine.sound_bit = 0;
    mem_read_word(0xE87F);
    EXPECT_EQ(machine.sound_bit, 0x80);
}

// A block copy takes the processor's table where it can: it must move exactly what a
// copy byte by byte through the map moves, also where the video page folds, in 32-column
// mode, across pages of other kinds, and where the ranges overlap.
TEST_F(MemoryTest, BlockTransferMovesWhatByteAccessesMove) {
    struct Case {
        const char* name;
        int setup, map, dotclk;
        uint16_t destination, source;
        int direction;
        uint16_t count;
    };
    constexpr Case kCases[] = {
        {"a screen scroll", k64K, kIoMap, 0, 0xF800, 0xF840, 1, 1984},
        {"a scroll in 32 columns", k16K, kIoMap, 1, 0xF800, 0xF840, 1, 1984},
        {"across the fold", k64K, kIoMap, 0, 0xF7C0, 0xF000, 1, 0x100},
        {"downwards over itself", k64K, kIoMap, 0, 0xFFFF, 0xFFBF, -1, 1984},
        {"upwards over itself", k64K, kRamMap, 0, 0x5001, 0x5000, 1, 0x300},
        {"from ROM into RAM", k16K, kIoMap, 0, 0x7F00, 0x3F80, 1, 0x200},
        {"over unmapped, device and ROM pages", k64K, kIoMap, 0, 0x4000, 0xCF00, 1, 0x2200},
        {"down across the fold", k64K, kIoMap, 0, 0xF810, 0xF900, -1, 0x40},
        {"pieces ending apart, up", k64K, kRamMap, 0, 0x5FF8, 0x47F0, 1, 0x1300},
        {"pieces ending apart, down", k64K, kRamMap, 0, 0x6803, 0x9011, -1, 0x1300},
        {"the whole space", k64K, kRamMap, 0, 0x8123, 0x0456, 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        memory_set_active_setup(c.setup);
        machine.ram_page = c.map;
        machine.single_dotclk = c.dotclk;
        for (uint32_t i = 0x4000; i < kMemorySize; ++i)
            machine.memory[i] = static_cast<uint8_t>(i * 13);
        const auto before = machine.memory;
        uint16_t from = c.source, to = c.destination;
        uint8_t last = 0;
        for (uint32_t n = 0; n < (c.count == 0 ? 0x10000u : c.count); ++n) {
            last = mem_read(from);
            mem_write(to, last);
            from = static_cast<uint16_t>(from + c.direction);
            to = static_cast<uint16_t>(to + c.direction);
        }
        const auto expected = machine.memory;
        machine.memory = before;
        EXPECT_EQ(mem_block_transfer(c.destination, c.source, c.direction, c.count), last);
        EXPECT_TRUE(machine.memory == expected);
    }
}

TEST_F(MemoryTest, BlockTransferStepsBothWaysAndReturnsTheLastByte) {
    struct Case {
        int direction;
        uint16_t source, destination;
        std::array<uint8_t, 3> moved;  // destination, destination +- 1, +- 2
    };
    for (const Case& c : {Case{1, 0x4000, 0x5000, {1, 2, 3}}, Case{0, 0x4002, 0x5002, {3, 2, 1}},
                          Case{-1, 0x4002, 0x5002, {3, 2, 1}}}) {
        SCOPED_TRACE(c.direction);
        machine.memory[0x4000] = 1;
        machine.memory[0x4001] = 2;
        machine.memory[0x4002] = 3;
        std::fill_n(machine.memory.begin() + 0x4FFF, 5, uint8_t{0});
        EXPECT_EQ(mem_block_transfer(c.destination, c.source, c.direction, 3), c.moved[2]);
        const int step = c.direction > 0 ? 1 : -1;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(machine.memory[c.destination + step * i], c.moved[i]);
        EXPECT_EQ(machine.memory[c.destination + step * 3], 0) << "moved one byte too many";
    }
}

TEST_F(MemoryTest, BlockTransferWrapsAndCountZeroMovesTheWholeSpace) {
    machine.ram_page = kRamMap;
    machine.memory[0x1FFFF] = 0x11;  // 0xFFFF in the RAM map
    EXPECT_EQ(mem_block_transfer(0x6000, 0xFFFF, 1, 2), ZV4eprom[0]);
    EXPECT_EQ(machine.memory[0x6000], 0x11);
    EXPECT_EQ(machine.memory[0x6001], ZV4eprom[0]);

    // A fill that runs once round the whole space: the last of its 65536 steps copies
    // the ROM's last byte onto the fill's own first byte.
    machine.memory[0x3FFE] = 0x21;
    machine.memory[0x3FFF] = 0x42;
    machine.memory[0x4000] = 0x77;
    EXPECT_EQ(mem_block_transfer(0x4001, 0x4000, 1, 0), 0x42);
    EXPECT_EQ(machine.memory[0x4000], 0x42);
    EXPECT_EQ(machine.memory[0x4001], 0x77);
    EXPECT_EQ(machine.memory[0xE883], 0x77);
    // From the cassette input on, the fill carries what 0xE883 reads in both maps.
    EXPECT_EQ(machine.memory[0xE884], 0xFE);
    EXPECT_EQ(machine.memory[0x1FFFF], 0xFE);
}

TEST_F(MemoryTest, ResetReloadsTheRomClearsBothBanksAndKeepsTheSelection) {
    machine.memory[0x0100] ^= 0xFF;
    machine.memory[0x4000] = 1;
    machine.memory[0xF900] = 2;
    machine.memory[0x10000] = 3;
    machine.memory[0x1FFFF] = 4;
    machine.ram_page = kRamMap;
    machine.single_dotclk = 1;
    memory_reset();
    EXPECT_EQ(machine.memory[0x0100], ZV4eprom[0x0100]);
    EXPECT_TRUE(std::all_of(machine.memory.begin() + 0x4000, machine.memory.end(),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(machine.ram_page, kRamMap);
    EXPECT_EQ(machine.ram_mask, kRamMask64K);
    EXPECT_EQ(machine.single_dotclk, 1);
    EXPECT_EQ(source_rom_pointer(), ZV4eprom.data());
}

TEST_F(MemoryTest, SetupChoosesTheMachineAndReturnsToTheIoMap) {
    struct Case {
        int setup;
        int mask;
    };
    for (const Case& c : {Case{0, kRamMask16K}, Case{2, kRamMask64K}}) {
        SCOPED_TRACE(c.setup);
        machine.ram_page = kRamMap;
        machine.memory[0x4000] = 9;
        memory_set_active_setup(c.setup);
        EXPECT_EQ(machine.ram_mask, c.mask);
        EXPECT_EQ(machine.ram_page, kIoMap);
        EXPECT_EQ(machine.memory[0x4000], 9) << "contents are the reset's business";
    }
    // No other machine exists: an unknown number keeps the one there is.
    memory_set_active_setup(1);
    EXPECT_EQ(machine.ram_mask, kRamMask64K);
}

}  // namespace
