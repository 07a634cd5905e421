// The web page's keys: letters and digits by the host layout, the rest by position.
#include <gtest/gtest.h>

#include "keyboard.h"
#include "memory.h"
#include "rom_symbols.h"
#include "typing.h"
#include "web_keys.h"

namespace {

struct Case {
    const char* key;
    const char* code;
    unsigned vk;
    const char* why;
};

// The machine's own letter keys, where the matrix has them.
const unsigned kMachineA = kb_matrix[8 * 4 + 2];    // Á
const unsigned kMachineE = kb_matrix[9 * 4 + 3];    // É
const unsigned kMachineO = kb_matrix[12 * 4 + 2];   // Ó
const unsigned kMachineOe = kb_matrix[12 * 4 + 3];  // Ö
const unsigned kMachineUe = kb_matrix[14 * 4 + 2];  // Ü

TEST(WebKeys, LayoutForLettersAndDigitsPositionForTheRest) {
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
        EXPECT_EQ(web_vk_for_key(c.key, c.code), c.vk) << c.key << " " << c.code << ": " << c.why;
}

// The Hungarian layout's unshifted symbols on the keys that differ from a US layout.
constexpr const char* kHungarian =
    "Backquote\t0\nDigit0\tö\nMinus\tü\nEqual\tó\nBracketLeft\tő\nBracketRight\tú\n"
    "Semicolon\té\nQuote\tá\nBackslash\tű\nIntlBackslash\tí\nKeyY\tz\nKeyZ\ty\n"
    "Comma\t,\nPeriod\t.\nSlash\t-\nKeyA\ta\nDigit1\t1\n";

TEST(WebKeys, MachineKeysALayoutsLettersPushAwayMoveToKeysTheMachineHasNoUseFor) {
    web_keys_clear();
    web_keys_use_layout(kHungarian);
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
        EXPECT_EQ(web_vk_for_key(c.key, c.code), c.vk) << c.key << " " << c.code << ": " << c.why;

    web_keys_use_layout("KeyA\ta\nQuote\t'\nBackslash\t\\\n");
    EXPECT_EQ(web_vk_for_key("\\", "Backslash"), 0xDCu) << "a US layout moves nothing";
    EXPECT_EQ(web_vk_for_key("'", "Quote"), 0xDEu);
    web_keys_clear();
}

// The ROM's scan count lives in RAM; a test moves it as the ROM's scans would.
class WebKeyState : public ::testing::Test {
  protected:
    void SetUp() override {
        web_keys_clear();
        scans(0);
    }
    void TearDown() override { web_keys_clear(); }
    static void scans(uint8_t n) { machine.memory[rom_symbol::KEY_SCANS] = n; }
};

TEST_F(WebKeyState, ATapIsHeldUntilTheRomHasScannedItTwice) {
    web_keys_press('A', 10);
    web_keys_release('A', 10);
    EXPECT_TRUE(web_keys_down('A'));
    scans(1);
    web_keys_frame(11);
    EXPECT_TRUE(web_keys_down('A')) << "one scan does not take a key";
    scans(2);
    web_keys_frame(12);
    EXPECT_FALSE(web_keys_down('A'));
}

TEST_F(WebKeyState, AKeyHeldLongEnoughGoesAtOnce) {
    web_keys_press('A', 10);
    scans(2);
    web_keys_release('A', 12);
    EXPECT_FALSE(web_keys_down('A'));
}

TEST_F(WebKeyState, WithoutScansATapIsHeldForAFewFrames) {
    web_keys_press('A', 10);
    web_keys_release('A', 10);
    web_keys_frame(10 + kUnscannedTapFrames - 1);
    EXPECT_TRUE(web_keys_down('A'));
    web_keys_frame(10 + kUnscannedTapFrames);
    EXPECT_FALSE(web_keys_down('A'));
}

TEST_F(WebKeyState, ScansThatStopAfterOneGiveUpAfterHalfASecond) {
    web_keys_press('A', 0);
    web_keys_release('A', 0);
    scans(1);
    web_keys_frame(24);
    EXPECT_TRUE(web_keys_down('A'));
    web_keys_frame(25);
    EXPECT_FALSE(web_keys_down('A'));
}

TEST_F(WebKeyState, TwoKeysHoldOneCodeUntilBothAreUp) {
    scans(2);
    web_keys_press(0x10, 0);  // left Shift
    web_keys_press(0x10, 0);  // right Shift
    scans(4);
    web_keys_release(0x10, 2);
    EXPECT_TRUE(web_keys_down(0x10));
    web_keys_release(0x10, 2);
    EXPECT_FALSE(web_keys_down(0x10));
    web_keys_release(0x10, 2);  // a release without a press changes nothing
    web_keys_press(0x10, 3);
    EXPECT_TRUE(web_keys_down(0x10));
}

TEST_F(WebKeyState, PressedAgainWhileItsTapIsHeldItStaysDown) {
    web_keys_press('A', 0);
    web_keys_release('A', 0);
    web_keys_press('A', 1);
    scans(2);
    web_keys_frame(2);
    EXPECT_TRUE(web_keys_down('A'));
    web_keys_release('A', 3);
    EXPECT_FALSE(web_keys_down('A'));
}

TEST_F(WebKeyState, AQuickShiftedKeyKeepsItsShiftUntilItIsTaken) {
    web_keys_press(0x10, 0);
    scans(5);
    web_keys_press('2', 5);
    web_keys_release('2', 5);
    web_keys_release(0x10, 5);
    EXPECT_TRUE(web_keys_down(0x10)) << "Shift, seen long ago, waits for the 2";
    scans(7);
    web_keys_frame(7);
    EXPECT_FALSE(web_keys_down('2'));
    EXPECT_FALSE(web_keys_down(0x10));
}

TEST_F(WebKeyState, LettingGoOfAllKeepsTheTypedOnes) {
    web_keys_type('B', true);
    web_keys_press('A', 0);
    web_keys_press(0x10, 0);
    web_keys_release('A', 0);
    web_keys_release_all();
    EXPECT_FALSE(web_keys_down('A'));
    EXPECT_FALSE(web_keys_down(0x10));
    EXPECT_TRUE(web_keys_down('B'));
    web_keys_type('B', false);
    EXPECT_FALSE(web_keys_down('B'));
}

}  // namespace
