// The character display: 32 rows of 64 codes in video RAM, drawn through a 2 KB
// character generator into the 512 x 256 one-bit frame buffer.
//
// The generator is 8 planes of 256 bytes, one plane per pixel line of the cell: byte
// 256 * line + code is line `line` of character `code`, bit 7 leftmost. The frame buffer
// has the same bit order, so drawing a cell line is a single byte copy.
#include "video.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "file_io.h"
#include "firmware.h"

namespace {

constexpr int kColumns = 64;
constexpr int kRows = 32;
constexpr int kCellLines = 8;
constexpr int kPlaneSize = 256;
constexpr int kBytesPerLine = kScreenWidth / 8;

// What a frame buffer was last drawn from: a row whose codes, generator and mode are all
// unchanged shows the same pixels again.
struct Drawn {
    const uint8_t* buffer = nullptr;  // nullptr: nothing known
    int dotclk = 0;
    std::array<uint8_t, kColumns * kRows> codes{};
    std::array<uint8_t, 0x800> glyphs{};
};
Drawn drawn;

// No clearing: in 32-column mode the right half of each line keeps the last
// 64-column frame, and of each pair of columns the odd one is drawn last and wins.
void render_row(uint8_t* back_buffer, const uint8_t* video_ram, const uint8_t* charset, int row) {
    const int shift = machine.single_dotclk ? 1 : 0;
    for (int column = 0; column < kColumns; ++column) {
        const uint8_t code = video_ram[row * kColumns + column];
        uint8_t* out = back_buffer + row * kCellLines * kBytesPerLine + (column >> shift);
        for (int line = 0; line < kCellLines; ++line)
            out[line * kBytesPerLine] = charset[line * kPlaneSize + code];
    }
}

void remember(uint8_t* back_buffer, const uint8_t* video_ram) {
    drawn.buffer = back_buffer;
    drawn.dotclk = machine.single_dotclk;
    std::copy_n(video_ram, drawn.codes.size(), drawn.codes.begin());
    std::copy_n(video_charset(), drawn.glyphs.size(), drawn.glyphs.begin());
}

// How many rows the screen scrolled up since it was drawn: each row holds what the row
// that many below was drawn from (but the last of those, which text may have been added
// to since), and the top row changed; 0 when it did not scroll. In 64-column mode a row's
// pixels follow from its codes alone, so the picture can move with them; in 32-column mode
// each line keeps a right half that must stay where it is.
int rows_scrolled(const uint8_t* video_ram) {
    if (machine.single_dotclk != 0 ||
        std::equal(video_ram, video_ram + kColumns, drawn.codes.begin()))
        return 0;
    for (int rows = 1; rows < kRows - 1; ++rows) {
        const auto from = drawn.codes.begin() + rows * kColumns;
        if (std::equal(video_ram, video_ram + (kRows - rows - 1) * kColumns, from)) return rows;
    }
    return 0;
}

void move_rows_up(uint8_t* back_buffer, int rows) {
    constexpr int kRowBytes = kCellLines * kBytesPerLine;
    std::memmove(back_buffer, back_buffer + rows * kRowBytes, (kRows - rows) * kRowBytes);
    std::copy(drawn.codes.begin() + rows * kColumns, drawn.codes.end(), drawn.codes.begin());
}

}  // namespace

void video_power_on() {
    drawn.buffer = nullptr;
    g_pBackHeader = nullptr;
    g_pBackPalette = nullptr;
}

void video_render(uint8_t* back_buffer, const uint8_t* video_ram) {
    const uint8_t* glyphs = video_charset();
    for (int row = 0; row < kRows; ++row) render_row(back_buffer, video_ram, glyphs, row);
    remember(back_buffer, video_ram);
}

void video_render_changes(uint8_t* back_buffer, const uint8_t* video_ram) {
    if (drawn.buffer != back_buffer || drawn.dotclk != machine.single_dotclk ||
        !std::equal(drawn.glyphs.begin(), drawn.glyphs.end(), video_charset())) {
        video_render(back_buffer, video_ram);
        return;
    }
    if (const int rows = rows_scrolled(video_ram); rows > 0) move_rows_up(back_buffer, rows);
    for (int row = 0; row < kRows; ++row) {
        const uint8_t* codes = video_ram + row * kColumns;
        uint8_t* known = drawn.codes.data() + row * kColumns;
        if (std::equal(codes, codes + kColumns, known)) continue;
        render_row(back_buffer, video_ram, video_charset(), row);
        std::copy_n(codes, kColumns, known);
    }
}

void video_forget_drawn() {
    drawn.buffer = nullptr;
}

const uint8_t* video_charset() {
    return machine.own_charset ? machine.custom_charset.data() : ZV4chrg.data();
}

void video_flip_charset(int selector) {
    machine.own_charset = (selector & 1) != 0;
}

// A set is whole planes of 256 bytes, up to the eight of a full one (a file of four
// replaces the top four pixel lines). Any other size is no character set, a file
// chosen by mistake, and a read that fails is no load: nothing changes then.
int video_set_charset(const std::string& path) {
    File file = open_file(path, "rb");
    if (!file) return 0;
    struct stat st {};
    if (::fstat(::fileno(file.get()), &st) != 0) return 0;
    const auto size = static_cast<unsigned long long>(st.st_size);
    constexpr unsigned long long kPlane = 0x100;
    if (size == 0 || size > machine.custom_charset.size() || size % kPlane != 0) return 0;
    // Read aside first, so that a failing read cannot leave half-written garbage.
    std::array<uint8_t, 0x800> loaded;
    const size_t got = std::fread(loaded.data(), 1, static_cast<size_t>(size), file.get());
    if (got != size || std::ferror(file.get())) return 0;
    std::copy_n(loaded.begin(), got, machine.custom_charset.begin());
    machine.own_charset = true;
    return 1;
}

void video_reset() {
    machine.own_charset = false;
    machine.custom_charset = ZV4chrg;
}

namespace {

BitmapInfo back_info{};

void put_le32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

BitmapInfo* g_pBackHeader = nullptr;
uint8_t* g_pBackPalette = nullptr;

void video_describe_frame_buffer() {
    back_info = BitmapInfo{};
    uint8_t* h = back_info.header.data();
    put_le32(h + 0, 40);                                     // header size
    put_le32(h + 4, kScreenWidth);                           // width
    put_le32(h + 8, static_cast<uint32_t>(-kScreenHeight));  // negative: rows top-down
    h[12] = 1;                                               // planes
    h[14] = 1;                                               // bits per pixel
    back_info.palette = CopyPalette;
    g_pBackHeader = &back_info;
    g_pBackPalette = back_info.palette.data();
}
