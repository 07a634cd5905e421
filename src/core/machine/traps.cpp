// The tape traps: the ROM copy patched so that its cassette routines exchange bytes with a
// tape image (tape_ztp.cpp) instead of timing bits on the cassette port.
//
// The system ROM reads and writes the cassette a byte at a time. Each patch below lies
// over one of its routines (the k...At addresses, checked against the ROM's labels):
//   tape_read_byte   reads one byte: the bit sampling becomes the trap that calls
//                    tape_load_byte()
//   tape_header      starts a recording: the store of the output vector (tape_write_byte
//                    into OUTVEC) becomes the trap that calls tape_save_header()
//   tape_write_byte  writes one byte: the bit output loop becomes the trap that calls
//                    tape_save_byte()
//   tape_end         ends a recording: its first two bytes become the trap that calls
//                    tape_save_end()
// The port writes to 0xFF before and 0x7F after each trap stay, so the memory paging
// they cause happens as with the ROM's own routines.
#include "traps.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "firmware.h"
#include "machine.h"
#include "rom_symbols.h"

namespace {

constexpr std::array<uint8_t, 31> kReadBytePatch = {
    0x00,        // NOP
    0xD3, 0xFF,  // OUT (0xFF),A
    0xED, 0x00,  // trap: load byte
    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
constexpr std::array<uint8_t, 6> kSaveHeaderPatch = {
    0xED, 0x02,  // trap: save header
    0,    0,    0, 0,
};
constexpr std::array<uint8_t, 22> kWriteBytePatch = {
    0x00,        // NOP
    0xD3, 0xFF,  // OUT (0xFF),A
    0xED, 0x01,  // trap: save byte
    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
constexpr std::array<uint8_t, 2> kSaveEndPatch = {
    0xED, 0x03,  // trap: end of recording
};
constexpr uint16_t kReadByteAt = 0x067C;
constexpr uint16_t kSaveEndAt = 0x06A9;
constexpr uint16_t kSaveHeaderAt = 0x06AD;
constexpr uint16_t kWriteByteAt = 0x06CC;
static_assert(kReadByteAt + kReadBytePatch.size() == 0x069B);
static_assert(kSaveHeaderAt + kSaveHeaderPatch.size() == 0x06B3);
static_assert(kWriteByteAt + kWriteBytePatch.size() == 0x06E2);
// Image files hold what these routines exchange, so the ROM keeps them where the traps go.
static_assert(rom_symbol::tape_read_byte == kReadByteAt);
static_assert(rom_symbol::tape_end == kSaveEndAt);
static_assert(rom_symbol::tape_header + 1 == kSaveHeaderAt);
static_assert(rom_symbol::tape_write_byte + 3 == kWriteByteAt);
constexpr size_t kRomSize = 0x4000;

template <size_t N>
void patch(uint16_t at, const std::array<uint8_t, N>& bytes) {
    std::copy(bytes.begin(), bytes.end(), machine.memory.begin() + at);
}

}  // namespace

void tape_place_traps() {
    patch(kReadByteAt, kReadBytePatch);
    patch(kSaveEndAt, kSaveEndPatch);
    patch(kSaveHeaderAt, kSaveHeaderPatch);
    patch(kWriteByteAt, kWriteBytePatch);
}

void tape_remove_traps() {
    std::copy_n(ZV4eprom.begin(), kRomSize, machine.memory.begin());
}
