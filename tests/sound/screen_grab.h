// The machine's screen as a window on an X display shows it, grabbed with xwd, and the
// same screen made by the machine here to compare it with.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "frame.h"
#include "machine.h"

struct XwdImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
};

inline uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// A 24- or 32-bit ZPixmap dump as xwd writes it.
inline std::optional<XwdImage> read_xwd(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(f), {}};
    if (b.size() < 100) return std::nullopt;
    const uint32_t header_size = be32(b, 0), format = be32(b, 8), width = be32(b, 16),
                   height = be32(b, 20), byte_order = be32(b, 28), bits_per_pixel = be32(b, 44),
                   bytes_per_line = be32(b, 48), colours = be32(b, 76);
    if (format != 2 || bits_per_pixel != 32) return std::nullopt;
    const size_t data = header_size + size_t{colours} * 12;
    if (b.size() < data + size_t{bytes_per_line} * height) return std::nullopt;
    XwdImage img{static_cast<int>(width), static_cast<int>(height), {}};
    img.pixels.resize(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = data + size_t{y} * bytes_per_line + 4 * x;
            const uint32_t v =
                byte_order == 0
                    ? uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16
                    : uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
            img.pixels[size_t{y} * width + x] = v & 0xFFFFFF;
        }
    }
    return img;
}

// A screen of the machine running here: each pixel's value, and whether it held that
// value over a stretch of idle frames (the cursor blinks).
struct Reference {
    std::array<bool, 512 * 256> on{}, stable{};
    int lit = 0;
};

// The screen now, watched for `frames` more frames.
inline Reference screen_reference(int frames) {
    Reference r;
    for (int i = 0; i < 512 * 256; ++i) {
        r.on[i] = machine.screenptr[i / 8] & (0x80 >> (i % 8));
        r.stable[i] = true;
    }
    for (int f = 0; f < frames; ++f) {
        frame_emulate();
        for (int i = 0; i < 512 * 256; ++i)
            if (r.on[i] != static_cast<bool>(machine.screenptr[i / 8] & (0x80 >> (i % 8))))
                r.stable[i] = false;
    }
    for (int i = 0; i < 512 * 256; ++i) r.lit += r.stable[i] && r.on[i];
    return r;
}

// Stable pixels that the window shows otherwise; the client area is the bottom 384
// rows of the window, under the menu bar.
inline int mismatches(const XwdImage& w, const Reference& ref) {
    const int top = w.height - 384;
    if (top < 0 || w.width < 512) return 512 * 256;
    int bad = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const int i = y * 512 + x;
            if (!ref.stable[i]) continue;
            const int sy = top + (2 * y + 1) * 384 / 512;
            const uint32_t p = w.pixels[size_t(sy) * w.width + x];
            const bool shown = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) > 384;
            bad += shown != ref.on[i];
        }
    }
    return bad;
}
