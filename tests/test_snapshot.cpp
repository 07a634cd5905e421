// Snapshot files: the byte layout, a save and load round trip, and files that are
// refused without touching the machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu.h"
#include "machine_fixture.h"
#include "memory.h"
#include "snapshot.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The 114688 bytes from 0x4000 up to 0x20000, which is where ram() starts and where the memory
// ends.
constexpr size_t kRamBytes = 0x1C000;

class SnapshotTest : public MachineFileTest {
  protected:
    // Every register pair a different value, RAM a pattern that shows misplacement.
    static void fill_machine(uint16_t seed) {
        uint16_t Z80State::*regs[] = {&Z80State::bc,     &Z80State::de,     &Z80State::hl,
                                      &Z80State::af,     &Z80State::bc_alt, &Z80State::de_alt,
                                      &Z80State::hl_alt, &Z80State::af_alt, &Z80State::pc,
                                      &Z80State::sp,     &Z80State::ix,     &Z80State::iy};
        // seed grows before each store, so the twelve pairs differ: from 0x1234, bc gets 0x2345,
        // de 0x3456 and iy 0xDF00. It wraps at 16 bits.
        for (auto reg : regs) machine.z80_state.*reg = seed += 0x1111;
        // Uses seed as the loop above left it, so another starting seed in these tests changes
        // every RAM byte. i * 7 alone repeats every 256 bytes; i >> 8 makes neighbouring pages
        // differ, so a block one page off shows. What lies below 0x4000 is not touched.
        for (size_t i = 0x4000; i < machine.memory.size(); ++i)
            machine.memory[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + seed);
    }
    static Bytes ram() { return Bytes(machine.memory.begin() + 0x4000, machine.memory.end()); }
};

// The register bytes run from 0x01 to 0x18 without a repeat, so a swapped pair or a swapped byte
// order cannot pass.
TEST_F(SnapshotTest, TheFileHoldsTheRegistersAndRamAtTheirOffsets) {
    machine.z80_state.bc = 0x0102;
    machine.z80_state.de = 0x0304;
    machine.z80_state.hl = 0x0506;
    machine.z80_state.af = 0x0708;
    machine.z80_state.bc_alt = 0x090A;
    machine.z80_state.de_alt = 0x0B0C;
    machine.z80_state.hl_alt = 0x0D0E;
    machine.z80_state.af_alt = 0x0F10;
    machine.z80_state.pc = 0x1112;
    machine.z80_state.sp = 0x1314;
    machine.z80_state.ix = 0x1516;
    machine.z80_state.iy = 0x1718;
    machine.memory[0x4000] = 0xA1;
    machine.memory[0x1FFFF] = 0xB2;
    ASSERT_EQ(snapshot_save(path("s.zvs"), machine), 1);

    const Bytes file = read_file(path("s.zvs"));
    ASSERT_EQ(file.size(), 115'238u);
    // Four bytes of mark, then words with the low byte first: 0x0102 is stored as 02 01. The ten
    // pairs from bc to sp end at 24, a zero word follows, ix and iy end at 30, and eight zeros
    // fill up to 38.
    const Bytes head = {'Z',  'V',  '0',  '1',  0x02, 0x01, 0x04, 0x03, 0x06, 0x05,
                        0x08, 0x07, 0x0A, 0x09, 0x0C, 0x0B, 0x0E, 0x0D, 0x10, 0x0F,
                        0x12, 0x11, 0x14, 0x13, 0x00, 0x00, 0x16, 0x15, 0x18, 0x17,
                        0,    0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 38), head);
    EXPECT_EQ(Bytes(file.begin() + 38, file.begin() + 38 + kRamBytes), ram());
    // Address 0x4000 is stored at 38 and 0x1FFFF at 114725. After them come 512 zeros, which gives
    // 38 + 114688 + 512 = 115238.
    EXPECT_EQ(file[38], 0xA1);
    EXPECT_EQ(file[38 + kRamBytes - 1], 0xB2);
    EXPECT_EQ(Bytes(file.begin() + 38 + kRamBytes, file.end()), Bytes(512, 0));
}

