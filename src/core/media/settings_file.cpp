/*
 * Converts settings between a text file of [section] and name=value lines and a flat map of
 * strings. settings_read loads a regular file of bounded size and passes it to settings_parse,
 * which joins section and name with a slash; names under General or before any section stay bare.
 * settings_write goes the other way, through settings_text and a quiet save. The typed getters and
 * setters work on the strings in the map only, so a changed value reaches the disk when
 * settings_write is called.
 */
#include "settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

std::string line_reason(size_t line, const char* what) {
    return "line " + std::to_string(line) + ": " + what;
}

// The length of the UTF-8 sequence at `at`, 0 when there is none.
size_t utf8_length(std::string_view text, size_t at) {
    // Unsigned, because a plain char may be negative and the comparisons with 0x80 would go wrong.
    // `at` must lie inside the text.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned min = 0;
    // The lead byte's top bits give the length n; min is the smallest code point that needs that
    // many bytes.
    if ((c & 0xE0) == 0xC0)
        n = 2, min = 0x80;
    else if ((c & 0xF0) == 0xE0)
        n = 3, min = 0x800;
    else if ((c & 0xF8) == 0xF0)
        n = 4, min = 0x10000;
    else
        return 0;
    // A sequence cut off by the end of the text is refused before its missing bytes are touched.
    if (at + n > text.size()) return 0;
    // The mask keeps the lead byte's payload, 0x0F for n = 3, and each following byte adds six
    // bits. E2 82 AC goes 0x2, 0x82, 0x20AC.
    unsigned value = c & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = value << 6 | (byte(at + i) & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below 0x80), values past the end of Unicode and
    // the surrogates.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return n;
}

