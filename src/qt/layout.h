// The host's keyboard layout, read through xkbcommon: the unshifted symbol of every
// key, which the key map turns into its table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

using LayoutKeysyms = std::array<uint32_t, 256>;  // by evdev position; 0: none

// A layout by its XKB names (rules "evdev", the pc105 model); nothing when the names
// are unknown or xkbcommon is missing.
std::optional<LayoutKeysyms> layout_from_names(const char* layout, const char* variant = "");

// Reads the X server's layout in effect and hands it to the key map; false where the
// window system is not X11 (the positional mapping then stays).
bool layout_refresh();
// A key event's layout group (from its native modifiers) is not the table's: the
// table is made again for that group.
void layout_follow_group(uint32_t native_modifiers);
