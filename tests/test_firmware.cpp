// The system ROM booted on the whole machine: start-up, keyboard, line editor,
// the monitor's commands and the warm start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu.h"
#include "memory.h"
#include "test_firmware_rom.h"

namespace {

using namespace rom;

// Boots the system ROM on the emulated machine and checks what a user would see, from the banner
// through keys, line editor and bell to scrolling. Apart from three start-up tests, each test
// calls boot(), presses keys through hit(), type() or run(), and then compares row() text, video
// RAM at 0xF800, the cursor position or the recorded sound. Those three reset the machine by hand
// because they need BASIC or a state planted between memory_reset() and z80_reset().
class Firmware : public RomTest {};

struct BootCase {
    int setup;
    const char* banner;
    uint16_t ramtop;
};

// GoogleTest finds this by argument type and prints the banner for a failing case; without it the
// struct would appear as raw bytes.
void PrintTo(const BootCase& c, std::ostream* os) {
    *os << c.banner;
}

class FirmwareBoot : public RomTest, public ::testing::WithParamInterface<BootCase> {};

TEST_P(FirmwareBoot, ShowsRamSizeFreeBytesPromptAndCursor) {
    const BootCase& c = GetParam();
    boot(c.setup);
    EXPECT_EQ(row(0), c.banner);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), ">");
    EXPECT_EQ(mem_read_word(sym("RAMTOP")), c.ramtop);
    // The cell is row 2, column 2, just after the prompt and its space. Video RAM is read directly
    // because row() replaces a shown cursor with the character under it.
    EXPECT_EQ(machine.memory[0xF800 + 2 * 64 + 2], 0x7F) << "the cursor shows at once";
    // The cursor blinks while the ROM waits.
    bool hidden = false;
    for (int i = 0; i < 40 && !hidden; ++i) {
        frame_emulate();
        hidden = machine.memory[0xF800 + 2 * 64 + 2] == ' ';
    }
    EXPECT_TRUE(hidden);
}

// RAMTOP is the end of RAM in 16 bits, so 0x10000 wraps to 0x0000 with 64 KB. The free bytes in
// the banner match the span from 0x4200: 0x10000 - 0x4200 = 48640 and 0x8000 - 0x4200 = 15872.
INSTANTIATE_TEST_SUITE_P(
    RamSizes, FirmwareBoot,
    ::testing::Values(BootCase{2, "Zilvart 4 - 64 KB RAM, 48640 bájt szabad  (? = súgó)", 0x0000},
                      BootCase{0, "Zilvart 4 - 16 KB RAM, 15872 bájt szabad  (? = súgó)", 0x8000}));

// BASIC, where the machine starts, has no "?" help: the banner offers none there.
TEST_F(Firmware, BannerOffersHelpOnlyToTheMonitor) {
    // boot() holds ALT, which brings up the monitor, so this test resets without it and gives
    // BASIC a fixed 30 frames.
    memory_set_active_setup(kRamSetup64K);
    memory_reset();
    z80_reset();
    frames(30);
    EXPECT_EQ(row(0), "Zilvart 4 - 64 KB RAM, 48640 bájt szabad");
}

TEST_F(Firmware, StartUpSelectsTheIoMapWhateverTheProgramLeft) {
    memory_set_active_setup(kRamSetup64K);
    memory_reset();
    z80_out(0x00, 0);  // a program had selected the RAM map before the restart
    ASSERT_EQ(machine.ram_page, kRamMap);
    z80_reset();
    headless_key_press(kAlt);  // the monitor rather than BASIC
    ASSERT_TRUE(wait_prompt(50));
    headless_key_release(kAlt);
    EXPECT_EQ(row(0).substr(0, 23), "Zilvart 4 - 64 KB RAM, ");
}

TEST_F(Firmware, RamSizeTestLeavesUserMemoryAlone) {
    memory_set_active_setup(kRamSetup64K);
    memory_reset();
    machine.memory[0x8000] = 0x5A;  // bank 0, seen at 0x8000 in the RAM map
    z80_reset();
    headless_key_press(kAlt);  // the monitor rather than BASIC
    ASSERT_TRUE(wait_prompt(50));
    headless_key_release(kAlt);
    EXPECT_EQ(machine.memory[0x8000], 0x5A);
}

// Each key typed at the prompt shows its character.
struct KeyCase {
    Stroke stroke;
    // The byte expected in video RAM, so Á is 0xC1 here and not its UTF-8 text.
    uint8_t code;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "code " << int(c.code);
}