TEST_F(SnapshotTest, LoadingRestoresRegistersAndRamButNothingElse) {
    fill_machine(0x1234);
    const Z80State saved = machine.z80_state;
    const Bytes saved_ram = ram();
    ASSERT_EQ(snapshot_save(path("s.zvs"), machine), 1);

    // Fills everything with other values, so that what matches afterwards can only have come from
    // the file.
    fill_machine(0x4321);
    // The file has no place for these, so a load must leave the values set after the save.
    machine.z80_state.im = 2;
    machine.z80_state.iff1 = machine.z80_state.iff2 = 1;
    machine.z80_state.i = 0x3F;
    // Flipping the byte makes it differ from its value at the time of the save; a load that put
    // the old one back would be noticed.
    machine.memory[0x0100] ^= 0xFF;  // the ROM copy is not part of a snapshot
    const uint8_t rom_byte = machine.memory[0x0100];
    ASSERT_EQ(snapshot_load(path("s.zvs"), machine), 1);

    EXPECT_EQ(ram(), saved_ram);
    EXPECT_EQ(machine.z80_state.bc, saved.bc);
    EXPECT_EQ(machine.z80_state.de, saved.de);
    EXPECT_EQ(machine.z80_state.hl, saved.hl);
    EXPECT_EQ(machine.z80_state.af, saved.af);
    EXPECT_EQ(machine.z80_state.bc_alt, saved.bc_alt);
    EXPECT_EQ(machine.z80_state.de_alt, saved.de_alt);
    EXPECT_EQ(machine.z80_state.hl_alt, saved.hl_alt);
    EXPECT_EQ(machine.z80_state.af_alt, saved.af_alt);
    EXPECT_EQ(machine.z80_state.pc, saved.pc);
    EXPECT_EQ(machine.z80_state.sp, saved.sp);
    EXPECT_EQ(machine.z80_state.ix, saved.ix);
    EXPECT_EQ(machine.z80_state.iy, saved.iy);
    EXPECT_EQ(machine.z80_state.im, 2);
    EXPECT_EQ(machine.z80_state.iff1, 1);
    EXPECT_EQ(machine.z80_state.i, 0x3F);
    EXPECT_EQ(machine.memory[0x0100], rom_byte);
}

// The mark, not the size, makes a snapshot: garbage as long as one is refused; bytes
// after a real one are ignored.
TEST_F(SnapshotTest, OnlyAFileWithTheMarkLoads) {
    fill_machine(0x0101);
    ASSERT_EQ(snapshot_save(path("s.zvs"), machine), 1);
    Bytes file = read_file(path("s.zvs"));
    file.insert(file.end(), 100, 0xEE);
    write_file(path("longer.zvs"), file);
    // Same bytes and same length as longer.zvs but for the first letter, so the mark alone decides
    // between them.
    file[0] = 'X';
    write_file(path("other.zvs"), file);
    write_file(path("garbage.zvs"), Bytes(kSnapshotSize + 7, 0x5A));
    const Bytes saved_ram = ram();

    // Another seed makes the RAM differ from the saved one; without that, a refused load and an
    // accepted one would look alike.
    fill_machine(0x0202);
    const Bytes before_ram = ram();
    EXPECT_EQ(snapshot_load(path("other.zvs"), machine), 0);
    EXPECT_EQ(snapshot_load(path("garbage.zvs"), machine), 0);
    EXPECT_EQ(ram(), before_ram);
    EXPECT_EQ(snapshot_load(path("longer.zvs"), machine), 1);
    EXPECT_EQ(ram(), saved_ram);
}

TEST_F(SnapshotTest, ARefusedFileLeavesTheMachineAsItWas) {
    fill_machine(0x0303);
    ASSERT_EQ(snapshot_save(path("full.zvs"), machine), 1);
    Bytes file = read_file(path("full.zvs"));
    // The byte dropped is one of the closing zeros, after all registers and RAM, and still the
    // file must be refused as a whole.
    file.pop_back();
    write_file(path("short.zvs"), file);
    write_file(path("empty.zvs"), {});
    fs::create_directories(path("folder.zvs"));

    fill_machine(0x0404);
    const Z80State before = machine.z80_state;
    const Bytes before_ram = ram();
    for (const char* name : {"short.zvs", "empty.zvs", "folder.zvs", "missing.zvs"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(snapshot_load(path(name), machine), 0);
        // Compares the whole structure, so it also covers fields that a snapshot does not hold,
        // such as im and iff1.
        EXPECT_EQ(std::memcmp(&machine.z80_state, &before, sizeof before), 0);
        EXPECT_EQ(ram(), before_ram);
    }
}

TEST_F(SnapshotTest, ASaveThatCannotBeWrittenFails) {
    fs::create_directories(path("folder.zvs"));
    EXPECT_EQ(snapshot_save(path("folder.zvs"), machine), 0);
    // The folders on the way are not created for the caller.
    EXPECT_EQ(snapshot_save(path("no/such/dir/s.zvs"), machine), 0);
    // This device can be opened but takes no data, so the failure appears only on writing; systems
    // without it leave out this step.
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(snapshot_save("/dev/full", machine), 0);
    }
}

}  // namespace
