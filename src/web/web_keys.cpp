#include "web_keys.h"

#include <array>

#include "typing.h"

namespace {

struct Position {
    std::string_view code;
    unsigned vk;
};

// The positions of the PC keyboard, as a US layout names them.
constexpr std::array<Position, 58> kPositions = {{
    {"Escape", 0x1B},
    {"Minus", 0xBD},
    {"Equal", 0xBB},
    {"Backspace", 0x08},
    {"Tab", 0x09},
    {"BracketLeft", 0xDB},
    {"BracketRight", 0xDD},
    {"Enter", 0x0D},
    {"NumpadEnter", 0x0D},
    {"ControlLeft", 0x11},
    {"ControlRight", 0x11},
    {"Semicolon", 0xBA},
    {"Quote", 0xDE},
    {"Backquote", 0xC0},
    {"ShiftLeft", 0x10},
    {"ShiftRight", 0x10},
    {"Backslash", 0xDC},
    {"Comma", 0xBC},
    {"Period", 0xBE},
    {"Slash", 0xBF},
    {"AltLeft", 0x12},
    {"AltRight", 0x12},
    {"Space", 0x20},
    {"CapsLock", 0x14},
    {"IntlBackslash", 0xE2},
    {"Pause", 0x13},
    {"Home", 0x24},
    {"End", 0x23},
    {"PageUp", 0x21},
    {"PageDown", 0x22},
    {"ArrowUp", 0x26},
    {"ArrowDown", 0x28},
    {"ArrowLeft", 0x25},
    {"ArrowRight", 0x27},
    {"Insert", 0x2D},
    {"Delete", 0x2E},
    {"F1", 0x70},
    {"F2", 0x71},
    {"F3", 0x72},
    {"F4", 0x73},
    {"F5", 0x74},
    {"F6", 0x75},
    {"F7", 0x76},
    {"F8", 0x77},
    {"F9", 0x78},
    {"F10", 0x79},
    {"F11", 0x7A},
    {"F12", 0x7B},
    {"Digit0", '0'},
    {"Digit1", '1'},
    {"Digit2", '2'},
    {"Digit3", '3'},
    {"Digit4", '4'},
    {"Digit5", '5'},
    {"Digit6", '6'},
    {"Digit7", '7'},
    {"Digit8", '8'},
    {"Digit9", '9'},
}};

struct Letter {
    char32_t lower;
    char32_t upper;
};
constexpr std::array<Letter, 5> kMachineLetters = {{
    {U'á', U'Á'},
    {U'é', U'É'},
    {U'ó', U'Ó'},
    {U'ö', U'Ö'},
    {U'ü', U'Ü'},
}};

// The one character of a key's text, 0 when it is a name ("Shift") or empty.
char32_t single_character(std::string_view key) {
    if (key.size() == 1) return static_cast<unsigned char>(key[0]);
    if (key.size() != 2) return 0;
    const auto b0 = static_cast<unsigned char>(key[0]), b1 = static_cast<unsigned char>(key[1]);
    if ((b0 & 0xE0) != 0xC0 || (b1 & 0xC0) != 0x80) return 0;
    return static_cast<char32_t>((b0 & 0x1F) << 6 | (b1 & 0x3F));
}

// The machine key of a letter the machine has a key of its own for, as the ROM's
// layout types it without ALT.
unsigned machine_letter(char32_t c) {
    for (const Letter& l : kMachineLetters) {
        if (c != l.lower && c != l.upper) continue;
        const auto stroke = typing_stroke(l.upper);
        return stroke && !stroke->alt ? stroke->vk : 0;
    }
    return 0;
}

unsigned by_layout(std::string_view key) {
    const char32_t c = single_character(key);
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return machine_letter(c);
}

unsigned by_position(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<unsigned char>(code[3]);
    for (const Position& p : kPositions)
        if (p.code == code) return p.vk;
    return 0;
}

}  // namespace

unsigned web_vk_for_key(std::string_view key, std::string_view code) {
    if (const unsigned vk = by_layout(key)) return vk;
    return by_position(code);
}
