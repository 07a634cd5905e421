// The device page (0xE000-0xEFFF, reads only).
//
//   every read         address bit 7 is the speaker and cassette output level; a change
//                      goes to sound and, while the transport runs, to tape recording
//   0xE883             cassette input in bit 0, bits 1-7 set (both maps)
//   0xE802             bit 0 vertical blank, bits 1-3 keyboard row 2, bits 4-7 clear
//   0xE000-0xE00F,     keyboard row (address & 0x0F), 0 = pressed, bits 4-7 set
//   0xE800-0xE80F
//   anything else      0xFF
//
// In the RAM map of the 64 KB machine everything but the output level and 0xE883 reads
// RAM. Writes to the page always go to RAM (mem_write) and touch no device.
#include "devices.h"

#include "keyboard.h"
#include "machine.h"
#include "sound.h"
#include "tape.h"

namespace {

constexpr uint16_t kCassetteIn = 0xE883;
constexpr uint16_t kBlankingRow = 0xE802;

void set_output_level(uint8_t level) {
    machine.sound_bit = level;
    const auto now = static_cast<uint32_t>(machine.z80_state.t_states);
    sound_update(level, now);
    if (machine.loading) tape_save_wav(now, level);
}

inline uint8_t device_value(uint16_t address) {
    if (address == kCassetteIn) return machine.tape_read_in | 0xFE;
    if (machine.ram_page == kIoMap || machine.ram_mask == kRamMask16K) {
        if (address == kBlankingRow)
            return static_cast<uint8_t>((keyboard_read(address) & 0x0E) | (machine.vblank ? 1 : 0));
        if ((address & 0xF7F0) == 0xE000) return keyboard_read(address);
        return 0xFF;
    }
    return machine.memory[address];
}

}  // namespace

// Kept out of line: it is rare next to plain memory accesses, and inlined it would make
// mem_read too large to inline into the processor.
[[gnu::noinline]] uint8_t device_read(uint16_t address) {
    const uint8_t level = address & 0x80;
    if (level != machine.sound_bit) set_output_level(level);
    if (address == kCassetteIn) ++tape_input_reads;
    return device_value(address);
}

uint8_t device_peek(uint16_t address) {
    return device_value(address);
}