class FirmwareKeys : public RomTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FirmwareKeys, TypedKeyShowsItsCharacter) {
    boot(2);
    hit(GetParam().stroke);
    EXPECT_EQ(machine.memory[0xF800 + 2 * 64 + 2], GetParam().code);
    // For the two cases that type a space the cell alone proves little; the cursor's move to
    // column 3 shows that the key was taken.
    EXPECT_EQ(cursor_x(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, FirmwareKeys,
    ::testing::Values(KeyCase{{'A'}, 'A'}, KeyCase{{'A', true}, 'a'}, KeyCase{{'Z'}, 'Z'},
                      KeyCase{{'0'}, '0'}, KeyCase{{'0', true}, ' '}, KeyCase{{'1', true}, '!'},
                      KeyCase{{'2', true}, '"'}, KeyCase{{'7', true}, '\''},
                      KeyCase{{'9', true}, ')'}, KeyCase{{0xDE}, ':'}, KeyCase{{0xDE, true}, '*'},
                      KeyCase{{0xBA}, ';'}, KeyCase{{0xBA, true}, '+'}, KeyCase{{0xBC}, ','},
                      KeyCase{{0xBC, true}, '<'}, KeyCase{{0xBD}, '='}, KeyCase{{0xBD, true}, '-'},
                      KeyCase{{0xBE}, '.'}, KeyCase{{0xBE, true}, '>'}, KeyCase{{0xBF}, '?'},
                      KeyCase{{0xBF, true}, '/'}, KeyCase{{0xC0}, '^'}, KeyCase{{0x2E}, 0xC1},
                      KeyCase{{0x2E, true}, 0xE1}, KeyCase{{0x23}, 0xC9}, KeyCase{{0xDD}, 0xD3},
                      KeyCase{{0xDB}, 0xD6}, KeyCase{{0xE2}, 0xDC}, KeyCase{{0xE2, true}, 0xFC},
                      KeyCase{{'I', false, true}, 0xCD}, KeyCase{{0xDB, false, true}, 0xD5},
                      KeyCase{{'U', false, true}, 0xDA}, KeyCase{{0xE2, false, true}, 0xDB},
                      KeyCase{{0xBD, false, true}, '_'}, KeyCase{{0x20}, ' '}));

TEST_F(Firmware, SecondShiftKeyShiftsToo) {
    boot(2);
    headless_key_press(0xBB);  // host = is the machine's other SH
    hit('4');
    headless_key_release(0xBB);
    EXPECT_EQ(machine.memory[0xF800 + 2 * 64 + 2], '$');
}

TEST_F(Firmware, HeldKeyRepeatsAfterADelay) {
    boot(2);
    headless_key_press('X');
    frames(20);
    EXPECT_EQ(row(2), "> X") << "no repeat before the delay";
    frames(40);
    headless_key_release('X');
    frames(2);
    const std::string line = row(2);
    EXPECT_GT(line.size(), 6u);
    EXPECT_EQ(line.find_first_not_of('X', 2), std::string::npos);
}

TEST_F(Firmware, KeyTouchedForOneScanOnlyIsIgnored) {
    boot(2);
    headless_key_press('Q');
    // hit() holds a key for three frames; a single frame is too short for the ROM to accept it.
    frames(1);
    headless_key_release('Q');
    frames(3);
    EXPECT_EQ(row(2), ">");
}

TEST_F(Firmware, KeysClickOnTheLoudspeaker) {
    boot(2);
    headless_wave_record(true);
    headless_wave_clear_blocks();
    hit('K');
    int16_t low = 0, high = 0;
    for (const auto& block : headless_wave_blocks())
        for (int16_t s : block) {
            low = std::min(low, s);
            high = std::max(high, s);
        }
    EXPECT_NE(low, high);
}

// The line editor: each case types keys and expects the line they leave.
struct EditCase {
    const char* name;
    std::vector<Stroke> keys;
    const char* line;
    int cursor;  // column of the cursor afterwards
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class FirmwareEditor : public RomTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FirmwareEditor, KeysEditTheLine) {
    boot(2);
    for (const Stroke& s : GetParam().keys) hit(s);
    EXPECT_EQ(row(2), GetParam().line);
    EXPECT_EQ(cursor_x(), GetParam().cursor);
}

// The plain left key rubs out the character before the cursor; with ALT it only moves, with SH it
// opens a space.
const Stroke A{'A'}, B{'B'}, C{'C'}, D{'D'}, X{'X'}, Back{kLeft}, Bs{kBackspace},
    Left{kLeft, false, true}, Right{kRight}, Ins{kLeft, true}, Del{kRight, true}, End{kDown},
    Tab{kDown, true}, F1{kF1};

// Columns include the prompt. In InsertInside, ABC fills columns 2 to 4 and leaves the cursor at
// 5; two Lefts bring it to 3, X goes in there and the cursor ends at 4. Tab jumps from column 3 to
// 8, so B lands there and the cursor stops at 9.
INSTANTIATE_TEST_SUITE_P(
    Lines, FirmwareEditor,
    ::testing::Values(
        EditCase{"Backspace", {A, B, C, Back}, "> AB", 4},
        EditCase{"HostBackspace", {A, B, Bs, C}, "> AC", 4},
        EditCase{"BackspaceAtStart", {Back, A}, "> A", 3},
        EditCase{"InsertInside", {A, B, C, Left, Left, X}, "> AXBC", 4},
        EditCase{"BackInside", {A, B, C, Left, Back}, "> AC", 3},
        EditCase{"DeleteUnderCursor", {A, B, C, Left, Left, Del}, "> AC", 3},
        EditCase{"DeleteAtEnd", {A, Del}, "> A", 3},
        EditCase{"InsOpensASpace", {A, B, Left, Ins}, "> A B", 3},
        EditCase{"RightStopsAtEnd", {A, B, Left, Left, Right, Right, Right, C}, "> ABC", 5},
        EditCase{"DownGoesToEnd", {A, B, C, Left, Left, End, D}, "> ABCD", 6},
        EditCase{"LeftStopsAtStart", {A, Left, Left, B}, "> BA", 3},
        EditCase{"TabToColumn8", {A, Tab, B}, "> A     B", 9},
        EditCase{"F1ErasesTheLine", {A, B, C, Left, F1, D}, "> D", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Firmware, LineStaysOnItsRow) {
    boot(2);
    // Ten more than the line takes: W fills columns 2 to 61 and the rest are dropped, leaving the
    // last two of the 64 columns free.
    for (int i = 0; i < 70; ++i) hit('W');
    EXPECT_EQ(row(2), "> " + std::string(60, 'W'));
    EXPECT_EQ(row(3), "");
}

TEST_F(Firmware, UpArrowFetchesThePreviousLine) {
    boot(2);
    run("L 4200 4207");
    hit(kUp);
    EXPECT_EQ(row(cursor_y()), "> L 4200 4207");
    // Enter runs the fetched line again, which shows that it is back as real input and not merely
    // drawn on the screen.
    type("\n");
    ASSERT_TRUE(wait_prompt(100));
    EXPECT_EQ(row(cursor_y() - 1), "4200  00 00 00 00 00 00 00 00  ........");
}

TEST_F(Firmware, F2ClearsTheScreenAndKeepsTheLine) {
    boot(2);
    type("AB");
    // ALT with left steps from column 4 to 3 without erasing, so the test can tell a kept cursor
    // position from one moved to the end of the line.
    hit(kLeft, false, true);
    hit(kF2);
    EXPECT_EQ(row(0), "> AB");
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(cursor_y(), 0);
    EXPECT_EQ(cursor_x(), 3);
}

TEST_F(Firmware, BellSoundsForShiftedUp) {
    boot(2);
    headless_wave_record(true);
    headless_wave_clear_blocks();
    const int32_t before = machine.z80_state.t_states;
    hit(kUp, true);
    EXPECT_EQ(row(2), ">");
    int edges = 0;
    int16_t last = 0;
    for (const auto& block : headless_wave_blocks())
        for (int16_t s : block) {
            if (s != last) ++edges;
            last = s;
        }
    // 0.1 s of 1 kHz is 100 periods with two level changes each, about 200, so the limit of 100
    // leaves room.
    EXPECT_GT(edges, 100) << "about 0.1 s of a 1 kHz tone";
    // Five frames at least; each ends within an instruction of its time.
    EXPECT_GT(machine.z80_state.t_states - before, 5 * 60'000 - 100);
}

TEST_F(Firmware, ScreenScrollsAtTheBottom) {
    boot(2);
    for (int i = 0; i < 20; ++i) run("L 4200 4207");
    hit(kF2);
    // type() is used because run() would clear the screen each time. Each command takes two rows,
    // so 17 of them need 34 rows plus the prompt, and the 32-row screen scrolls by 3. Row 0 then
    // holds what was row 3, the second command's dump.
    for (int i = 0; i < 17; ++i) {
        type("L 4200 4207\n");
        ASSERT_TRUE(wait_prompt(100));
    }
    EXPECT_EQ(cursor_y(), 31);
    EXPECT_EQ(row(31), ">");
    EXPECT_EQ(row(30), "4200  00 00 00 00 00 00 00 00  ........");
    EXPECT_EQ(row(29), "> L 4200 4207");
    EXPECT_EQ(row(0), "4200  00 00 00 00 00 00 00 00  ........") << "the first line scrolled away";
}

}  // namespace
