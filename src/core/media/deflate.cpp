// The zlib stream (RFC 1950) around deflate blocks (RFC 1951). Packing uses one block of
// fixed Huffman codes: the pictures and machine states packed here are long runs of a
// few byte values, which matches alone shrink well, so code tables of their own would
// win little. Unpacking reads every block kind, so a file packed elsewhere reads too.
#include "deflate.h"

#include <algorithm>
#include <array>

namespace {

// The farthest back a match may start. The last distance code reaches 24577 + 8191 = 32768, so
// put_match could not encode anything farther.
constexpr size_t kWindow = 32768;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kHashBits = 15;
constexpr int kMaxChain = 64;  // candidates tried a position: enough for runs and rows

// Length symbol 257 + i means kLengthBase[i] plus the value of kLengthExtra[i] further bits. The
// entry for 227 with 5 bits could reach 258 too, but 258 has the last entry to itself, with no
// extra bits.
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
static_assert(kLengthBase[28] == kMaxMatch);

// Each entry is one byte value shifted out lowest bit first through the polynomial, so
// crc32_update can take a whole byte in one lookup. It is worked out at compile time, which lets
// the assertion below check it.
constexpr std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = make_crc_table();
static_assert(kCrcTable[1] == 0x77073096u);

uint32_t adler32(const uint8_t* data, size_t size) {
    constexpr uint32_t kBase = 65521;
    constexpr size_t kRun = 5552;  // the most bytes before the sums can overflow
    // The sum starts at 1, so empty data gives 1 and not 0.
    uint32_t a = 1, b = 0;
    while (size > 0) {
        const size_t n = std::min(size, kRun);
        for (size_t i = 0; i < n; ++i) {
            a += data[i];
            b += a;
        }
        // Both sums must be below kBase again before the next run, since kRun counts on starting
        // from reduced values.
        a %= kBase;
        b %= kBase;
        data += n;
        size -= n;
    }
    return b << 16 | a;
}

// --- Packing ---

struct BitWriter {
    std::vector<uint8_t>& out;
    // Bits waiting to go out, the lowest one first. Between calls fewer than 8 are held.
    uint32_t bits = 0;
    int count = 0;
    // The value is not masked, so it must have no bits above the lowest n. With n and value both 0
    // nothing changes, which put_match relies on for codes without extra bits. From empty, put(1,
    // 1) and then put(1, 2) leave bits = 3 and count = 3.
    void put(uint32_t value, int n) {
        bits |= value << count;
        count += n;
        while (count >= 8) {
            out.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    // Pads the last byte with zero bits, so whatever is appended next starts on a byte boundary.
    void flush() {
        if (count > 0) out.push_back(static_cast<uint8_t>(bits));
        bits = 0;
        count = 0;
    }
};

// Huffman codes go out first bit first, the other fields lowest bit first.
uint32_t reversed(uint32_t code, int length) {
    // Symbol 257 has the 7-bit code 1, which turns into 64: put then sends six zeros and the one
    // last.
    uint32_t r = 0;
    for (int i = 0; i < length; ++i, code >>= 1) r = r << 1 | (code & 1);
    return r;
}

// The ranges and code lengths here must agree with the table fixed() builds. The letter A, 65,
// goes out as the 8-bit code 0x30 + 65 = 0x71.
void put_symbol(BitWriter& w, int symbol) {
    if (symbol < 144) {
        w.put(reversed(0x30 + symbol, 8), 8);
    } else if (symbol < 256) {
        w.put(reversed(0x190 + symbol - 144, 9), 9);
    } else if (symbol < 280) {
        w.put(reversed(symbol - 256, 7), 7);
    } else {
        w.put(reversed(0xC0 + symbol - 280, 8), 8);
    }
}

// Both searches walk down to the largest base not above the value, so length must be at least 3
// and distance at least 1 or the index would run below zero. Length 20 at distance 300 gives
// symbol 269 with 1 in 2 extra bits, then distance code 16 with 300 - 257 = 43 in 7 bits.
void put_match(BitWriter& w, int length, size_t distance) {
    int l = static_cast<int>(kLengthBase.size()) - 1;
    while (kLengthBase[l] > length) --l;
    put_symbol(w, 257 + l);
    w.put(length - kLengthBase[l], kLengthExtra[l]);
    int d = static_cast<int>(kDistanceBase.size()) - 1;
    while (kDistanceBase[d] > distance) --d;
    w.put(reversed(d, 5), 5);
    w.put(static_cast<uint32_t>(distance - kDistanceBase[d]), kDistanceExtra[d]);
}

// Reads three bytes, so callers check that many remain. Different triples may share a hash;
// longest compares the bytes themselves.
uint32_t hash_at(const uint8_t* p) {
    return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & ((1u << kHashBits) - 1);
}

// Hash chains over the input: head has the newest position for each hash, previous links a
// position to the next older one, and -1 ends a chain. The size member has to stay declared before
// previous, whose initializer uses it.
struct Matcher {
    const uint8_t* data;
    size_t size;
    std::vector<int32_t> head = std::vector<int32_t>(size_t{1} << kHashBits, -1);
    std::vector<int32_t> previous = std::vector<int32_t>(size);

    // Positions must be inserted in rising order, because longest expects each chain to run from
    // near to far.
    void insert(size_t at) {
        if (at + kMinMatch > size) return;
        const uint32_t h = hash_at(data + at);
        previous[at] = head[h];
        head[h] = static_cast<int32_t>(at);
    }

    // The longest earlier match at `at`, its length 0 when shorter than kMinMatch.
    std::pair<int, size_t> longest(size_t at) const {
        int best = 0;
        size_t distance = 0;
        if (at + kMinMatch > size) return {0, 0};
        const int most = static_cast<int>(std::min<size_t>(kMaxMatch, size - at));
        int32_t candidate = head[hash_at(data + at)];
        for (int chain = kMaxChain; candidate >= 0 && chain > 0; --chain) {
            const size_t from = static_cast<size_t>(candidate);
            // Candidates only get farther away from here, so the rest of the chain is out of reach
            // too.
            if (at - from > kWindow) break;
            // The comparison may run past `at` into the bytes being matched. In a run of one byte
            // value, distance 1 can so give a match of 258, which the unpacker rebuilds byte by
            // byte.
            int n = 0;
            while (n < most && data[from + n] == data[at + n]) ++n;
            // Of equally long matches the first found stays, which is the nearest and needs no
            // more extra bits than a farther one.
            if (n > best) {
                best = n;
                distance = at - from;
                if (n == most) break;
            }
            candidate = previous[from];
        }
        return best >= kMinMatch ? std::pair{best, distance} : std::pair{0, size_t{0}};
    }
};

// --- Unpacking ---

struct BitReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t bits = 0;
    int count = 0;
    bool broken = false;
    // On running out of input this returns 0, which is also a valid value, so callers must look at
    // broken before trusting a result. Bytes are fetched only when needed, so `at` never runs
    // ahead by a whole unused byte; stored() and the end check in zlib_unpack depend on that.
    uint32_t get(int n) {
        while (count < n) {
            if (at >= size) {
                broken = true;
                return 0;
            }
            bits |= static_cast<uint32_t>(data[at++]) << count;
            count += 8;
        }
        const uint32_t value = bits & ((1u << n) - 1);
        bits >>= n;
        count -= n;
        return value;
    }
    void to_byte() {  // fewer than 8 bits are ever held, all of the current byte
        bits = 0;
        count = 0;
    }
};

// A canonical code: how many codes of each length, and the symbols in code order.
struct Code {
    std::array<uint16_t, 16> count{};
    std::array<uint16_t, 320> symbol{};
};

bool make_code(Code& code, const uint8_t* lengths, int n) {
    code.count.fill(0);
    for (int s = 0; s < n; ++s) ++code.count[lengths[s]];
    code.count[0] = 0;
    // Counts the codes still free at each length. Lengths 1, 2, 2 leave 1 and then 0; three codes
    // of length 1 give -1 and are refused. Codes left over are accepted, as the fixed distance
    // code uses 30 of its 32.
    int left = 1;
    for (int length = 1; length < 16; ++length) {
        left = (left << 1) - code.count[length];
        if (left < 0) return false;  // more codes than the lengths allow
    }
    std::array<uint16_t, 16> next{};
    for (int length = 1; length < 15; ++length)
        next[length + 1] = next[length] + code.count[length];
    // Symbols are grouped by length and rise within a length, the order read_symbol indexes.
    // Lengths 2, 1, 2 give the symbols 1, 0, 2.
    for (int s = 0; s < n; ++s)
        if (lengths[s] != 0) code.symbol[next[lengths[s]]++] = static_cast<uint16_t>(s);
    return true;
}

// Codes of one length are consecutive numbers following on from the shorter ones.
int read_symbol(BitReader& r, const Code& code) {
    // first is the lowest code of the current length and index the number of symbols with shorter
    // codes. With lengths 2, 1, 2 the bits 1, 1 miss at length 1, then give value 3, first 2,
    // index 1, and so symbol[2], which is 2.
    int value = 0, first = 0, index = 0;
    for (int length = 1; length < 16; ++length) {
        value |= static_cast<int>(r.get(1));
        if (r.broken) return -1;
        const int n = code.count[length];
        if (value - first < n) return code.symbol[index + value - first];
        index += n;
        first = (first + n) << 1;
        value <<= 1;
    }
    return -1;
}

struct Inflater {
    BitReader r;
    size_t limit;
    std::vector<uint8_t> out;

