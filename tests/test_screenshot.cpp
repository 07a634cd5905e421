// Screenshots: the bitmap's bytes and the choice of file name; the PNG read back with the
// system's zlib.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "file_io.h"
#include "machine.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "video.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// clang-format off
constexpr uint8_t kExpectedHeader[54] = {
    'B', 'M', 0x3E, 0x40, 0x00, 0x00,  0, 0, 0, 0,  0x3E, 0, 0, 0,  // file: 16446 bytes, pixels at 62
    40, 0, 0, 0,  0x00, 0x02, 0, 0,  0x00, 0x01, 0, 0,              // 40-byte info, 512 x 256
    1, 0,  1, 0,  0, 0, 0, 0,  0x00, 0x40, 0, 0,                    // 1 plane, 1 bit, raw, 16384
    0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,
};
// clang-format on

// Screenshots go into the current folder: the test's own while it runs.
class ScreenshotTest : public MachineFileTest {
  protected:
    // The current folder belongs to the whole process, so the old one is noted before the move and
    // TearDown returns to it. A relative name in a test, such as "zilvart0000.bmp", then means a
    // file in files_.dir().
    void SetUp() override {
        MachineFileTest::SetUp();
        old_dir = fs::current_path();
        fs::current_path(files_.dir());
    }
    void TearDown() override {
        // Step out first, so that the process no longer stands in the folder being cleared. The
        // error_code form keeps a failed permissions call from throwing in the middle of the
        // teardown.
        fs::current_path(old_dir);
        std::error_code ec;
        fs::permissions(files_.dir(), fs::perms::owner_all, ec);  // so that it can go
        MachineFileTest::TearDown();
    }
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before the next call looks at it.
    static void put_file(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    // directory_iterator gives no fixed order, hence the sort. It lists one level only: a
    // subfolder appears by its name, without its contents.
    static std::vector<std::string> names_in_dir() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::current_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path old_dir;
};

TEST_F(ScreenshotTest, TheFileIsTheHeaderThePaletteAndTheRowsBottomUp) {
    // A row is 64 bytes. With i * 7 alone every fourth row would be the same; i / 64 adds one per
    // row, so rows 0, 1 and 2 start with 0, 193 and 130, and a misplaced row shows.
    for (int i = 0; i < kFrameBufferBytes; ++i)
        machine.screenptr[i] = static_cast<uint8_t>(i * 7 + i / 64);
    // The palette is whatever the frame buffer's description holds.
    for (int i = 0; i < 8; ++i) g_pBackPalette[i] = static_cast<uint8_t>(0x10 + i);
    save_bitmap(".");

    const Bytes file = read_file("zilvart0000.bmp");
    // 62 bytes of header and palette plus 256 rows of 64 bytes make 16446. This is an ASSERT
    // because the ranges below would run past the end of a shorter file.
    ASSERT_EQ(file.size(), 16446u);
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 54, kExpectedHeader));
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62),
              (Bytes{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}));
    // k counts rows as they lie in the file and row as they lie on the screen. File row 0, at byte
    // 62, is screen row 255; file row 255, at byte 16382, is screen row 0.
    for (int k = 0; k < 256; ++k) {
        const int row = 255 - k;
        ASSERT_TRUE(std::equal(file.begin() + 62 + 64 * k, file.begin() + 62 + 64 * (k + 1),
                               machine.screenptr.begin() + 64 * row))
            << "file row " << k;
    }
}

// Two entries of four bytes: blue, green, red and a reserved zero, which is why white ends in
// 0x00. The test sets no palette itself, so it sees the one in place after SetUp.
TEST_F(ScreenshotTest, TheDefaultPaletteIsBlackThenWhite) {
    save_bitmap(".");
    const Bytes file = read_file("zilvart0000.bmp");
    ASSERT_EQ(file.size(), 16446u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62),
              (Bytes{0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00}));
}

