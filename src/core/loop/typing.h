// Text typed into the machine as key presses, paced by the ROM's keyboard scans: a key
// goes down only once the ROM has scanned the keyboard with nothing held (it is reading
// keys again, after whatever the last key set off), stays down until two scans have
// seen it (the ROM has taken it), and goes up. Which key and which shift make a
// character is read from the ROM's own translation tables, so typing follows the
// firmware's layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "key_codes.h"

// Typing gives up when the machine has taken no key for this long (emulated frames);
// a WAV tape plays or records in real time, so while the transport runs it waits longer.
inline constexpr int kTypingPatienceFrames = 10 * 50;
inline constexpr int kTypingTapePatienceFrames = 10 * 60 * 50;

struct KeyStroke {
    unsigned vk;  // host virtual key of the machine key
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
// Types the command that loads the first program from the tape once BASIC's prompt
// shows; once BASIC reads keys again, types RUN if the load went well, or stops with the
// machine's message.
void typing_begin_autoload();
// Keys are left to type or one is still down. The last key of a text counts as typed
// once it is up: the ROM may be busy with it for long (RUN).
bool typing_busy();
// Keys are left to type besides the one down now: the text still waits for the machine.
bool typing_waiting();
// Once before every frame: presses and releases the keys of the queued text.
void typing_frame();
// Why typing stopped before the end (the machine took no key for too long, or the
// autoload's load failed), once; empty when nothing went wrong.
std::string typing_take_failure();
// The text still queued dropped, its keys let go; no failure is told.
void typing_stop();
void typing_power_on();

// The last line on the screen is BASIC's prompt alone, with or without the cursor.
bool typing_at_prompt();

// The ROM's pace for one key, by its keyboard scan count: a key that went down at scan
// `pressed_at` has been taken and may go up; one that went up at `released_at` has been
// seen up and may go down again. Typing and the desktop's key queue both keep it.
bool typing_key_taken(uint8_t pressed_at);
bool typing_key_seen_up(uint8_t released_at);

// A character as UTF-8 (at most three bytes: the machine's characters need no more).
void typing_append_utf8(std::string& out, char32_t c);
// A machine character code as UTF-8 text for a terminal.
std::string typing_code_to_utf8(uint8_t code);
// The screen as UTF-8 text: a line per row, without its trailing spaces.
std::string typing_screen_text();