    bool stored() {
        r.to_byte();
        if (r.at + 4 > r.size) return false;
        const uint32_t length = r.data[r.at] | r.data[r.at + 1] << 8;
        const uint32_t check = r.data[r.at + 2] | r.data[r.at + 3] << 8;
        r.at += 4;
        // The length comes twice, the second time with its bits inverted: 5 is followed by 0xFFFA.
        if ((length ^ 0xFFFF) != check || r.at + length > r.size) return false;
        if (out.size() + length > limit) return false;
        out.insert(out.end(), r.data + r.at, r.data + r.at + length);
        r.at += length;
        return true;
    }

    bool codes(const Code& literals, const Code& distances) {
        for (;;) {
            const int symbol = read_symbol(r, literals);
            if (symbol < 0) return false;
            if (symbol < 256) {
                if (out.size() >= limit) return false;
                out.push_back(static_cast<uint8_t>(symbol));
                continue;
            }
            if (symbol == 256) return true;
            const int l = symbol - 257;
            // Symbols 286 and 287 have codes in the fixed table but no length entry.
            if (l >= static_cast<int>(kLengthBase.size())) return false;
            const size_t length = kLengthBase[l] + r.get(kLengthExtra[l]);
            const int d = read_symbol(r, distances);
            if (d < 0 || d >= static_cast<int>(kDistanceBase.size())) return false;
            const size_t distance = kDistanceBase[d] + r.get(kDistanceExtra[d]);
            // A distance may not reach before the start of the output. The limit is checked before
            // anything is copied.
            if (r.broken || distance > out.size() || out.size() + length > limit) return false;
            const size_t from = out.size() - distance;
            // Copying in order lets a match feed on its own output: after "ab", distance 2 and
            // length 5 append "ababa". Indexing is needed since push_back may move the buffer.
            for (size_t i = 0; i < length; ++i) out.push_back(out[from + i]);  // may overlap
        }
    }

