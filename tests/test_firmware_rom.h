// The system ROM on the whole machine, driven as a user would: keys pressed and
// released across frames, the screen read back from video RAM as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frame.h"
#include "headless.h"
#include "key_codes.h"
#include "machine_fixture.h"
#include "memory.h"

namespace rom {

// Host virtual keys of the machine's keys.
constexpr unsigned kShift = machine_key::Sh, kAlt = machine_key::Alt, kEnter = machine_key::Enter,
                   kF1 = machine_key::F1, kF2 = machine_key::F2;
constexpr unsigned kDown = vk::Down, kUp = vk::Up, kRight = vk::Right, kLeft = vk::Left,
                   kBackspace = vk::Back;

// The ROM's symbol file ("name:\tequ $XXXX" lines).
inline const std::map<std::string, uint16_t>& symbols() {
    static const std::map<std::string, uint16_t> table = [] {
        std::map<std::string, uint16_t> t;
        std::ifstream in(ZILVART_ROM_SYMBOLS);
        std::string line;
        while (std::getline(in, line)) {
            const auto colon = line.find(':');
            const auto dollar = line.find('$');
            if (colon == std::string::npos || dollar == std::string::npos) continue;
            t[line.substr(0, colon)] =
                static_cast<uint16_t>(std::stoul(line.substr(dollar + 1), nullptr, 16));
        }
        return t;
    }();
    return table;
}
inline uint16_t sym(const std::string& name) {
    const auto it = symbols().find(name);
    EXPECT_NE(it, symbols().end()) << name;
    return it == symbols().end() ? 0 : it->second;
}

// The character codes of the Hungarian letters and their text.
struct Letter {
    uint8_t code;
    const char* utf8;
};
inline constexpr Letter kLetters[] = {
    {0xC1, "Á"}, {0xC9, "É"}, {0xCD, "Í"}, {0xD3, "Ó"}, {0xD6, "Ö"}, {0xD5, "Ő"},
    {0xDA, "Ú"}, {0xDC, "Ü"}, {0xDB, "Ű"}, {0xE1, "á"}, {0xE9, "é"}, {0xED, "í"},
    {0xF3, "ó"}, {0xF6, "ö"}, {0xF5, "ő"}, {0xFA, "ú"}, {0xFC, "ü"}, {0xFB, "ű"},
};

// How a character is typed: a key with SH and ALT.
struct Stroke {
    unsigned vk = 0;
    bool shift = false;
    bool alt = false;
};

inline Stroke stroke_for(const std::string& ch) {
    static const std::map<std::string, Stroke> special = {
        {" ", {0x20}},
        {"\n", {kEnter}},
        {"!", {'1', true}},
        {"\"", {'2', true}},
        {"#", {'3', true}},
        {"$", {'4', true}},
        {"%", {'5', true}},
        {"&", {'6', true}},
        {"'", {'7', true}},
        {"(", {'8', true}},
        {")", {'9', true}},
        {":", {0xDE}},
        {"*", {0xDE, true}},
        {";", {0xBA}},
        {"+", {0xBA, true}},
        {",", {0xBC}},
        {"<", {0xBC, true}},
        {"=", {0xBD}},
        {"-", {0xBD, true}},
        {".", {0xBE}},
        {">", {0xBE, true}},
        {"?", {0xBF}},
        {"/", {0xBF, true}},
        {"^", {0xC0}},
        {"@", {0xC0, true}},
        {"Á", {0x2E}},
        {"á", {0x2E, true}},
        {"É", {0x23}},
        {"é", {0x23, true}},
        {"Ó", {0xDD}},
        {"ó", {0xDD, true}},
        {"Ö", {0xDB}},
        {"ö", {0xDB, true}},
        {"Ü", {0xE2}},
        {"ü", {0xE2, true}},
        {"Í", {'I', false, true}},
        {"í", {'I', true, true}},
        {"Ő", {0xDB, false, true}},
        {"ő", {0xDB, true, true}},
        {"Ú", {'U', false, true}},
        {"ú", {'U', true, true}},
        {"Ű", {0xE2, false, true}},
        {"ű", {0xE2, true, true}},
        {"[", {'8', false, true}},
        {"]", {'9', false, true}},
    };
    if (ch.size() == 1 && ch[0] >= 'A' && ch[0] <= 'Z') return {static_cast<unsigned>(ch[0])};
    if (ch.size() == 1 && ch[0] >= 'a' && ch[0] <= 'z')
        return {static_cast<unsigned>(ch[0] - 32), true};
    if (ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9') return {static_cast<unsigned>(ch[0])};
    const auto it = special.find(ch);
    EXPECT_NE(it, special.end()) << "no key for " << ch;
    return it == special.end() ? Stroke{} : it->second;
}

// The UTF-8 text split into characters.
inline std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

class RomTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_Timer = 0;  // no real-time pacing: frames run as fast as the host can
    }

