/*
 * Turns host key events into `vk` codes and typed characters. Two tables indexed by evdev code do
 * the main work, one by key position and one fitted to the host's layout; where a table gives 0,
 * the event's Qt key decides. vk_for_key_event uses the table that the key mode selects, while
 * keymap_host_key reports the codes of both along with the character. A pending dead key is kept
 * in the shared Mapping between calls, so events have to be passed in the order they were typed.
 * keymap_describe reads a table the other way round, from machine key to host keys.
 */
#include "keymap.h"

#include <Qt>
#include <array>
#include <utility>

#include "keyboard.h"
#include "typing.h"

namespace {

// `code` is an evdev position, the index into a KeyTable, and not a `vk` code.
struct Name {
    unsigned code;
    const char* name;
};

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
// A row left out of the table would still compile, with a zero at the end and the later keys
// shifted by one; these three spots catch that.
static_assert(kMainBlock[30] == 'A' && kMainBlock[57] == vk::Space && kMainBlock[86] == vk::Oem102);

// `code` is an evdev code in kExtended, but a PC scan code in the Windows branch of code_of_event.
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
// Qt names a key by the symbol it gives, so the shifted symbols of a US keyboard are listed with
// their keys: Shift with 1 arrives as Key_Exclam and has to give '1'. Letters, digits and function
// keys are absent because vk_from_qt_key computes them.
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

// The character an X keysym types; 0 when it is none.
char32_t keysym_character(uint32_t keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return keysym;  // Latin-1 keysyms are their characters
    // Unicode keysyms are the code point plus 0x01000000: 0x01000151 gives 0x151, which is ő.
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) return keysym - 0x01000000;
    // These two older keysyms are not equal to their characters' code points, so they are
    // translated one by one.
    if (keysym == 0x1F5) return U'ő';
    if (keysym == 0x1FB) return U'ű';
    return 0;
}

// The capital of the character a keysym types, for the keys' labels; 0 when unknown.
char32_t keysym_label(uint32_t keysym) {
    char32_t c = keysym_character(keysym);
    // A space would be an invisible label.
    if (c == ' ') return 0;
    // Latin-1 capitals lie 0x20 below their small letters, as á 0xE1 and Á 0xC1 do. 0xF7 is the
    // division sign and has no capital, and that of 0xFF is outside Latin-1.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c -= 0x20;
    // Here the capital is the code point just before: Ő is 0x150 and ő is 0x151.
    if (c == U'ő' || c == U'ű') c -= 1;
    return c;
}

// Sources are tried in order: a fixed name, the layout's own label, the US label, then the letter
// or digit of the position. The result is empty when none applies. `e` must be below 256, since it
// indexes the keysyms.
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
    if (e < kMainBlock.size() && keys_letter_or_digit(kMainBlock[e]))
        return std::string(1, static_cast<char>(kMainBlock[e]));
    return {};
}

// What a dead key and the key after it type: the machine's accented letters, and the
// mark itself after a space or the dead key again.
struct Composed {
    int dead;
    char32_t base, result;
};
// A result of 0 marks an accent that has no character to give by itself. The row is still needed:
// without it compose would return the space, and the key after the accent would type one.
constexpr std::array<Composed, 30> kComposed = {{
    {Qt::Key_Dead_Acute, U'a', U'á'},       {Qt::Key_Dead_Acute, U'A', U'Á'},
    {Qt::Key_Dead_Acute, U'e', U'é'},       {Qt::Key_Dead_Acute, U'E', U'É'},
    {Qt::Key_Dead_Acute, U'i', U'í'},       {Qt::Key_Dead_Acute, U'I', U'Í'},
    {Qt::Key_Dead_Acute, U'o', U'ó'},       {Qt::Key_Dead_Acute, U'O', U'Ó'},
    {Qt::Key_Dead_Acute, U'u', U'ú'},       {Qt::Key_Dead_Acute, U'U', U'Ú'},
    {Qt::Key_Dead_Acute, U' ', U'\''},      {Qt::Key_Dead_Doubleacute, U'o', U'ő'},
    {Qt::Key_Dead_Doubleacute, U'O', U'Ő'}, {Qt::Key_Dead_Doubleacute, U'u', U'ű'},
    {Qt::Key_Dead_Doubleacute, U'U', U'Ű'}, {Qt::Key_Dead_Diaeresis, U'o', U'ö'},
    {Qt::Key_Dead_Diaeresis, U'O', U'Ö'},   {Qt::Key_Dead_Diaeresis, U'u', U'ü'},
    {Qt::Key_Dead_Diaeresis, U'U', U'Ü'},   {Qt::Key_Dead_Diaeresis, U' ', U'"'},
    {Qt::Key_Dead_Grave, U' ', U'`'},       {Qt::Key_Dead_Circumflex, U' ', U'^'},
    {Qt::Key_Dead_Tilde, U' ', U'~'},       {Qt::Key_Dead_Caron, U' ', 0},
    {Qt::Key_Dead_Breve, U' ', 0},          {Qt::Key_Dead_Abovering, U' ', 0},
    {Qt::Key_Dead_Ogonek, U' ', 0},         {Qt::Key_Dead_Abovedot, U' ', 0},
    {Qt::Key_Dead_Cedilla, U' ', 0},        {Qt::Key_Dead_Macron, U' ', 0},
}};