bool valid_utf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t n = utf8_length(text, at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

// The result is a view into the caller's text, not a copy. A carriage return goes only at the end,
// which takes care of CRLF lines.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted value: false when its quotes or escapes are broken.
bool unquote(std::string_view quoted, std::string& out) {
    // The caller has seen the opening quote. A lone quote is too short, as it cannot both open and
    // close the value.
    if (quoted.size() < 2 || quoted.back() != '"') return false;
    const std::string_view body = quoted.substr(1, quoted.size() - 2);
    out.clear();
    for (size_t i = 0; i < body.size(); ++i) {
        // An unescaped quote inside would end the value early: "a"b" is refused.
        if (body[i] == '"') return false;
        if (body[i] != '\\') {
            out += body[i];
            continue;
        }
        // A backslash with nothing after it means that the last quote was itself escaped, so the
        // value has no end.
        if (++i == body.size()) return false;
        switch (body[i]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                // Exactly two hex digits are taken: \x410 gives the character 'A' followed by a
                // plain 0.
                const int high = i + 1 < body.size() ? hex_digit(body[i + 1]) : -1;
                const int low = i + 2 < body.size() ? hex_digit(body[i + 2]) : -1;
                if (high < 0 || low < 0) return false;
                out += static_cast<char>(high << 4 | low);
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return true;
}

// True when the bare value would not survive settings_parse: trimming would take its ends, a first
// quote would start unquoting, or a newline would split the line. An empty value stays bare, since
// "name=" reads back as empty. Backslashes and inner quotes need nothing, as bare values are taken
// literally.
bool needs_quotes(std::string_view value) {
    if (value.empty()) return false;
    if (value.front() == '"' || value.front() == ' ' || value.front() == '\t' ||
        value.back() == ' ' || value.back() == '\t')
        return true;
    for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// The reverse of unquote. Other control characters become two hex digits, 0x1B being written as
// \x1B; bytes from 0x80 up pass unchanged, so UTF-8 sequences stay whole.
std::string quoted(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A section or a name: printable, no brackets, equals signs or slashes of its own
// (the slash joins them), nothing at its ends that trimming would take.
bool good_name(std::string_view name) {
    if (name.empty() || name != trimmed(name)) return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '[' || c == ']' || c == '=' || c == '/') return false;
    }
    // With either of these in front, the line would be skipped as a comment.
    return name.front() != ';' && name.front() != '#';
}

}  // namespace

// Fills `out` line by line, so after a false it may still hold the values before the bad line;
// settings_read clears them. The first error ends the parse and is put in `why`.
bool settings_parse(std::string_view text, Settings& out, std::string& why) {
    out.clear();
    if (text.size() > kSettingsMostBytes) {
        why = "longer than " + std::to_string(kSettingsMostBytes) + " bytes";
        return false;
    }
    // NUL needs its own test because it is valid UTF-8.
    if (text.find('\0') != std::string_view::npos) {
        why = "it holds a NUL byte: not text";
        return false;
    }
    // Left in place, the mark would stand before the first line's bracket and the section would
    // not be recognised.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
    if (!valid_utf8(text)) {
        why = "not UTF-8 text";
        return false;
    }
    std::string section;
    size_t number = 0;
    for (size_t start = 0; start < text.size();) {
        // Without a final newline find gives npos, the largest size_t, so min picks the end of the
        // text. `start` then lands past the end and the loop stops.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Measured before trimming, so blanks and a carriage return count too.
        if (raw.size() > kSettingsMostLine) {
            why = line_reason(number, "too long");
            return false;
        }
        const std::string_view line = trimmed(raw);
        // Comments take whole lines: a ';' or '#' after the equals sign belongs to the value.
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::string_view name = line.substr(1, line.size() - 1);
            // `name` still carries the closing bracket here. For a lone "[" it is empty, and the
            // first test must fail before size() - 1 can wrap around.
            if (line.back() != ']' || !good_name(name.substr(0, name.size() - 1))) {
                why = line_reason(number, "not a section name in brackets");
                return false;
            }
            section = std::string(name.substr(0, name.size() - 1));
            continue;
        }
        // The first equals sign splits the line, so a value may contain more of them. With none,
        // the name stays empty and good_name refuses the line before `equals` is used again.
        const size_t equals = line.find('=');
        const std::string_view name =
            equals == std::string_view::npos ? std::string_view{} : trimmed(line.substr(0, equals));
        if (!good_name(name)) {
            why = line_reason(number, "neither a section nor name=value");
            return false;
        }
        const std::string_view given = trimmed(line.substr(equals + 1));
        std::string value(given);
        if (given.starts_with('"') && !unquote(given, value)) {
            why = line_reason(number, "a quoted value without its end or with a bad escape");
            return false;
        }
        // Qt kept names outside any section under [General].
        const std::string key = section.empty() || section == "General"
                                    ? std::string(name)
                                    : section + "/" + std::string(name);
        // A repeated key replaces the earlier value and does not add to the count tested below.
        out[key] = std::move(value);
        if (out.size() > kSettingsMostValues) {
            why = "more than " + std::to_string(kSettingsMostValues) + " values";
            return false;
        }
    }
    return true;
}

// A header is written each time the section differs from the one before. Keys of one section that
// are not adjacent repeat its header, which settings_parse accepts.
std::string settings_text(const Settings& values) {
    std::string out, section;
    bool first = true;
    for (const auto& [key, value] : values) {
        const size_t slash = key.find('/');
        const std::string in = slash == std::string::npos ? "General" : key.substr(0, slash);
        if (first || in != section) {
            out += (first ? "[" : "\n[") + in + "]\n";
            section = in;
            first = false;
        }
        out += (slash == std::string::npos ? key : key.substr(slash + 1)) + "=";
        out += needs_quotes(value) ? quoted(value) : value;
        out += '\n';
    }
    return out;
}

SettingsRead settings_read(const std::string& path, Settings& out, std::string& why) {
    out.clear();
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat can
    // refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either.
        // `why` is left alone for a missing file.
        if (errno == ENOENT || errno == ENOTDIR) return SettingsRead::Missing;
        why = std::strerror(errno);
        return SettingsRead::Refused;
    }
    struct stat st {};
    std::string text;
    // Asks about the open descriptor, not the path, so the file tested is the file read even if
    // the name is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) why = "not a regular file";
    if (ok && static_cast<unsigned long long>(st.st_size) > kSettingsMostBytes) {
        why = "longer than " + std::to_string(kSettingsMostBytes) + " bytes";
        ok = false;
    }
    // Read one byte past the bound: a file that grew meanwhile is refused, not cut.
    std::vector<char> buffer(kSettingsMostBytes + 1);
    size_t got = 0;
    while (ok && got < buffer.size()) {
        // read may return less than was asked for, so the loop goes on until the end of the file
        // or a full buffer; an interrupted call is simply repeated.
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ok = false;
        }
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok) return SettingsRead::Refused;
    // A full buffer holds one byte more than the limit, which the size test in settings_parse
    // refuses.
    if (!settings_parse(std::string_view(buffer.data(), got), out, why)) {
        out.clear();
        return SettingsRead::Refused;
    }
    return SettingsRead::Read;
}

