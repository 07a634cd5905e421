// The ROM's tape commands on the whole machine: recordings saved and loaded
// through the traps as .ztp images, and through the cassette signal as WAV tapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "cpu.h"
#include "frame.h"
#include "machine.h"
#include "memory.h"
#include "tape.h"
#include "temp_dir.h"
#include "test_firmware_rom.h"

namespace {

using namespace rom;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// One recording as the ROM lays it out on tape.
Bytes recording(const std::string& name, uint16_t start, const Bytes& data) {
    // The bytes follow in tape order: 256 zeros of leader, the sync byte 0xA5, the name closed by
    // a zero, the start address and the length with their low bytes first, the data, its checksum
    // and two closing zeros.
    Bytes out(256, 0x00);
    out.push_back(0xA5);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0x00);
    out.push_back(start & 0xFF);
    out.push_back(start >> 8);
    // The length field has 16 bits, so data must stay below 65536 bytes. A length of 300, or
    // 0x012C, goes out as 2C 01.
    out.push_back(data.size() & 0xFF);
    out.push_back(data.size() >> 8);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the data alone, not the name, address or length, and keeps the low byte
    // of the sum. The bytes of kData add up to 748, which is 0x2EC, so 0xEC is stored.
    out.push_back(static_cast<uint8_t>(std::accumulate(data.begin(), data.end(), 0u)));
    out.push_back(0x00);
    out.push_back(0x00);
    return out;
}

// Joins pieces of tape in playing order. The left side is taken by value, so the caller's bytes
// stay unchanged and sums can be chained.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Returns a copy, so bytes taken before memory is cleared can still be compared afterwards. The
// range must end inside machine.memory, as it does not wrap.
Bytes ram(uint16_t start, size_t count) {
    return Bytes(machine.memory.begin() + start, machine.memory.begin() + start + count);
}

// The data itself holds 0xA5 and 0x00, the values that serve as sync byte and name terminator, so
// only the length field can tell where it ends. Six bytes from 0x4200 end at 0x4205.
const Bytes kData{0x3E, 0x41, 0xA5, 0x00, 0xFF, 0xC9};

class Tape : public RomTest {
  protected:
    void SetUp() override {
        RomTest::SetUp();
        boot(2);
    }
    // The tapes are let go while the temporary directory still exists: files_ is a member and is
    // destroyed only after TearDown has returned.
    void TearDown() override {
        tape_close_wav();
        tape_detach_ztp();
        RomTest::TearDown();
    }
    fs::path file(const char* name) const { return files_.dir() / name; }

    // Loads through the traps from an image holding `bytes`.
    Lines load(const Bytes& bytes, const std::string& command) {
        TempDir::write_file(file("in.ztp"), bytes);
        tape_attach_ztp(file("in.ztp").string());
        return run(command);
    }

    TempDir files_;
};

TEST_F(Tape, SaveWritesExactlyTheRecordingLayout) {
    std::copy(kData.begin(), kData.end(), machine.memory.begin() + 0x4200);
    // The answer has to be in place before the command runs, because the file dialog comes up
    // during the save.
    headless_answer_file(file("out.ztp").string());
    // The end address is inclusive: 4200 to 4205 saves six bytes.
    EXPECT_EQ(run("R \"PROG\" 4200 4205"), Lines{"Rögzítve: \"PROG\" 4200-4205"});
    EXPECT_EQ(TempDir::read_file(file("out.ztp")), recording("PROG", 0x4200, kData));
    ASSERT_EQ(headless_file_prompts().size(), 1u);
    EXPECT_EQ(headless_file_prompts()[0].kind, FileKind::TapeSave);
    EXPECT_EQ(mem_read_word(sym("OUTVEC")), sym("scr_out")) << "the screen is back in the vector";
}

TEST_F(Tape, SaveWhoseDialogIsCancelledSaysNothingWasRecorded) {
    // No file name was set up as an answer here, so the dialog counts as cancelled. The empty
    // directory shows that no partial image is left behind.
    EXPECT_EQ(run("RÖGZÍT \"X\" 4200 4201"), Lines{"Nincs rögzítve"});
    EXPECT_TRUE(fs::is_empty(files_.dir()));
}

// An empty memory field makes the memory comparison trivially true, so the refused loads are
// judged by their messages alone.
struct LoadCase {
    const char* name;
    Bytes tape;
    const char* command;
    Lines output;
    uint16_t start;
    Bytes memory;  // expected there afterwards
};

// GoogleTest finds this through the type's namespace and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class TapeLoad : public Tape, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(TapeLoad, LoadsFromAnImage) {
    const LoadCase& c = GetParam();
    EXPECT_EQ(load(c.tape, c.command), c.output);
    EXPECT_EQ(ram(c.start, c.memory.size()), c.memory);
}

// The checksum is third from the end, before the two closing zeros. For kData, 0xEC becomes 0xED
// while the data stays intact.
Bytes with_bad_sum(Bytes r) {
    r[r.size() - 3] ^= 0x01;
    return r;
}

