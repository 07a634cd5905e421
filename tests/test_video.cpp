// The character renderer and the two character generators.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "firmware.h"
#include "temp_dir.h"
#include "video.h"

namespace {

constexpr int kLine = 64;  // bytes per pixel line

// A generator whose line l of code c is (c + 37 l) & 0xFF: every line of a cell differs.
uint8_t glyph(int code, int line) {
    return static_cast<uint8_t>(code + 37 * line);
}

// The renderer works on the global machine, so each test starts from the power-on state with the
// loadable set filled and selected, and leaves the power-on state behind it.
class VideoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        power_on();
        // This has to follow power_on(), which blanks the loadable set.
        fill_loadable_set();
        video_flip_charset(1);
    }
    void TearDown() override { power_on(); }

    // The renderer's part of the machine as at program start.
    static void power_on() {
        machine_clear();
        video_power_on();
    }

    static void fill_loadable_set() {
        for (int line = 0; line < 8; ++line)
            for (int code = 0; code < 256; ++code)
                machine.custom_charset[256 * line + code] = glyph(code, line);
    }

    // Writes a file in the test's own directory and returns its path. Byte i is first + 7 * i,
    // wrapped at 256: from 0x11 the bytes run 0x11, 0x18, 0x1F and so on. Size 0 gives an empty
    // file.
    std::string file_of(const std::string& name, size_t size, uint8_t first) const {
        TempDir::Bytes bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(first + i * 7);
        TempDir::write_file(files_.path(name), bytes);
        return files_.path(name);
    }

    TempDir files_;
    std::array<uint8_t, 0x800> video_ram{};
    std::array<uint8_t, kFrameBufferBytes> frame{};
};

TEST_F(VideoTest, EveryCellLineLandsInItsOwnByte) {
    // The i / 64 term keeps the rows apart. With i * 5 alone four rows add 1280, a multiple of
    // 256, so row 4 would repeat row 0 and a swap of the two would go unseen.
    for (int i = 0; i < 0x800; ++i) video_ram[i] = static_cast<uint8_t>(i * 5 + i / 64);
    video_render(frame.data(), video_ram.data());
    for (int row = 0; row < 32; ++row)
        for (int line = 0; line < 8; ++line)
            for (int column = 0; column < 64; ++column) {
                const uint8_t code = video_ram[64 * row + column];
                ASSERT_EQ(frame[(8 * row + line) * kLine + column], glyph(code, line))
                    << "row " << row << " line " << line << " column " << column;
            }
}

TEST_F(VideoTest, ThirtyTwoColumnsShowTheOddColumnsAndLeaveTheRightHalf) {
    video_ram[0] = 'A';
    video_ram[1] = 'B';
    // Cells 0 and 1 keep 'A' and 'B', the pair that shares the first byte of the picture.
    for (int i = 2; i < 0x800; ++i) video_ram[i] = static_cast<uint8_t>(i);
    // A value laid down beforehand tells the bytes the renderer leaves alone from those it writes.
    frame.fill(0xAA);
    machine.single_dotclk = 1;
    video_render(frame.data(), video_ram.data());
    for (int line = 0; line < 8; ++line) EXPECT_EQ(frame[line * kLine], glyph('B', line));
    for (int y = 0; y < 256; ++y) {
        const int row = y / 8, line = y % 8;
        // Byte x shows column 2 * x + 1, so byte 0 comes from column 1 and byte 31 from column 63.
        // The even columns are not shown.
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(frame[y * kLine + x], glyph(video_ram[64 * row + 2 * x + 1], line))
                << "line " << y << " byte " << x;
        for (int x = 32; x < 64; ++x) ASSERT_EQ(frame[y * kLine + x], 0xAA) << "line " << y;
    }
}