    bool fixed() {
        std::array<uint8_t, 288> lengths{};
        std::fill_n(lengths.begin(), 144, 8);
        std::fill_n(lengths.begin() + 144, 112, 9);
        std::fill_n(lengths.begin() + 256, 24, 7);
        std::fill_n(lengths.begin() + 280, 8, 8);
        std::array<uint8_t, 30> distance_lengths{};
        distance_lengths.fill(5);
        Code literals, distances;
        // The results can be ignored: these constant lengths never ask for more codes than exist.
        make_code(literals, lengths.data(), 288);
        make_code(distances, distance_lengths.data(), 30);
        return codes(literals, distances);
    }

    bool dynamic() {
        static constexpr std::array<uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
        const int literal_count = static_cast<int>(r.get(5)) + 257;
        const int distance_count = static_cast<int>(r.get(5)) + 1;
        const int length_count = static_cast<int>(r.get(4)) + 4;
        // These bounds keep the total within the 316 entries of lengths.
        if (r.broken || literal_count > 286 || distance_count > 30) return false;
        std::array<uint8_t, 19> length_lengths{};
        for (int i = 0; i < length_count; ++i)
            length_lengths[kOrder[i]] = static_cast<uint8_t>(r.get(3));
        Code length_code;
        if (r.broken || !make_code(length_code, length_lengths.data(), 19)) return false;
        // Literal and distance lengths form one sequence, so a repeat may cross from the first
        // table into the second.
        std::array<uint8_t, 316> lengths{};
        const int total = literal_count + distance_count;
        for (int i = 0; i < total;) {
            const int symbol = read_symbol(r, length_code);
            if (symbol < 0) return false;
            if (symbol < 16) {
                lengths[i++] = static_cast<uint8_t>(symbol);
                continue;
            }
            // Symbols 17 and 18 repeat zeros, 3 to 10 and 11 to 138 of them; 16 repeats the
            // previous length 3 to 6 times.
            uint8_t value = 0;
            int repeat = 0;
            if (symbol == 16) {
                if (i == 0) return false;
                value = lengths[i - 1];
                repeat = 3 + static_cast<int>(r.get(2));
            } else if (symbol == 17) {
                repeat = 3 + static_cast<int>(r.get(3));
            } else {
                repeat = 11 + static_cast<int>(r.get(7));
            }
            if (r.broken || i + repeat > total) return false;
            while (repeat-- > 0) lengths[i++] = value;
        }
        if (lengths[256] == 0) return false;  // no end of block
        Code literals, distances;
        if (!make_code(literals, lengths.data(), literal_count)) return false;
        // A table with no distance codes passes, which suits a block of literals alone; a match in
        // it fails in read_symbol.
        if (!make_code(distances, lengths.data() + literal_count, distance_count)) return false;
        return codes(literals, distances);
    }

