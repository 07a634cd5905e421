// The main window's menu as data: popups, items with their command identifiers,
// separators, and each item's initial check mark and grayed state.
#pragma once

#include <span>
#include <string_view>

namespace cmd {
inline constexpr int Exit = 102, About = 103, Pause = 104, Reset = 105, Timer = 106, Monitor = 108,
                     Restart = 109, SavePicture = 112, Sound = 118, CreateWav = 120, CloseWav = 121,
                     PlayRecord = 122, SavePictureAs = 129, Rewind = 130, ColdRestart = 131,
                     PlainDisplay = 132, Ram16 = 134, Ram64 = 136, LoadSnapshot = 140,
                     SaveSnapshot = 141, Keyboard = 40002, AttachWav = 40003, Columns32 = 40004,
                     LoadBin = 40006, LoadCharset = 40008, RestoreCharset = 40009, SaveBin = 40010,
                     AttachZtp = 40011, DetachZtp = 40012, KeysByPosition = 40020,
                     FullScreen = 40030, IntegerScale = 40031, StatusLine = 40032,
                     RecordOntoTape = 40033, Recent = 40040;
// The recent files' items: Recent, Recent + 1, ... newest first.
inline constexpr int kRecentCount = 5;
}  // namespace cmd

enum class MenuKind { Popup, End, Item, Separator };

struct MenuEntry {
    MenuKind kind;
    int id;
    std::string_view text;  // "\t" sets the key hint apart
    bool checked = false;
    bool grayed = false;
};

std::span<const MenuEntry> menu_table();
// Items whose check mark the commands set.
bool menu_item_checkable(int id);
