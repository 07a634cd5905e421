// The monitor pages drawn on the headless host: register rows, disassembly rows, dump
// rows, the sizes derived from the client area and font, and scrolling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu.h"
#include "devices.h"
#include "dis.h"
#include "headless.h"
#include "machine_fixture.h"
#include "memory.h"
#include "monitor.h"

namespace {

class MonitorTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        view(512, 384);  // 48 rows of 8 x 8 cells
    }

    static void view(int width, int height, int font_width = 8, int font_height = 8) {
        headless_monitor_setup({0, 0, width, height}, {font_width, font_height});
    }

    // Stores bytes from `address` on (wrapping), for addresses the I/O map shows
    // unchanged: the ROM copy, RAM 0x4000-0x7FFF and video RAM.
    static void put(uint16_t address, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) {
            machine.memory[address] = b;
            address = static_cast<uint16_t>(address + 1);
        }
    }

    static const std::vector<std::string>& rows() { return headless_monitor_rows(); }
    static std::string row(size_t i) { return i < rows().size() ? rows()[i] : std::string(); }
};

TEST_F(MonitorTest, RegisterRows) {
    struct Case {
        uint16_t af, sp;
        const char* row1;
    };
    const Case cases[] = {
        {0x1244, 0xFFF0, "IX:5678,IY:9ABC,SP:FFF0,I:3F, F:01000100"},
        {0x12FF, 0x00FF, "IX:5678,IY:9ABC,SP:FF,I:3F, F:11111111"},
        {0x1201, 0x0100, "IX:5678,IY:9ABC,SP:100,I:3F, F:00000001"},
        {0x1200, 0x0000, "IX:5678,IY:9ABC,SP:00,I:3F, F:00000000"},
    };
    for (const Case& c : cases) {
        machine.z80_state.af = c.af;
        machine.z80_state.bc = 0xBC01;
        machine.z80_state.de = 0xDE02;
        machine.z80_state.hl = 0x4803;
        machine.z80_state.ix = 0x5678;
        machine.z80_state.iy = 0x9ABC;
        machine.z80_state.sp = c.sp;
        machine.z80_state.i = 0x3F;
        debug(0);
        char row0[64];
        std::snprintf(row0, sizeof row0, "AF:%04X,BC:BC01,DE:DE02,HL:4803|SZ-H-PNC", c.af);
        EXPECT_EQ(row(0), row0);
        EXPECT_EQ(row(1), c.row1);
    }
}

TEST_F(MonitorTest, FlagDigitsStandUnderTheirLetters) {
    machine.z80_state.af = 0x0044;
    machine.z80_state.sp = 0xFFF0;
    debug(0);
    const std::string legend = row(0), digits = row(1);
    const size_t at = legend.find("SZ-H-PNC");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(digits.substr(at), "01000100");
    EXPECT_EQ(digits.substr(at - 2, 2), "F:");
}

TEST_F(MonitorTest, RuleUnderTheRegisters) {
    view(512, 384, 8, 14);
    debug(0);
    EXPECT_EQ(headless_monitor_lines(), std::vector<int>{27});  // 2 * 14 - 1
}

TEST_F(MonitorTest, DisassemblyFillsTheRowsBelowTheRule) {
    // Where no label names an address: the rows are the disassembler's lines alone.
    put(0x6000, {0x3E, 0x12, 0xDD, 0xCB, 0x05, 0x46, 0xED, 0x44});
    monitor_addr = 0x6000;
    view(512, 40);  // 5 rows: registers and three instructions
    debug(0);
    ASSERT_EQ(rows().size(), 5u);
    EXPECT_EQ(row(2), " 6000 3E 12       ld a,12h");
    EXPECT_EQ(row(3), " 6002 DD CB 05 46 bit 0,(ix+05h)");
    EXPECT_EQ(row(4), " 6006 ED 44       neg");
}

