#include "keymap.h"

#include <Qt>
#include <array>

#include "keyboard.h"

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

// Up to this many keys held at once; more are ignored until one is released.
constexpr int kHeld = 32;
struct Held {
    uint32_t physical;
    unsigned code;
};
struct KeyState {
    std::array<Held, kHeld> held{};
    int count = 0;
    std::array<uint8_t, 256> down{};  // keys holding each code
};
KeyState keys;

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
    const unsigned code = native_scan_code >= 8 ? vk_from_evdev(native_scan_code - 8) : 0;
#endif
    return code != 0 ? code : vk_from_qt_key(qt_key);
}

void keys_press(uint32_t physical, unsigned code) {
    if (code == 0 || code > 0xFF) return;
    for (int i = 0; i < keys.count; ++i)
        if (keys.held[i].physical == physical) return;  // auto-repeat
    if (keys.count == kHeld) return;
    keys.held[keys.count++] = {physical, code};
    ++keys.down[code];
    keyboard_keys_changed();
}

void keys_release(uint32_t physical, unsigned code) {
    for (int i = 0; i < keys.count; ++i)
        if (keys.held[i].physical == physical) return drop(i);
    // A key known only by its Qt key may come back as another one (Shift changed the
    // symbol in between): then its code finds it.
    for (int i = 0; i < keys.count; ++i)
        if (keys.held[i].code == code && !typed(keys.held[i])) return drop(i);
}

void keys_release_code(unsigned code) {
    for (int i = keys.count - 1; i >= 0; --i)
        if (keys.held[i].code == code && !typed(keys.held[i])) drop(i);
}

void keys_release_all() {
    for (int i = keys.count - 1; i >= 0; --i)
        if (!typed(keys.held[i])) drop(i);
}

void keys_type(unsigned code, bool down) {
    if (code == 0 || code > 0xFF) return;
    const uint32_t holder = kTyped | code;
    if (down) {
        keys_press(holder, code);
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
