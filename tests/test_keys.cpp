// The host's keys as every host hands them to the machine: a key types its character
// by the machine keys that give it, or goes by its place; taps are held until the ROM
// has seen them; with the timer off a press is one press; the typing engine's keys
// share the table.
#include <gtest/gtest.h>

#include <string>

#include "frame.h"
#include "headless.h"
#include "key_codes.h"
#include "keyboard.h"
#include "keys.h"
#include "memory.h"
#include "rom_symbols.h"
#include "typing.h"

namespace {

class Keys : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_reset();
        headless_use_manual_clock(1'000'000);  // paced frames without waiting
        machine_power_on();
        frame_startup();  // the 50 Hz timer on
        keys_set_mode(KeyMode::Character);
    }
    void TearDown() override {
        keys_set_mode(KeyMode::Character);
        keys_clear();
        machine_power_on();
    }
    // The ROM scanning its keys `n` times, and the frame that follows.
    static void scans(int n) {
        machine.memory[rom_symbol::KEY_SCANS] =
            static_cast<uint8_t>(machine.memory[rom_symbol::KEY_SCANS] + n);
        keys_frame();
    }
    static HostKey by_place(uint32_t id, unsigned code) {
        HostKey k;
        k.id = id;
        k.position = code;
        return k;
    }
    static HostKey typing(uint32_t id, unsigned place, char32_t c) {
        HostKey k = by_place(id, place);
        k.character = c;
        return k;
    }
};

constexpr uint32_t kShiftKey = 50, kCharKey = 20;

TEST_F(Keys, ACharacterPressesTheMachineKeysThatTypeItWhateverShiftIsHeld) {
    struct Case {
        char32_t c;
        unsigned key;
        bool sh, alt;
    };
    const Case cases[] = {
        {U'A', 'A', false, false},
        {U'a', 'A', true, false},
        {U'+', vk::Oem1, true, false},  // SH with the ; key
        {U'=', vk::OemMinus, false, false},
        {U'-', vk::OemMinus, true, false},
        {U':', vk::Oem7, false, false},
        {U'"', '2', true, false},
        {U'[', '8', false, true},
        {U'{', '8', true, true},
        {U'\\', vk::Oem2, false, true},
        {U'~', vk::Oem3, false, true},
        {U'`', vk::Oem3, true, true},
        {U'Á', machine_key::AAcute, false, false},
        {U'ő', machine_key::ODiaeresis, true, true},
        {U'Í', 'I', false, true},
    };
    for (const bool shift_held : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.c) + (shift_held ? " with Shift held" : ""));
            keys_clear();
            if (shift_held) keys_press(by_place(kShiftKey, vk::Shift));
            keys_press(typing(kCharKey, '3', c.c));
            EXPECT_TRUE(keys_down(c.key));
            EXPECT_FALSE(keys_down('3')) << "the key's place does not count";
            EXPECT_EQ(keys_down(machine_key::Sh), c.sh);
            EXPECT_FALSE(keys_down(vk::OemPlus));
            EXPECT_EQ(keys_down(machine_key::Alt), c.alt);
        }
    }
    // Once the character is up, the host's Shift is the machine's SH again.
    keys_release(typing(kCharKey, '3', U'`'));
    scans(2);
    EXPECT_TRUE(keys_down(machine_key::Sh));
}