// 200 zeros and a sync byte inside a program's data must not pass for a recording.
const Bytes kTricky = Bytes(200, 0x00) + Bytes{0xA5, 'K', 0, 0x00, 0x43, 0x01, 0x00, 0x77};

// The tail of kTricky reads as a recording "K" with one byte, 0x77, for 0x4300; taken for real, it
// would spoil the four zeros expected there. The refused addresses sit at the edges: 0x41F0 lies
// just below the accepted 0x4200, 0xFFFE plus six bytes passes 0xFFFF, and 0x4900 plus 0xC000
// wraps to 0x0900. A bad checksum is reported only after the data is in memory. The case names
// become test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Images, TapeLoad,
    ::testing::Values(
        LoadCase{"Named",
                 recording("PROG", 0x4200, kData),
                 "T \"PROG\"",
                 {"Keresés...", "Betöltés: \"PROG\"", "Betöltve: 4200-4205"},
                 0x4200,
                 kData},
        LoadCase{"EmptyNameTakesTheFirst",
                 recording("EGY", 0x4300, {1, 2}) + recording("KETTO", 0x4400, {3}),
                 "TÖLT",
                 {"Keresés...", "Betöltés: \"EGY\"", "Betöltve: 4300-4301"},
                 0x4300,
                 {1, 2, 0}},
        LoadCase{"OtherNamesAreSkipped",
                 recording("EGY", 0x4300, kTricky) + recording("KETTO", 0x4400, {3, 4}),
                 "T \"KETTO\"",
                 {"Keresés...", "Átugorva: \"EGY\"", "Betöltés: \"KETTO\"", "Betöltve: 4400-4401"},
                 0x4300,
                 Bytes(4, 0x00)},
        LoadCase{"SkippedDataIsNotTakenForARecording",
                 recording("EGY", 0x4300, kTricky) + recording("KETTO", 0x4400, {3, 4}),
                 "T \"KETTO\"",
                 {"Keresés...", "Átugorva: \"EGY\"", "Betöltés: \"KETTO\"", "Betöltve: 4400-4401"},
                 0x4400,
                 {3, 4}},
        LoadCase{"NoiseBeforeTheLeader",
                 Bytes{0xFF, 0x12, 0xA5} + Bytes(100, 0x00) + Bytes{0xA5, 0x07} +
                     recording("P", 0x4200, {9, 8, 7}),
                 "T",
                 {"Keresés...", "Betöltés: \"P\"", "Betöltve: 4200-4202"},
                 0x4200,
                 {9, 8, 7}},
        LoadCase{"BadChecksumIsReported",
                 with_bad_sum(recording("PROG", 0x4200, kData)),
                 "T",
                 {"Keresés...", "Betöltés: \"PROG\"", "Hibás ellenőrző összeg"},
                 0x4200,
                 kData},
        LoadCase{"SystemAreaIsRefused",
                 recording("SYS", 0x41F0, kData),
                 "T",
                 {"Keresés...", "Betöltés: \"SYS\"", "Hibás cím"},
                 0x41F0,
                 {}},
        LoadCase{"PastTheTopIsRefused",
                 recording("TOP", 0xFFFE, kData),
                 "T",
                 {"Keresés...", "Betöltés: \"TOP\"", "Hibás cím"},
                 0xFFFE,
                 {}},
        LoadCase{"LengthThatWrapsIsRefused",
                 recording("BIG", 0x4900, Bytes(0xC000, 0x00)),
                 "T",
                 {"Keresés...", "Betöltés: \"BIG\"", "Hibás cím"},
                 0x4900,
                 {}},
        LoadCase{"RomIsRefused",
                 recording("ROM", 0x1000, kData),
                 "T",
                 {"Keresés...", "Betöltés: \"ROM\"", "Hibás cím"},
                 0x1000,
                 {}},
        LoadCase{"ImageCutInTheNameEnds",
                 Bytes(256, 0x00) + Bytes{0xA5, 'P', 'R', 'O', 'G'},
                 "T",
                 {"Keresés...", "Vége a kazettának"},
                 0x4200,
                 {}},
        LoadCase{"LongNameIsCut",
                 recording("ABCDEFGHIJKLMNOPQRST", 0x4200, {5}),
                 "T",
                 {"Keresés...", "Betöltés: \"ABCDEFGHIJKLMNOP\"", "Betöltve: 4200-4200"},
                 0x4200,
                 {5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tape, LoadWithNothingToReadWaitsUntilAKeyIsPressed) {
    hit(kF2);
    type("T \"PROG\"\n");
    frames(30);
    EXPECT_EQ(row(1), "Keresés...");
    // Checked before the key press, so that the later prompt can only be the key's doing.
    EXPECT_FALSE(at_prompt());
    hit('X');
    ASSERT_TRUE(wait_prompt(20));
    EXPECT_EQ(row(2), "Megszakítva");
    EXPECT_EQ(row(3), ">") << "the key that stopped the load is not typed";
}

// Past its end an image gives 0xFF for ever, which no recording holds where a
// leader or sync byte should be.
TEST_F(Tape, LoadEndsWhereTheImageEnds) {
    // 300 zeros exceed the 256 of a normal leader, so it is the 0xFF after them that ends the
    // search, not a leader that is too short.
    EXPECT_EQ(load(Bytes(300, 0x00), "T"), (Lines{"Keresés...", "Vége a kazettának"}));
}

struct RoundTripCase {
    int setup;
    uint16_t start;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << "setup " << c.setup;
}

class TapeRoundTrip : public Tape, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(TapeRoundTrip, SavedImageLoadsBack) {
    // Boots again, replacing setup 2 from the fixture, so this must come before memory is filled.
    boot(GetParam().setup);
    const uint16_t start = GetParam().start;
    // 300 bytes make both bytes of the length field count.
    for (int i = 0; i < 300; ++i) machine.memory[start + i] = static_cast<uint8_t>(i * 7 + 3);
    const Bytes saved = ram(start, 300);
    headless_answer_file(file("prog.ztp").string());
    char command[48];
    // The end is inclusive, hence 299: a start of 4200 gives 432B.
    std::snprintf(command, sizeof command, "R \"ADAT\" %04X %04X", start, start + 299);
    run(command);
    // Cleared so that a match below can only come from the load.
    for (int i = 0; i < 300; ++i) machine.memory[start + i] = 0;
    tape_attach_ztp(file("prog.ztp").string());
    const Lines out = run("T \"ADAT\"");
    ASSERT_EQ(out.size(), 3u);
    // The ö takes two bytes in UTF-8, so these nine characters are ten bytes.
    EXPECT_EQ(out[2].substr(0, 10), "Betöltve:");
    EXPECT_EQ(ram(start, 300), saved);
}

INSTANTIATE_TEST_SUITE_P(Configurations, TapeRoundTrip,
                         ::testing::Values(RoundTripCase{2, 0x4200}, RoundTripCase{2, 0x9000},
                                           RoundTripCase{0, 0x7000}));

// With the traps removed the ROM's own routines drive the cassette signal: SAVE
// records a WAV tape, and LOAD decodes it played back, skipping another program,
// with the screen scrolling while the tape runs.
TEST_F(Tape, WavRoundTrip) {
    // As 13 is odd, the 256 steps give each byte value exactly once.
    for (int i = 0; i < 256; ++i) machine.memory[0x4300 + i] = static_cast<uint8_t>(i * 13 + 5);
    // The program to be skipped consists of sync bytes only.
    for (int i = 0; i < 16; ++i) machine.memory[0x4200 + i] = 0xA5;
    const Bytes saved = ram(0x4300, 256);
    const std::string wav = file("tape.wav").string();
    tape_create_wav(wav, 44'100);
    tape_press_play();
    ASSERT_EQ(machine.loading, 1);
    EXPECT_EQ(run("R \"EGY\" 4200 420F", 1000), Lines{"Rögzítve: \"EGY\" 4200-420F"});
    EXPECT_EQ(run("R \"HULLAM\" 4300 43FF", 1000), Lines{"Rögzítve: \"HULLAM\" 4300-43FF"});
    EXPECT_TRUE(headless_file_prompts().empty()) << "no trap asked for an image file";
    tape_press_play();
    tape_close_wav();

    // Read after closing, when the file is complete. The samples start behind a 44-byte header.
    const Bytes wave = TempDir::read_file(wav);
    ASSERT_GT(wave.size(), 44u);
    // Offset 24 holds the sample rate, low byte first: 44100 is 0xAC44, stored as 44 AC.
    EXPECT_EQ(wave[24] | wave[25] << 8, 44'100);
    for (size_t i = 44; i < wave.size(); ++i) ASSERT_TRUE(wave[i] == 0xF8 || wave[i] == 0x08) << i;

    for (int i = 0; i < 256; ++i) machine.memory[0x4300 + i] = 0;
    for (int i = 0; i < 16; ++i) machine.memory[0x4200 + i] = 0;
    tape_open_wav(wav);
    while (cursor_y() < 31) type("\n");
    // Typed on the bottom row, the command is pushed up to row 26 by four messages and the new
    // prompt, which puts the messages on rows 27 to 30.
    type("T \"HULLAM\"\n");
    frames(5);
    tape_press_play();  // the user presses Play
    ASSERT_TRUE(wait_prompt(1500));
    EXPECT_EQ(row(27), "Keresés...");
    EXPECT_EQ(row(28), "Átugorva: \"EGY\"");
    EXPECT_EQ(row(29), "Betöltés: \"HULLAM\"");
    EXPECT_EQ(row(30), "Betöltve: 4300-43FF");
    EXPECT_EQ(ram(0x4300, 256), saved);
    // Still zero, so the skipped program was decoded without being stored.
    EXPECT_EQ(ram(0x4200, 16), Bytes(16, 0x00));
}

}  // namespace
