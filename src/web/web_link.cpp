#include "web_link.h"

#include <array>
#include <optional>

namespace {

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
            if (i + 2 >= s.size()) return std::nullopt;
            const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi << 4 | lo);
            i += 2;
        } else {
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
        acc = acc << 6 | static_cast<uint32_t>(v);
        if (++have == 4) {
            out.push_back(static_cast<uint8_t>(acc >> 16));
            out.push_back(static_cast<uint8_t>(acc >> 8));
            out.push_back(static_cast<uint8_t>(acc));
            acc = 0;
            have = 0;
        }
    }
    if (have == 1 || padding > 2 || (padding > 0 && (have + padding) % 4 != 0)) return std::nullopt;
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

// ---- raw deflate ----

struct Bits {
    const uint8_t* in;
    size_t size;
    size_t pos = 0;
    uint32_t buffer = 0;
    int count = 0;
    bool past_end = false;

    uint32_t take(int n) {
        while (count < n) {
            uint32_t byte = 0;
            if (pos < size)
                byte = in[pos++];
            else
                past_end = true;
            buffer |= byte << count;
            count += 8;
        }
        const uint32_t v = buffer & ((1u << n) - 1);
        buffer >>= n;
        count -= n;
        return v;
    }
    void to_byte() {
        buffer >>= count % 8;
        count -= count % 8;
    }
};

constexpr int kMostCodeBits = 15;

// A canonical code: how many codes of each length, and the symbols in code order.
struct Code {
    std::array<uint16_t, kMostCodeBits + 1> per_length{};
    std::array<uint16_t, 288> symbols{};
};

// False for lengths that promise more codes than the bits allow.
bool make_code(Code& code, const uint8_t* lengths, int n) {
    code.per_length.fill(0);
    for (int i = 0; i < n; ++i) ++code.per_length[lengths[i]];
    code.per_length[0] = 0;
    int room = 1;
    for (int len = 1; len <= kMostCodeBits; ++len) {
        room = room * 2 - code.per_length[len];
        if (room < 0) return false;
    }
    std::array<uint16_t, kMostCodeBits + 2> first{};
    for (int len = 1; len <= kMostCodeBits; ++len)
        first[len + 1] = static_cast<uint16_t>(first[len] + code.per_length[len]);
    for (int i = 0; i < n; ++i)
        if (lengths[i] != 0) code.symbols[first[lengths[i]]++] = static_cast<uint16_t>(i);
    return true;
}

// The next symbol, -1 for a code the table does not hold.
int next_symbol(Bits& bits, const Code& code) {
    int value = 0, first = 0, index = 0;
    for (int len = 1; len <= kMostCodeBits; ++len) {
        value |= static_cast<int>(bits.take(1));
        const int n = code.per_length[len];
        if (value - first < n) return code.symbols[index + value - first];
        index += n;
        first = (first + n) << 1;
        value <<= 1;
    }
    return -1;
}

constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                    4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                    9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<uint8_t, 19> kLengthCodeOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

bool inflate_block(Bits& bits, const Code& literals, const Code& distances, size_t most,
                   std::vector<uint8_t>& out) {
    for (;;) {
        const int symbol = next_symbol(bits, literals);
        if (symbol < 0 || bits.past_end) return false;
        if (symbol < 256) {
            if (out.size() >= most) return false;
            out.push_back(static_cast<uint8_t>(symbol));
            continue;
        }
        if (symbol == 256) return true;
        const int l = symbol - 257;
        if (l >= static_cast<int>(kLengthBase.size())) return false;
        const size_t length = kLengthBase[l] + bits.take(kLengthExtra[l]);
        const int d = next_symbol(bits, distances);
        if (d < 0 || d >= static_cast<int>(kDistanceBase.size())) return false;
        const size_t distance = kDistanceBase[d] + bits.take(kDistanceExtra[d]);
        if (bits.past_end || distance > out.size() || out.size() + length > most) return false;
        for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    }
}

