// Screenshots: the frame buffer as a one-bit 512 x 256 bitmap file, bottom row first,
// named zilvart0000.bmp, zilvart0001.bmp, ... in a folder; or the picture
// as shown, 4:3, as a PNG.
#include "screenshot.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "deflate.h"
#include "file_io.h"
#include "machine.h"
#include "video.h"

namespace {

constexpr uint32_t kHeaderBytes = 54;
constexpr uint32_t kPaletteBytes = 8;
constexpr uint32_t kRowBytes = kScreenWidth / 8;
constexpr uint32_t kPixelOffset = kHeaderBytes + kPaletteBytes;
constexpr uint32_t kFileBytes = kPixelOffset + kFrameBufferBytes;
static_assert(kFileBytes == 16446);

constexpr void put16(std::array<uint8_t, kHeaderBytes>& h, int at, uint32_t value) {
    h[at] = static_cast<uint8_t>(value);
    h[at + 1] = static_cast<uint8_t>(value >> 8);
}
constexpr void put32(std::array<uint8_t, kHeaderBytes>& h, int at, uint32_t value) {
    put16(h, at, value);
    put16(h, at + 2, value >> 16);
}

constexpr std::array<uint8_t, kHeaderBytes> make_header() {
    std::array<uint8_t, kHeaderBytes> h{};
    h[0] = 'B';
    h[1] = 'M';
    put32(h, 2, kFileBytes);
    put32(h, 10, kPixelOffset);
    put32(h, 14, 40);  // size of the info header
    put32(h, 18, kScreenWidth);
    put32(h, 22, kScreenHeight);  // positive: rows bottom-up
    put16(h, 26, 1);              // planes
    put16(h, 28, 1);              // bits per pixel
    put32(h, 34, kFrameBufferBytes);
    return h;
}
constexpr std::array<uint8_t, kHeaderBytes> kHeader = make_header();

// Each pixel of a byte doubled: 0b10... becomes 0b1100...
constexpr std::array<uint16_t, 256> make_doubled() {
    std::array<uint16_t, 256> table{};
    for (int value = 0; value < 256; ++value)
        for (int bit = 0; bit < 8; ++bit)
            if (value & (1 << bit)) table[value] |= static_cast<uint16_t>(3 << (2 * bit));
    return table;
}
constexpr std::array<uint16_t, 256> kDoubled = make_doubled();
static_assert(kDoubled[0x80] == 0xC000 && kDoubled[0x01] == 0x0003);

// In 32-column mode the renderer fills only the left half of each line; the right half
// holds a stale 64-column frame. The screen shows the left half stretched across, so
// the picture is saved that way.
std::array<uint8_t, kRowBytes> row_as_shown(const uint8_t* row) {
    std::array<uint8_t, kRowBytes> out;
    if (!machine.single_dotclk) {
        std::copy_n(row, kRowBytes, out.begin());
        return out;
    }
    for (uint32_t i = 0; i < kRowBytes / 2; ++i) {
        out[2 * i] = static_cast<uint8_t>(kDoubled[row[i]] >> 8);
        out[2 * i + 1] = static_cast<uint8_t>(kDoubled[row[i]]);
    }
    return out;
}

const uint8_t* palette_entries() {
    return g_pBackPalette ? g_pBackPalette : CopyPalette.data();
}

// The first free name of the series in `folder`. A name counts as taken when anything
// exists under it, readable or not, so that an unreadable file is never mistaken for a
// free name and overwritten; a folder that cannot be looked into has no free name.
bool free_name(const std::string& folder, std::string& path, const char* extension) {
    for (int n = 0; n < INT_MAX; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "zilvart%.4d.%s", n, extension);
        path = (std::filesystem::path(folder) / name).string();
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(path, ec);
        if (ec) return ec == std::errc::no_such_file_or_directory;
        if (!std::filesystem::exists(status)) return true;
    }
    return false;
}

void append(std::vector<uint8_t>& out, const uint8_t* data, size_t size) {
    out.insert(out.end(), data, data + size);
}

