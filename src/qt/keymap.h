// Qt's key events translated for the machine's keys (src/core/loop/keys.h): the key's
// place, by its scan code (a Linux evdev position, or a PC scan code) and else by its Qt
// key; the key the host's layout gives it, where letters and digits follow the layout
// (a Hungarian keyboard's Z, 0 and Ö give Z, 0 and Ö) and machine keys whose place a
// letter took move to keys that carry nothing of the machine's; and the character it
// types, a dead key composed with the key after it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "key_codes.h"
#include "keys.h"

// The code of the key at a Linux evdev position (the X and Wayland key code less 8;
// for the main block also the PC scan code). 0: no key, or one left to the Qt key
// (the keypad, whose meaning follows Num Lock).
unsigned vk_from_evdev(uint32_t code);
// The code for a Qt::Key value; shifted symbols give the key they lie on in a US layout.
unsigned vk_from_qt_key(int qt_key);
// The machine key a layout's unshifted symbol (an X keysym) names when it is a letter
// or digit the machine has; 0 otherwise.
unsigned vk_from_keysym(uint32_t keysym);

// The codes of the evdev positions, with the unshifted symbol of each in the layout
// they were made for (0: none known).
struct KeyTable {
    std::array<uint8_t, 256> code{};
    std::array<uint32_t, 256> keysym{};
};
KeyTable key_table_by_position();
KeyTable key_table_for_layout(const std::array<uint32_t, 256>& keysyms);

// The host's layout, as layout.cpp reads it.
void keymap_use_layout(const KeyTable& table);
// The table the keys go by where they type no character: the layout's, or by position.
const KeyTable& keymap_table();
// A key event's code in that table: its scan code, then its Qt key.
unsigned vk_for_key_event(uint32_t native_scan_code, int qt_key);

struct KeyEvent {
    uint32_t native_scan_code = 0;
    int qt_key = 0;
    std::u32string text;  // what the event types
    bool control = false, alt = false;
    bool down = true;
    bool repeat = false;
};
HostKey keymap_host_key(const KeyEvent& e);
// A dead key waiting for its letter is dropped (the window lost the keyboard).
void keymap_forget_dead_key();

// Which host keys give a machine key, for the keyboard picture: one line per machine
// key whose host key is labelled otherwise, as "machine key: host keys".
std::vector<std::string> keymap_describe(const KeyTable& table);
