// The monitor's commands typed at the prompt, their output on the screen, what
// they do to memory, their error messages, and the warm start after a Reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu.h"
#include "memory.h"
#include "test_firmware_rom.h"

namespace {

using namespace rom;
using Lines = std::vector<std::string>;

// Types monitor commands at the prompt and checks both the rows they print and the bytes they
// leave in machine.memory. Most of this goes through run(), which clears the screen, types the
// command, waits for the next prompt and returns the rows in between, so an empty Lines means that
// nothing was printed. Commands that are interrupted or never return are entered with type()
// instead. MonitorMaps boots its own RAM size, and the last two tests force a Reset through the
// CPU's NMI request.
class Monitor : public RomTest {
  protected:
    void SetUp() override {
        RomTest::SetUp();
        boot(2);
    }
};

TEST_F(Monitor, EnterBytesThenDumpThem) {
    EXPECT_EQ(run("B 4200 3E 41 CF C9"), Lines{});
    EXPECT_EQ(machine.memory[0x4200], 0x3E);
    EXPECT_EQ(machine.memory[0x4203], 0xC9);
    // Eight bytes make a row, so 0x4200 to 0x420F gives two. In the text column 0xCF and 0xC9
    // appear as dots, although 0xC9 is É in the character set.
    EXPECT_EQ(run("L 4200 420F"), (Lines{"4200  3E 41 CF C9 00 00 00 00  >A......",
                                         "4208  00 00 00 00 00 00 00 00  ........"}));
}

TEST_F(Monitor, BareDumpShows128BytesAndGoesOn) {
    const Lines first = run("L 4200");
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first.front().substr(0, 4), "4200");
    // 16 rows of 8 bytes are 128: the last starts at 0x4200 + 15 * 8 = 0x4278, and a bare L then
    // goes on at 0x4280.
    EXPECT_EQ(first.back().substr(0, 4), "4278");
    const Lines next = run("L");
    ASSERT_EQ(next.size(), 16u);
    EXPECT_EQ(next.front().substr(0, 4), "4280");
}

TEST_F(Monitor, DumpStopsAtTheTopOfMemory) {
    const Lines out = run("L FFF0");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].substr(0, 4), "FFF8");
}

TEST_F(Monitor, AKeyStopsALongDump) {
    hit(kF2);
    type("L 4200 FFFF\n");
    frames(3);
    hit('X');
    ASSERT_TRUE(wait_prompt(50));
    // The full range would be 48640 bytes; an address still below 0x8000 shows that the key cut it
    // short.
    EXPECT_LT(mem_read_word(sym("DUMP_NEXT")), 0x8000);
}

TEST_F(Monitor, CommandWordsMayBeWrittenOutOrCut) {
    const Lines expected{"4200  00 00 00 00 00 00 00 00  ........"};
    EXPECT_EQ(run("LISTÁZ 4200 4207"), expected);
    EXPECT_EQ(run("LIS 4200 4207"), expected);
    EXPECT_EQ(run("l 4200,4207"), expected);
    // A digit ends the command word, so the space may go. An address that starts with a letter
    // still needs it: BA000 is an unknown command in the error cases below.
    EXPECT_EQ(run("L4200 4207"), expected);
}

TEST_F(Monitor, FillCoversExactlyTheRange) {
    EXPECT_EQ(run("K 4300 430F AA"), Lines{});
    EXPECT_EQ(machine.memory[0x42FF], 0x00);
    EXPECT_EQ(machine.memory[0x4300], 0xAA);
    EXPECT_EQ(machine.memory[0x430F], 0xAA);
    EXPECT_EQ(machine.memory[0x4310], 0x00);
}

struct CopyCase {
    const char* command;
    std::vector<uint8_t> expected;  // 0x4400-0x4409 afterwards
};

void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.command;
}

