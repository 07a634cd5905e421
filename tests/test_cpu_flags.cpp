// Results and flags of instructions of every prefix, and the arithmetic checked against the
// base flag tables for every operand pair.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "cpu_tables.h"
#include "cpu_test.h"

namespace {

// The registers an instruction works on, and the byte at 0x4000 (where HL, IX and IY point).
struct State {
    // What a row sets before its code runs and compares afterwards. SP, PC and the alternate
    // registers are not part of it, so a row says nothing about them. The rows fill the fields by
    // position, so the order here must not change.
    uint16_t af, bc, de, hl, ix, iy;
    uint8_t data;
    // EXPECT_EQ needs this to compare two states; it covers every field, so a register that should
    // have stayed as it was is checked along with the result.
    bool operator==(const State&) const = default;
};

// GoogleTest finds this function through the namespace of State and calls it when a comparison
// fails, so it has to stay in the same namespace. The text is 57 characters long, well within the
// buffer.
void PrintTo(const State& s, std::ostream* os) {
    char text[96];
    std::snprintf(text, sizeof text, "AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X (data)=%02X",
                  s.af, s.bc, s.de, s.hl, s.ix, s.iy, s.data);
    *os << text;
}

// One row of the table. In "ADD A,B overflow", af 0x7F00 and bc 0x0100 give 0x7F + 0x01 = 0x80,
// and the expected af 0x8094 holds that sum with F = 0x94: S (0x80), H (0x10) and P/V (0x04), with
// C clear.
struct Case {
    const char* what;
    // Several instructions let one prepare the flags for the next: C6 19 27 adds 0x19 to 0x28,
    // giving 0x41 with H set, and DAA then corrects it to 0x47.
    std::vector<uint8_t> code;  // run to its end, one instruction at a time
    State before;
    State after;
};

// Rows with a displacement place the index register so that the sum lands here: D - 5 with offset
// 5, or D + 1 with offset 0xFF, which counts as -1.
constexpr uint16_t D = 0x4000;  // the data address

// clang-format off
const Case kCases[] = {
    // unprefixed arithmetic and logic
    {"ADD A,B overflow", {0x80}, {0x7F00, 0x0100, 0, D, D, D, 0}, {0x8094, 0x0100, 0, D, D, D, 0}},
    {"ADD A,B carry", {0x80}, {0xFF00, 0x0100, 0, D, D, D, 0}, {0x0051, 0x0100, 0, D, D, D, 0}},
    {"ADC A,(HL) carry in", {0x8E}, {0x0F01, 0, 0, D, D, D, 0x00}, {0x1010, 0, 0, D, D, D, 0x00}},
    {"SUB B overflow", {0x90}, {0x8000, 0x0100, 0, D, D, D, 0}, {0x7F3E, 0x0100, 0, D, D, D, 0}},
    {"SUB A", {0x97}, {0x42FF, 0, 0, D, D, D, 0}, {0x0042, 0, 0, D, D, D, 0}},
    {"SBC A,A with carry", {0x9F}, {0x4201, 0, 0, D, D, D, 0}, {0xFFBB, 0, 0, D, D, D, 0}},
    {"SBC A,A without carry", {0x9F}, {0x4200, 0, 0, D, D, D, 0}, {0x0042, 0, 0, D, D, D, 0}},
    {"CP n: bits 5, 3 from the operand", {0xFE, 0x28}, {0x2800, 0, 0, D, D, D, 0},
     {0x286A, 0, 0, D, D, D, 0}},
    {"AND n", {0xE6, 0x0F}, {0xF3FF, 0, 0, D, D, D, 0}, {0x0314, 0, 0, D, D, D, 0}},
    {"XOR A", {0xAF}, {0x42FF, 0, 0, D, D, D, 0}, {0x0044, 0, 0, D, D, D, 0}},
    {"OR (HL)", {0xB6}, {0x0100, 0, 0, D, D, D, 0x80}, {0x8184, 0, 0, D, D, D, 0x80}},
    {"INC A keeps C", {0x3C}, {0x7F01, 0, 0, D, D, D, 0}, {0x8095, 0, 0, D, D, D, 0}},
    {"DEC A keeps C", {0x3D}, {0x8001, 0, 0, D, D, D, 0}, {0x7F3F, 0, 0, D, D, D, 0}},
    {"INC (HL) to zero", {0x34}, {0x0000, 0, 0, D, D, D, 0xFF}, {0x0050, 0, 0, D, D, D, 0x00}},
    {"DEC B to 0xFF", {0x05}, {0x0000, 0x0000, 0, D, D, D, 0}, {0x00BA, 0xFF00, 0, D, D, D, 0}},
    {"ADD HL,DE half carry, S Z P/V kept", {0x19}, {0x00C4, 0, 0x0001, 0x0FFF, D, D, 0},
     {0x00D4, 0, 0x0001, 0x1000, D, D, 0}},
    {"ADD HL,HL carry", {0x29}, {0x0000, 0, 0, 0x8000, D, D, 0}, {0x0001, 0, 0, 0x0000, D, D, 0}},
    {"DAA after ADD A,0x19", {0xC6, 0x19, 0x27}, {0x2800, 0, 0, D, D, D, 0},
     {0x4704, 0, 0, D, D, D, 0}},
    {"DAA after SUB 0x01", {0xD6, 0x01, 0x27}, {0x1000, 0, 0, D, D, D, 0},
     {0x090E, 0, 0, D, D, D, 0}},
    {"DAA of 0x9A", {0x27}, {0x9A00, 0, 0, D, D, D, 0}, {0x0055, 0, 0, D, D, D, 0}},
    {"CPL", {0x2F}, {0x5A00, 0, 0, D, D, D, 0}, {0xA532, 0, 0, D, D, D, 0}},
    {"SCF: bits 5, 3 from A", {0x37}, {0x28C4, 0, 0, D, D, D, 0}, {0x28ED, 0, 0, D, D, D, 0}},
    {"CCF: H is the old C", {0x3F}, {0x0001, 0, 0, D, D, D, 0}, {0x0010, 0, 0, D, D, D, 0}},
    {"RLCA", {0x07}, {0x80C4, 0, 0, D, D, D, 0}, {0x01C5, 0, 0, D, D, D, 0}},
    {"RRA through carry", {0x1F}, {0x0101, 0, 0, D, D, D, 0}, {0x8001, 0, 0, D, D, D, 0}},
    {"POP AF keeps bits 5 and 3", {0xF1}, {0x0000, 0, 0, D, D, D, 0}, {0x12FF, 0, 0, D, D, D, 0}},
    // CB
    {"RLC B", {0xCB, 0x00}, {0x0000, 0x8000, 0, D, D, D, 0}, {0x0001, 0x0100, 0, D, D, D, 0}},
    {"RL A", {0xCB, 0x17}, {0x8000, 0, 0, D, D, D, 0}, {0x0045, 0, 0, D, D, D, 0}},
    {"SRA A", {0xCB, 0x2F}, {0x8100, 0, 0, D, D, D, 0}, {0xC085, 0, 0, D, D, D, 0}},
    {"SLL B", {0xCB, 0x30}, {0x0000, 0x0000, 0, D, D, D, 0}, {0x0000, 0x0100, 0, D, D, D, 0}},
    {"SRL (HL)", {0xCB, 0x3E}, {0x0000, 0, 0, D, D, D, 0x01}, {0x0045, 0, 0, D, D, D, 0x00}},
    {"RR E", {0xCB, 0x1B}, {0x0001, 0, 0x0002, D, D, D, 0}, {0x0084, 0, 0x0081, D, D, D, 0}},
    {"BIT 7,A", {0xCB, 0x7F}, {0x8001, 0, 0, D, D, D, 0}, {0x8091, 0, 0, D, D, D, 0}},
    {"BIT 0,B: bits 5, 3 from B", {0xCB, 0x40}, {0x0000, 0x2800, 0, D, D, D, 0},
     {0x007C, 0x2800, 0, D, D, D, 0}},
    {"BIT 3,(HL): bits 5, 3 clear", {0xCB, 0x5E}, {0x0001, 0, 0, D, D, D, 0xFF},
     {0x0011, 0, 0, D, D, D, 0xFF}},
    {"RES 0,(HL) keeps F", {0xCB, 0x86}, {0x00A5, 0, 0, D, D, D, 0xFF},
     {0x00A5, 0, 0, D, D, D, 0xFE}},
    {"SET 7,H", {0xCB, 0xFC}, {0x0000, 0, 0, 0x0000, D, D, 0}, {0x0000, 0, 0, 0x8000, D, D, 0}},
    // DD and FD
    {"INC IXH", {0xDD, 0x24}, {0x0001, 0, 0, D, 0x7FFF, D, 0}, {0x0095, 0, 0, D, 0x80FF, D, 0}},
    {"INC IYH is not INC IXH", {0xFD, 0x24}, {0x0000, 0, 0, D, 0x1111, 0x2222, 0},
     {0x0020, 0, 0, D, 0x1111, 0x2322, 0}},
    {"ADD IY,IY", {0xFD, 0x29}, {0x00C4, 0, 0, D, D, 0x8000, 0}, {0x00C5, 0, 0, D, D, 0x0000, 0}},
    {"LD H,(IX+2) loads the real H", {0xDD, 0x66, 0x02}, {0, 0, 0, 0x1111, 0x3FFE, D, 0x77},
     {0, 0, 0, 0x7711, 0x3FFE, D, 0x77}},
    {"LD IXH,A", {0xDD, 0x67}, {0xAB00, 0, 0, D, 0x1234, D, 0}, {0xAB00, 0, 0, D, 0xAB34, D, 0}},
    {"LD IXL,IXH", {0xDD, 0x6C}, {0, 0, 0, D, 0x1234, D, 0}, {0, 0, 0, D, 0x1212, D, 0}},
    {"SUB IYL", {0xFD, 0x95}, {0x1000, 0, 0, D, D, 0x0001, 0}, {0x0F1A, 0, 0, D, D, 0x0001, 0}},
    {"CP (IX-1)", {0xDD, 0xBE, 0xFF}, {0x0800, 0, 0, D, D + 1, D, 0x08},
     {0x084A, 0, 0, D, D + 1, D, 0x08}},
    {"DEC (IY+0)", {0xFD, 0x35, 0x00}, {0x0001, 0, 0, D, D, D, 0x10}, {0x001B, 0, 0, D, D, D, 0x0F}},
    {"RLC (IX+5): memory only", {0xDD, 0xCB, 0x05, 0x06}, {0, 0x1111, 0, D, D - 5, D, 0x81},
     {0x0005, 0x1111, 0, D, D - 5, D, 0x03}},
    {"RLC (IX+5) copied to B", {0xDD, 0xCB, 0x05, 0x00}, {0, 0x1111, 0, D, D - 5, D, 0x81},
     {0x0005, 0x0311, 0, D, D - 5, D, 0x03}},
    {"BIT 0,(IX+0): bits 5, 3 clear", {0xDD, 0xCB, 0x00, 0x46}, {0, 0, 0, D, D, D, 0x28},
     {0x0054, 0, 0, D, D, D, 0x28}},
    {"BIT 0,(IX+0) coded with A: bits 5, 3 from the value", {0xDD, 0xCB, 0x00, 0x47},
     {0, 0, 0, D, D, D, 0x28}, {0x007C, 0, 0, D, D, D, 0x28}},
    {"SET 0,(IY+0) copied to A", {0xFD, 0xCB, 0x00, 0xC7}, {0x5500, 0, 0, D, D, D, 0x80},
     {0x8100, 0, 0, D, D, D, 0x81}},
    {"RES 7,(IY+0) copied to H: the real H", {0xFD, 0xCB, 0x00, 0xBC}, {0, 0, 0, D, D, D, 0xFF},
     {0, 0, 0, 0x7F00, D, D, 0x7F}},
    // ED
    {"NEG of 0x80", {0xED, 0x44}, {0x8000, 0, 0, D, D, D, 0}, {0x8087, 0, 0, D, D, D, 0}},
    {"NEG of 0", {0xED, 0x44}, {0x00FF, 0, 0, D, D, D, 0}, {0x0042, 0, 0, D, D, D, 0}},
    {"NEG of 0x01", {0xED, 0x4C}, {0x0100, 0, 0, D, D, D, 0}, {0xFFBB, 0, 0, D, D, D, 0}},
    {"SBC HL,DE overflow", {0xED, 0x52}, {0x0000, 0, 0x0001, 0x8000, D, D, 0},
     {0x003E, 0, 0x0001, 0x7FFF, D, D, 0}},
    {"SBC HL,HL with carry", {0xED, 0x62}, {0x0001, 0, 0, 0x1234, D, D, 0},
     {0x00BB, 0, 0, 0xFFFF, D, D, 0}},
    {"ADC HL,BC overflow", {0xED, 0x4A}, {0x0000, 0x0001, 0, 0x7FFF, D, D, 0},
     {0x0094, 0x0001, 0, 0x8000, D, D, 0}},
    {"ADC HL,SP to zero", {0xED, 0x7A}, {0x0001, 0, 0, 0x7FFF, D, D, 0},
     {0x0051, 0, 0, 0x0000, D, D, 0}},
    {"RRD", {0xED, 0x67}, {0x8401, 0, 0, D, D, D, 0x20}, {0x8081, 0, 0, D, D, D, 0x42}},
    {"RLD", {0xED, 0x6F}, {0x1201, 0, 0, D, D, D, 0x34}, {0x1301, 0, 0, D, D, D, 0x42}},
    {"LDI", {0xED, 0xA0}, {0x00C1, 0x0002, 0x5000, D, D, D, 0x0A},
     {0x00ED, 0x0001, 0x5001, D + 1, D, D, 0x0A}},
    {"LDD to BC 0", {0xED, 0xA8}, {0x0000, 0x0001, 0x5000, D, D, D, 0x00},
     {0x0000, 0x0000, 0x4FFF, D - 1, D, D, 0x00}},
    {"CPI half borrow", {0xED, 0xA1}, {0x1000, 0x0002, 0, D, D, D, 0x01},
     {0x103E, 0x0001, 0, D + 1, D, D, 0x01}},
    {"CPD match", {0xED, 0xA9}, {0x2501, 0x0001, 0, D, D, D, 0x25},
     {0x2543, 0x0000, 0, D - 1, D, D, 0x25}},
};
// clang-format on

class Flags : public CpuTest {};

// Sets up the machine from the row's first state, runs its code and compares all of the second
// state. A failing row is named by its trace and does not stop the ones after it.
TEST_F(Flags, InstructionsGiveTheirResultsAndFlags) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        shell_reset();
        for (size_t i = 0; i < c.code.size(); ++i) shell_ram[kCode + i] = c.code[i];
        // POP takes the low byte first, so these two bytes become F = 0xFF and A = 0x12, and all
        // eight bits of F have to arrive.
        shell_ram[kStack] = 0xFF;  // for POP AF
        shell_ram[kStack + 1] = 0x12;
        // The loop below steps while the program counter is short of the end of the code. A row
        // must therefore run straight through: code that kept jumping back would not end.
        machine.z80_state.pc = kCode;
        // The row "ADC HL,SP to zero" also rests on this address: 0x7FFF plus the carry reaches
        // zero only if SP is 0x8000, so moving the stack means changing that row.
        machine.z80_state.sp = kStack;
        machine.z80_state.af = c.before.af;
        machine.z80_state.bc = c.before.bc;
        machine.z80_state.de = c.before.de;
        machine.z80_state.hl = c.before.hl;
        machine.z80_state.ix = c.before.ix;
        machine.z80_state.iy = c.before.iy;
        // HL, IX or IY reach this byte in the rows that use memory; in the others it must come
        // back unchanged.
        shell_ram[D] = c.before.data;
        while (machine.z80_state.pc < kCode + c.code.size()) step();
        const State after{machine.z80_state.af, machine.z80_state.bc, machine.z80_state.de,
                          machine.z80_state.hl, machine.z80_state.ix, machine.z80_state.iy,
                          shell_ram[D]};
        // On a mismatch both states are printed in full through PrintTo.
        EXPECT_EQ(after, c.after);
    }
}