// Relies on Qt numbering its dead keys in one unbroken range.
bool dead_key(int qt_key) {
    return qt_key >= Qt::Key_Dead_Grave && qt_key <= Qt::Key_Dead_Longsolidusoverlay;
}

// `layout` has meaning only once `have_layout` is set; `position` is filled from the start.
struct Mapping {
    bool have_layout = false;
    KeyTable layout;
    KeyTable position;
    int dead = 0;  // the dead key pressed last, waiting for the key it marks
};
Mapping& mapping() {
    // Built at the first call, so it does not depend on the order in which static objects are
    // initialised.
    static Mapping m = [] {
        Mapping made;
        made.position = key_table_by_position();
        return made;
    }();
    return m;
}

// The character after a dead key: composed with it where that gives one; otherwise the
// key's own, the mark being dropped.
char32_t compose(int dead, char32_t c) {
    for (const Composed& k : kComposed)
        if (k.dead == dead && k.base == c) return k.result;
    return c;
}

}  // namespace

// Gives 0 for a key with no counterpart. A zero inside the main block is final; kExtended holds
// only codes from 96 up.
unsigned vk_from_evdev(uint32_t code) {
    if (code < kMainBlock.size()) return kMainBlock[code];
    for (const auto& e : kExtended)
        if (e.code == code) return e.vk;
    return 0;
}

unsigned vk_from_qt_key(int key) {
    // Digits, letters and function keys run in sequence on both sides, so an offset is enough:
    // Key_F5 gives vk::F1 + 4.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<unsigned>('0' + key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned>('A' + key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<unsigned>(vk::F1 + key - Qt::Key_F1);
    for (const auto& k : kQtKeys)
        if (k.key == key) return k.vk;
    return 0;
}

// The code of a key event's key in `table`, or by its Qt key when the scan code says
// nothing.
unsigned code_of_event(uint32_t native_scan_code, int qt_key, const KeyTable& table) {
#if defined(Q_OS_WIN)
    (void)table;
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
    // These PC scan codes equal the evdev codes. The others are kept out, since a larger one could
    // match an unrelated evdev number in kExtended.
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
    (void)table;
#else
    // X11 and Wayland key codes are the evdev codes plus 8.
    const unsigned code =
        native_scan_code >= 8 && native_scan_code < 264 ? table.code[native_scan_code - 8] : 0;
#endif
    // On X11 the A key arrives as 38, so entry 30 of the table is read. A scan code outside the
    // range, or an entry of 0, leaves the choice to the Qt key.
    return code != 0 ? code : vk_from_qt_key(qt_key);
}

// A keysym that types no character is passed on as character 0.
unsigned vk_from_keysym(uint32_t keysym) {
    return keys_machine_letter(keysym_character(keysym));
}

KeyTable key_table_by_position() {
    KeyTable t;
    for (uint32_t e = 0; e < t.code.size(); ++e) t.code[e] = static_cast<uint8_t>(vk_from_evdev(e));
    return t;
}

KeyTable key_table_for_layout(const std::array<uint32_t, 256>& keysyms) {
    // Starting from the positions means that keys which type no character, such as Enter and the
    // arrows, keep their place in every layout.
    KeyTable t = key_table_by_position();
    t.keysym = keysyms;
    std::array<LayoutKey, kMainBlock.size()> keys{};
    std::array<uint32_t, kMainBlock.size()> at{};  // each key's evdev position
    size_t n = 0;
    for (uint32_t e = 1; e < kMainBlock.size(); ++e) {
        if (!keys_character_key(t.code[e])) continue;
        // The character keys are packed without gaps for keys_layout, each with its code by
        // position, the machine letter of its keysym and whether the layout has a keysym there at
        // all.
        keys[n] = {t.code[e], vk_from_keysym(keysyms[e]), keysyms[e] != 0};
        at[n++] = e;
    }
    std::array<unsigned, kMainBlock.size()> codes{};
    keys_layout(std::span(keys).first(n), std::span(codes).first(n));
    // `codes` follows the packed order, and `at` leads each result back to its evdev position.
    for (size_t i = 0; i < n; ++i) t.code[at[i]] = static_cast<uint8_t>(codes[i]);
    return t;
}

