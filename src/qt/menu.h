// The main window's menu as data, one row for each command: its place among the popups,
// its text, the key that runs it, its check mark and grayed state, whether it leaves the
// machine as it was, how its mark is remembered, and what it does. The rows live beside
// the commands (commands.cpp); the accelerators, the check marks, the settings kept and
// the key hints in the texts all come from them.
#pragma once

#include <span>
#include <string>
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
                     RecordOntoTape = 40033, FastLoad = 40034, PicturesFolder = 40035,
                     RunInBackground = 40036, AskBeforeLosing = 40037, Recording = 40060,
                     Recent = 40040, StepBack = 40050, Breakpoints = 40051, LoadLabels = 40052,
                     RecordVideo = 40080, RecordSound = 40081, RecordReplay = 40082,
                     PlayReplay = 40083;
// The debugging server's item, on a line of its own.
inline constexpr int GdbServer = 40053;
// The recent files' items: Recent, Recent + 1, ... newest first.
inline constexpr int kRecentCount = 5;
// The recordings of the attached tape: Recording, Recording + 1, ... in tape order
// (up to Recording + kRecordingCount - 1: the ids after it are the recorders').
inline constexpr int kRecordingCount = 12;
}  // namespace cmd

enum class MenuKind { Popup, End, Item, Separator };

// How a key runs its command: as an accelerator while the machine runs, or as a key the
// window reserves, which means something else inside the monitor.
enum class KeyRole { None, Accelerator, Reserved };

struct MenuKey {
    KeyRole role = KeyRole::None;
    unsigned vk = 0;
    bool alt = false;
    bool hinted = true;  // the item's text names the key
};

// Where a check item's mark is kept between runs.
struct MenuSetting {
    std::string_view key{};      // the settings key; empty: not kept
    bool after_placing = false;  // needs the window in its place: full screen, the monitor
    int off = 0;                 // the command that clears it, when not its own
};

// One menu command with all its facts; rows name their fields, so that a row says what
// it is and a new field changes no other row.
struct MenuEntry {
    MenuKind kind = MenuKind::Item;
    int id = 0;
    std::string_view label{};  // the text without its key hint
    MenuKey key{};
    bool checkable = false;
    bool checked = false;  // at start
    bool grayed = false;
    // Changes nothing of the machine, so the past goes on across it; every other command
    // marks the history once it has run.
    bool keeps_past = false;
    MenuSetting setting{};
    void (*run)() = nullptr;
};

std::span<const MenuEntry> menu_table();
// The item of a command, or of a key in a role; null when there is none.
const MenuEntry* menu_item(int id);
// The item's row in menu_table(); -1 when there is none.
int menu_row(int id);
const MenuEntry* menu_item_for_key(KeyRole role, unsigned vk, bool alt);
// The key as its hint names it: "F1", "ALT+D", "Home".
std::string menu_key_name(const MenuKey& key);
// The item's text as the menu shows it: the label, then a tab and the key's name.
std::string menu_text(const MenuEntry& e);
bool menu_item_checkable(int id);