// The eight-bit arithmetic for every operand pair and carry, against the lookups on the base
// tables: S, H, P/V and C from the lookup, Z and bits 5, 3 from the result (CP: the operand).
TEST_F(Flags, ArithmeticMatchesTheBaseTablesForAllOperands) {
    // Describes an opcode by how its expected result is worked out, so that one calculation serves
    // all five. A compare is a subtraction that leaves A alone and takes bits 5 and 3 from
    // elsewhere.
    struct Op {
        uint8_t opcode;  // with B as the operand
        bool subtract, with_carry, compare;
    };
    const Op ops[] = {{0x80, false, false, false},
                      {0x88, false, true, false},
                      {0x90, true, false, false},
                      {0x98, true, true, false},
                      {0xB8, true, false, true}};
    for (const Op& op : ops) {
        // Mismatches are counted and reported once for an opcode, since a broken instruction could
        // otherwise print up to 131072 failures, one for each pair and carry.
        int mismatches = 0;
        for (int carry = 0; carry < 2; ++carry) {
            for (int a = 0; a < 256; ++a) {
                for (int v = 0; v < 256; ++v) {
                    shell_ram[kCode] = op.opcode;
                    // The step before moved the program counter on, so it goes back to the opcode
                    // for every pair.
                    machine.z80_state.pc = kCode;
                    // F starts with the carry alone, the other flags clear.
                    machine.z80_state.af = static_cast<uint16_t>(a << 8 | carry);
                    machine.z80_state.bc = static_cast<uint16_t>(v << 8);
                    step();
                    // ADD, SUB and CP run with the carry set as well and have to ignore it; it
                    // enters the sum for ADC and SBC alone.
                    const uint32_t cin = op.with_carry ? carry : 0;
                    // Kept in 32 bits so that the carry or borrow out of bit 7 is still there for
                    // the lookup. A borrow wraps: 0 - 1 is 0xFFFFFFFF, whose low byte is the 0xFF
                    // expected in A.
                    const uint32_t r = op.subtract ? a - v - cin : a + v + cin;
                    const uint8_t lookup = op.subtract ? subtract_flag_lookup(a, v, r, 7)
                                                       : add_flag_lookup(a, v, r, 7);
                    // The mask 0x28 picks bits 5 and 3. For CP they come from the operand: with A
                    // and B both 0x28 the result is 0, yet F is 0x6A, that is Z (0x40), N (0x02)
                    // and these two bits.
                    const uint8_t undocumented = (op.compare ? v : r) & 0x28;
                    // Zero is judged on the low byte, since 0x80 + 0x80 leaves 0x100 in r and must
                    // still set Z. Subtractions, CP included, set N (0x02).
                    const uint8_t f = lookup | ((r & 0xFF) == 0 ? 0x40 : 0) | undocumented |
                                      (op.subtract ? 0x02 : 0);
                    const uint8_t a_after = op.compare ? a : static_cast<uint8_t>(r);
                    if (A() != a_after || F() != f) ++mismatches;
                }
            }
        }
        // The cast makes the opcode print as a number; a uint8_t would go out as a character.
        EXPECT_EQ(mismatches, 0) << "opcode " << std::hex << int(op.opcode);
    }
}