TEST_F(MonitorTest, SmallAreasShowOnlyWhatFits) {
    struct Case {
        int height, font_height;
        size_t rows;
    };
    const Case cases[] = {
        {16, 8, 2},               // two rows: the registers only
        {23, 8, 2},  {24, 8, 3},  // the first disassembly row
        {0, 8, 2},                // the register rows are drawn, the host clips them
        {100, 0, 0},              // a font without a cell size draws nothing
    };
    for (const Case& c : cases) {
        view(512, c.height, 8, c.font_height);
        debug(0);
        EXPECT_EQ(rows().size(), c.rows) << c.height;
    }
}

TEST_F(MonitorTest, DumpBytesPerLineFollowTheWidth) {
    struct Case {
        int width, font_width, bytes;
    };
    const Case cases[] = {
        {512, 8, 12},  // ((504 / 8) / 2 = 31, AND 0xFFF8 = 24, / 2 = 12)
        {520, 8, 16}, {519, 8, 12},   {135, 8, 0},  // 15 columns: too narrow for a byte
        {7, 8, 0},                                  // negative columns
        {0, 8, 0},    {4104, 8, 128},               // wide windows get long lines, no cap
        {512, 0, 0},
    };
    monitor_page = 1;
    monitor_addr = 0x4000;
    for (const Case& c : cases) {
        view(c.width, 16, c.font_width, 8);
        debug(0);
        EXPECT_EQ(monitor_dump_bytes(), c.bytes) << c.width << "/" << c.font_width;
        if (c.font_width == 0) {
            EXPECT_TRUE(rows().empty());
            continue;
        }
        ASSERT_EQ(rows().size(), 2u);
        EXPECT_EQ(row(0).size(), 8u + 4u * c.bytes) << c.width;
        EXPECT_EQ(row(0).substr(0, 7), " 4000: ");
    }
}

TEST_F(MonitorTest, DumpRowsWrapAtTheTopOfMemory) {
    put(0xFFF8, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x20, 0x7D, 0x7E, 0x7F});
    set_monitor_page(1);
    monitor_addr = 0xFFF8;
    view(512, 16);
    debug(1);  // follow does not move the dump page
    EXPECT_EQ(monitor_addr, 0xFFF8);
    EXPECT_EQ(row(0), " FFF8: 41 42 43 44 45 46 47 48 20 7D 7E 7F :ABCDEFGH }..");
    EXPECT_EQ(row(1).substr(0, 7), " 0004: ");
}

TEST_F(MonitorTest, DumpShowsPrintableCharactersOnly) {
    put(0x4000, {0x00, 0x1F, 0x20, 0x41, 0x7D, 0x7E, 0x7F, 0x80, 0xFF, 0x30, 0x7E, 0x61});
    set_monitor_page(1);
    monitor_addr = 0x4000;
    view(512, 8);
    debug(0);
    EXPECT_EQ(row(0).substr(7 + 36), ":.. A}....0.a");
}

TEST_F(MonitorTest, DrawsAnInstructionOnTheCurrentRowWithoutAdvancingIt) {
    put(0x4000, {0xED, 0x44});
    host_monitor_begin();
    rowcount = 3;
    EXPECT_EQ(disassemble(0x4000), 0x4002);
    EXPECT_EQ(rowcount, 3);
    ASSERT_EQ(rows().size(), 4u);
    EXPECT_EQ(rows()[3], " 4000 ED 44       neg");
}

// Looking never changes the machine: the device page's address bit 7 sets the output
// level only when the processor reads there.
TEST_F(MonitorTest, ViewingTheDevicePageChangesNothing) {
    struct Case {
        int page;
        uint16_t address;
    };
    const Case cases[] = {{1, 0xE860}, {0, 0xE870}, {1, 0xE880}, {0, 0xE000}};
    for (const Case& c : cases) {
        machine.sound_bit = 0x00;
        set_monitor_page(c.page);
        monitor_addr = c.address;
        debug(0);
        EXPECT_EQ(machine.sound_bit, 0x00) << std::hex << c.address;
        char start[8];
        std::snprintf(start, sizeof start, " %04X", c.address);
        EXPECT_EQ(row(c.page == 0 ? 2 : 0).substr(0, 5), start);
    }
}