// The lowest free number is taken, not the highest plus one. With 0000 and 0002 present the third
// save gets 0001, and the fourth passes over all three to 0003.
TEST_F(ScreenshotTest, NamesCountUpFromZeroAndFillGaps) {
    save_bitmap(".");
    save_bitmap(".");
    EXPECT_EQ(names_in_dir(), (std::vector<std::string>{"zilvart0000.bmp", "zilvart0001.bmp"}));

    fs::remove("zilvart0001.bmp");
    put_file("zilvart0002.bmp", "keep");
    save_bitmap(".");  // fills the gap at 0001
    save_bitmap(".");  // then goes on after 0002
    EXPECT_EQ(names_in_dir(), (std::vector<std::string>{"zilvart0000.bmp", "zilvart0001.bmp",
                                                        "zilvart0002.bmp", "zilvart0003.bmp"}));
    // The four bytes are still there, so the save that went past 0002 did not write into it.
    EXPECT_EQ(read_file("zilvart0002.bmp"), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(read_file("zilvart0003.bmp").size(), 16446u);
}

// In a folder given: the series counts there, and the path comes back; a folder that is
// not there saves nothing and says so.
TEST_F(ScreenshotTest, PicturesGoIntoTheFolderGiven) {
    fs::create_directory("pictures");
    // A picture already in the folder, and none in the current one, tells the two series apart:
    // counting in the wrong place would give 0000.
    put_file("pictures/zilvart0000.bmp", "keep");
    EXPECT_EQ(save_bitmap("pictures"), (fs::path("pictures") / "zilvart0001.bmp").string());
    EXPECT_EQ(read_file("pictures/zilvart0001.bmp").size(), 16446u);
    // Only the folder itself is listed, so no picture landed beside it.
    EXPECT_TRUE(names_in_dir() == std::vector<std::string>{"pictures"});
    // Taking the failures empties the list, so the one counted below comes from the save into
    // "gone".
    save_failures_take();
    EXPECT_EQ(save_bitmap("gone"), "");
    EXPECT_EQ(save_failures_take().size(), 1u);
}

// Whatever already has a name, even if it cannot be read, is passed over and kept.
TEST_F(ScreenshotTest, ANameThatIsTakenInAnyWayIsNeverOverwritten) {
    // Three names that a careless test for "free" would miss: a file that cannot be opened for
    // reading, a folder, and a link to nothing, for which fs::exists says false. The first free
    // number is therefore 0003.
    put_file("zilvart0000.bmp", "write-only");
    chmod("zilvart0000.bmp", 0200);
    fs::create_directory("zilvart0001.bmp");
    fs::create_symlink("nowhere", "zilvart0002.bmp");
    save_bitmap(".");
    // Read permission has to come back before read_file can look inside; "write-only" is 10 bytes
    // long.
    chmod("zilvart0000.bmp", 0600);
    EXPECT_EQ(read_file("zilvart0000.bmp").size(), 10u);
    EXPECT_TRUE(fs::is_directory("zilvart0001.bmp"));
    // Opening the dangling link for writing would have created its target, so the missing target
    // shows that the link was not followed.
    EXPECT_FALSE(fs::exists("nowhere"));
    EXPECT_EQ(read_file("zilvart0003.bmp").size(), 16446u);
}

// In this mode only the first 32 bytes of a 64-byte row count, and each pixel is doubled to fill
// the row. 0x80 becomes 0xC0 0x00, and 0x0F becomes 0x00 0xFF. Had the stale right half been used,
// 0xFF bytes would appear in the top row.
TEST_F(ScreenshotTest, ThirtyTwoColumnsAreSavedStretchedAsTheScreenShowsThem) {
    machine.screenptr.fill(0xFF);  // the right half is a stale 64-column frame
    machine.screenptr[0] = 0x80;   // top row, leftmost pixel
    machine.screenptr[1] = 0x0F;
    for (int x = 2; x < 32; ++x) machine.screenptr[x] = 0x00;
    machine.single_dotclk = 1;
    save_bitmap(".");
    // Set back before the checks, since a failing ASSERT leaves the test at once.
    machine.single_dotclk = 0;
    const Bytes file = read_file("zilvart0000.bmp");
    ASSERT_EQ(file.size(), 16446u);
    // Rows are stored bottom up, so the top screen row is the last 64 bytes.
    const Bytes top(file.end() - 64, file.end());  // the last row in the file
    Bytes expected(64, 0x00);
    expected[0] = 0xC0;
    expected[2] = 0x00;
    expected[3] = 0xFF;
    EXPECT_EQ(top, expected);
}

TEST_F(ScreenshotTest, AnUnwritableDirectoryGetsNoFileAndNoCrash) {
    // Root is not held back by permission bits, so the save would succeed and the test would prove
    // nothing.
    if (geteuid() == 0) GTEST_SKIP() << "running as root, which writes the directory anyway";
    // 0500 still lets the folder be entered and listed; only creating a file in it fails.
    chmod(files_.dir().c_str(), 0500);
    save_bitmap(".");
    chmod(files_.dir().c_str(), 0700);
    EXPECT_TRUE(names_in_dir().empty());
}

}  // namespace

