// The built-in character set: every code the ROM and its users rely on has a glyph
// of its own, and the block mosaic lights exactly the quadrants its code names.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "firmware.h"

namespace {

using Glyph = std::array<uint8_t, 8>;

Glyph glyph(int code) {
    Glyph g{};
    for (int line = 0; line < 8; ++line) g[line] = ZV4chrg[256 * line + code];
    return g;
}

bool blank(const Glyph& g) {
    for (uint8_t b : g)
        if (b) return false;
    return true;
}

std::vector<int> drawn_codes() {
    std::vector<int> codes;
    for (int c = 0x21; c <= 0x7F; ++c) codes.push_back(c);  // ASCII and the cursor
    for (int c : {0xC1, 0xC9, 0xCD, 0xD3, 0xD6, 0xD5, 0xDA, 0xDC, 0xDB})
        for (int small : {0, 0x20}) codes.push_back(c + small);  // Á É Í Ó Ö Ő Ú Ü Ű, á ...
    for (int c = 0x81; c <= 0x9B; ++c) codes.push_back(c);       // mosaic, box drawing, shade
    return codes;
}

TEST(FirmwareCharset, EveryDrawnCodeHasAGlyphOfItsOwn) {
    EXPECT_TRUE(blank(glyph(0x20)));
    EXPECT_TRUE(blank(glyph(0x80)));
    const std::vector<int> codes = drawn_codes();
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_FALSE(blank(glyph(codes[i]))) << std::hex << codes[i];
        for (size_t j = i + 1; j < codes.size(); ++j)
            EXPECT_NE(glyph(codes[i]), glyph(codes[j])) << std::hex << codes[i] << " " << codes[j];
    }
}

TEST(FirmwareCharset, MosaicLightsTheQuadrantsOfItsBits) {
    for (int n = 0; n < 16; ++n) {
        const Glyph g = glyph(0x80 + n);
        for (int line = 0; line < 8; ++line) {
            const int half = line < 4 ? n & 3 : n >> 2;
            const uint8_t expected = (half & 1 ? 0xF0 : 0) | (half & 2 ? 0x0F : 0);
            EXPECT_EQ(g[line], expected) << "code " << std::hex << 0x80 + n << " line " << line;
        }
    }
}

TEST(FirmwareCharset, BoxPiecesMeetAtTheCellEdges) {
    // Horizontal pieces reach both side edges on line 3, vertical ones the top and
    // bottom edges in column 3, so neighbouring pieces join.
    const Glyph horizontal = glyph(0x90), vertical = glyph(0x91), cross = glyph(0x9A);
    EXPECT_EQ(horizontal[3], 0xFF);
    for (int line = 0; line < 8; ++line) EXPECT_EQ(vertical[line], 0x10) << line;
    EXPECT_EQ(cross[0], 0x10);
    EXPECT_EQ(cross[7], 0x10);
    EXPECT_EQ(cross[3], 0xFF);
}

}  // namespace