TEST_F(MonitorTest, OtherPageValuesDrawNothing) {
    set_monitor_page(2);
    debug(1);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(headless_monitor_lines().empty());
}

TEST_F(MonitorTest, EnteringWithFollowShowsTheProgramCounter) {
    machine.z80_state.pc = 0x0000;
    monitor_addr = 0x5000;
    debug(0);
    EXPECT_EQ(row(2).substr(0, 6), " 5000 ");
    debug(1);
    EXPECT_EQ(monitor_addr, 0x0000);
    EXPECT_EQ(row(2).substr(0, 6), " 0000 ");
}

TEST_F(MonitorTest, StepShowsTheInstructionExecuted) {
    put(0x6000, {0x3E, 0x12, 0x06, 0x34});  // ld a,12h ; ld b,34h
    machine.z80_state.pc = 0x6000;
    debug(1);
    z80_run(0);
    step(1);
    EXPECT_EQ(monitor_addr, 0x6002);
    EXPECT_EQ(row(0).substr(0, 5), "AF:12");
    EXPECT_EQ(row(2), " 6002 06 34       ld b,34h");

    monitor_addr = 0x5000;
    z80_run(0);
    step(0);  // without follow the view stays where it was
    EXPECT_EQ(monitor_addr, 0x5000);
    EXPECT_EQ(row(2).substr(0, 6), " 5000 ");
}

TEST_F(MonitorTest, LineMovesOnTheDisassemblyPage) {
    struct Case {
        std::vector<uint8_t> bytes;
        int direction, count;
        uint16_t to;
    };
    const Case cases[] = {
        {{0xDD, 0xCB, 0x05, 0x46}, +1, 1, 0x4004},
        {{0xED, 0x44}, +1, 1, 0x4002},
        {{0xDD, 0x00}, +1, 1, 0x4001},  // an undefined pair is the lone prefix
        {{0x21, 0x00, 0x00}, +1, 1, 0x4003},
        {{0xDD, 0xCB, 0x05, 0x46}, -1, 1, 0x3FFF},              // back always one byte
        {{0x00, 0x3E, 0x12, 0xC3, 0x00, 0x40}, +1, 3, 0x4006},  // 1 + 2 + 3
        {{0x00, 0x3E, 0x12, 0xC3, 0x00, 0x40}, -1, 3, 0x3FFD},
        {{0x00}, 0, 1, 0x4000},    // no direction, no move
        {{0x00}, +1, -2, 0x4000},  // nor with a negative count
    };
    for (const Case& c : cases) {
        put(0x4000, {0, 0, 0, 0, 0, 0});
        put(0x4000, c.bytes);
        monitor_addr = 0x4000;
        EXPECT_EQ(debug_diff_page(c.direction, c.count), c.to);
        EXPECT_EQ(monitor_addr, c.to);
    }
}

TEST_F(MonitorTest, PageAndDumpMoves) {
    struct Case {
        int page, height, direction, count;
        uint16_t from, to;
    };
    const Case cases[] = {
        {0, 240, +1, 0, 0x4000, 0x401E},  // 30 rows: 30 bytes
        {0, 240, -1, 0, 0x0010, 0xFFF2},
        {1, 240, +1, 0, 0x4000, 0x4168},  // 30 rows of 12 bytes
        {1, 240, -1, 0, 0x0000, 0xFE98},
        {1, 240, +1, 1, 0xFFFC, 0x0008},
        {1, 240, -1, 3, 0x4000, 0x3FDC},
        {1, 240, +1, 30000, 0x0000, static_cast<uint16_t>(30000 * 12)},
        {0, 0, +1, 0, 0x4000, 0x4000},  // no rows: no page
    };
    for (const Case& c : cases) {
        view(512, c.height);
        set_monitor_page(c.page);
        monitor_addr = c.from;
        EXPECT_EQ(debug_diff_page(c.direction, c.count), c.to) << c.page << " " << c.from;
    }
}

}  // namespace
