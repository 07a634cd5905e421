// The 16 x 4 key matrix, answered from the host's key state.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

extern const std::array<uint32_t, 64> kb_matrix;  // host virtual key per row * 4 + bit

uint8_t keyboard_read(uint16_t address);
// The machine key's name as the keyboard picture labels it ("A", "Á", "7", ":", "SH",
// "ALT", "F1", "CR", "fel", "bal", "szóköz"); empty for a code the matrix does not have.
// Backspace, which presses the left arrow's place, is "bal".
std::string_view keyboard_key_name(uint32_t code);
// The host key of the machine key with this name, ASCII letters in either case, the
// space bar also "space"; 0 when no key has it.
uint32_t keyboard_key_named(std::string_view name);
// Hosts call this whenever their key state changes; the rows are read from it again
// only then, not at every read of the device page.
void keyboard_keys_changed();
void keyboard_reset();

// Which of the host keys the matrix is read from are down: bit n for position n of
// kb_matrix, and Backspace, which presses row 0 bit 3 as well.
struct HostKeys {
    uint64_t matrix = 0;
    bool back = false;
    bool operator==(const HostKeys&) const = default;
};
HostKeys keyboard_host_keys();
// While the past is replayed the matrix reads these keys instead of the host's;
// nullptr gives it the host's again.
void keyboard_replay_keys(const HostKeys* keys);

// How many keyboard scans the ROM has made, wrapping at 256 (its count at 0x400B).
// Every ROM routine that reads keys for a program (RST 10, RST 18, and so BASIC's INKEY,
// INKEY$ and GET) scans at most once a frame; a key is taken at the second scan that sees
// it held, and a key let go is known to be up after one scan without it. A count that stands still
// means nothing is reading keys through the ROM (a tape load, a listing, a program busy), so a key
// pressed now would be missed or would stop what runs. Cheap: one memory read.
uint8_t keyboard_scan_count();
inline constexpr uint8_t kScansToTakeKey = 2;
inline constexpr uint8_t kScansToSeeKeyUp = 1;
