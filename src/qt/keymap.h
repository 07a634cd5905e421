// Host keys to the Windows virtual-key codes that the key matrix is defined in, and the
// 256-entry key-state table that host_key_is_down() reads.
//
// Keys are mapped by physical position: the native scan code decides where it is
// known, so the machine's matrix lies on the keys a US layout would put there whatever
// layout the host uses. Keys without a known scan code fall back to their Qt key.
#pragma once

#include <cstdint>

namespace vk {
inline constexpr unsigned Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11,
                          Menu = 0x12, Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20,
                          Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25,
                          Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E,
                          F1 = 0x70, F2 = 0x71, F3 = 0x72, F5 = 0x74, Oem1 = 0xBA, OemPlus = 0xBB,
                          OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE, Oem2 = 0xBF,
                          Oem3 = 0xC0, Oem4 = 0xDB, Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE,
                          Oem102 = 0xE2;
}  // namespace vk

// The code of the key at a Linux evdev position (the X and Wayland key code less 8;
// for the main block also the PC scan code). 0: no key, or one left to the Qt key
// (the keypad, whose meaning follows Num Lock).
unsigned vk_from_evdev(uint32_t code);
// The code for a Qt::Key value; shifted symbols give the key they lie on in a US layout.
unsigned vk_from_qt_key(int qt_key);
// The rule the window applies to a key event: position first, then the Qt key.
unsigned vk_for_key_event(uint32_t native_scan_code, int qt_key);

// The key-state table. A physical key (its scan code, or its Qt key when it has none)
// holds its code down until it is released; a code stays down while any key holding
// it is down, as both Shift keys hold the one shift code.
void keys_press(uint32_t physical, unsigned code);
void keys_release(uint32_t physical, unsigned code);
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