// Redrawing only what changed must leave the same picture as drawing everything: after
// each step below the frame is compared with the cells drawn one by one from the glyphs.
TEST_F(VideoTest, RedrawingTheChangesGivesTheFullPicture) {
    // The picture comes by value, as it was before the step, so bytes that no cell covers, such as
    // the right half in 32 columns, are expected to keep their old content.
    auto expected_after = [&](std::array<uint8_t, kFrameBufferBytes> picture) {
        const int shift = machine.single_dotclk ? 1 : 0;
        // The ascending order matters in 32 columns. Columns 4 and 5 both go to byte 2, and the
        // odd one, written last, stays.
        for (int cell = 0; cell < 0x800; ++cell) {
            const int row = cell / 64, column = cell % 64;
            for (int line = 0; line < 8; ++line)
                picture[(8 * row + line) * kLine + (column >> shift)] =
                    video_charset()[256 * line + video_ram[cell]];
        }
        return picture;
    };
    struct Step {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so a step can change just
        // the video RAM it is given and the global machine. The scroll lambda is static, which
        // lets the other steps call it without capturing it.
        void (*change)(std::array<uint8_t, 0x800>& video_ram);
    };
    // A scroll moves every row up and writes a new last row.
    static constexpr auto scroll = [](std::array<uint8_t, 0x800>& ram) {
        // Copying forwards is right for this overlap, as the destination lies before the source.
        // Afterwards row 30, at 0x780, holds the former last row, from which the new last row is
        // made.
        std::copy(ram.begin() + 64, ram.end(), ram.begin());
        for (int i = 0; i < 64; ++i) ram[0x7C0 + i] = static_cast<uint8_t>(ram[0x780 + i] + 1);
    };
    // The steps build on one another, so their order counts. The 'Q' put in row 7 has moved up six
    // rows by the time its glyph changes and is still on the screen, in row 1. The last glyph
    // change touches the loadable set while the built-in one is in use, so only the scroll beside
    // it may show.
    const Step steps[] = {
        {"nothing", [](auto&) {}},
        {"one code", [](auto& ram) { ram[64 * 7 + 3] = 'Q'; }},
        {"a scroll", scroll},
        {"a scroll with a new first row", [](auto& ram) { scroll(ram), ram[5] = 'X'; }},
        {"a scroll of three rows", [](auto& ram) { scroll(ram), scroll(ram), scroll(ram); }},
        {"the last cell", [](auto& ram) { ram[0x7FF] = 'Z'; }},
        {"32 columns", [](auto&) { machine.single_dotclk = 1; }},
        {"a code in 32 columns", [](auto& ram) { ram[64 * 9 + 5] = 'R'; }},
        {"a scroll in 32 columns", scroll},
        {"64 columns again", [](auto&) { machine.single_dotclk = 0; }},
        {"a glyph of the set in use", [](auto&) { machine.custom_charset[256 * 3 + 'Q'] ^= 0xFF; }},
        {"the other set", [](auto&) { video_flip_charset(0); }},
        {"a scroll and a glyph", [](auto& ram) { scroll(ram), machine.custom_charset[0] ^= 1; }},
        {"every code", [](auto& ram) { ram.fill('W'); }},
    };
    for (int i = 0; i < 0x800; ++i) video_ram[i] = static_cast<uint8_t>(i * 3);
    frame.fill(0x5A);
    // The first draw covers a frame full of 0x5A. The step called "nothing" checks it, since
    // expected_after() works out every cell anew.
    video_render_changes(frame.data(), video_ram.data());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto before = frame;
        step.change(video_ram);
        video_render_changes(frame.data(), video_ram.data());
        ASSERT_EQ(frame, expected_after(before));
    }
}

TEST_F(VideoTest, RedrawingTheChangesLeavesUnchangedRowsAlone) {
    video_ram.fill('A');
    video_render_changes(frame.data(), video_ram.data());
    const auto drawn = frame;
    // The renderer is not told of this. Row 0 has the same codes as before, so it must not be
    // redrawn, which also means that painting over the frame is not repaired by the next call.
    std::fill_n(frame.begin(), 8 * kLine, uint8_t{0x5A});  // row 0, as if painted over
    video_ram[64 * 31] = 'B';
    video_render_changes(frame.data(), video_ram.data());
    EXPECT_TRUE(
        std::all_of(frame.begin(), frame.begin() + 8 * kLine, [](uint8_t b) { return b == 0x5A; }));
    // Row 31 begins at byte 31 * 8 * 64 = 15872, where the glyph of 'B' has replaced that of 'A'.
    EXPECT_NE(frame[31 * 8 * kLine], drawn[31 * 8 * kLine]);
}