// Header, palette and the rows bottom-up.
std::vector<uint8_t> bitmap_file() {
    std::vector<uint8_t> out;
    out.reserve(kFileBytes);
    const uint8_t* palette = palette_entries();
    append(out, kHeader.data(), kHeader.size());
    append(out, palette, kPaletteBytes);
    for (int row = kScreenHeight - 1; row >= 0; --row) {
        const auto line = row_as_shown(machine.screenptr.data() + row * kRowBytes);
        append(out, line.data(), line.size());
    }
    return out;
}

void put_be32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& body) {
    put_be32(out, static_cast<uint32_t>(body.size()));
    const size_t start = out.size();
    append(out, reinterpret_cast<const uint8_t*>(type), 4);
    append(out, body.data(), body.size());
    put_be32(out, crc32_of(out.data() + start, out.size() - start));
}

// Each row as shown, its pixels doubled across and the row three times, behind the
// filter byte 0 (none) that every PNG row starts with.
std::vector<uint8_t> png_rows() {
    static_assert(kPngScaleX == 2, "pixels are doubled across by a table");
    constexpr uint32_t kWide = kRowBytes * kPngScaleX;
    std::vector<uint8_t> rows;
    rows.reserve((1 + kWide) * kScreenHeight * kPngScaleY);
    for (int row = 0; row < kScreenHeight; ++row) {
        const auto line = row_as_shown(machine.screenptr.data() + row * kRowBytes);
        std::array<uint8_t, kWide> wide;
        for (uint32_t i = 0; i < kRowBytes; ++i) {
            wide[2 * i] = static_cast<uint8_t>(kDoubled[line[i]] >> 8);
            wide[2 * i + 1] = static_cast<uint8_t>(kDoubled[line[i]]);
        }
        for (int copy = 0; copy < kPngScaleY; ++copy) {
            rows.push_back(0);
            append(rows, wide.data(), wide.size());
        }
    }
    return rows;
}

std::vector<uint8_t> png_file() {
    static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(std::begin(kSignature), std::end(kSignature));
    std::vector<uint8_t> header;
    put_be32(header, kScreenWidth * kPngScaleX);
    put_be32(header, kScreenHeight * kPngScaleY);
    append(header, std::array<uint8_t, 5>{1, 3, 0, 0, 0}.data(), 5);  // 1 bit, palette
    put_chunk(out, "IHDR", header);
    const uint8_t* palette = palette_entries();  // blue, green, red, reserved
    put_chunk(out, "PLTE",
              {palette[2], palette[1], palette[0], palette[6], palette[5], palette[4]});
    const std::vector<uint8_t> rows = png_rows();
    put_chunk(out, "IDAT", zlib_pack(rows.data(), rows.size()));
    put_chunk(out, "IEND", {});
    return out;
}

}  // namespace

std::string save_bitmap(const std::string& folder) {
    std::string path;
    if (free_name(folder, path, "bmp") && save_bitmap_to(path)) return path;
    return {};
}

std::string save_screenshot(const std::string& folder) {
    std::string path;
    if (free_name(folder, path, "png") && save_png_to(path)) return path;
    return {};
}

int save_bitmap_to(const std::string& path) {
    const std::vector<uint8_t> file = bitmap_file();
    return save_file(path, file.data(), file.size()) ? 1 : 0;
}

int save_png_to(const std::string& path) {
    const std::vector<uint8_t> file = png_file();
    return save_file(path, file.data(), file.size()) ? 1 : 0;
}

bool picture_is_png(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png";
}

int save_picture_to(const std::string& path) {
    return picture_is_png(path) ? save_png_to(path) : save_bitmap_to(path);
}

void picture_as_shown(uint8_t* pixels, int stride, int scale_x, int scale_y, uint8_t dark,
                      uint8_t lit) {
    for (int row = 0; row < kScreenHeight; ++row) {
        const auto line = row_as_shown(machine.screenptr.data() + row * kRowBytes);
        uint8_t* out = pixels + static_cast<ptrdiff_t>(row) * scale_y * stride;
        for (int x = 0; x < kScreenWidth; ++x) {
            const uint8_t value = (line[x / 8] & (0x80 >> (x % 8))) ? lit : dark;
            std::fill_n(out + x * scale_x, scale_x, value);
        }
        for (int copy = 1; copy < scale_y; ++copy)
            std::copy_n(out, kScreenWidth * scale_x, out + copy * stride);
    }
}
