// The key matrix: 16 rows of 4 keys, each position tied to one host virtual key.
// The ROM numbers the keys from 0x28 upwards scanning rows 0, 1, 4-15, bit 0 first, so
// rows 4-7 hold the digits and punctuation (0x30-0x3F) and rows 8-15 the letters in
// Hungarian order (0x40-0x5F). Rows 2 and 3 carry shift, ALT and the function keys.
#include "keyboard.h"

#include <algorithm>

#include "host.h"
#include "key_codes.h"
#include "machine.h"
#include "rom_symbols.h"

namespace {

namespace mk = machine_key;
constexpr uint32_t NONE = 0;

constexpr uint32_t kLeftRowBit = 3;  // row 0 bit 3, also pressed by Backspace

}  // namespace

// clang-format off
constexpr std::array<uint32_t, 64> kb_matrix = {
    // bit 0         bit 1           bit 2           bit 3
    vk::Down,       vk::Up,         vk::Right,      vk::Left,       // 0  arrows
    vk::Space,      vk::Return,     NONE,           NONE,           // 1
    NONE,           vk::OemPlus,    mk::Sh,         mk::Alt,        // 2  (blanking) SH SH ALT
    NONE,           mk::F1,         mk::F2,         NONE,           // 3  F1 F2
    '0',            '1',            '2',            '3',            // 4
    '4',            '5',            '6',            '7',            // 5
    '8',            '9',            vk::Oem7,       vk::Oem1,       // 6  : ;
    vk::OemComma,   vk::OemMinus,   vk::OemPeriod,  vk::Oem2,       // 7  , = . ?
    vk::Oem3,       'A',            mk::AAcute,     'B',            // 8  ^ A Á B
    'C',            'D',            'E',            mk::EAcute,     // 9  C D E É
    'F',            'G',            'H',            'I',            // 10
    'J',            'K',            'L',            'M',            // 11
    'N',            'O',            mk::OAcute,     mk::ODiaeresis, // 12 N O Ó Ö
    'P',            'Q',            'R',            'S',            // 13
    'T',            'U',            mk::UDiaeresis, 'V',            // 14 T U Ü V
    'W',            'X',            'Y',            'Z',            // 15
};
// clang-format on
// clang-format off
constexpr std::array<std::string_view, 64> kKeyNames = {
    "le",  "fel", "jobb", "bal",
    "szóköz", "CR", "", "",
    "",    "SH",  "SH",  "ALT",
    "",    "F1",  "F2",  "",
    "0",   "1",   "2",   "3",
    "4",   "5",   "6",   "7",
    "8",   "9",   ":",   ";",
    ",",   "=",   ".",   "?",
    "^",   "A",   "Á",   "B",
    "C",   "D",   "E",   "É",
    "F",   "G",   "H",   "I",
    "J",   "K",   "L",   "M",
    "N",   "O",   "Ó",   "Ö",
    "P",   "Q",   "R",   "S",
    "T",   "U",   "Ü",   "V",
    "W",   "X",   "Y",   "Z",
};
// clang-format on
static_assert(kb_matrix[0 * 4 + kLeftRowBit] == vk::Left);
static_assert(kb_matrix[8 * 4 + 1] == 'A' && kb_matrix[15 * 4 + 3] == 'Z');

namespace {

// The rows as the device page answers them, 0 = pressed, taken from the host's key state
// again at the first read after it changed.
struct KeyboardModule {
    std::array<uint8_t, 16> rows{};
    bool stale = true;
    const HostKeys* replaying = nullptr;
};
KeyboardModule kb;

uint8_t row_from(const HostKeys& keys, unsigned row) {
    unsigned pressed = (keys.matrix >> (row * 4)) & 0x0F;
    if (row == 0 && keys.back) pressed |= 1u << kLeftRowBit;
    return static_cast<uint8_t>(pressed ^ 0xFF);
}

}  // namespace

HostKeys keyboard_host_keys() {
    HostKeys keys;
    for (unsigned i = 0; i < kb_matrix.size(); ++i)
        if (kb_matrix[i] != NONE && host_key_is_down(kb_matrix[i])) keys.matrix |= uint64_t{1} << i;
    keys.back = host_key_is_down(vk::Back);
    return keys;
}

void keyboard_replay_keys(const HostKeys* keys) {
    kb.replaying = keys;
    kb.stale = true;
}

std::string_view keyboard_key_name(uint32_t code) {
    if (code == vk::Back) code = vk::Left;  // Backspace presses the left arrow's place too
    for (size_t i = 0; i < kb_matrix.size(); ++i)
        if (kb_matrix[i] == code && code != NONE) return kKeyNames[i];
    return {};
}

uint32_t keyboard_key_named(std::string_view name) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const auto same = [&](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(),
                          [&](char x, char y) { return lower(x) == lower(y); });
    };
    if (same(name, "space")) return vk::Space;  // a name a command line can carry in ASCII
    for (size_t i = 0; i < kKeyNames.size(); ++i)
        if (!kKeyNames[i].empty() && same(kKeyNames[i], name)) return kb_matrix[i];
    return NONE;
}

void keyboard_keys_changed() {
    kb.stale = true;
}

uint8_t keyboard_read(uint16_t address) {
    if (kb.stale) [[unlikely]] {
        const HostKeys keys = kb.replaying ? *kb.replaying : keyboard_host_keys();
        for (unsigned row = 0; row < kb.rows.size(); ++row) kb.rows[row] = row_from(keys, row);
        kb.stale = false;
    }
    return kb.rows[address & 0x0F];
}

void keyboard_reset() {
    host_key_release_all();
}

uint8_t keyboard_scan_count() {
    return machine.memory[rom_symbol::KEY_SCANS];
}