class MonitorCopy : public Monitor, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(MonitorCopy, OverlappingCopiesComeOutRight) {
    for (int i = 0; i < 8; ++i) machine.memory[0x4402 + i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(run(GetParam().command), Lines{});
    std::vector<uint8_t> got(machine.memory.begin() + 0x4400, machine.memory.begin() + 0x440A);
    EXPECT_EQ(got, GetParam().expected);
}

// The ten bytes start as 0 0 1 2 3 4 5 6 7 8. Moving 0x4402-0x4405 up by two must not read bytes
// already overwritten: copying from the low end would leave 1 2 1 2 1 2 from 0x4402 on, where 1 2
// 1 2 3 4 is expected. The move down has the opposite need, and the third case is a range of one
// byte.
INSTANTIATE_TEST_SUITE_P(
    Directions, MonitorCopy,
    ::testing::Values(CopyCase{"M 4402 4409 4400", {1, 2, 3, 4, 5, 6, 7, 8, 7, 8}},
                      CopyCase{"M 4402 4405 4404", {0, 0, 1, 2, 1, 2, 3, 4, 7, 8}},
                      CopyCase{"MÁSOL 4402 4402 4409", {0, 0, 1, 2, 3, 4, 5, 6, 7, 1}}));

TEST_F(Monitor, RunCallsAProgramThatReturnsToThePrompt) {
    run("B 4200 3E 5A 32 00 43 C9");  // LD A,0x5A ; LD (0x4300),A ; RET
    EXPECT_EQ(run("I 4200"), Lines{});
    EXPECT_EQ(machine.memory[0x4300], 0x5A);
}

TEST_F(Monitor, ProgramPrintsThroughTheOutputVector) {
    run("B 4200 3E 48 CF 3E 49 CF C9");  // LD A,'H' ; RST 08 ; LD A,'I' ; RST 08 ; RET
    // run() returns only rows above the new prompt, so HI also shows that the monitor starts a new
    // row after output without a line end.
    EXPECT_EQ(run("INDÍT 4200"), Lines{"HI"});
}

// The monitor works on the memory a program sees in the RAM map: with 64 KB the
// RAM under the device page and video RAM, with 16 KB nothing above 0x7FFF.
struct MapCase {
    int setup;
    uint16_t address;
    // Index into machine.memory, which can differ from the program's address: 0xF800 in the array
    // is video RAM, so the RAM beneath it sits at 0x1F800.
    uint32_t array_index;
    const char* dump;
};

void PrintTo(const MapCase& c, std::ostream* os) {
    *os << c.dump;
}

class MonitorMaps : public RomTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MonitorMaps, CommandsReachTheProgramsMemory) {
    const MapCase& c = GetParam();
    boot(c.setup);
    char command[32];
    std::snprintf(command, sizeof command, "B %04X 77", c.address);
    run(command);
    EXPECT_EQ(machine.memory[c.array_index], 0x77);
    std::snprintf(command, sizeof command, "L %04X %04X", c.address, c.address);
    EXPECT_EQ(run(command), Lines{c.dump});
}

// In the 16 KB case the written byte is found in the array at 0x18000, yet the dump shows FF
// throughout.
INSTANTIATE_TEST_SUITE_P(
    Configurations, MonitorMaps,
    ::testing::Values(MapCase{2, 0x8000, 0x08000, "8000  77 00 00 00 00 00 00 00  w......."},
                      MapCase{2, 0xC000, 0x0C000, "C000  77 00 00 00 00 00 00 00  w......."},
                      MapCase{2, 0xF800, 0x1F800, "F800  77 00 00 00 00 00 00 00  w......."},
                      MapCase{0, 0x8000, 0x18000, "8000  FF FF FF FF FF FF FF FF  ........"}));

// Every command of the table, each text in one column.
TEST_F(Monitor, HelpListsTheCommands) {
    EXPECT_EQ(run("?"), (Lines{
                            "LISTÁZ [a [b]]      memória kiírása",
                            "BEÍR a n ...        bájtok beírása",
                            "KITÖLT a b n        kitöltés",
                            "MÁSOL a b c         másolás c-re",
                            "INDÍT a             program indítása",
                            "TÖLT [\"név\"]        betöltés kazettáról",
                            "RÖGZÍT \"név\" a b    mentés kazettára",
                            "VISSZA              vissza a BASIC-be",
                            "?                   súgó",
                            "A számok hexadecimálisak, a parancsból elég az első betű.",
                        }));
}

struct ErrorCase {
    const char* command;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.command;
}

class MonitorErrors : public Monitor, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(MonitorErrors, WrongInputGivesItsMessageAndChangesNothing) {
    machine.memory[0x4200] = 0x11;
    EXPECT_EQ(run(GetParam().command), Lines{GetParam().message});
    EXPECT_EQ(machine.memory[0x4200], 0x11);
    for (uint32_t a = 0x4300; a < 0x4400; ++a) ASSERT_EQ(machine.memory[a], 0) << a;
}

constexpr const char* kUnknown = "Ismeretlen parancs (? = súgó)";
constexpr const char* kParam = "Hibás paraméter";
constexpr const char* kAddress = "Hibás cím";