bool fixed_codes(Code& literals, Code& distances) {
    std::array<uint8_t, 288> lengths{};
    for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    std::array<uint8_t, 30> five{};
    five.fill(5);
    return make_code(literals, lengths.data(), 288) && make_code(distances, five.data(), 30);
}

bool dynamic_codes(Bits& bits, Code& literals, Code& distances) {
    const int n_literals = static_cast<int>(bits.take(5)) + 257;
    const int n_distances = static_cast<int>(bits.take(5)) + 1;
    const int n_length_codes = static_cast<int>(bits.take(4)) + 4;
    if (n_literals > 286 || n_distances > 30) return false;
    std::array<uint8_t, 19> code_lengths{};
    for (int i = 0; i < n_length_codes; ++i)
        code_lengths[kLengthCodeOrder[i]] = static_cast<uint8_t>(bits.take(3));
    Code length_code;
    if (!make_code(length_code, code_lengths.data(), 19)) return false;
    std::array<uint8_t, 286 + 30> lengths{};
    int at = 0;
    while (at < n_literals + n_distances) {
        const int symbol = next_symbol(bits, length_code);
        if (symbol < 0 || bits.past_end) return false;
        if (symbol < 16) {
            lengths[at++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t value = 0;
        int repeat = 0;
        if (symbol == 16) {
            if (at == 0) return false;
            value = lengths[at - 1];
            repeat = 3 + static_cast<int>(bits.take(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(bits.take(3));
        } else {
            repeat = 11 + static_cast<int>(bits.take(7));
        }
        if (at + repeat > n_literals + n_distances) return false;
        while (repeat-- > 0) lengths[at++] = value;
    }
    if (lengths[256] == 0) return false;  // a block must be able to end
    return make_code(literals, lengths.data(), n_literals) &&
           make_code(distances, lengths.data() + n_literals, n_distances);
}

}  // namespace

bool link_inflate(const uint8_t* in, size_t size, size_t most, std::vector<uint8_t>& out) {
    out.clear();
    Bits bits{in, size};
    bool last = false;
    while (!last) {
        last = bits.take(1) != 0;
        const uint32_t type = bits.take(2);
        if (type == 0) {
            bits.to_byte();
            const uint32_t length = bits.take(16);
            const uint32_t check = bits.take(16);
            if (bits.past_end || (length ^ check) != 0xFFFF || out.size() + length > most)
                return false;
            for (uint32_t i = 0; i < length; ++i) out.push_back(static_cast<uint8_t>(bits.take(8)));
            if (bits.past_end) return false;
            continue;
        }
        Code literals, distances;
        if (type == 1 ? !fixed_codes(literals, distances)
                      : type != 2 || !dynamic_codes(bits, literals, distances))
            return false;
        if (!inflate_block(bits, literals, distances, most, out)) return false;
    }
    return !bits.past_end;
}

bool link_holds_recording(const uint8_t* bytes, size_t size) {
    size_t zeros = 0;
    for (size_t i = 0; i < size; ++i) {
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
    std::string name = percent_decode(path, false).value_or(std::string(path));
    if (name.find_first_of("/\\") != std::string::npos || name.empty()) name = kLinkName;
    if (open_as) {
        const size_t dot = name.find_last_of('.');
        std::string ext = dot == std::string::npos ? std::string{} : name.substr(dot);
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
        const auto text = percent_decode(fragment.substr(kZtp.size()), false);
        if (!text) return refuse(link_text::kBad);
        std::string_view payload = *text;
        const bool compressed = payload.substr(0, kCompressedMark.size()) == kCompressedMark;
        if (compressed) payload.remove_prefix(kCompressedMark.size());
        auto bytes = base64_decode(payload);
        if (!bytes || bytes->empty()) return refuse(link_text::kBad);
        LinkRequest r;
        if (compressed) {
            if (!link_inflate(bytes->data(), bytes->size(), kLinkTapeMostBytes, r.bytes) ||
                r.bytes.empty())
                return refuse(link_text::kBad);
        } else {
            r.bytes = std::move(*bytes);
        }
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
