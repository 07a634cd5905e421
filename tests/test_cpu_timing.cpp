// T-states and lengths of instructions of every prefix, taken and not taken, including the
// deliberate departures from the chip's figures.
#include <vector>

#include "cpu_test.h"

namespace {

// Sentinel for length. No row can move pc by -1, so it cannot be mistaken for a real length; 0
// would not do, because HALT uses it.
constexpr int kJumps = -1;  // the instruction leaves pc elsewhere: length not checked

// One table row: the bytes put at kCode, the flags and BC they start from, and what a single
// step() must then report. The remaining registers are the same for all rows, so a row holds only
// what selects its path or its repeat count.
struct Cost {
    // Goes into SCOPED_TRACE, so a failure inside the loop names its row. It also notes the path
    // taken, or a figure that departs from the chip's.
    const char* mnemonic;
    std::vector<uint8_t> code;
    // Low byte of AF. JR NZ with 0 here jumps and costs 12; with Z it falls through and costs 7.
    uint8_t f;  // flags before, for the conditions
    // Counter or address, as the instruction uses it. DJNZ and INIR count in B alone, so 0x0200
    // means B = 2; LDIR counts in the whole pair, so its rows hold plain 1 or 3; LD (BC),A takes
    // it as the address 0x4000.
    uint16_t bc;
    // Cost of the whole step, which runs a repeating instruction to its end. LDIR with BC = 3
    // repeats twice at 21 and finishes at 16, giving 58; OTIR with B = 3 gives 20 + 20 + 15 = 55.
    // The undefined and trap ED rows expect 0.
    int32_t t_states;
    // HALT has 0 because pc stays on it. A DD or FD prefix that has no effect on the next opcode
    // has 1 and costs 4: the prefix is a step by itself and pc is left on the opcode after it.
    int length;  // how far pc moves
};

// Masks of the zero and carry bits in F. Z makes the NZ rows fall through, C makes RET C return.
constexpr uint8_t Z = 0x40, C = 0x01;

// clang-format off
const Cost kCosts[] = {
    // unprefixed
    {"NOP", {0x00}, 0, 0, 4, 1},
    {"LD BC,nn", {0x01, 0x34, 0x12}, 0, 0, 10, 3},
    {"LD (BC),A", {0x02}, 0, 0x4000, 7, 1},
    {"INC BC", {0x03}, 0, 0, 6, 1},
    {"INC B", {0x04}, 0, 0, 4, 1},
    {"LD B,n", {0x06, 0x12}, 0, 0, 7, 2},
    {"RLCA", {0x07}, 0, 0, 4, 1},
    {"EX AF,AF'", {0x08}, 0, 0, 4, 1},
    {"ADD HL,BC", {0x09}, 0, 0, 11, 1},
    {"LD A,(BC)", {0x0A}, 0, 0x4000, 7, 1},
    {"DJNZ taken", {0x10, 0x05}, 0, 0x0200, 13, kJumps},
    {"DJNZ not taken", {0x10, 0x05}, 0, 0x0100, 8, 2},
    {"JR e", {0x18, 0x05}, 0, 0, 12, kJumps},
    {"JR NZ taken", {0x20, 0x05}, 0, 0, 12, kJumps},
    {"JR NZ not taken", {0x20, 0x05}, Z, 0, 7, 2},
    {"JR C not taken", {0x38, 0x05}, 0, 0, 7, 2},
    {"LD (nn),HL", {0x22, 0x00, 0x50}, 0, 0, 16, 3},
    {"DAA", {0x27}, 0, 0, 4, 1},
    {"LD HL,(nn)", {0x2A, 0x00, 0x50}, 0, 0, 16, 3},
    {"LD (nn),A", {0x32, 0x00, 0x50}, 0, 0, 13, 3},
    {"INC (HL)", {0x34}, 0, 0, 11, 1},
    {"DEC (HL)", {0x35}, 0, 0, 11, 1},
    {"LD (HL),n", {0x36, 0x12}, 0, 0, 10, 2},
    {"SCF", {0x37}, 0, 0, 4, 1},
    {"LD A,(nn)", {0x3A, 0x00, 0x50}, 0, 0, 13, 3},
    {"LD B,C", {0x41}, 0, 0, 4, 1},
    {"LD B,(HL)", {0x46}, 0, 0, 7, 1},
    {"LD (HL),B", {0x70}, 0, 0, 7, 1},
    {"HALT", {0x76}, 0, 0, 4, 0},
    {"ADD A,B", {0x80}, 0, 0, 4, 1},
    {"SBC A,(HL)", {0x9E}, 0, 0, 7, 1},
    {"CP A", {0xBF}, 0, 0, 4, 1},
    {"RET NZ taken", {0xC0}, 0, 0, 11, kJumps},
    {"RET NZ not taken", {0xC0}, Z, 0, 5, 1},
    {"POP BC", {0xC1}, 0, 0, 10, 1},
    {"JP NZ,nn taken", {0xC2, 0x00, 0x50}, 0, 0, 10, kJumps},
    {"JP NZ,nn not taken", {0xC2, 0x00, 0x50}, Z, 0, 10, 3},
    {"JP nn", {0xC3, 0x00, 0x50}, 0, 0, 10, kJumps},
    {"CALL NZ,nn taken", {0xC4, 0x00, 0x50}, 0, 0, 17, kJumps},
    {"CALL NZ,nn not taken", {0xC4, 0x00, 0x50}, Z, 0, 10, 3},
    {"PUSH BC", {0xC5}, 0, 0, 11, 1},
    {"ADD A,n", {0xC6, 0x01}, 0, 0, 7, 2},
    {"RST 08", {0xCF}, 0, 0, 11, kJumps},
    {"RET", {0xC9}, 0, 0, 10, kJumps},
    {"CALL nn", {0xCD, 0x00, 0x50}, 0, 0, 17, kJumps},
    {"RET C taken", {0xD8}, C, 0, 11, kJumps},
    {"OUT (n),A", {0xD3, 0xFE}, 0, 0, 11, 2},
    {"EXX", {0xD9}, 0, 0, 4, 1},
    {"IN A,(n)", {0xDB, 0xFE}, 0, 0, 10, 2},
    {"EX (SP),HL", {0xE3}, 0, 0, 19, 1},
    {"JP (HL)", {0xE9}, 0, 0, 4, kJumps},
    {"EX DE,HL", {0xEB}, 0, 0, 4, 1},
    {"DI", {0xF3}, 0, 0, 4, 1},
    {"LD SP,HL", {0xF9}, 0, 0, 6, 1},
    {"EI", {0xFB}, 0, 0, 4, 1},
    {"CP n", {0xFE, 0x01}, 0, 0, 7, 2},
    // CB
    {"RLC B", {0xCB, 0x00}, 0, 0, 8, 2},
    {"SRL (HL)", {0xCB, 0x3E}, 0, 0, 15, 2},
    {"BIT 0,B", {0xCB, 0x40}, 0, 0, 8, 2},
    {"BIT 7,(HL)", {0xCB, 0x7E}, 0, 0, 12, 2},
    {"RES 0,(HL)", {0xCB, 0x86}, 0, 0, 15, 2},
    {"SET 7,A", {0xCB, 0xFF}, 0, 0, 8, 2},
    {"SET 0,(HL)", {0xCB, 0xC6}, 0, 0, 15, 2},
    // DD and FD
    {"ADD IX,BC", {0xDD, 0x09}, 0, 0, 15, 2},
    {"LD IX,nn", {0xDD, 0x21, 0x34, 0x12}, 0, 0, 14, 4},
    {"LD (nn),IX", {0xDD, 0x22, 0x00, 0x50}, 0, 0, 20, 4},
    {"INC IX", {0xDD, 0x23}, 0, 0, 10, 2},
    {"INC IXH", {0xDD, 0x24}, 0, 0, 8, 2},
    {"LD IXH,n", {0xDD, 0x26, 0x12}, 0, 0, 11, 3},
    {"LD IX,(nn)", {0xDD, 0x2A, 0x00, 0x50}, 0, 0, 20, 4},
    {"DEC IXL", {0xDD, 0x2D}, 0, 0, 8, 2},
    {"INC (IX+d)", {0xDD, 0x34, 0x01}, 0, 0, 23, 3},
    {"LD (IX+d),n", {0xDD, 0x36, 0x01, 0x12}, 0, 0, 19, 4},
    {"LD B,IXH", {0xDD, 0x44}, 0, 0, 8, 2},
    {"LD B,(IX+d)", {0xDD, 0x46, 0x01}, 0, 0, 19, 3},
    {"LD IXL,IXH", {0xDD, 0x6C}, 0, 0, 8, 2},
    {"LD (IX+d),B", {0xDD, 0x70, 0x01}, 0, 0, 19, 3},
    {"ADD A,IXL", {0xDD, 0x85}, 0, 0, 8, 2},
    {"CP (IX+d)", {0xDD, 0xBE, 0x01}, 0, 0, 19, 3},
    {"RLC (IX+d)", {0xDD, 0xCB, 0x01, 0x06}, 0, 0, 23, 4},
    {"BIT 0,(IX+d)", {0xDD, 0xCB, 0x01, 0x46}, 0, 0, 20, 4},
    {"SET 0,(IX+d),A", {0xDD, 0xCB, 0x01, 0xC7}, 0, 0, 23, 4},
    {"POP IX", {0xDD, 0xE1}, 0, 0, 14, 2},
    {"EX (SP),IX", {0xDD, 0xE3}, 0, 0, 23, 2},
    {"PUSH IX", {0xDD, 0xE5}, 0, 0, 15, 2},
    {"JP (IX)", {0xDD, 0xE9}, 0, 0, 8, kJumps},
    {"LD SP,IX", {0xDD, 0xF9}, 0, 0, 10, 2},
    {"DD prefix before NOP", {0xDD, 0x00}, 0, 0, 4, 1},
    {"DD prefix before LD B,C", {0xDD, 0x41}, 0, 0, 4, 1},
    {"DD prefix before HALT", {0xDD, 0x76}, 0, 0, 4, 1},
    {"DD prefix before ED", {0xDD, 0xED, 0x44}, 0, 0, 4, 1},
    {"LD IY,nn", {0xFD, 0x21, 0x34, 0x12}, 0, 0, 14, 4},
    {"INC IYH", {0xFD, 0x24}, 0, 0, 8, 2},
    {"BIT 7,(IY+d)", {0xFD, 0xCB, 0xFF, 0x7E}, 0, 0, 20, 4},
    {"FD prefix before EX DE,HL", {0xFD, 0xEB}, 0, 0, 4, 1},
    // ED
    {"IN B,(C) (11, not 12)", {0xED, 0x40}, 0, 0, 11, 2},
    {"OUT (C),B", {0xED, 0x41}, 0, 0, 12, 2},
    {"SBC HL,BC", {0xED, 0x42}, 0, 0, 15, 2},
    {"LD (nn),BC", {0xED, 0x43, 0x00, 0x50}, 0, 0, 20, 4},
    {"NEG", {0xED, 0x44}, 0, 0, 8, 2},
    {"RETN", {0xED, 0x45}, 0, 0, 14, kJumps},
    {"IM 0", {0xED, 0x46}, 0, 0, 8, 2},
    {"LD I,A", {0xED, 0x47}, 0, 0, 9, 2},
    {"ADC HL,BC", {0xED, 0x4A}, 0, 0, 15, 2},
    {"LD BC,(nn)", {0xED, 0x4B, 0x00, 0x50}, 0, 0, 20, 4},
    {"RETI", {0xED, 0x4D}, 0, 0, 14, kJumps},
    {"LD R,A", {0xED, 0x4F}, 0, 0, 9, 2},
    {"LD A,I", {0xED, 0x57}, 0, 0, 9, 2},
    {"IM 2", {0xED, 0x5E}, 0, 0, 8, 2},
    {"LD A,R", {0xED, 0x5F}, 0, 0, 9, 2},
    {"RRD", {0xED, 0x67}, 0, 0, 18, 2},
    {"RLD", {0xED, 0x6F}, 0, 0, 18, 2},
    {"IN (C)", {0xED, 0x70}, 0, 0, 11, 2},
    {"OUT (C),0", {0xED, 0x71}, 0, 0, 12, 2},
    {"LD SP,(nn)", {0xED, 0x7B, 0x00, 0x50}, 0, 0, 20, 4},
    {"LDI", {0xED, 0xA0}, 0, 2, 16, 2},
    {"CPI", {0xED, 0xA1}, 0, 2, 16, 2},
    {"INI (15, not 16)", {0xED, 0xA2}, 0, 0x0200, 15, 2},
    {"OUTI (15, not 16)", {0xED, 0xA3}, 0, 0x0200, 15, 2},
    {"LDD", {0xED, 0xA8}, 0, 2, 16, 2},
    {"IND", {0xED, 0xAA}, 0, 0x0200, 15, 2},
    {"OUTD", {0xED, 0xAB}, 0, 0x0200, 15, 2},
    {"LDIR BC=3", {0xED, 0xB0}, 0, 3, 58, 2},
    {"LDIR BC=1", {0xED, 0xB0}, 0, 1, 16, 2},
    {"LDDR BC=2", {0xED, 0xB8}, 0, 2, 37, 2},
    {"CPIR two misses", {0xED, 0xB1}, 0, 2, 37, 2},
    {"CPDR one miss", {0xED, 0xB9}, 0, 1, 16, 2},
    {"INIR B=2 (20/15)", {0xED, 0xB2}, 0, 0x0200, 35, 2},
    {"INDR B=1", {0xED, 0xBA}, 0, 0x0100, 15, 2},
    {"OTIR B=3", {0xED, 0xB3}, 0, 0x0300, 55, 2},
    {"OTDR B=2", {0xED, 0xBB}, 0, 0x0200, 35, 2},
    {"undefined ED 04", {0xED, 0x04}, 0, 0, 0, 2},
    {"undefined ED 4E", {0xED, 0x4E}, 0, 0, 0, 2},
    {"undefined ED 77", {0xED, 0x77}, 0, 0, 0, 2},
    {"undefined ED 80", {0xED, 0x80}, 0, 0, 0, 2},
    {"undefined ED A4", {0xED, 0xA4}, 0, 0, 0, 2},
    {"undefined ED BC", {0xED, 0xBC}, 0, 0, 0, 2},
    {"undefined ED FF", {0xED, 0xFF}, 0, 0, 0, 2},
    {"trap ED 00", {0xED, 0x00}, 0, 0, 0, 2},
    {"trap ED 01", {0xED, 0x01}, 0, 0, 0, 2},
    {"trap ED 02", {0xED, 0x02}, 0, 0, 0, 2},
    {"trap ED 03", {0xED, 0x03}, 0, 0, 0, 2},
};
// clang-format on

class Timing : public CpuTest {};

// Runs each row as one step from freshly set registers, so rows do not depend on their order and a
// new one can go anywhere in the table.
TEST_F(Timing, EachInstructionCostsItsTableFigureAndHasItsLength) {
    for (const Cost& cost : kCosts) {
        SCOPED_TRACE(cost.mnemonic);
        shell_reset();
        for (size_t i = 0; i < cost.code.size(); ++i) shell_ram[kCode + i] = cost.code[i];
        // The memory operand never matches A (0xFF): CPIR and CPDR run to BC = 0.
        shell_ram[kData] = shell_ram[kData + 1] = shell_ram[kData + 2] = 0x11;
        machine.z80_state.pc = kCode;
        // RET, POP and EX (SP) rows read whatever the stack holds here, so the address a RET
        // reaches is not known to the table and only its cost is checked.
        machine.z80_state.sp = kStack;
        // A is 0xFF and the data bytes are 0x11, so CPIR with BC = 2 misses twice: 21 + 16 = 37. A
        // match would end it early and change the figure.
        machine.z80_state.af = static_cast<uint16_t>(0xFF00 | cost.f);
        machine.z80_state.bc = cost.bc;
        machine.z80_state.hl = kData;
        // Keeps the destination of LDI, LDIR and their downward forms well away from the source;
        // the longest copy in the table is three bytes.
        machine.z80_state.de = kData + 0x1000;
        // Rows with displacement 1 reach kData + 1. BIT 7,(IY+d) has 0xFF, which is -1, and reads
        // kData - 1.
        machine.z80_state.ix = machine.z80_state.iy = kData;
        EXPECT_EQ(step(), cost.t_states);
        if (cost.length != kJumps) {
            EXPECT_EQ(machine.z80_state.pc, kCode + cost.length);
        }
    }
}

// BC is decremented before it is tested, so 0 wraps to 65535 and the copy covers 65536 bytes:
// 65535 repeats at 21 and a last one at 16, together 1376251 T-states.
TEST_F(Timing, LdirOfBcZeroCopiesAllMemoryInOneStep) {
    load({0xED, 0xB0});  // LDIR
    machine.z80_state.hl = 0x9000;
    // Same address as HL, so each byte is copied onto itself. With any other destination the copy
    // would run over all of RAM, the LDIR itself included.
    machine.z80_state.de = 0x9000;
    machine.z80_state.bc = 0;
    EXPECT_EQ(step(), 21 * 65535 + 16);
    EXPECT_EQ(machine.z80_state.bc, 0);
    // 65536 increments bring a 16-bit register back to where it began.
    EXPECT_EQ(machine.z80_state.hl, 0x9000);
    EXPECT_EQ(machine.z80_state.de, 0x9000);
}

// As with BC above, B = 0 is decremented to 255 first, which makes 256 outputs: 255 repeats at 20
// and a last one at 15, together 5115.
TEST_F(Timing, OtirOfBZeroRuns256Times) {
    load({0xED, 0xB3});  // OTIR
    // B, the counter, is 0; C holds the port number, 0x10.
    machine.z80_state.bc = 0x0010;
    machine.z80_state.hl = kData;
    // The outputs are counted from shell.accesses afterwards, so recording has to be on before the
    // step.
    shell.trace = true;
    EXPECT_EQ(step(), 20 * 255 + 15);
    int outputs = 0;
    // The comparison adds 1 for an entry of kind 'o' and 0 for any other kind of access.
    for (const ShellAccess& a : shell.accesses) outputs += a.kind == 'o';
    EXPECT_EQ(outputs, 256);
    EXPECT_EQ(machine.z80_state.hl, kData + 256);
}

// A match ends CPIR even though BC is not used up. The 21 of a repeat is never charged, only the
// final 16, yet the matching compare still counts BC down from 5 to 4 and moves HL on.
TEST_F(Timing, CpirThatMatchesAtOnceTakesSixteen) {
    load({0xED, 0xB1});  // CPIR
    shell_ram[kData] = 0x42;
    // A equals the byte at HL. The flags start clear, so the Z and P/V tested below were set by
    // the instruction.
    set_af(0x42, 0);
    machine.z80_state.hl = kData;
    machine.z80_state.bc = 5;
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(machine.z80_state.bc, 4);
    EXPECT_EQ(machine.z80_state.hl, kData + 1);
    EXPECT_TRUE(F() & 0x40);  // Z
    EXPECT_TRUE(F() & 0x04);  // P/V: BC not yet 0
}

}  // namespace
