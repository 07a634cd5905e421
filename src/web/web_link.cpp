/*
 * Reads a page address into a LinkRequest that says to open a carried tape image, fetch a named
 * file, refuse, or do nothing. link_parse tries the fragment first: its text goes through percent
 * decoding, base64 and, if marked, zlib, gets a leader where it starts without a zero, and must
 * then pass link_holds_recording. Only a fragment without "ztp=" lets the query's tape value be
 * looked at, so a broken carried program is refused even when the query names a file. The helpers
 * report bad input as an empty optional, which link_parse turns into a refusal. No state is kept
 * between calls.
 */
#include "web_link.h"

#include <optional>

#include "deflate.h"

namespace {

// A carried image brings no name of its own; this one also stands in for unusable file names.
constexpr std::string_view kLinkName = "link.ztp";

// ---- text ----

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX escapes (and '+' as a space in a query); nothing on a broken escape.
std::optional<std::string> percent_decode(std::string_view s, bool plus_is_space) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            // Both digits must be there: "%41" passes at i = 0 with size 3, while "%4" is refused.
            if (i + 2 >= s.size()) return std::nullopt;
            const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi << 4 | lo);
            i += 2;
        } else {
            // Only a literal '+' becomes a space; "%2B" was decoded above and stays a plus.
            out += plus_is_space && s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Both alphabets, padding optional; white space (a link broken over lines) is passed over.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view s) {
    std::vector<uint8_t> out;
    out.reserve(s.size() / 4 * 3 + 3);
    uint32_t acc = 0;
    int have = 0;
    size_t padding = 0;
    for (const char c : s) {
        if (is_space(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = base64_value(c);
        if (v < 0 || padding > 0) return std::nullopt;
        // Four symbols of 6 bits fill 24 bits, which leave as three bytes.
        acc = acc << 6 | static_cast<uint32_t>(v);
        if (++have == 4) {
            out.push_back(static_cast<uint8_t>(acc >> 16));
            out.push_back(static_cast<uint8_t>(acc >> 8));
            out.push_back(static_cast<uint8_t>(acc));
            acc = 0;
            have = 0;
        }
    }
    // One left-over symbol holds only 6 bits, too few for a byte. Padding, where given, must
    // complete the group: "QQ" and "QQ==" pass, "QQ=" does not.
    if (have == 1 || padding > 2 || (padding > 0 && (have + padding) % 4 != 0)) return std::nullopt;
    // Two symbols hold 12 bits, of which the low 4 are filler: "QQ" is 16 << 6 | 16 = 1040, and
    // 1040 >> 4 = 65, the byte 'A'.
    if (have == 2) out.push_back(static_cast<uint8_t>(acc >> 4));
    if (have == 3) {
        out.push_back(static_cast<uint8_t>(acc >> 10));
        out.push_back(static_cast<uint8_t>(acc >> 2));
    }
    return out;
}

// The value of `key` in a query: empty when the key stands without one; nothing when the
// key is not there.
std::optional<std::string_view> query_value(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        const size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        const size_t eq = pair.find('=');
        // The name is decoded for the comparison, but the value is returned raw, as a view into
        // the query that the caller must decode. A name with a broken escape is passed over, and
        // the first match wins.
        const auto name = percent_decode(pair.substr(0, eq), true);
        if (name && *name == key)
            return eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    }
    return std::nullopt;
}

std::string_view without_prefix(std::string_view s, char c) {
    return !s.empty() && s.front() == c ? s.substr(1) : s;
}

LinkRequest refuse(std::string_view message) {
    LinkRequest r;
    r.action = LinkAction::Refuse;
    r.message = message;
    return r;
}

}  // namespace

bool link_holds_recording(const uint8_t* bytes, size_t size) {
    size_t zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        // Only zeros directly before the sync byte count: 128 of them are enough, and any other
        // byte starts the count again.
        if (bytes[i] == kSyncByte && zeros >= kLeaderHeard) return true;
        zeros = bytes[i] == 0 ? zeros + 1 : 0;
    }
    return false;
}

std::string link_file_name(std::string_view address, std::string* open_as) {
    const size_t cut = address.find_first_of("?#");
    std::string_view path = address.substr(0, cut);
    const size_t slash = path.find_last_of('/');
    if (slash != std::string_view::npos) path = path.substr(slash + 1);
    // Decoding comes after the split at '/', so an escaped slash can still appear in the name:
    // "a%2Fb.ztp" becomes "a/b.ztp", which the next check replaces with kLinkName. A broken escape
    // leaves the text undecoded.
    std::string name = percent_decode(path, false).value_or(std::string(path));
    if (name.find_first_of("/\\") != std::string::npos || name.empty()) name = kLinkName;
    if (open_as) {
        const size_t dot = name.find_last_of('.');
        std::string ext = dot == std::string::npos ? std::string{} : name.substr(dot);
        // Lower case serves the comparison only: "GAME.ZTP" keeps its name, while "prog.bin" opens
        // as "prog.bin.ztp".
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        *open_as = ext == ".ztp" || ext == ".wav" || ext == ".zvs" ? name : name + ".ztp";
    }
    return name;
}

LinkRequest link_parse(std::string_view fragment, std::string_view query) {
    fragment = without_prefix(fragment, '#');
    query = without_prefix(query, '?');
    if (fragment.size() > kLinkMostChars || query.size() > kLinkMostChars)
        return refuse(link_text::kTooLong);

    constexpr std::string_view kZtp = "ztp=";
    if (fragment.substr(0, kZtp.size()) == kZtp) {
        // A '+' must stay as it is here, since it is a base64 digit.
        const auto text = percent_decode(fragment.substr(kZtp.size()), false);
        if (!text) return refuse(link_text::kBad);
        std::string_view payload = *text;
        // The '.' of the mark is in neither base64 alphabet, so plain data cannot be taken for
        // compressed.
        const bool compressed = payload.substr(0, kCompressedMark.size()) == kCompressedMark;
        if (compressed) payload.remove_prefix(kCompressedMark.size());
        auto bytes = base64_decode(payload);
        if (!bytes || bytes->empty()) return refuse(link_text::kBad);
        LinkRequest r;
        if (compressed) {
            auto unpacked = zlib_unpack(bytes->data(), bytes->size(), kLinkTapeMostBytes);
            if (!unpacked || unpacked->empty()) return refuse(link_text::kBad);
            r.bytes = std::move(*unpacked);
        } else {
            r.bytes = std::move(*bytes);
        }
        // front() needs a byte, which the checks for empty results above ensure. An image starting
        // with the sync byte gets 256 zeros before it; one that starts with a zero is left alone
        // and must bring enough of its own.
        if (r.bytes.front() != 0) r.bytes.insert(r.bytes.begin(), kLeaderBytes, 0);
        if (!link_holds_recording(r.bytes.data(), r.bytes.size()))
            return refuse(link_text::kNotTape);
        r.action = LinkAction::Open;
        r.name = kLinkName;
        return r;
    }

    const auto tape = query_value(query, "tape");
    if (!tape) return {};
    const auto address = percent_decode(*tape, true);
    if (!address) return refuse(link_text::kBad);
    size_t first = 0;
    while (first < address->size() && is_space((*address)[first])) ++first;
    if (first == address->size()) return refuse(link_text::kEmptyTape);
    LinkRequest r;
    r.action = LinkAction::Fetch;
    r.address = address->substr(first);
    r.name = link_file_name(r.address, nullptr);
    return r;
}
