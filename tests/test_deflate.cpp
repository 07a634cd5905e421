// The zlib stream: what it packs the system's zlib unpacks, what zlib packs at any level
// (every block kind) it unpacks, and a broken or oversized stream is refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "deflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

// mt19937 yields the same sequence on every platform, so a size and seed always give the same
// bytes. samples() relies on this to build one block twice.
Bytes noise(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random());
    return out;
}

// Each kind of content the packer meets: nothing, one byte, runs, rows that repeat far
// apart, text, and noise that no match shrinks.
struct Sample {
    const char* name;
    Bytes bytes;
};
std::vector<Sample> samples() {
    std::vector<Sample> out;
    out.push_back({"empty", {}});
    out.push_back({"one byte", {0x41}});
    out.push_back({"128 KB of zeros", Bytes(128 * 1024, 0)});
    // 768 rows of 129 bytes make 99,072 bytes. Each row starts with 0 and has 0xFF at every fifth
    // place; the places move one step left every 24 rows, so rows inside a group are identical and
    // lie 129 bytes apart.
    Bytes rows;
    for (int row = 0; row < 768; ++row)
        for (int i = 0; i < 129; ++i)
            rows.push_back(i == 0 ? 0 : (row / 24 + i) % 5 == 0 ? 0xFF : 0);
    out.push_back({"picture rows", rows});
    const std::string text = "10 PRINT \"SZIA\"\n20 GOTO 10\n";
    Bytes repeated;
    for (int i = 0; i < 500; ++i) repeated.insert(repeated.end(), text.begin(), text.end());
    out.push_back({"text", repeated});
    out.push_back({"noise", noise(70'000, 1)});
    Bytes far = noise(1000, 2);
    // The second copy of the noise starts at offset 40,000, exactly 40,000 bytes after the first
    // and past the 32,768 that deflate can reach.
    far.resize(40'000, 0);  // a match would be more than 32 KB back
    Bytes again = noise(1000, 2);
    far.insert(far.end(), again.begin(), again.end());
    out.push_back({"repeat beyond the window", far});
    return out;
}

// The spare byte lets output that is one byte too long show up as a difference, and keeps the
// buffer from being empty for the empty sample. A failure returns a lone 0xEE, which equals no
// sample.
Bytes system_unpack(const Bytes& packed, size_t size) {
    Bytes out(size + 1);
    uLongf length = out.size();
    if (uncompress(out.data(), &length, packed.data(), packed.size()) != Z_OK) return {0xEE};
    out.resize(length);
    return out;
}

TEST(Deflate, WhatItPacksTheSystemsZlibUnpacksAndSoDoesItself) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        const Bytes packed = zlib_pack(s.bytes.data(), s.bytes.size());
        EXPECT_EQ(system_unpack(packed, s.bytes.size()), s.bytes);
        // The limit is exactly the plain size, so output that just reaches the limit has to be
        // accepted.
        const auto back = zlib_unpack(packed.data(), packed.size(), s.bytes.size());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, s.bytes);
    }
    const Bytes zeros(128 * 1024, 0);
    // 131,072 zeros need about 508 matches of 258 bytes; at 13 bits each that is some 826 bytes,
    // leaving a little room for the header, block codes and check sum.
    EXPECT_LT(zlib_pack(zeros.data(), zeros.size()).size(), 1000u);  // 13 bits a 258-byte match
}

TEST(Deflate, WhatZlibPacksAtEveryLevelUnpacks) {
    for (const Sample& s : samples()) {
        for (const int level : {0, 1, 6, 9}) {  // 0: stored blocks; others fixed and own codes
            SCOPED_TRACE(std::string(s.name) + " at level " + std::to_string(level));
            Bytes packed(compressBound(s.bytes.size()));
            uLongf length = packed.size();
            ASSERT_EQ(compress2(packed.data(), &length, s.bytes.data(), s.bytes.size(), level),
                      Z_OK);
            // compress2 takes the buffer's capacity in length and leaves the real size there.
            // Without the trim, unused bytes would follow the check sum.
            packed.resize(length);
            const auto back = zlib_unpack(packed.data(), packed.size(), s.bytes.size());
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, s.bytes);
        }
    }
}

TEST(Deflate, ABrokenOrOversizedStreamIsRefused) {
    const std::string text = "the same words, the same words, the same words again";
    const Bytes plain(text.begin(), text.end());
    const Bytes good = zlib_pack(plain.data(), plain.size());
    // Shows that the undamaged stream unpacks, so the refusals below come from the damage or the
    // limit.
    ASSERT_TRUE(zlib_unpack(good.data(), good.size(), plain.size()));

    struct Case {
        const char* name;
        Bytes bytes;
        size_t limit;
    };
    Bytes wrong_sum = good;
    wrong_sum.back() ^= 1;
    // Removes the four bytes of the check sum and the last byte of the compressed data.
    Bytes cut(good.begin(), good.end() - 5);
    Bytes trailing = good;
    trailing.insert(trailing.end() - 4, 0x00);
    Bytes bad_header = good;
    // The two header bytes, read as one big-endian number, must be a multiple of 31; flipping the
    // lowest bit moves it off by one.
    bad_header[1] ^= 1;
    // 0x78BB is 30,907, or 31 times 997, so the header passes its check and the preset dictionary
    // flag, bit 5 of 0xBB, is what remains to refuse.
    Bytes dictionary = {0x78, 0xBB, 0, 0, 0, 0, 0, 1};
    Bytes reserved_block = {0x78, 0x01, 0x07, 0, 0, 0, 1};  // block kind 3
    // A stored block's second length must be the complement of the first: 5 would need 0xFFFA, and
    // here it is 0.
    Bytes stored_bad_length = {0x78, 0x01, 0x01, 0x05, 0x00, 0x00, 0x00, 0, 0, 0, 1};
    const Case cases[] = {
        {"a wrong check sum", wrong_sum, plain.size()},
        {"cut short", cut, plain.size()},
        {"a byte before the check sum", trailing, plain.size()},
        {"a header that fails its check", bad_header, plain.size()},
        {"a preset dictionary", dictionary, 100},
        {"the reserved block kind", reserved_block, 100},
        {"a stored block whose lengths disagree", stored_bad_length, 100},
        {"more than the limit", good, plain.size() - 1},
        {"nothing", {}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(zlib_unpack(c.bytes.data(), c.bytes.size(), c.limit));
    }
    // Noise never makes it read outside what it was given (the sanitizers watch).
    for (uint32_t seed = 0; seed < 300; ++seed) {
        // Sizes run from 2 to 201, so the two header bytes written below always fit. They form a
        // valid header, which takes the noise on to the block decoder.
        Bytes n = noise(2 + seed % 200, seed);
        n[0] = 0x78;
        n[1] = 0x01;
        zlib_unpack(n.data(), n.size(), 1 << 16);
    }
}

TEST(Deflate, Crc32MatchesTheSystems) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        // The system's function returns an unsigned long, which may be 64 bits wide, hence the
        // cast. The empty sample gives 0.
        const uint32_t expected = static_cast<uint32_t>(crc32(0, s.bytes.data(), s.bytes.size()));
        EXPECT_EQ(crc32_of(s.bytes.data(), s.bytes.size()), expected);
    }
}

}  // namespace