    // The machine with the given RAM (0: 16 KB, 2: 64 KB), booted to the prompt.
    void boot(int setup) {
        memory_set_active_setup(setup);
        memory_reset();
        z80_reset();
        headless_key_press(kAlt);  // ALT held at start: the monitor rather than BASIC
        const bool up = wait_prompt(50);
        headless_key_release(kAlt);
        ASSERT_TRUE(up);
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) frame_emulate();
    }

    // A key held for three frames, with SH and ALT as the stroke asks, then two
    // frames with every key up.
    static void hit(const Stroke& s) {
        if (s.shift) headless_key_press(kShift);
        if (s.alt) headless_key_press(kAlt);
        headless_key_press(s.vk);
        frames(3);
        headless_key_release(s.vk);
        headless_key_release(kShift);
        headless_key_release(kAlt);
        frames(2);
    }
    static void hit(unsigned vk, bool shift = false, bool alt = false) {
        hit(Stroke{vk, shift, alt});
    }

    static void type(const std::string& text) {
        for (const auto& ch : characters(text)) hit(stroke_for(ch));
    }

    static uint8_t cursor_x() { return machine.memory[sym("CURX")]; }
    static uint8_t cursor_y() { return machine.memory[sym("CURY")]; }

    // Video RAM row as text: the Hungarian letters decoded, the character under a
    // blinking cursor in its place, trailing spaces dropped.
    static std::string row(int r) {
        std::string text;
        for (int col = 0; col < 64; ++col) {
            uint8_t c = machine.memory[0xF800 + 64 * r + col];
            if (c == 0x7F && machine.memory[sym("CUR_SHOWN")] == 1 && r == cursor_y() &&
                col == cursor_x())
                c = machine.memory[sym("CUR_SAVE")];
            if (c >= 0x20 && c < 0x7F) {
                text += static_cast<char>(c);
                continue;
            }
            std::string letter = "\xC2\xB7";  // anything else shows as a middle dot
            for (const Letter& l : kLetters)
                if (l.code == c) letter = l.utf8;
            text += letter;
        }
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    // True once the editor waits at an empty prompt line.
    static bool at_prompt() { return cursor_x() == 2 && row(cursor_y()) == ">"; }

    static bool wait_prompt(int max_frames) {
        for (int i = 0; i < max_frames; ++i) {
            frame_emulate();
            if (at_prompt()) return true;
        }
        return false;
    }

    // Clears the screen (F2), types the command with Enter and waits for the next
    // prompt. Returns the rows in between.
    std::vector<std::string> run(const std::string& command, int max_frames = 500) {
        hit(kF2);
        type(command + "\n");
        const bool back = wait_prompt(max_frames);
        EXPECT_TRUE(back) << "no prompt after " << command;
        std::vector<std::string> out;
        for (int r = 1; r < cursor_y(); ++r) out.push_back(row(r));
        return out;
    }

    static std::string join(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        return text;
    }
};

}  // namespace rom