void keymap_use_layout(const KeyTable& table) {
    // The table is copied, so the caller need not keep its own.
    mapping().layout = table;
    mapping().have_layout = true;
}

// Character mode falls back to positions until a layout has been given. The reference is to shared
// state, and a later keymap_use_layout changes what it shows.
const KeyTable& keymap_table() {
    Mapping& m = mapping();
    if (keys_mode() == KeyMode::Character && m.have_layout) return m.layout;
    return m.position;
}

unsigned vk_for_key_event(uint32_t native_scan_code, int qt_key) {
    return code_of_event(native_scan_code, qt_key, keymap_table());
}

HostKey keymap_host_key(const KeyEvent& e) {
    Mapping& m = mapping();
    HostKey k;
    // The top bit keeps the two kinds of number apart: scan code 0x41 stays 0x41, while Key_A
    // without a scan code becomes 0x80000041.
    k.id = e.native_scan_code != 0 ? e.native_scan_code
                                   : 0x80000000u | static_cast<uint32_t>(e.qt_key);
    // Both codes are found whatever the key mode is; with no layout given they are the same.
    k.position = code_of_event(e.native_scan_code, e.qt_key, m.position);
    k.layout = code_of_event(e.native_scan_code, e.qt_key, m.have_layout ? m.layout : m.position);
    k.repeat = e.repeat;
    // A release carries no character and leaves a pending dead key alone.
    if (!e.down) return k;
    if (dead_key(e.qt_key)) {
        if (!e.repeat && m.dead == e.qt_key) {
            // The same dead key twice gives its mark, as a space after it does.
            m.dead = 0;
            k.character = compose(e.qt_key, U' ');
        } else if (!e.repeat) {
            // A different dead key replaces the one that was waiting. Repeats of a held one reach
            // neither branch, so holding it neither completes nor changes the accent.
            m.dead = e.qt_key;
        }
        // With the acute accent, the first press has no character and is reported as dead; the
        // second gives an apostrophe and is not.
        k.dead = k.character == 0;
        return k;
    }
    // Ctrl is the machine's ALT: with it a key goes by its place. AltGr, which some
    // systems report as Ctrl with Alt, still types its character.
    if (e.control && !e.alt) return k;
    // Shift gives no text and returns here with the dead key still pending, so acute, Shift and A
    // together type Á.
    if (e.text.size() != 1) return k;
    k.character = e.text[0];
    // The pending key is used up even when it does not combine: acute then x types a plain x, and
    // the letter after that is unaffected.
    if (m.dead != 0 && !e.repeat) k.character = compose(std::exchange(m.dead, 0), k.character);
    return k;
}

// The next character is then typed as it is, without the accent that was waiting.
void keymap_forget_dead_key() {
    mapping().dead = 0;
}

std::vector<std::string> keymap_describe(const KeyTable& table) {
    std::vector<std::string> lines;
    std::array<bool, 256> done{};
    for (const uint32_t code : kb_matrix) {
        // Empty matrix places are skipped, and a code found at several places is listed once.
        if (code == 0 || done[code]) continue;
        done[code] = true;
        const std::string machine(keyboard_key_name(code));
        std::string hosts;
        bool differs = false;
        for (uint32_t e = 0; e < 256; ++e) {
            // Backspace is counted as the machine's left key, so that key's line names Backspace
            // besides the left arrow.
            const unsigned c = table.code[e] == vk::Back ? unsigned{vk::Left} : table.code[e];
            if (c != code) continue;
            const std::string name = host_key_name(table, e);
            if (name.empty()) continue;
            differs = differs || name != machine;
            hosts += (hosts.empty() ? "" : ", ") + name;
        }
        // A machine key that no named host key reaches is always listed. One whose host keys all
        // bear its own name is left out, so an A typed by A gives no line.
        if (hosts.empty())
            lines.push_back(machine + "  \u2190  (nincs)");
        else if (differs)
            lines.push_back(machine + "  \u2190  " + hosts);
    }
    return lines;
}
