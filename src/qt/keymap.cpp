#include "keymap.h"

#include <Qt>
#include <array>

#include "keyboard.h"
#include "typing.h"

namespace {

// Linux evdev codes 0-88: the PC keyboard's main block, in scan-code order.
constexpr std::array<uint8_t, 89> kMainBlock = {
    0,
    vk::Escape,
    '1',
    '2',
    '3',
    '4',
    '5',
    '6',
    '7',
    '8',
    '9',
    '0',
    vk::OemMinus,
    vk::OemPlus,
    vk::Back,
    vk::Tab,
    'Q',
    'W',
    'E',
    'R',
    'T',
    'Y',
    'U',
    'I',
    'O',
    'P',
    vk::Oem4,
    vk::Oem6,
    vk::Return,
    vk::Control,
    'A',
    'S',
    'D',
    'F',
    'G',
    'H',
    'J',
    'K',
    'L',
    vk::Oem1,
    vk::Oem7,
    vk::Oem3,
    vk::Shift,
    vk::Oem5,
    'Z',
    'X',
    'C',
    'V',
    'B',
    'N',
    'M',
    vk::OemComma,
    vk::OemPeriod,
    vk::Oem2,
    vk::Shift,
    0,
    vk::Menu,
    vk::Space,
    vk::Capital,
    0x70,
    0x71,
    0x72,
    0x73,
    0x74,
    0x75,
    0x76,
    0x77,
    0x78,
    0x79,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    vk::Oem102,
    0x7A,
    0x7B,
};
static_assert(kMainBlock[30] == 'A' && kMainBlock[57] == vk::Space && kMainBlock[86] == vk::Oem102);

struct Extended {
    uint32_t code;
    unsigned vk;
};
// Navigation keys and the right-hand modifiers, beyond the main block.
constexpr std::array<Extended, 15> kExtended = {{
    {96, vk::Return},   // keypad Enter
    {97, vk::Control},  // right Ctrl
    {100, vk::Menu},    // right Alt
    {102, vk::Home},
    {103, vk::Up},
    {104, vk::Prior},
    {105, vk::Left},
    {106, vk::Right},
    {107, vk::End},
    {108, vk::Down},
    {109, vk::Next},
    {110, vk::Insert},
    {111, vk::Delete},
    {119, vk::Pause},
    {127, 0x5D},  // context menu key
}};

struct QtKey {
    int key;
    unsigned vk;
};
constexpr std::array<QtKey, 48> kQtKeys = {{
    {Qt::Key_Escape, vk::Escape},
    {Qt::Key_Tab, vk::Tab},
    {Qt::Key_Backtab, vk::Tab},
    {Qt::Key_Backspace, vk::Back},
    {Qt::Key_Return, vk::Return},
    {Qt::Key_Enter, vk::Return},
    {Qt::Key_Insert, vk::Insert},
    {Qt::Key_Delete, vk::Delete},
    {Qt::Key_Pause, vk::Pause},
    {Qt::Key_Home, vk::Home},
    {Qt::Key_End, vk::End},
    {Qt::Key_Left, vk::Left},
    {Qt::Key_Up, vk::Up},
    {Qt::Key_Right, vk::Right},
    {Qt::Key_Down, vk::Down},
    {Qt::Key_PageUp, vk::Prior},
    {Qt::Key_PageDown, vk::Next},
    {Qt::Key_Shift, vk::Shift},
    {Qt::Key_Control, vk::Control},
    {Qt::Key_Alt, vk::Menu},
    {Qt::Key_CapsLock, vk::Capital},
    {Qt::Key_Space, vk::Space},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Minus, vk::OemMinus},
    {Qt::Key_Underscore, vk::OemMinus},
    {Qt::Key_Equal, vk::OemPlus},
    {Qt::Key_Plus, vk::OemPlus},
    {Qt::Key_BracketLeft, vk::Oem4},
    {Qt::Key_BraceLeft, vk::Oem4},
    {Qt::Key_BracketRight, vk::Oem6},
    {Qt::Key_BraceRight, vk::Oem6},
    {Qt::Key_Semicolon, vk::Oem1},
    {Qt::Key_Colon, vk::Oem1},
    {Qt::Key_Apostrophe, vk::Oem7},
    {Qt::Key_QuoteDbl, vk::Oem7},
    {Qt::Key_Comma, vk::OemComma},
    {Qt::Key_Period, vk::OemPeriod},
    {Qt::Key_Slash, vk::Oem2},
    {Qt::Key_QuoteLeft, vk::Oem3},
}};