bool settings_write(const std::string& path, const Settings& values, SaveFailure& f) {
    const std::string text = settings_text(values);
    Saving s;
    s.quiet = true;
    // The chain stops at the first failing step, so the rename in save_commit is reached only
    // after the whole text has been written.
    const bool saved =
        save_begin(s, path) && save_write(s, text.data(), text.size()) && save_commit(s);
    f = saved ? SaveFailure{} : s.failure;
    return saved;
}

// Only the exact words count: "True" or "1" gives nullopt, the same as a missing key.
std::optional<bool> settings_bool(const Settings& s, const std::string& key) {
    const auto it = s.find(key);
    if (it == s.end()) return std::nullopt;
    if (it->second == "true") return true;
    if (it->second == "false") return false;
    return std::nullopt;
}

std::optional<long> settings_int(const Settings& s, const std::string& key, long least, long most) {
    const auto it = s.find(key);
    if (it == s.end()) return std::nullopt;
    long value = 0;
    const char* end = it->second.data() + it->second.size();
    const auto [at, ec] = std::from_chars(it->second.data(), end, value);
    // The whole string must be the number: "12px" stops before the end and is refused, as are a
    // leading blank or plus sign and a value too big for a long. Both bounds are included.
    if (it->second.empty() || ec != std::errc() || at != end || value < least || value > most)
        return std::nullopt;
    return value;
}

std::optional<SettingsRect> settings_rect(const Settings& s, const std::string& key) {
    const auto it = s.find(key);
    if (it == s.end()) return std::nullopt;
    std::string_view text = it->second;
    if (!text.starts_with("@Rect(") || !text.ends_with(")")) return std::nullopt;
    // Drops the 6 characters of "@Rect(" and the closing bracket: the 14 characters of "@Rect(1 2
    // 3 4)" leave the 7 of "1 2 3 4".
    text = text.substr(6, text.size() - 7);
    // Far beyond any screen, and far from overflowing a sum of two.
    constexpr long kMost = 1'000'000;
    long v[4] = {};
    for (int i = 0; i < 4; ++i) {
        const char* end = text.data() + text.size();
        const auto [at, ec] = std::from_chars(text.data(), end, v[i]);
        if (ec != std::errc() || v[i] < -kMost || v[i] > kMost) return std::nullopt;
        text.remove_prefix(static_cast<size_t>(at - text.data()));
        if (i < 3) {
            // Exactly one space separates the numbers; from_chars skips no blanks, so a second one
            // fails the next round.
            if (!text.starts_with(' ')) return std::nullopt;
            text.remove_prefix(1);
        }
    }
    // Nothing may follow the fourth number. Width and height must be positive, while x and y may
    // be negative.
    if (!text.empty() || v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return SettingsRect{v[0], v[1], v[2], v[3]};
}

void settings_put_bool(Settings& s, const std::string& key, bool value) {
    s[key] = value ? "true" : "false";
}

void settings_put_int(Settings& s, const std::string& key, long value) {
    s[key] = std::to_string(value);
}

// Writes the form settings_rect reads, with single spaces. The limits are tested only on reading,
// so a rectangle of zero width is stored but comes back as nullopt.
void settings_put_rect(Settings& s, const std::string& key, const SettingsRect& r) {
    s[key] = "@Rect(" + std::to_string(r.x) + " " + std::to_string(r.y) + " " +
             std::to_string(r.width) + " " + std::to_string(r.height) + ")";
}
