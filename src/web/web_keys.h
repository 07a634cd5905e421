// Browser key events as the core's host keys (keys.h): the key itself by its place
// (the event's `code`, named after the key a US layout has there), the character it
// types (the event's `key`), and the layout's letter or digit on it.
#pragma once

#include <string_view>

#include "keys.h"

// A key event; `ctrl` is the Ctrl key without AltGr: the machine's ALT, with which a
// key goes by its letter or place instead of its character.
HostKey web_host_key(std::string_view key, std::string_view code, bool ctrl, bool repeat);
// The key code of a place on the keyboard; 0 when the machine has no use for it.
unsigned web_key_position(std::string_view code);
// The host's layout, where the browser tells it: a line "code<TAB>symbol" per key.
// Machine keys on which the layout puts a letter move to keys that carry nothing of
// the machine's.
void web_keys_use_layout(std::string_view lines);
// A key of the machine itself (the on-screen keyboard's), held as a host key.
HostKey web_machine_key(unsigned code);
void web_keys_clear();  // every key up, the layout forgotten
