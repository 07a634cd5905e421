// Browser key events to the Windows virtual-key codes that the key matrix is defined in.
//
// Letters and digits follow the host layout (the event's `key`), as virtual-key codes
// do on Windows; so do the machine's own letter keys Á, É, Ó, Ö and Ü, which Hungarian
// keyboards carry. Every other key goes by its position (the event's `code`, named
// after the key a US layout has there).
#pragma once

#include <cstdint>
#include <string_view>

// 0 when the key has no code.
unsigned web_vk_for_key(std::string_view key, std::string_view code);
// The host's layout, where the browser tells it: a line "code<TAB>symbol" per key.
// Machine keys on which the layout puts a letter move to keys that carry nothing of
// the machine's, the most needed first, in the order of the keys' scan codes.
void web_keys_use_layout(std::string_view lines);

// The key-state table that host_key_is_down() reads. Several user keys may hold one
// code. A key let go before the ROM has seen it (two of its scans) stays down until it
// has, so a quick tap is not lost; where nothing scans through the ROM it stays down
// for kUnscannedTapFrames. Releases take effect in the order they came.
// `frame` counts the frames run.
inline constexpr uint32_t kUnscannedTapFrames = 3;
void web_keys_press(unsigned vk, uint32_t frame);
void web_keys_release(unsigned vk, uint32_t frame);
void web_keys_frame(uint32_t frame);  // before each frame: lets go of what is due
void web_keys_release_all();          // the user's keys at once; typed keys stay
void web_keys_type(unsigned vk, bool down);
bool web_keys_down(unsigned vk);
void web_keys_clear();  // and the layout: every key at its place
