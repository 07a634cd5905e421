// The web page's keys as the core's host keys: the character an event types, the
// layout's letters and digits, and the rest by place.
#include <gtest/gtest.h>

#include <vector>

#include "keyboard.h"
#include "typing.h"
#include "web_keys.h"

namespace {

// One key event and the key code expected of it: key is the text the event reports, code the name
// of the key's place on the keyboard. The last field only explains a failure.
struct Case {
    const char* key;
    const char* code;
    unsigned vk;
    const char* why;
};

// The machine's own letter keys, where the matrix has them.
const unsigned kMachineA = kb_matrix[8 * 4 + 2];    // Á
// The matrix is indexed by 4 * row + column, so this one is entry 39. Reading the codes from it
// keeps the tests in step with the matrix.
const unsigned kMachineE = kb_matrix[9 * 4 + 3];    // É
const unsigned kMachineO = kb_matrix[12 * 4 + 2];   // Ó
const unsigned kMachineOe = kb_matrix[12 * 4 + 3];  // Ö
const unsigned kMachineUe = kb_matrix[14 * 4 + 2];  // Ü

// The key code a key goes by where it types no character: the layout's letter or
// digit, else its place.
unsigned by_key(const char* key, const char* code) {
    // Neither of the two flags is set, so this asks about the key alone.
    const HostKey k = web_host_key(key, code, false, false);
    // A layout of 0 means the key gave no letter or digit, and only then does the place decide.
    // "z" on KeyY gives 'Z' from the layout, while ";" on Semicolon falls through to 0xBA.
    return k.layout != 0 ? k.layout : k.position;
}

TEST(WebKeys, LayoutForLettersAndDigitsPositionForTheRest) {
    // A letter the machine has a key for wins over the place, so "ö" on Digit0 is not the 0 key. A
    // symbol on a digit or letter key still gives that key: "!" on Digit1 is '1' and "€" on KeyE
    // is 'E'.
    const Case cases[] = {
        {"a", "KeyA", 'A', "a letter"},
        {"A", "KeyA", 'A', "a shifted letter"},
        {"z", "KeyY", 'Z', "a German layout swaps Y and Z"},
        {"y", "KeyZ", 'Y', "a German layout swaps Y and Z"},
        {"7", "Digit7", '7', "a digit"},
        {"0", "Backquote", '0', "the Hungarian 0 key"},
        {"5", "Numpad5", '5', "the keypad with Num Lock"},
        {"!", "Digit1", '1', "a US shifted digit is its key"},
        {"&", "Digit1", '1', "a French digit row without Shift"},
        {"ö", "Digit0", kMachineOe, "the Hungarian Ö is the machine's Ö"},
        {"Ö", "Digit0", kMachineOe, "in either case"},
        {"ü", "Minus", kMachineUe, "the Hungarian Ü"},
        {"ó", "Equal", kMachineO, "the Hungarian Ó"},
        {"é", "Semicolon", kMachineE, "the Hungarian É"},
        {"á", "Quote", kMachineA, "the Hungarian Á"},
        {"ő", "BracketLeft", 0xDB, "a letter the machine has no key for goes by position"},
        {"í", "IntlBackslash", 0xE2, "a letter the machine has no key for goes by position"},
        {";", "Semicolon", 0xBA, "punctuation by position"},
        {"Dead", "Equal", 0xBB, "a dead key by position"},
        {"Shift", "ShiftRight", 0x10, "both Shift keys"},
        {"Control", "ControlRight", 0x11, "both Ctrl keys"},
        {"Enter", "NumpadEnter", 0x0D, "both Enter keys"},
        {"Backspace", "Backspace", 0x08, "Backspace"},
        {"ArrowLeft", "ArrowLeft", 0x25, "an arrow"},
        {"Delete", "Delete", 0x2E, "Delete"},
        {"F1", "F1", 0x70, "a function key"},
        {"Unidentified", "", 0, "no key"},
        {"€", "KeyE", 'E', "an AltGr symbol is its key's letter"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(by_key(c.key, c.code), c.vk) << c.key << " " << c.code << ": " << c.why;
}

// The Hungarian layout's unshifted symbols on the keys that differ from a US layout.
constexpr const char* kHungarian =
    "Backquote\t0\nDigit0\tö\nMinus\tü\nEqual\tó\nBracketLeft\tő\nBracketRight\tú\n"
    "Semicolon\té\nQuote\tá\nBackslash\tű\nIntlBackslash\tí\nKeyY\tz\nKeyZ\ty\n"
    "Comma\t,\nPeriod\t.\nSlash\t-\nKeyA\ta\nDigit1\t1\n";

TEST(WebKeys, MachineKeysALayoutsLettersPushAwayMoveToKeysTheMachineHasNoUseFor) {
    // The layout given to web_keys_use_layout() stays in force between calls, so the test clears
    // it at both ends. Otherwise the places expected by the other tests would be moved.
    web_keys_clear();
    web_keys_use_layout(kHungarian);
    // Here "á" on Quote means the machine's Á, so nothing on this keyboard would reach 0xDE, the
    // key that belongs to that place. BracketLeft types "ő", for which the machine has no key, so
    // it takes over 0xDE. Three more keys are filled in the same way, in the order of the first
    // four cases.
    const Case cases[] = {
        {"ő", "BracketLeft", 0xDE, "the colon key, pushed off by Á, comes first"},
        {"ú", "BracketRight", 0xBA, "then the semicolon key, pushed off by É"},
        {"ű", "Backslash", 0xBD, "then = and -, pushed off by Ü"},
        {"í", "IntlBackslash", 0xC0, "then ^, pushed off by the 0"},
        {"Ő", "BracketLeft", 0xDE, "shifted, the same key"},
        {"á", "Quote", kMachineA, "the letter keeps the layout's meaning"},
        {"0", "Backquote", '0', "so does the digit"},
        {"-", "Slash", 0xBF, "a key no letter took stays at its place"},
        {",", "Comma", 0xBC, "a key no letter took stays at its place"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(by_key(c.key, c.code), c.vk) << c.key << " " << c.code << ": " << c.why;

    // A new layout replaces the former one altogether: Backslash, which stood for 0xBD under the
    // Hungarian layout, is back at its own 0xDC.
    web_keys_use_layout("KeyA\ta\nQuote\t'\nBackslash\t\\\n");
    EXPECT_EQ(by_key("\\", "Backslash"), 0xDCu) << "a US layout moves nothing";
    EXPECT_EQ(by_key("'", "Quote"), 0xDEu);
    web_keys_clear();
}

TEST(WebKeys, AKeyTypesItsCharacterUnlessCtrlIsHeld) {
    // What one key event must type. A character of 0 means that it types nothing, and dead marks a
    // key that only affects the next one.
    struct Typed {
        const char* key;
        const char* code;
        bool ctrl;
        char32_t character;
        bool dead;
        const char* why;
    };
    // The character is a whole code point, not a byte: "ö" arrives as two bytes of UTF-8 and must
    // come out as one value. Names such as "Enter" are longer than one character and type nothing.
    // With Ctrl held the character is withheld even for a plain "c", which leaves the key to its
    // letter.
    const Typed cases[] = {
        {"a", "KeyA", false, U'a', false, "a letter"},
        {"\"", "Quote", false, U'"', false, "US Shift+'"},
        {"+", "Digit3", false, U'+', false, "Hungarian Shift+3"},
        {"\\", "KeyQ", false, U'\\', false, "Hungarian AltGr+Q"},
        {"ö", "Digit0", false, U'ö', false, "a Hungarian letter"},
        {"c", "KeyC", true, 0, false, "Ctrl is the machine's ALT: the key goes by its letter"},
        {"Dead", "Equal", false, 0, true, "a dead key only marks the next"},
        {"Enter", "Enter", false, 0, false, "a named key types nothing itself"},
        {"€", "KeyE", false, U'€', false, "a character the machine lacks, for the core to drop"},
    };
    for (const Typed& t : cases) {
        const HostKey k = web_host_key(t.key, t.code, t.ctrl, false);
        EXPECT_EQ(k.character, t.character) << t.why;
        EXPECT_EQ(k.dead, t.dead) << t.why;
    }
}

TEST(WebKeys, EachKeyIsItselfAtItsReleaseAndNoOtherKey) {
    // The list holds pairs that share a key code, such as the two Shift keys and the two Enter
    // keys, and also keys like MediaPlayPause, which need an id of their own as well.
    const char* const codes[] = {"KeyA",   "KeyZ",    "ShiftLeft",     "ShiftRight",
                                 "Digit1", "Numpad1", "Enter",         "NumpadEnter",
                                 "F1",     "Lang1",   "MediaPlayPause"};
    std::vector<uint32_t> ids;
    for (const char* c : codes) {
        const uint32_t press = web_host_key("x", c, false, false).id;
        // The text can change while a key is down: Shift+1 may be pressed as "!" and released as
        // "1". The id must therefore depend on the place alone, or the release would not find its
        // press and the key would stay down.
        EXPECT_EQ(web_host_key("X", c, true, false).id, press)
            << c << ": another symbol, the same key";
        // The id 0 must not be given to any of these keys.
        EXPECT_NE(press, 0u) << c;
        ids.push_back(press);
    }
    // Each of the 55 pairs of the 11 keys is compared once, so a failure names both keys.
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_NE(ids[i], ids[j]) << codes[i] << " " << codes[j];
    // If the two shared an id, letting go of one would release the other while it is still held.
    EXPECT_NE(web_machine_key(kb_matrix[8 * 4 + 1]).id, web_host_key("a", "KeyA", false, false).id)
        << "the on-screen A is not the host's A";
    // An on-screen key carries its matrix code straight through as the position, without any
    // layout lookup.
    EXPECT_EQ(web_machine_key(kMachineA).position, kMachineA);
}

}  // namespace