TEST_F(Keys, WhatTypesNoMachineCharacterGoesByPlaceOrNowhere) {
    // The euro sign and a dead key type nothing; a control character (Ctrl held) and a
    // key without a character go by the layout's key, else by the place.
    HostKey euro = typing(1, 'E', U'€');
    keys_press(euro);
    EXPECT_FALSE(keys_down('E'));
    HostKey dead = by_place(2, '9');
    dead.dead = true;
    keys_press(dead);
    EXPECT_FALSE(keys_down('9'));
    HostKey control = typing(3, 'Y', U'\x1a');
    control.layout = 'Z';
    keys_press(control);
    EXPECT_TRUE(keys_down('Z'));
    EXPECT_FALSE(keys_down('Y'));
    keys_press(by_place(4, vk::Return));
    EXPECT_TRUE(keys_down(vk::Return));

    // By position every key is its place: the character and the layout say nothing.
    keys_clear();
    keys_set_mode(KeyMode::Position);
    control.character = U'z';
    keys_press(control);
    keys_press(dead);
    EXPECT_TRUE(keys_down('Y'));
    EXPECT_TRUE(keys_down('9'));
    EXPECT_FALSE(keys_down('Z'));
    EXPECT_FALSE(keys_down(machine_key::Sh));
}

TEST_F(Keys, ATapIsHeldUntilTheRomHasSeenItAndTapsKeepTheirOrder) {
    // A tapped twice faster than the ROM scans; Shift let go before the first is seen.
    keys_set_mode(KeyMode::Position);
    keys_press(by_place(kShiftKey, vk::Shift));
    keys_press(by_place(38, 'A'));
    keys_release(by_place(kShiftKey, vk::Shift));
    keys_release(by_place(38, 'A'));
    keys_press(by_place(38, 'A'));
    keys_release(by_place(38, 'A'));
    EXPECT_TRUE(keys_down('A'));
    EXPECT_TRUE(keys_down(vk::Shift)) << "Shift with it, until A is seen";
    scans(1);
    EXPECT_TRUE(keys_down('A')) << "one scan is not yet a key";
    scans(1);
    EXPECT_FALSE(keys_down(vk::Shift));
    EXPECT_FALSE(keys_down('A')) << "A up, for a scan to see it so";
    scans(1);
    EXPECT_TRUE(keys_down('A')) << "the second A";
    scans(2);
    EXPECT_FALSE(keys_down('A'));

    // A ROM that reads no keys holds a tap a few frames at most.
    keys_press(by_place(56, 'B'));
    keys_release(by_place(56, 'B'));
    for (int i = 0; i < kKeysMaxWaitFrames - 1; ++i) keys_frame();
    EXPECT_TRUE(keys_down('B'));
    keys_frame();
    EXPECT_FALSE(keys_down('B'));

    // While the machine does not run, nothing waits.
    keys_press(by_place(56, 'B'), false);
    keys_release(by_place(56, 'B'), false);
    EXPECT_FALSE(keys_down('B'));
}

TEST_F(Keys, TheNextCharacterWaitsForTheLastToBeTakenAndThenReplacesIt) {
    // The ROM takes the lowest key down: the a still held would hide the b.
    keys_press(typing(1, 'A', U'a'));
    keys_press(typing(2, 'B', U'B'));
    EXPECT_TRUE(keys_down('A'));
    EXPECT_FALSE(keys_down('B'));
    scans(2);
    EXPECT_FALSE(keys_down('A')) << "taken, it goes up though the host key is held";
    EXPECT_TRUE(keys_down('B'));
    EXPECT_FALSE(keys_down(machine_key::Sh)) << "B is typed without SH";
    // The same machine key again waits until the ROM has seen it up.
    keys_press(typing(3, 'B', U'b'));
    scans(1);
    EXPECT_TRUE(keys_down('B')) << "the B before, not yet taken";
    EXPECT_FALSE(keys_down(machine_key::Sh));
    scans(1);
    EXPECT_FALSE(keys_down('B')) << "taken: up, for a scan to see it so";
    scans(1);
    EXPECT_TRUE(keys_down('B'));
    EXPECT_TRUE(keys_down(machine_key::Sh));
    // A held character repeats in the ROM as long as no other comes.
    scans(30);
    EXPECT_TRUE(keys_down('B'));
}