    bool run() {
        for (bool last = false; !last;) {
            last = r.get(1) == 1;
            const uint32_t kind = r.get(2);
            if (r.broken) return false;
            const bool ok = kind == 0   ? stored()
                            : kind == 1 ? fixed()
                            : kind == 2 ? dynamic()
                                        : false;
            if (!ok || r.broken) return false;
        }
        return true;
    }
};

}  // namespace

// The inversion on entry and exit cancels between calls, so data can be fed in pieces by passing
// the last result back in, starting from 0.
uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t size) {
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> zlib_pack(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out = {0x78, 0x01};  // deflate, 32 KB window, no dictionary
    BitWriter w{out};
    w.put(1, 1);  // the last block
    w.put(1, 2);  // of fixed codes
    Matcher m{data, size};
    for (size_t at = 0; at < size;) {
        const auto [length, distance] = m.longest(at);
        if (length == 0) {
            put_symbol(w, data[at]);
            // Inserted only after the search, or the position would find itself at distance 0.
            m.insert(at++);
            continue;
        }
        put_match(w, length, distance);
        // Positions inside the match are inserted too, so later matches can start there.
        for (int i = 0; i < length; ++i) m.insert(at++);
    }
    put_symbol(w, 256);
    w.flush();
    // The sum covers the unpacked bytes and goes out highest byte first.
    const uint32_t check = adler32(data, size);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(check >> shift));
    return out;
}

std::optional<std::vector<uint8_t>> zlib_unpack(const uint8_t* data, size_t size, size_t limit) {
    // Two header bytes and four of check sum are the least there can be.
    if (size < 6) return std::nullopt;
    const uint8_t method = data[0], flags = data[1];
    // Accepts method 8 with a window of at most 32 KB, a header divisible by 31 and no preset
    // dictionary.
    if ((method & 0x0F) != 8 || (method >> 4) > 7 || (method << 8 | flags) % 31 != 0 ||
        (flags & 0x20))
        return std::nullopt;
    // The reader gets only the bytes between header and sum, so a block that runs on cannot take
    // the sum for data.
    Inflater inflater{BitReader{data + 2, size - 6}, limit, {}};
    if (!inflater.run()) return std::nullopt;
    if (inflater.r.at != size - 6) return std::nullopt;  // bytes between the blocks and the sum
    const uint8_t* sum = data + size - 4;
    const uint32_t check =
        static_cast<uint32_t>(sum[0]) << 24 | sum[1] << 16 | sum[2] << 8 | sum[3];
    if (check != adler32(inflater.out.data(), inflater.out.size())) return std::nullopt;
    return std::move(inflater.out);
}
