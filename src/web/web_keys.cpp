/*
 * Turns browser key events and the on-screen keyboard's codes into HostKey records. A browser
 * event is looked up by its code name for its identity and its key code by place, and by its text
 * for the character it types. The tables of names drive these lookups, and the position of a name
 * in kCharacterKeys is also its slot in the shared layout table. web_keys_use_layout fills that
 * table and web_host_key reads it for each event, falling back to the event's own symbol where a
 * slot is 0, so events work before a layout is told and after web_keys_clear.
 */
#include "web_keys.h"

#include <array>

#include "key_codes.h"
#include "keys.h"

namespace {

// Several names may share one vk, as ShiftLeft and ShiftRight do; key_id still tells such keys
// apart, since it goes by the entry and not by the vk.
struct Position {
    std::string_view code;
    unsigned vk;
};

// The positions of the PC keyboard, as a US layout names them.
constexpr std::array<Position, 58> kPositions = {{
    {"Escape", vk::Escape},
    {"Minus", vk::OemMinus},
    {"Equal", vk::OemPlus},
    {"Backspace", vk::Back},
    {"Tab", vk::Tab},
    {"BracketLeft", vk::Oem4},
    {"BracketRight", vk::Oem6},
    {"Enter", vk::Return},
    {"NumpadEnter", vk::Return},
    {"ControlLeft", vk::Control},
    {"ControlRight", vk::Control},
    {"Semicolon", vk::Oem1},
    {"Quote", vk::Oem7},
    {"Backquote", vk::Oem3},
    {"ShiftLeft", vk::Shift},
    {"ShiftRight", vk::Shift},
    {"Backslash", vk::Oem5},
    {"Comma", vk::OemComma},
    {"Period", vk::OemPeriod},
    {"Slash", vk::Oem2},
    {"AltLeft", vk::Menu},
    {"AltRight", vk::Menu},
    {"Space", vk::Space},
    {"CapsLock", vk::Capital},
    {"IntlBackslash", vk::Oem102},
    {"Pause", vk::Pause},
    {"Home", vk::Home},
    {"End", vk::End},
    {"PageUp", vk::Prior},
    {"PageDown", vk::Next},
    {"ArrowUp", vk::Up},
    {"ArrowDown", vk::Down},
    {"ArrowLeft", vk::Left},
    {"ArrowRight", vk::Right},
    {"Insert", vk::Insert},
    {"Delete", vk::Delete},
    {"F1", vk::F1},
    {"F2", vk::F2},
    {"F3", vk::F3},
    {"F4", vk::F4},
    {"F5", vk::F5},
    {"F6", vk::F6},
    {"F7", vk::F7},
    {"F8", vk::F8},
    {"F9", vk::F9},
    {"F10", vk::F10},
    {"F11", vk::F11},
    {"F12", vk::F12},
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

// The one character of a key's text (UTF-8), 0 when it is a name ("Shift") or empty.
char32_t single_character(std::string_view key) {
    if (key.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(key[0]);
    const size_t length = b0 < 0x80             ? 1
                          : (b0 & 0xE0) == 0xC0 ? 2
                          : (b0 & 0xF0) == 0xE0 ? 3
                          : (b0 & 0xF8) == 0xF0 ? 4
                                                : 0;
    // The first byte fixes how long a lone character must be: "Shift" starts with a one-byte
    // character but has five bytes, so it counts as a name.
    if (length == 0 || key.size() != length) return 0;
    // The shift leaves the payload bits of the first byte: for "é" (C3 A9) the mask is 0x1F,
    // giving 3, and the loop then makes 3 << 6 | 0x29 = 0xE9.
    char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(key[i]);
        if ((b & 0xC0) != 0x80) return 0;
        c = c << 6 | (b & 0x3F);
    }
    return c;
}

unsigned by_layout(std::string_view key) {
    return keys_machine_letter(single_character(key));
}

unsigned by_position(std::string_view code) {
    // Letters need no table entry, as their key code is the capital itself: "KeyQ" gives 'Q'.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<unsigned char>(code[3]);
    for (const Position& p : kPositions)
        if (p.code == code) return p.vk;
    return 0;
}

// The keys of the main block that carry characters, in the order of their scan codes.
constexpr std::array<std::string_view, 48> kCharacterKeys = {
    "Digit1",    "Digit2",      "Digit3",       "Digit4", "Digit5", "Digit6",        "Digit7",
    "Digit8",    "Digit9",      "Digit0",       "Minus",  "Equal",  "KeyQ",          "KeyW",
    "KeyE",      "KeyR",        "KeyT",         "KeyY",   "KeyU",   "KeyI",          "KeyO",
    "KeyP",      "BracketLeft", "BracketRight", "KeyA",   "KeyS",   "KeyD",          "KeyF",
    "KeyG",      "KeyH",        "KeyJ",         "KeyK",   "KeyL",   "Semicolon",     "Quote",
    "Backquote", "Backslash",   "KeyZ",         "KeyX",   "KeyC",   "KeyV",          "KeyB",
    "KeyN",      "KeyM",        "Comma",        "Period", "Slash",  "IntlBackslash",
};
// The key code each character key gives while letters follow the layout, as the
// browser told it; 0 where it told nothing, and the event's symbol decides.
struct Layout {
    // Indexed like kCharacterKeys, so slot 0 belongs to Digit1; reordering the names also changes
    // which id key_id gives each key.
    std::array<unsigned, kCharacterKeys.size()> code{};
};
Layout layout;

int character_key_index(std::string_view code) {
    for (size_t i = 0; i < kCharacterKeys.size(); ++i)
        if (kCharacterKeys[i] == code) return static_cast<int>(i);
    return -1;
}

// A key's identity, the same at its press and its release: its place in the tables,
// or a hash of its name.
uint32_t key_id(std::string_view code) {
    // Digits and punctuation stand in both tables. The character table is asked first, so such a
    // key gets one id, from 0x100 to 0x12F; the other places get 0x200 to 0x239.
    if (const int i = character_key_index(code); i >= 0) return 0x100u + static_cast<uint32_t>(i);
    for (size_t i = 0; i < kPositions.size(); ++i)
        if (kPositions[i].code == code) return 0x200u + static_cast<uint32_t>(i);
    // An FNV-1a hash for names in neither table. Setting bit 16 keeps the result at 0x10000 or
    // above, clear of the table ids.
    uint32_t h = 2166136261u;
    for (const char c : code) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h | 0x10000u;
}

// On-screen keys get ids from here up, so holding one is not confused with the same key held on
// the host's keyboard. Codes must stay below 0xF000 to keep clear of the hashed ids.
constexpr uint32_t kMachineKeyIds = 0x1000u;

}  // namespace

unsigned web_key_position(std::string_view code) {
    return by_position(code);
}

HostKey web_host_key(std::string_view key, std::string_view code, bool ctrl, bool repeat) {
    HostKey k;
    k.id = key_id(code);
    k.position = by_position(code);
    const int i = character_key_index(code);
    // A code from the told layout wins over the event's symbol.
    k.layout = i >= 0 && layout.code[i] != 0 ? layout.code[i] : by_layout(key);
    k.repeat = repeat;
    k.dead = key == "Dead";
    // With ctrl or a dead key the character keeps its default, leaving the key to its layout or
    // position code.
    if (!ctrl && !k.dead) k.character = single_character(key);
    return k;
}

HostKey web_machine_key(unsigned code) {
    HostKey k;
    k.id = kMachineKeyIds + code;
    k.position = code;
    return k;
}

void web_keys_use_layout(std::string_view lines) {
    constexpr size_t n = kCharacterKeys.size();
    std::array<LayoutKey, n> keys{};
    // Each key starts with its own place and as unknown, so keys_layout receives the whole table
    // even when the browser tells only some of the keys.
    for (size_t i = 0; i < n; ++i) keys[i] = {by_position(kCharacterKeys[i]), 0, false};
    while (!lines.empty()) {
        const size_t end = lines.find('\n');
        const std::string_view line = lines.substr(0, end);
        // The last line may lack its line break; the rest then becomes empty and the loop ends.
        lines = end == std::string_view::npos ? std::string_view{} : lines.substr(end + 1);
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const int i = character_key_index(line.substr(0, tab));
        if (i < 0) continue;
        // A key counts as known even when its symbol gives no machine letter. If a key is told
        // twice, the last line holds.
        keys[i].known = true;
        keys[i].given = by_layout(line.substr(tab + 1));
    }
    std::array<unsigned, n> codes{};
    keys_layout(keys, codes);
    // Every slot is rewritten, so nothing of an earlier layout survives; an empty text sets them
    // all to 0.
    for (size_t i = 0; i < n; ++i) layout.code[i] = keys[i].known ? codes[i] : 0;
}

void web_keys_clear() {
    keys_clear();
    layout = Layout{};
}
