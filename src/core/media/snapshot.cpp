// Snapshot files (.zvs): the twelve register pairs and the RAM part of the memory
// array (bank 0 from 0x4000 and all of bank 1), 115 238 bytes, words low byte first:
//
//   0 "ZV01"   4 BC   6 DE   8 HL  10 AF  12 BC'  14 DE'  16 HL'  18 AF'
//  20 PC      22 SP  24 0    26 IX  28 IY  30 eight zero bytes
//  38 memory 0x4000-0x1FFFF (0x1C000 bytes)   0x1C026 512 zero bytes
//
// Nothing else of the machine is stored. A file without the mark is no snapshot,
// whatever its size.
#include "snapshot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "file_io.h"

namespace {

constexpr std::array<char, 4> kMark = {'Z', 'V', '0', '1'};
constexpr size_t kRamStart = 0x4000;
constexpr size_t kRamBytes = 0x1C000;
constexpr size_t kRamOffset = 38;
static_assert(kRamOffset + kRamBytes + 512 == kSnapshotSize);
static_assert(kRamStart + kRamBytes == kMemorySize);

struct RegisterSlot {
    size_t offset;
    uint16_t Z80State::*reg;
};
constexpr std::array<RegisterSlot, 12> kRegisters = {{
    {4, &Z80State::bc},
    {6, &Z80State::de},
    {8, &Z80State::hl},
    {10, &Z80State::af},
    {12, &Z80State::bc_alt},
    {14, &Z80State::de_alt},
    {16, &Z80State::hl_alt},
    {18, &Z80State::af_alt},
    {20, &Z80State::pc},
    {22, &Z80State::sp},
    {26, &Z80State::ix},
    {28, &Z80State::iy},
}};

}  // namespace

int snapshot_save(const std::string& path, const Machine& from) {
    std::vector<uint8_t> record(kSnapshotSize, 0);
    std::copy(kMark.begin(), kMark.end(), record.begin());
    for (const auto& slot : kRegisters) {
        const uint16_t value = from.z80_state.*slot.reg;
        record[slot.offset] = static_cast<uint8_t>(value);
        record[slot.offset + 1] = static_cast<uint8_t>(value >> 8);
    }
    std::memcpy(record.data() + kRamOffset, from.memory.data() + kRamStart, kRamBytes);
    return save_file(path, record.data(), record.size()) ? 1 : 0;
}

int snapshot_load(const std::string& path, Machine& into) {
    File pssfile = open_file(path, "rb");
    if (!pssfile) return 0;

    // The whole record first, so that a short file changes nothing.
    std::vector<uint8_t> record(kSnapshotSize);
    if (std::fread(record.data(), 1, record.size(), pssfile.get()) != record.size()) return 0;
    if (!std::equal(kMark.begin(), kMark.end(), record.begin())) return 0;

    for (const auto& slot : kRegisters)
        into.z80_state.*slot.reg =
            static_cast<uint16_t>(record[slot.offset] | record[slot.offset + 1] << 8);
    std::memcpy(into.memory.data() + kRamStart, record.data() + kRamOffset, kRamBytes);
    return 1;
}