// 0x4200 is the lowest address B may write, so B 41FF fails on the address, while a range that
// passes 0xFFFF, such as 17 bytes copied to 0xFFF8, fails as a parameter. In B 4200 12 XY the
// first value is good, yet 0x4200 keeps its 0x11: the whole line is checked before anything is
// stored.
INSTANTIATE_TEST_SUITE_P(
    Messages, MonitorErrors,
    ::testing::Values(
        ErrorCase{"XYZ", kUnknown}, ErrorCase{"LX 4200", kUnknown}, ErrorCase{"BA000 00", kUnknown},
        ErrorCase{"L 12345", kParam}, ErrorCase{"L 42G0", kParam}, ErrorCase{"L 4300 4200", kParam},
        ErrorCase{"L 4200 4201 4202", kParam}, ErrorCase{"B 4200", kParam},
        ErrorCase{"B 4200 100", kParam}, ErrorCase{"B 4200 12 XY", kParam},
        ErrorCase{"B 41FF 00", kAddress}, ErrorCase{"B FFFF 00 00", kParam},
        ErrorCase{"K 4300 43FF", kParam}, ErrorCase{"K 4000 40FF 00", kAddress},
        ErrorCase{"K 4301 4300 00", kParam}, ErrorCase{"M 4200 4210 FFF8", kParam},
        ErrorCase{"M 4200 4210 4100", kAddress}, ErrorCase{"M 0000 FFFF 4300", kParam},
        ErrorCase{"I", kParam}, ErrorCase{"I 4200 5", kParam}, ErrorCase{"R 4200 4300", kParam},
        ErrorCase{"R \"AB 4200 4300", kParam},
        ErrorCase{"R \"ABCDEFGHIJKLMNOPQ\" 4200 4201", kParam},
        ErrorCase{"R \"A\" 4300 4200", kParam}, ErrorCase{"T 4200", kParam},
        ErrorCase{"? 1", kParam}, ErrorCase{"VISSZA 1", kParam}, ErrorCase{"B 0100 00", kAddress},
        ErrorCase{"K 3000 3FFF 00", kAddress}, ErrorCase{"M 4200 4210 0000", kAddress}));

TEST_F(Monitor, ResetStopsAProgramAndKeepsMemory) {
    run("B 4200 18 FE");  // JR $
    machine.memory[0x9000] = 0x42;
    hit(kF2);
    // run() would wait for a prompt that this endless loop never gives.
    type("I 4200\n");
    frames(20);
    EXPECT_FALSE(at_prompt());
    machine.z80_state.nmi_request = 1;  // the window's Reset command
    machine.z80_state.nmi_taken = 0;
    headless_key_press(kAlt);  // the monitor rather than BASIC
    ASSERT_TRUE(wait_prompt(20));
    headless_key_release(kAlt);
    EXPECT_EQ(row(cursor_y() - 1), "Melegindítás - a memória megmaradt");
    EXPECT_EQ(machine.memory[0x4200], 0x18);
    EXPECT_EQ(machine.memory[0x9000], 0x42);
    EXPECT_EQ(run("L 4200 4201").at(0).substr(0, 11), "4200  18 FE");
}

// The program fills 0x4000 to 0x40FF and stops when H reaches 0x41; it lies at 0x4200, clear of
// its own writes.
TEST_F(Monitor, ResetRecoversFromAProgramThatWipedTheSystemVariables) {
    // LD HL,0x4000 ; loop: LD (HL),0xFF ; INC HL ; LD A,H ; CP 0x41 ; JR NZ,loop ; JR $
    run("B 4200 21 00 40 36 FF 23 7C FE 41 20 F8 18 FE");
    hit(kF2);
    type("I 4200\n");
    frames(20);
    // This is the last byte of the wiped page, so the Reset comes only after the whole of it is
    // overwritten.
    ASSERT_EQ(machine.memory[0x40FF], 0xFF);
    machine.z80_state.nmi_request = 1;
    machine.z80_state.nmi_taken = 0;
    headless_key_press(kAlt);  // the monitor rather than BASIC
    ASSERT_TRUE(wait_prompt(20));
    headless_key_release(kAlt);
    EXPECT_EQ(mem_read_word(sym("OUTVEC")), sym("scr_out"));
    EXPECT_EQ(run("L 4200 4200").at(0).substr(0, 8), "4200  21");
}

}  // namespace
