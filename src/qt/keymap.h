// Host keys to the Windows virtual-key codes that the key matrix is defined in, and the
// 256-entry key-state table that host_key_is_down() reads.
//
// By default a key whose symbol in the host's layout is a letter or digit the machine
// has gives that machine key (a Hungarian keyboard's Z, 0 and Ö give Z, 0 and Ö); the
// other keys go by position, the machine's matrix lying where a US layout would put
// it. Machine keys whose place a layout letter took move to keys that carry nothing
// of the machine's. The positional mapping alone is an option. Keys without a known
// scan code fall back to their Qt key.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "key_codes.h"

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

enum class KeyMapping { Layout, Position };
// The layout's table that the window uses while the mapping follows the layout.
void keymap_use_layout(const KeyTable& table);
void keymap_set_mapping(KeyMapping mapping);
KeyMapping keymap_mapping();
// The table in effect.
const KeyTable& keymap_table();

// The rule the window applies to a key event: the table in effect, then the Qt key.
unsigned vk_for_key_event(uint32_t native_scan_code, int qt_key);

// Which host keys give a machine key, for the keyboard picture: one line per machine
// key whose host key is labelled otherwise, as "machine key: host keys".
std::vector<std::string> keymap_describe(const KeyTable& table);

// The key-state table. A physical key (its scan code, or its Qt key when it has none)
// holds its code down until it is released; a code stays down while any key holding
// it is down, as both Shift keys hold the one shift code.
//
// A tap shorter than the ROM's scan is held until the ROM has seen it: presses and
// releases wait in order while a released key has not been scanned twice, or a key
// pressed again has not been seen up; when the ROM reads no keys at all they wait a
// few frames at most. While the machine does not run (`rom_scans` false) nothing waits.
void keys_press(uint32_t physical, unsigned code, bool rom_scans = true);
void keys_release(uint32_t physical, unsigned code, bool rom_scans = true);
// Once a frame, before it runs: lets go what the ROM has seen.
void keys_frame();
inline constexpr int kKeysMaxWaitFrames = 4;
// Releases the host keys holding `code`, while the user may still hold them.
void keys_release_code(unsigned code);
// Releases every host key. Keys typed by the machine's typing engine stay down: it
// releases them itself, and a menu or focus change must not cut a typed key short.
void keys_release_all();
// The typing engine's own holder of each code, beside the host keys.
void keys_type(unsigned code, bool down);
// Everything up, typed keys too: a new window starts with no key held.
void keys_clear();
bool keys_down(unsigned code);