TEST_F(ScreenshotTest, AGivenPathGetsTheSamePicture) {
    for (size_t i = 0; i < machine.screenptr.size(); ++i)
        machine.screenptr[i] = static_cast<uint8_t>(i * 7);
    save_bitmap(".");
    // The numbered save and the save to a given path must agree byte for byte. The two failures
    // below differ in kind: a missing folder stops the open, while /dev/full opens and then
    // refuses the data.
    EXPECT_EQ(save_bitmap_to("picture.bmp"), 1);
    EXPECT_EQ(read_file("picture.bmp"), read_file("zilvart0000.bmp"));
    EXPECT_EQ(save_bitmap_to("no-such-folder/picture.bmp"), 0);
    EXPECT_EQ(save_bitmap_to("/dev/full"), 0);
}

namespace {

// PNG numbers have their high byte first: 0, 0, 4, 0 is 1024. The cast matters because a byte is
// promoted to a signed int, which a shift by 24 could overflow. The caller makes sure that four
// bytes are there.
uint32_t be32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// A PNG's chunks by type, each chunk's CRC checked on the way.
struct Png {
    // Kept in file order, so that the first and last chunk can be checked.
    std::vector<std::pair<std::string, Bytes>> chunks;
    // Joins the bodies of all chunks of one type, because a PNG may split its compressed data over
    // several IDAT chunks. A type that does not occur gives an empty result.
    Bytes body(const std::string& type) const {
        Bytes all;
        for (const auto& [t, b] : chunks)
            if (t == type) all.insert(all.end(), b.begin(), b.end());
        return all;
    }
};

// Walks the chunks after the 8-byte signature: a 4-byte length, a 4-byte type, the body and a
// 4-byte CRC, 12 bytes more than the body. IHDR at 8 with 13 bytes of body has its CRC at 29, and
// the next chunk starts at 33.
Png read_png(const Bytes& file) {
    static const Bytes kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Png png;
    EXPECT_TRUE(file.size() > 8 && std::equal(kSignature.begin(), kSignature.end(), file.begin()));
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = be32(file, at);
        // The length comes from the file, so a chunk said to reach past the end stops the walk
        // before its bytes are touched.
        if (at + 12 + length > file.size()) break;
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        // The CRC covers type and body but not the length field, hence the start at + 4 and the
        // count length + 4.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + at + 4, length + 4));
        EXPECT_EQ(be32(file, at + 8 + length), crc) << type;
        png.chunks.emplace_back(type, Bytes(file.begin() + at + 8, file.begin() + at + 8 + length));
        at += 12 + length;
    }
    return png;
}

