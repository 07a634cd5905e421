// Host key codes: the Windows virtual-key codes that the key matrix is defined in. Letters
// and digits are their ASCII capitals and digits. Every layer speaks them: the core's key
// matrix, the desktop's and the page's key maps, the typing engine and the tests.
#pragma once

namespace vk {
inline constexpr unsigned Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11,
                          Menu = 0x12, Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20,
                          Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25,
                          Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E,
                          F1 = 0x70, F2 = 0x71, F3 = 0x72, F4 = 0x73, F5 = 0x74, F6 = 0x75,
                          F7 = 0x76, F8 = 0x77, F9 = 0x78, F10 = 0x79, F11 = 0x7A, F12 = 0x7B,
                          Oem1 = 0xBA, OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD,
                          OemPeriod = 0xBE, Oem2 = 0xBF, Oem3 = 0xC0, Oem4 = 0xDB, Oem5 = 0xDC,
                          Oem6 = 0xDD, Oem7 = 0xDE, Oem102 = 0xE2;
}  // namespace vk

// The host keys of the machine's keys whose names differ from the PC key that gives them
// (the rest are the keys they are named after, letters and digits as in vk).
namespace machine_key {
inline constexpr unsigned Sh = vk::Shift;     // SH
inline constexpr unsigned Alt = vk::Control;  // ALT is the PC's Ctrl
inline constexpr unsigned F1 = vk::Tab;       // F1 is the PC's Tab
inline constexpr unsigned F2 = vk::Capital;   // F2 is the PC's Caps Lock
inline constexpr unsigned Enter = vk::Return;
inline constexpr unsigned AAcute = vk::Delete;      // Á
inline constexpr unsigned EAcute = vk::End;         // É
inline constexpr unsigned OAcute = vk::Oem6;        // Ó
inline constexpr unsigned ODiaeresis = vk::Oem4;    // Ö
inline constexpr unsigned UDiaeresis = vk::Oem102;  // Ü
}  // namespace machine_key