// The accented letters of the machine's keyboard: the X keysyms of the small and the
// capital letter, and the code of the machine key.
struct Accented {
    uint32_t lower, upper;
    unsigned vk;
};
constexpr std::array<Accented, 5> kAccented = {{
    {0xE1, 0xC1, vk::Delete},  // Á
    {0xE9, 0xC9, vk::End},     // É
    {0xF3, 0xD3, vk::Oem6},    // Ó
    {0xF6, 0xD6, vk::Oem4},    // Ö
    {0xFC, 0xDC, vk::Oem102},  // Ü
}};

// Machine keys that a layout letter can push off their key, the most needed first.
constexpr std::array<unsigned, 8> kDisplacedOrder = {
    vk::Oem7, vk::Oem1, vk::OemMinus, vk::Oem2, vk::OemComma, vk::OemPeriod, vk::Oem3, vk::OemPlus};

bool letter_or_digit(unsigned vk) {
    return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
}

// The keys of the main block that carry a character rather than a function.
bool character_key(unsigned vk) {
    if (letter_or_digit(vk)) return true;
    switch (vk) {
        case vk::Oem1:
        case vk::OemPlus:
        case vk::OemComma:
        case vk::OemMinus:
        case vk::OemPeriod:
        case vk::Oem2:
        case vk::Oem3:
        case vk::Oem4:
        case vk::Oem5:
        case vk::Oem6:
        case vk::Oem7:
        case vk::Oem102: return true;
        default: return false;
    }
}

bool in_matrix(unsigned vk) {
    for (uint32_t c : kb_matrix)
        if (c == vk) return true;
    return false;
}

struct Name {
    unsigned code;
    const char* name;
};
// The machine's keys as the keyboard picture labels them, where that is not the
// character itself.
constexpr std::array<Name, 26> kMachineNames = {{
    {vk::Down, "le"},      {vk::Up, "fel"},     {vk::Right, "jobb"}, {vk::Left, "bal"},
    {vk::Space, "szóköz"}, {vk::Return, "CR"},  {vk::OemPlus, "SH"}, {vk::Shift, "SH"},
    {vk::Control, "ALT"},  {vk::Tab, "F1"},     {vk::Capital, "F2"}, {vk::Oem7, ":"},
    {vk::Oem1, ";"},       {vk::OemComma, ","}, {vk::OemMinus, "="}, {vk::OemPeriod, "."},
    {vk::Oem2, "?"},       {vk::Oem3, "^"},     {vk::Delete, "Á"},   {vk::End, "É"},
    {vk::Oem6, "Ó"},       {vk::Oem4, "Ö"},     {vk::Oem102, "Ü"},   {vk::Back, "bal"},
    {vk::Escape, "Esc"},   {vk::Menu, "Alt"},
}};

// Host keys by evdev position that have no character of their own.
constexpr std::array<Name, 20> kHostNames = {{
    {14, "Backspace"},  {15, "Tab"},        {28, "Enter"},     {29, "bal Ctrl"},
    {42, "bal Shift"},  {54, "jobb Shift"}, {57, "szóköz"},    {58, "Caps Lock"},
    {96, "num. Enter"}, {97, "jobb Ctrl"},  {103, "fel nyíl"}, {105, "bal nyíl"},
    {106, "jobb nyíl"}, {108, "le nyíl"},   {107, "End"},      {111, "Delete"},
    {1, "Esc"},         {56, "bal Alt"},    {100, "jobb Alt"}, {102, "Home"},
}};

// What a US keyboard prints on the character keys that are not letters or digits.
constexpr std::array<Name, 12> kUsLabels = {{
    {12, "-"},
    {13, "="},
    {26, "["},
    {27, "]"},
    {39, ";"},
    {40, "'"},
    {41, "`"},
    {43, "\\"},
    {51, ","},
    {52, "."},
    {53, "/"},
    {86, "<>"},
}};