// 16-bit ADC and SBC on a grid of values around the carry boundaries.
TEST_F(Flags, SixteenBitArithmeticMatchesTheBaseTables) {
    // The values sit on both sides of the edges that matter: 0x0FFF and 0x1000 for the half carry
    // out of bit 11, 0x7FFF and 0x8000 for overflow, 0xFFFF and 0x0000 for the carry. With both
    // operations and both carries they make 576 steps, few enough to check one by one.
    const uint16_t values[] = {0x0000, 0x0001, 0x0FFF, 0x1000, 0x7FFF, 0x8000,
                               0x8001, 0xF000, 0xFFFE, 0xFFFF, 0x1234, 0x9ABC};
    for (const bool subtract : {false, true}) {
        for (int carry = 0; carry < 2; ++carry) {
            for (const uint16_t hl : values) {
                for (const uint16_t de : values) {
                    load({0xED, static_cast<uint8_t>(subtract ? 0x52 : 0x5A)});  // SBC/ADC HL,DE
                    // A is zero and F holds the carry alone, so any other flag found afterwards
                    // was set by the instruction.
                    machine.z80_state.af = static_cast<uint16_t>(carry);
                    machine.z80_state.hl = hl;
                    machine.z80_state.de = de;
                    step();
                    // A negative difference wraps on its way into 32 bits, so the borrow shows
                    // above bit 15, as it shows above bit 7 in the eight-bit test.
                    const uint32_t r = subtract ? hl - de - carry : hl + de + carry;
                    const uint8_t lookup = subtract ? subtract_flag_lookup(hl, de, r, 15)
                                                    : add_flag_lookup(hl, de, r, 15);
                    // Z needs all 16 bits to be zero, while bits 5 and 3 come from the high byte.
                    // For 0x8000 - 0x0001 = 0x7FFF the high byte 0x7F gives 0x28; with H, P/V and
                    // N that makes F = 0x3E, as in the table's row for SBC HL,DE.
                    const uint8_t f = lookup | ((r & 0xFFFF) == 0 ? 0x40 : 0) | ((r >> 8) & 0x28) |
                                      (subtract ? 0x02 : 0);
                    SCOPED_TRACE(std::to_string(hl) + (subtract ? " - " : " + ") +
                                 std::to_string(de));
                    // The cast drops the carry or borrow above bit 15, which the register cannot
                    // hold.
                    EXPECT_EQ(machine.z80_state.hl, static_cast<uint16_t>(r));
                    EXPECT_EQ(F(), f);
                }
            }
        }
    }
}

