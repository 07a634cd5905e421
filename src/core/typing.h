// Text typed into the machine as key presses, with the timing the ROM's keyboard scan
// needs. Which key and which shift make a character is read from the ROM's own
// translation tables, so typing follows the firmware's layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "key_codes.h"

inline constexpr int kTypingHoldFrames = 3;  // the ROM takes a key when two scans agree
inline constexpr int kTypingGapFrames = 3;

struct KeyStroke {
    unsigned vk;  // host virtual key of the machine key; 0: wait for BASIC's prompt
    bool shift;
    bool alt;
};

// The machine's character code for a Unicode character (the Hungarian letters have
// codes of their own), if it has one.
std::optional<uint8_t> typing_machine_code(char32_t c);
// The key and shift state that type a character ('\n' is CR), if the keyboard has one.
std::optional<KeyStroke> typing_stroke(char32_t c);

// Queues UTF-8 text. On a character the keyboard cannot type nothing is queued and
// `error` says which character it was.
bool typing_begin(std::string_view utf8, std::string* error);
// Types the command that loads the first program from the tape, waits until BASIC's
// prompt is back (a key pressed during a load would stop it), then types RUN.
void typing_begin_autoload();
bool typing_busy();
// Once before every frame: presses and releases the keys of the queued text.
void typing_frame();
void typing_power_on();

// The last line on the screen is BASIC's prompt alone, with or without the cursor.
bool typing_at_prompt();

// A machine character code as UTF-8 text for a terminal.
std::string typing_code_to_utf8(uint8_t code);
// The screen as UTF-8 text: a line per row, without its trailing spaces.
std::string typing_screen_text();