std::string machine_key_name(unsigned code) {
    for (const Name& n : kMachineNames)
        if (n.code == code) return n.name;
    return std::string(1, static_cast<char>(code));
}

// The capital of the character a keysym types, for the keys' labels; 0 when unknown.
char32_t keysym_label(uint32_t keysym) {
    char32_t c = 0;
    if ((keysym >= 0x21 && keysym <= 0x7E) || (keysym >= 0xA1 && keysym <= 0xFF))
        c = keysym;  // Latin-1 keysyms are their characters
    else if (keysym >= 0x01000100 && keysym <= 0x0100FFFF)
        c = keysym - 0x01000000;
    else if (keysym == 0x1F5 || keysym == 0x1FB)  // ő, ű
        c = keysym == 0x1F5 ? 0x151 : 0x171;
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c -= 0x20;
    if (c == 0x151 || c == 0x171) c -= 1;
    return c;
}

std::string host_key_name(const KeyTable& t, uint32_t e) {
    for (const Name& n : kHostNames)
        if (n.code == e) return n.name;
    std::string out;
    if (const char32_t c = keysym_label(t.keysym[e]); c != 0) {
        typing_append_utf8(out, c);
        return out;
    }
    for (const Name& n : kUsLabels)
        if (n.code == e) return n.name;
    if (e < kMainBlock.size() && letter_or_digit(kMainBlock[e]))
        return std::string(1, static_cast<char>(kMainBlock[e]));
    return {};
}

// Up to this many keys held at once; more are ignored until one is released.
constexpr int kHeld = 32;
struct Held {
    uint32_t physical;
    unsigned code;
    uint8_t pressed_at;  // the ROM's scan count when the key went down
};
struct Event {
    uint32_t physical;
    unsigned code;
    bool down;
};
constexpr int kQueue = 64;
struct KeyState {
    std::array<Held, kHeld> held{};
    int count = 0;
    std::array<uint8_t, 256> down{};  // keys holding each code
    // Host key events waiting for the ROM, oldest first.
    std::array<Event, kQueue> queue{};
    int queued = 0;
    int waited = 0;  // frames the oldest has waited
    unsigned released_code = 0;
    uint8_t released_at = 0;
};
KeyState keys;

struct Mapping {
    KeyMapping mapping = KeyMapping::Layout;
    bool have_layout = false;
    KeyTable layout;
    KeyTable position;
    bool position_made = false;
};
Mapping map;

// Holders of typed keys, which no scan code or Qt key value reaches.
constexpr uint32_t kTyped = 0x40000000u;

bool typed(const Held& h) {
    return (h.physical & 0xC0000000u) == kTyped;
}

void drop(int i) {
    --keys.down[keys.held[i].code];
    keys.held[i] = keys.held[--keys.count];
    keyboard_keys_changed();
}

int held_index(uint32_t physical) {
    for (int i = 0; i < keys.count; ++i)
        if (keys.held[i].physical == physical) return i;
    return -1;
}

void hold(uint32_t physical, unsigned code) {
    if (held_index(physical) >= 0) return;  // auto-repeat
    if (keys.count == kHeld) return;
    keys.held[keys.count++] = {physical, code, keyboard_scan_count()};
    ++keys.down[code];
    keyboard_keys_changed();
}

void let_go(uint32_t physical, unsigned code) {
    keys.released_code = code;
    keys.released_at = keyboard_scan_count();
    if (const int i = held_index(physical); i >= 0) return drop(i);
    // A key known only by its Qt key may come back as another one (Shift changed the
    // symbol in between): then its code finds it.
    for (int i = 0; i < keys.count; ++i)
        if (keys.held[i].code == code && !typed(keys.held[i])) return drop(i);
}

// A press waits until the ROM has seen the same key up, a release until it has taken it.
bool ready(const Event& e) {
    if (keys.waited >= kKeysMaxWaitFrames) return true;
    if (e.down) return e.code != keys.released_code || typing_key_seen_up(keys.released_at);
    const int i = held_index(e.physical);
    return i < 0 || typing_key_taken(keys.held[i].pressed_at);
}