// Each row is a filter byte and 128 bytes of pixels, leftmost pixel in the highest bit. Pixel (9,
// 1) is in byte 129 + 1 + 1 = 131 under mask 0x40.
bool pixel(const Bytes& rows, int x, int y) {
    const size_t stride = 1 + 1024 / 8;
    return rows[y * stride + 1 + x / 8] & (0x80 >> (x % 8));
}

}  // namespace

TEST_F(ScreenshotTest, APngIsThePictureAsShownEachPixelTwoWideAndThreeHigh) {
    for (size_t i = 0; i < machine.screenptr.size(); ++i)
        machine.screenptr[i] = static_cast<uint8_t>(i * 37 + i / 64);
    for (const int columns32 : {0, 1}) {
        SCOPED_TRACE(columns32 ? "32 columns" : "64 columns");
        machine.single_dotclk = columns32;
        ASSERT_EQ(save_picture_to("picture.PNG"), 1);
        machine.single_dotclk = 0;
        const Png png = read_png(read_file("picture.PNG"));
        ASSERT_GE(png.chunks.size(), 4u);
        EXPECT_EQ(png.chunks.front().first, "IHDR");
        EXPECT_EQ(png.chunks.back().first, "IEND");
        EXPECT_EQ(png.body("IHDR"),
                  (Bytes{0, 0, 4, 0, 0, 0, 3, 0, 1, 3, 0, 0, 0}));  // 1024 x 768, 1 bit, palette
        EXPECT_EQ(png.body("PLTE"), (Bytes{0, 0, 0, 0xFF, 0xFF, 0xFF}));
        const Bytes packed = png.body("IDAT");
        Bytes rows(768 * 129);
        uLongf length = rows.size();
        // length goes in as the room available and comes out as the bytes produced. A longer
        // stream fails here, a shorter one at the next check.
        ASSERT_EQ(uncompress(rows.data(), &length, packed.data(), packed.size()), Z_OK);
        ASSERT_EQ(length, rows.size());
        // Wrong pixels are counted and reported once, not in up to 786432 separate messages.
        int wrong = 0;
        for (int y = 0; y < 768; ++y) {
            // Filter 0 leaves a row's bytes as they are; pixel() reads them without undoing any
            // other filter.
            EXPECT_EQ(rows[y * 129], 0) << "filter of row " << y;
            for (int x = 0; x < 1024; ++x) {
                // Each of 256 pixels is four wide in the first case, each of 512 two wide in the
                // second. x = 1023 gives 255, in byte 31 of the row, or 511, in byte 63.
                const int sx = columns32 ? x / 4 : x / 2;  // 32 columns: stretched again
                const bool lit = machine.screenptr[y / 3 * 64 + sx / 8] & (0x80 >> (sx % 8));
                wrong += pixel(rows, x, y) != lit;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ScreenshotTest, TheNameChoosesPngOrBitmap) {
    struct Case {
        const char* name;
        bool png;
    };
    // Only a final ".png" counts, in any mix of cases. A bare "png" has no extension, and in
    // "f.png.bmp" the last one decides.
    const Case cases[] = {{"a.png", true}, {"b.PNG", true}, {"c.Png", true},     {"d.bmp", false},
                          {"e", false},    {"png", false},  {"f.png.bmp", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(picture_is_png(c.name), c.png);
        ASSERT_EQ(save_picture_to(c.name), 1);
        const Bytes file = read_file(c.name);
        ASSERT_GE(file.size(), 2u);
        EXPECT_EQ(file[0] == 0x89 && file[1] == 'P', c.png);
        // A bitmap's size is fixed, while a PNG's depends on how well the picture packs.
        if (!c.png) {
            EXPECT_EQ(file.size(), 16446u);
        }
    }
    EXPECT_EQ(save_png_to("no-such-folder/picture.png"), 0);
    EXPECT_EQ(save_png_to("/dev/full"), 0);
}
