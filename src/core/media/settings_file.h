// The desktop's settings file: INI text of "[section]" lines and "name=value" lines, as
// Qt's settings wrote it before (so an older file is read as it stands). Values are
// kept by "section/name". A value with spaces at its ends, a quote first or control
// characters is written in quotes with \\ \" \n \r \t and \xHH.
//
// The file is outside input: it is bounded (size, line length, count of values) and a
// text that is not settings is refused whole. It is written through the atomic writer,
// which refuses what is not a regular file (a device node, a FIFO) before opening it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "file_io.h"

using Settings = std::map<std::string, std::string>;

inline constexpr size_t kSettingsMostBytes = 256 * 1024;
inline constexpr size_t kSettingsMostLine = 8192;
inline constexpr size_t kSettingsMostValues = 2048;

// False with the reason in `why` (naming the line) for text that is not settings:
// a NUL byte, text that is not UTF-8, a line too long, too many values, a line that is
// neither a section, a value, a comment nor empty.
bool settings_parse(std::string_view text, Settings& out, std::string& why);
std::string settings_text(const Settings& values);

enum class SettingsRead { Read, Missing, Refused };
// Never waits: a FIFO or a device in the file's place is refused without reading it.
SettingsRead settings_read(const std::string& path, Settings& out, std::string& why);
// The whole file replaced through the atomic writer; false with the failure in `f`.
// Nothing goes to the list of failed saves: the settings are no file the user saved.
bool settings_write(const std::string& path, const Settings& values, SaveFailure& f);

// Typed values; nothing when the value is missing or not of its type (a setting the
// user broke by hand is as good as none).
std::optional<bool> settings_bool(const Settings& s, const std::string& key);
std::optional<long> settings_int(const Settings& s, const std::string& key, long least, long most);
struct SettingsRect {
    long x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SettingsRect&) const = default;
};
// "@Rect(x y width height)", as Qt writes a rectangle; width and height above 0.
std::optional<SettingsRect> settings_rect(const Settings& s, const std::string& key);
void settings_put_bool(Settings& s, const std::string& key, bool value);
void settings_put_int(Settings& s, const std::string& key, long value);
void settings_put_rect(Settings& s, const std::string& key, const SettingsRect& r);