TEST_F(Flags, InputThroughCKeepsCarryAndBits5And3) {
    load({0xED, 0x40});  // IN B,(C)
    // Every flag starts set, so both the kept ones and the ones the instruction must clear can be
    // seen.
    machine.z80_state.af = 0x00FF;
    // B starts as 0x12, so the test can tell that it is overwritten by the input and that it does
    // not appear in the port's address.
    machine.z80_state.bc = 0x1281;
    shell.in_value = 0x00;
    shell.trace = true;
    EXPECT_EQ(step(), 11);
    EXPECT_EQ(B(), 0x00);
    // The zero read sets Z and P/V (0x44), the mask keeps C and bits 5 and 3 (0x29), and S, H and
    // N are cleared: 0x6D in all.
    EXPECT_EQ(F(), 0x44 | (0xFF & 0x29));
    // ASSERT rather than EXPECT, because the lines below index the third access and must not run
    // without it.
    ASSERT_EQ(shell.accesses.size(), 3u);  // the two opcode bytes and the port
    EXPECT_EQ(shell.accesses[2].kind, 'i');
    EXPECT_EQ(shell.accesses[2].address, 0x81);  // C alone, B not on the port number
}

TEST_F(Flags, LoadAFromIGivesIff2InParity) {
    for (const uint8_t iff2 : {0, 1}) {
        load({0xED, 0x57});  // LD A,I
        machine.z80_state.i = 0;
        machine.z80_state.iff2 = iff2;
        machine.z80_state.af = 0xFF01;
        step();
        EXPECT_EQ(A(), 0);
        // Z comes from the zero loaded and C from before, which makes 0x41; with IFF2 set, P/V
        // brings it to 0x45.
        EXPECT_EQ(F(), 0x41 | (iff2 ? 0x04 : 0));
    }
}

}  // namespace
