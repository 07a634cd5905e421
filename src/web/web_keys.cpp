#include "web_keys.h"

#include <array>

#include "key_codes.h"
#include "keyboard.h"
#include "keys.h"
#include "typing.h"

namespace {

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

// The one character of a key's text, 0 when it is a name ("Shift") or empty.
char32_t single_character(std::string_view key) {
    if (key.size() == 1) return static_cast<unsigned char>(key[0]);
    if (key.size() != 2) return 0;
    const auto b0 = static_cast<unsigned char>(key[0]), b1 = static_cast<unsigned char>(key[1]);
    if ((b0 & 0xE0) != 0xC0 || (b1 & 0xC0) != 0x80) return 0;
    return static_cast<char32_t>((b0 & 0x1F) << 6 | (b1 & 0x3F));
}

unsigned by_layout(std::string_view key) {
    return keys_machine_letter(single_character(key));
}

// A held key is taken at the second scan that sees it; a scan count that has not moved
// at all means nothing reads keys through the ROM, and one that moved once and then
// stopped gives up after half a second.
constexpr uint32_t kLongestHold = 25;
constexpr size_t kMostWaiting = 32;

struct Code {
    uint8_t holders = 0;  // user keys holding it, those whose release waits included
    uint8_t pressed_scan = 0;
    uint32_t pressed_frame = 0;
    bool typed = false;
};
// Releases take effect in the order they came, each once its key has been seen: the
// Shift of a quick Shift+2 stays down until the 2 has been taken with it.
struct Keys {
    std::array<Code, 256> codes{};
    std::array<uint8_t, kMostWaiting> waiting{};
    size_t waiting_count = 0;
};
Keys keys;

bool seen(const Code& c, uint32_t frame) {
    const uint8_t scans = static_cast<uint8_t>(keyboard_scan_count() - c.pressed_scan);
    const uint32_t frames = frame - c.pressed_frame;
    if (scans >= kScansToTakeKey) return true;
    return frames >= (scans == 0 ? kUnscannedTapFrames : kLongestHold);
}

size_t waiting_releases(unsigned vk) {
    size_t n = 0;
    for (size_t i = 0; i < keys.waiting_count; ++i) n += keys.waiting[i] == vk;
    return n;
}

void drop_waiting(size_t at) {
    for (size_t i = at + 1; i < keys.waiting_count; ++i) keys.waiting[i - 1] = keys.waiting[i];
    --keys.waiting_count;
}

unsigned by_position(std::string_view code) {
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
// Where the host's layout puts a letter on the key of a machine key, that machine key
// moves to a key that carries nothing of the machine's: one whose symbol is no letter
// or digit of the machine and whose place holds no machine key, or one the layout
// gives elsewhere anyway.
struct Layout {
    std::array<unsigned, kCharacterKeys.size()> moved{};  // 0: the key's own place
};
Layout layout;

int character_key_index(std::string_view code) {
    for (size_t i = 0; i < kCharacterKeys.size(); ++i)
        if (kCharacterKeys[i] == code) return static_cast<int>(i);
    return -1;
}

}  // namespace

unsigned web_vk_for_key(std::string_view key, std::string_view code) {
    if (const unsigned vk = by_layout(key)) return vk;
    const int i = character_key_index(code);
    if (i >= 0 && layout.moved[i] != 0) return layout.moved[i];
    return by_position(code);
}

void web_keys_use_layout(std::string_view lines) {
    layout = Layout{};
    constexpr size_t n = kCharacterKeys.size();
    std::array<LayoutKey, n> keys{};
    for (size_t i = 0; i < n; ++i) keys[i] = {by_position(kCharacterKeys[i]), 0, false};
    while (!lines.empty()) {
        const size_t end = lines.find('\n');
        const std::string_view line = lines.substr(0, end);
        lines = end == std::string_view::npos ? std::string_view{} : lines.substr(end + 1);
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const int i = character_key_index(line.substr(0, tab));
        if (i < 0) continue;
        keys[i].known = true;
        keys[i].given = by_layout(line.substr(tab + 1));
    }
    std::array<unsigned, n> codes{};
    keys_layout(keys, codes);
    // A letter's key follows the event's own symbol; only the machine keys moved are kept.
    for (size_t i = 0; i < n; ++i)
        if (keys[i].given == 0 && codes[i] != keys[i].own) layout.moved[i] = codes[i];
}

void web_keys_press(unsigned vk, uint32_t frame) {
    if (vk == 0 || vk > 0xFF) return;
    // Pressed again while its release waits: the key simply stays down.
    for (size_t i = keys.waiting_count; i-- > 0;) {
        if (keys.waiting[i] == vk) return drop_waiting(i);
    }
    Code& c = keys.codes[vk];
    if (c.holders++ == 0) {
        c.pressed_scan = keyboard_scan_count();
        c.pressed_frame = frame;
    }
}

void web_keys_release(unsigned vk, uint32_t frame) {
    if (vk == 0 || vk > 0xFF) return;
    Code& c = keys.codes[vk];
    if (c.holders <= waiting_releases(vk)) return;  // not held
    if ((keys.waiting_count == 0 && seen(c, frame)) || keys.waiting_count == kMostWaiting)
        --c.holders;
    else
        keys.waiting[keys.waiting_count++] = static_cast<uint8_t>(vk);
}

void web_keys_frame(uint32_t frame) {
    while (keys.waiting_count > 0 && seen(keys.codes[keys.waiting[0]], frame)) {
        --keys.codes[keys.waiting[0]].holders;
        drop_waiting(0);
    }
}

void web_keys_release_all() {
    for (Code& c : keys.codes) c.holders = 0;
    keys.waiting_count = 0;
}

void web_keys_type(unsigned vk, bool down) {
    if (vk < 256) keys.codes[vk].typed = down;
}

bool web_keys_down(unsigned vk) {
    return vk < 256 && (keys.codes[vk].holders != 0 || keys.codes[vk].typed);
}

void web_keys_clear() {
    keys = Keys{};
    layout = Layout{};
}