void run_queue() {
    while (keys.queued > 0 && ready(keys.queue[0])) {
        const Event e = keys.queue[0];
        for (int i = 1; i < keys.queued; ++i) keys.queue[i - 1] = keys.queue[i];
        --keys.queued;
        keys.waited = 0;
        if (e.down)
            hold(e.physical, e.code);
        else
            let_go(e.physical, e.code);
    }
}

// Everything waiting applied now, in order.
void flush() {
    keys.waited = kKeysMaxWaitFrames;
    run_queue();
}

void enqueue(const Event& e) {
    if (keys.queued == kQueue) flush();  // the ROM is far behind
    if (keys.queued < kQueue) keys.queue[keys.queued++] = e;
    run_queue();
}

}  // namespace

unsigned vk_from_evdev(uint32_t code) {
    if (code < kMainBlock.size()) return kMainBlock[code];
    for (const auto& e : kExtended)
        if (e.code == code) return e.vk;
    return 0;
}

unsigned vk_from_qt_key(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<unsigned>('0' + key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned>('A' + key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<unsigned>(vk::F1 + key - Qt::Key_F1);
    for (const auto& k : kQtKeys)
        if (k.key == key) return k.vk;
    return 0;
}

unsigned vk_for_key_event(uint32_t native_scan_code, int qt_key) {
#if defined(Q_OS_WIN)
    // PC scan codes; the extended navigation keys carry bit 8 there.
    constexpr std::array<Extended, 11> kPcExtended = {{{0x11C, vk::Return},
                                                       {0x11D, vk::Control},
                                                       {0x138, vk::Menu},
                                                       {0x147, vk::Home},
                                                       {0x148, vk::Up},
                                                       {0x149, vk::Prior},
                                                       {0x14B, vk::Left},
                                                       {0x14D, vk::Right},
                                                       {0x14F, vk::End},
                                                       {0x150, vk::Down},
                                                       {0x151, vk::Next}}};
    unsigned code = 0;
    if (native_scan_code < 0x47 || native_scan_code == 0x56 || native_scan_code == 0x57 ||
        native_scan_code == 0x58)
        code = vk_from_evdev(native_scan_code);
    for (const auto& e : kPcExtended)
        if (e.code == native_scan_code) code = e.vk;
    if (native_scan_code == 0x152) code = vk::Insert;
    if (native_scan_code == 0x153) code = vk::Delete;
#elif defined(Q_OS_MACOS)
    unsigned code = 0;  // macOS key codes follow no PC order; the Qt key decides
    (void)native_scan_code;
#else
    // X11 and Wayland key codes are the evdev codes plus 8.
    const unsigned code = native_scan_code >= 8 && native_scan_code < 264
                              ? keymap_table().code[native_scan_code - 8]
                              : 0;
#endif
    return code != 0 ? code : vk_from_qt_key(qt_key);
}

unsigned vk_from_keysym(uint32_t keysym) {
    if (keysym >= 'a' && keysym <= 'z') return keysym - 'a' + 'A';
    if ((keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9')) return keysym;
    for (const auto& a : kAccented)
        if (a.lower == keysym || a.upper == keysym) return a.vk;
    return 0;
}

KeyTable key_table_by_position() {
    KeyTable t;
    for (uint32_t e = 0; e < t.code.size(); ++e) t.code[e] = static_cast<uint8_t>(vk_from_evdev(e));
    return t;
}

KeyTable key_table_for_layout(const std::array<uint32_t, 256>& keysyms) {
    KeyTable t = key_table_by_position();
    t.keysym = keysyms;
    std::array<bool, 256> claimed{};  // by position: the layout's symbol decides
    std::array<bool, 256> reached{};  // by code: a claimed key gives it
    const auto claim = [&](uint32_t e, unsigned code) {
        t.code[e] = static_cast<uint8_t>(code);
        claimed[e] = true;
        reached[code] = true;
    };
    for (uint32_t e = 0; e < 256; ++e) {
        const unsigned v = vk_from_keysym(keysyms[e]);
        if (letter_or_digit(v) && character_key(t.code[e])) claim(e, v);
    }
    // An accented letter takes a digit's place only when the layout has that digit
    // elsewhere (a Hungarian Ö lies where US keys have 0, and its 0 left of 1).
    for (uint32_t e = 0; e < 256; ++e) {
        const unsigned v = vk_from_keysym(keysyms[e]);
        if (v == 0 || letter_or_digit(v) || claimed[e] || !character_key(t.code[e])) continue;
        if (!letter_or_digit(t.code[e]) || reached[t.code[e]]) claim(e, v);
    }
    // Machine keys left without a key go to keys that give nothing of their own.
    std::array<bool, 256> given{};
    for (uint32_t e = 0; e < 256; ++e) given[t.code[e]] = true;
    size_t next = 0;
    for (uint32_t e = 1; e < kMainBlock.size() && next < kDisplacedOrder.size(); ++e) {
        const unsigned c = t.code[e];
        if (claimed[e] || !character_key(c) || (in_matrix(c) && !reached[c])) continue;
        while (next < kDisplacedOrder.size() &&
               (given[kDisplacedOrder[next]] || !in_matrix(kDisplacedOrder[next])))
            ++next;
        if (next == kDisplacedOrder.size()) break;
        t.code[e] = static_cast<uint8_t>(kDisplacedOrder[next]);
        given[kDisplacedOrder[next++]] = true;
    }
    return t;
}

void keymap_use_layout(const KeyTable& table) {
    map.layout = table;
    map.have_layout = true;
}

void keymap_set_mapping(KeyMapping mapping) {
    map.mapping = mapping;
}

KeyMapping keymap_mapping() {
    return map.mapping;
}

const KeyTable& keymap_table() {
    if (map.mapping == KeyMapping::Layout && map.have_layout) return map.layout;
    if (!map.position_made) {
        map.position = key_table_by_position();
        map.position_made = true;
    }
    return map.position;
}

std::vector<std::string> keymap_describe(const KeyTable& table) {
    std::vector<std::string> lines;
    std::array<bool, 256> done{};
    for (const uint32_t code : kb_matrix) {
        if (code == 0 || done[code]) continue;
        done[code] = true;
        const std::string machine = machine_key_name(code);
        std::string hosts;
        bool differs = false;
        for (uint32_t e = 0; e < 256; ++e) {
            const unsigned c = table.code[e] == vk::Back ? unsigned{vk::Left} : table.code[e];
            if (c != code) continue;
            const std::string name = host_key_name(table, e);
            if (name.empty()) continue;
            differs = differs || name != machine;
            hosts += (hosts.empty() ? "" : ", ") + name;
        }
        if (hosts.empty())
            lines.push_back(machine + "  \u2190  (nincs)");
        else if (differs)
            lines.push_back(machine + "  \u2190  " + hosts);
    }
    return lines;
}

void keys_press(uint32_t physical, unsigned code, bool rom_scans) {
    if (code == 0 || code > 0xFF) return;
    if (!rom_scans) return flush(), hold(physical, code);
    enqueue({physical, code, true});
}

void keys_release(uint32_t physical, unsigned code, bool rom_scans) {
    if (!rom_scans) return flush(), let_go(physical, code);
    enqueue({physical, code, false});
}

void keys_frame() {
    if (keys.queued == 0) return;
    ++keys.waited;
    run_queue();
}

void keys_release_code(unsigned code) {
    for (int i = keys.count - 1; i >= 0; --i)
        if (keys.held[i].code == code && !typed(keys.held[i])) drop(i);
}

void keys_release_all() {
    keys.queued = 0;
    keys.waited = 0;
    for (int i = keys.count - 1; i >= 0; --i)
        if (!typed(keys.held[i])) drop(i);
}

void keys_type(unsigned code, bool down) {
    if (code == 0 || code > 0xFF) return;
    const uint32_t holder = kTyped | code;
    if (down) {
        hold(holder, code);
        return;
    }
    for (int i = 0; i < keys.count; ++i)
        if (keys.held[i].physical == holder) return drop(i);
}

void keys_clear() {
    keys = KeyState{};
    keyboard_keys_changed();
}

bool keys_down(unsigned code) {
    return code < 256 && keys.down[code] != 0;
}
