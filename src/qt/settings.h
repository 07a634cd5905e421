// What the program remembers between runs: the window's place and size, the options of
// the Opciók and Gép menus with the RAM size, the last folder of each file kind and the
// recently opened files. Kept in an INI file (settings_file.h), ~/.config/Zilvart/
// zilvart.conf; the environment variable named by kSettingsFileVariable names another
// (tests, a portable copy). Written as every file the program saves; a failure is logged.
#pragma once

#include <QPoint>
#include <QRect>
#include <string>
#include <vector>

#include "host.h"

inline constexpr const char* kSettingsFileVariable = "ZILVART_SETTINGS";

// Applies what the last run left to the new window, after its placement.
void settings_restore();
// What needs the window shown in its place (full screen, the monitor), once it is.
void settings_restore_placed();
// Keeps the window's place and size and the options, before the window goes.
void settings_store();

// A window's place and size as restored: no larger than the screen it would stand on
// (the largest, when none shows it) and wholly on it; a place no screen shows gives way
// to `now`.
QRect geometry_on_screens(const QRect& wanted, const std::vector<QRect>& screens,
                          const QPoint& now);

// The folder a file dialog of `kind` opens in; empty when none is remembered.
std::string settings_folder(FileKind kind);
void settings_set_folder(FileKind kind, const std::string& folder);

// Where F2 and Kép mentése put their pictures: the folder chosen last, at first the
// desktop's pictures folder (XDG_PICTURES_DIR, else ~/Pictures).
std::string settings_pictures_folder();
void settings_set_pictures_folder(const std::string& folder);

struct RecentFile {
    FileKind kind;  // the file kind it was opened as
    std::string path;
    bool operator==(const RecentFile&) const = default;
};
// Newest first.
std::vector<RecentFile> settings_recent();
// Puts the file first; a file already listed moves up, and past cmd::kRecentCount the
// oldest falls off.
void settings_add_recent(const RecentFile& file);
void settings_forget_recent(const std::string& path);