TEST_F(Keys, WithTheTimerOffAPressIsOnePressHoweverFastTheMachineRuns) {
    g_Timer = 0;
    keys_set_mode(KeyMode::Position);
    keys_press(by_place(kShiftKey, vk::Shift));
    keys_press(by_place(28, vk::Return));
    EXPECT_TRUE(keys_down(vk::Return));
    scans(2);
    EXPECT_FALSE(keys_down(vk::Return)) << "taken: up, though the host still holds it";
    EXPECT_TRUE(keys_down(vk::Shift)) << "a modifier stays as long as it is held";
    scans(20);
    EXPECT_FALSE(keys_down(vk::Return)) << "no repeat of the ROM's";
    // The host's own repeat presses it again.
    HostKey again = by_place(28, vk::Return);
    again.repeat = true;
    keys_press(again);
    EXPECT_TRUE(keys_down(vk::Return));
    keys_release(again);
    scans(2);
    EXPECT_FALSE(keys_down(vk::Return));

    // Paced, a repeat is nothing: the ROM repeats a held key itself.
    g_Timer = 1;
    keys_press(by_place(30, 'A'));
    scans(2);
    keys_press([] {
        HostKey k = by_place(30, 'A');
        k.repeat = true;
        return k;
    }());
    scans(5);
    EXPECT_TRUE(keys_down('A'));
}

TEST_F(Keys, TypedKeysShareTheTableWithTheHostKeys) {
    keys_set_mode(KeyMode::Position);
    // A host key and the typing engine both holding A: it is down until both let go,
    // and the engine's holder survives what releases the host keys.
    keys_type('A', true);
    keys_press(by_place(38, 'A'), false);
    keys_release(by_place(38, 'A'), false);
    EXPECT_TRUE(keys_down('A'));
    keys_press(by_place(38, 'A'), false);
    keys_release_all();
    EXPECT_TRUE(keys_down('A'));
    keys_type('A', false);
    EXPECT_FALSE(keys_down('A'));

    // The user's Shift let go for a paste: its real release later must not take the
    // engine's Shift with it.
    keys_press(by_place(kShiftKey, vk::Shift), false);
    keys_release_code(vk::Shift);
    EXPECT_FALSE(keys_down(vk::Shift));
    keys_type(vk::Shift, true);
    keys_release(by_place(kShiftKey, vk::Shift), false);
    EXPECT_TRUE(keys_down(vk::Shift));
    keys_type(vk::Shift, false);
    EXPECT_FALSE(keys_down(vk::Shift));

    keys_type('B', true);
    keys_clear();
    EXPECT_FALSE(keys_down('B'));
}

// A user at BASIC's prompt typing every printable ASCII character and the Hungarian
// letters, each key held two frames, the next a frame later: the line on the screen
// is exactly what was typed.
TEST_F(Keys, EveryCharacterTypedKeyByKeyArrivesExactly) {
    for (int i = 0; i < 300 && !typing_at_prompt(); ++i) frame_emulate();
    ASSERT_TRUE(typing_at_prompt());
    std::u32string line;
    for (char32_t c = 0x21; c < 0x7F; ++c) line += c;
    line += U" ÁÉÍÓÖŐÚÜŰ áéíóöőúüű";
    const auto frame = [] {
        keys_frame();
        frame_emulate();
    };
    uint32_t id = 100;
    for (const char32_t c : line) {
        const HostKey k = typing(++id, 'Q', c);
        keys_press(k);
        frame();
        frame();
        keys_release(k);
        frame();
    }
    for (int i = 0; i < 20; ++i) frame();
    std::string want = "] ";
    for (const char32_t c : line) typing_append_utf8(want, c);
    std::string shown = typing_screen_text();
    // The line wraps at 64 columns; the cursor stands after it.
    std::string joined;
    for (size_t at = 0; at < shown.size();) {
        const size_t end = shown.find('\n', at);
        std::string row = shown.substr(at, end - at);
        joined += row.size() < 64 && !row.empty() ? row + "\n" : row;
        at = end + 1;
    }
    EXPECT_NE(joined.find(want), std::string::npos) << shown;
}

}  // namespace
