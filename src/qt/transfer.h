// Text and files handed to the window: the clipboard pasted with Shift+Insert, and
// files dropped on it, each opened by its extension.
#pragma once

#include <string>
#include <vector>

// Types the clipboard's text into the machine. Text the keyboard cannot type shows
// the reason and types nothing.
void paste_clipboard();
// After each frame's typing: typing that stopped short (the machine took no key for
// long, or a dropped tape's load failed) shows why in a "Hiba!" box.
void report_typing_failure();
// Opens each file in order; afterwards the frame clock restarts, as after a command.
// The machine runs for the files also in the background, until a dropped tape's load
// has been typed. Files dropped meanwhile wait for that; only the latest drop waits.
void drop_files(const std::vector<std::string>& paths);
// After each frame: ends the run for a drop, or opens the drop that waited.
void drops_frame();
void drops_reset();