TEST_F(VideoTest, OnlyBit0OfTheSelectorCounts) {
    struct Case {
        int selector;
        bool loadable;
    };
    // 2 is binary 10, with bit 0 clear, so it selects the built-in set; 3 and -1 have the bit set
    // and select the loadable one.
    for (const Case& c :
         {Case{1, true}, Case{0, false}, Case{2, false}, Case{3, true}, Case{-1, true}}) {
        video_flip_charset(c.selector);
        EXPECT_EQ(video_charset(), c.loadable ? machine.custom_charset.data() : ZV4chrg.data())
            << c.selector;
    }
}

TEST_F(VideoTest, BeforeAnyLoadTheLoadableSetIsBlank) {
    // SetUp() has filled the loadable set, so the machine is powered on again to blank it.
    power_on();
    video_flip_charset(1);
    video_ram.fill('A');
    frame.fill(0x55);
    video_render(frame.data(), video_ram.data());
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(VideoTest, ResetCopiesTheBuiltInSetAndSelectsIt) {
    video_reset();
    EXPECT_EQ(video_charset(), ZV4chrg.data());
    EXPECT_EQ(machine.custom_charset, ZV4chrg);
    for (int i = 0; i < 0x800; ++i) video_ram[i] = static_cast<uint8_t>(i);
    video_render(frame.data(), video_ram.data());
    const auto built_in = frame;
    // Every code is on the screen, eight times over, so equal pictures from the two sets show that
    // the whole set was copied.
    video_flip_charset(1);
    video_render(frame.data(), video_ram.data());
    EXPECT_EQ(frame, built_in);
}

TEST_F(VideoTest, LoadingASetFileReplacesWhatTheFileHolds) {
    struct Case {
        size_t size;
        size_t replaced;
    };
    for (const Case& c : {Case{256, 256}, Case{1024, 1024}, Case{2048, 2048}}) {
        SCOPED_TRACE(c.size);
        // Refilled for each case, so that what a shorter file leaves in place is the known pattern
        // and not the previous file.
        fill_loadable_set();
        // Starting from the built-in set shows that a successful load also selects the loadable
        // one.
        video_flip_charset(0);
        const auto before = machine.custom_charset;
        const std::string path = file_of("set" + std::to_string(c.size), c.size, 0x11);
        ASSERT_EQ(video_set_charset(path), 1);
        EXPECT_EQ(video_charset(), machine.custom_charset.data());
        for (size_t i = 0; i < 0x800; ++i) {
            const uint8_t expected =
                i < c.replaced ? static_cast<uint8_t>(0x11 + i * 7) : before[i];
            ASSERT_EQ(machine.custom_charset[i], expected) << "offset " << i;
        }
    }
}

TEST_F(VideoTest, ASetThatCannotBeLoadedChangesNothing) {
    std::filesystem::create_directory(files_.path("folder"));
    // Its size is that of a full set, so only the missing permission can make the load fail.
    const std::string locked = file_of("locked", 2048, 0x22);
    chmod(locked.c_str(), 0);
    // Not whole planes, or more than a set holds: no character set.
    std::vector<std::string> paths = {files_.path("missing"),        files_.path("folder"),
                                      files_.dir().string(),         "",
                                      file_of("empty", 0, 0x33),     file_of("odd", 1000, 0x33),
                                      file_of("longer", 2049, 0x33), file_of("wav", 3000, 0x33)};
    if (geteuid() != 0) paths.push_back(locked);  // root reads it regardless
    // A refusal returns 0 and keeps both the loadable set and the selection. Of the wrong sizes,
    // 1000 is three planes and 232 bytes, and 2049 is one byte too many.
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        video_flip_charset(0);
        const auto before = machine.custom_charset;
        EXPECT_EQ(video_set_charset(path), 0);
        EXPECT_EQ(machine.custom_charset, before);
        EXPECT_EQ(video_charset(), ZV4chrg.data());
    }
}

}  // namespace
