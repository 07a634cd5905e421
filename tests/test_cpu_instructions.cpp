// Effects beyond the flags: the tape traps, block transfers, prefixes that fall back to the
// unprefixed opcode, index addressing, jumps, stack, exchanges and the interrupt controls.
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "cpu_test.h"

namespace {

class Instructions : public CpuTest {};

// ---- tape traps ----

TEST_F(Instructions, LoadByteTrapPutsTheByteInAWithCarryAndZeroFlag) {
    struct Row {
        uint8_t byte, f_before, f_after;
    };
    // F afterwards is the old F without bits 6 and 0, plus carry, plus Z when the byte is zero.
    // For example 0xFE & 0xBE = 0xBE, and with carry that gives 0xBF for byte 0xA5. Starting from
    // 0xBE with byte 0x00, both bits are added and F becomes 0xFF.
    const Row rows[] = {
        {0x00, 0x00, 0x41}, {0xA5, 0x00, 0x01}, {0xA5, 0xFE, 0xBF}, {0x00, 0xBE, 0xFF}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.byte));
        load({0xED, 0x00});  // trap: load a tape byte
        shell.tape_in = {row.byte};
        machine.z80_state.af = row.f_before;
        machine.z80_state.bc = 0x1234;
        machine.z80_state.hl = 0x5678;
        machine.z80_state.t_states = 100;
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(machine.z80_state.t_states, 100);
        EXPECT_EQ(A(), row.byte);
        EXPECT_EQ(F(), row.f_after);
        EXPECT_EQ(machine.z80_state.bc, 0x1234);
        EXPECT_EQ(machine.z80_state.hl, 0x5678);
        EXPECT_EQ(machine.z80_state.pc, kCode + 2);
        // The queue held one byte, so finding it empty proves that the trap consumed the byte and
        // did not just look at it.
        EXPECT_TRUE(shell.tape_in.empty());
    }
}

TEST_F(Instructions, SaveByteTrapHandsOverAAndChangesNothing) {
    load({0xED, 0x01, 0xED, 0x01});  // trap: save a tape byte, twice
    machine.z80_state.af = 0x4E95;
    machine.z80_state.hl = 0x2345;
    EXPECT_EQ(step(), 0);
    // Only A changes here, from 0x4E to 0x00. The second trap therefore has to append a zero byte
    // like any other value, after the first one and not in place of it.
    machine.z80_state.af = 0x0095;
    step();
    EXPECT_EQ(shell.tape_out, (std::vector<uint8_t>{0x4E, 0x00}));
    EXPECT_EQ(machine.z80_state.af, 0x0095);
    EXPECT_EQ(machine.z80_state.hl, 0x2345);
}

TEST_F(Instructions, SaveHeaderTrapAsksForTheHeaderInNoTime) {
    load({0xED, 0x02});  // trap: save header
    machine.z80_state.af = 0x12D7;
    machine.z80_state.hl = 0x2345;
    machine.z80_state.t_states = 50;
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(shell.headers, 1);
    EXPECT_EQ(machine.z80_state.hl, 0x2345);
    EXPECT_EQ(machine.z80_state.af, 0x12D7);
    EXPECT_EQ(machine.z80_state.t_states, 50);
}

TEST_F(Instructions, SaveEndTrapAnswersWithCarryWhenTheRecordingWasNotStored) {
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        load({0xED, 0x03});  // trap: end of recording
        shell.tape_stored = stored;
        // Carry starts as the opposite of the expected answer, so a trap that left F alone would
        // fail in both passes. With stored true, 0xD7 must become 0xD6; with stored false, 0xD6
        // must become 0xD7.
        machine.z80_state.af = stored ? 0x12D7 : 0x12D6;
        machine.z80_state.hl = 0x3456;
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(shell.ends, 1);
        EXPECT_EQ(machine.z80_state.af, stored ? 0x12D6 : 0x12D7) << "only the carry changes";
        EXPECT_EQ(machine.z80_state.hl, 0x3456);
        // Clears the count of ended recordings, so that the second pass can expect exactly one
        // again.
        shell_reset();
    }
}

// Three traps run inside one z80_run call, with B, HL and PC in use around them. If a trap lost HL
// or B, the bytes would land elsewhere or the loop would run a different number of times. The
// displacement 0xFA is -6, taken from kCode + 8, so DJNZ goes back to the trap at kCode + 2.
TEST_F(Instructions, TrapsInsideALongRunKeepTheRegistersAcrossTheCall) {
    load({0x06, 0x03,  // LD B,3
          0xED, 0x00,  // loop: trap: load a tape byte
          0x77,        // LD (HL),A
          0x23,        // INC HL
          0x10, 0xFA,  // DJNZ loop
          0x76});      // HALT
    shell.tape_in = {0x11, 0x22, 0x33};
    machine.z80_state.hl = kData;
    // The loop needs far fewer than 1000 T-states. The remainder is spent on HALT, which keeps PC
    // on itself at kCode + 8.
    z80_run(1000);
    EXPECT_EQ(shell_ram[kData], 0x11);
    EXPECT_EQ(shell_ram[kData + 1], 0x22);
    EXPECT_EQ(shell_ram[kData + 2], 0x33);
    EXPECT_EQ(machine.z80_state.hl, kData + 3);
    EXPECT_EQ(machine.z80_state.pc, kCode + 8);
}

// ---- block transfers ----

TEST_F(Instructions, LdirCopiesUpwardAndLddrDownward) {
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "LDDR" : "LDIR");
        shell_reset();
        load({0xED, static_cast<uint8_t>(down ? 0xB8 : 0xB0)});
        // LDDR starts at the last byte of both blocks, so the two directions must leave the same
        // three bytes at 0x5000 and differ only in the final pointers and in the byte moved last.
        const uint16_t from = down ? kData + 2 : kData;
        const uint16_t to = down ? 0x5002 : 0x5000;
        shell_poke(kData, {0x01, 0x02, 0x03});
        machine.z80_state.af = 0x00C1;  // S, Z and C are kept; bits from A + the last byte
        machine.z80_state.hl = from;
        machine.z80_state.de = to;
        machine.z80_state.bc = 3;
        // Each repetition that continues costs 21 T-states and the last one 16, so three bytes
        // take 21 + 21 + 16 = 58, all within one step.
        EXPECT_EQ(step(), 58);
        EXPECT_EQ(shell_ram[0x5000], 0x01);
        EXPECT_EQ(shell_ram[0x5001], 0x02);
        EXPECT_EQ(shell_ram[0x5002], 0x03);
        EXPECT_EQ(machine.z80_state.bc, 0);
        EXPECT_EQ(machine.z80_state.hl, down ? from - 3 : from + 3);
        EXPECT_EQ(machine.z80_state.de, down ? to - 3 : to + 3);
        const uint8_t last = down ? 0x01 : 0x03;
        // A is 0, so A + last is just the last byte. Its bit 3 goes to flag bit 3 and its bit 1 to
        // flag bit 5, hence the shift by 4. LDIR ends on 0x03 and gives 0xE1; LDDR ends on 0x01
        // and gives 0xC1. P/V stays clear because BC has reached 0.
        EXPECT_EQ(F(), 0xC1 | (last & 0x08) | ((last & 0x02) << 4));
    }
}

// Each byte written is the source of the next read, so the copy has to go strictly one byte at a
// time. A copy that read the whole block first would move the zeroes that follow 0xAB instead of
// spreading it. BC = 0x10 fills kData + 1 to kData + 0x10, and the byte after that must stay 0.
TEST_F(Instructions, OverlappingLdirFillsWithTheFirstByte) {
    load({0xED, 0xB0});  // LDIR
    shell_ram[kData] = 0xAB;
    machine.z80_state.hl = kData;
    machine.z80_state.de = kData + 1;
    machine.z80_state.bc = 0x10;
    step();
    for (int i = 0; i <= 0x10; ++i) EXPECT_EQ(shell_ram[kData + i], 0xAB) << i;
    EXPECT_EQ(shell_ram[kData + 0x11], 0x00);
}

TEST_F(Instructions, LdirWrapsAddressesAtTheTopOfMemory) {
    load({0xED, 0xB0});  // LDIR
    shell_poke(0xFFFF, {0x5A});
    shell_ram[0x0000] = 0x6B;
    machine.z80_state.hl = 0xFFFF;
    machine.z80_state.de = 0x5000;
    machine.z80_state.bc = 2;
    step();
    EXPECT_EQ(shell_ram[0x5000], 0x5A);
    EXPECT_EQ(shell_ram[0x5001], 0x6B);
    EXPECT_EQ(machine.z80_state.hl, 0x0001);
}

// Z reports a match and P/V reports that BC is not yet 0, and the two are independent. In the
// second row the match comes just as BC reaches 0, giving Z set with P/V clear. HL moves past the
// matching byte too, so CPDR ends at kData - 1.
TEST_F(Instructions, CpirStopsAtTheMatchOrAtBcZero) {
    struct Row {
        const char* name;
        uint8_t opcode;
        uint16_t bc;
        uint8_t a;
        int32_t t_states;
        uint16_t bc_after, hl_after;
        bool z, pv;
    };
    // bytes 0x10 0x20 0x30 from kData; CPDR starts at the last
    const Row rows[] = {
        {"CPIR finds the third", 0xB1, 5, 0x30, 3 * 21 - 5, 2, kData + 3, true, true},
        {"CPIR finds it as BC runs out", 0xB1, 3, 0x30, 3 * 21 - 5, 0, kData + 3, true, false},
        {"CPIR runs out", 0xB1, 2, 0x99, 2 * 21 - 5, 0, kData + 2, false, false},
        {"CPDR finds the first", 0xB9, 5, 0x10, 3 * 21 - 5, 2, kData - 1, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        shell_reset();
        load({0xED, row.opcode});
        shell_poke(kData, {0x10, 0x20, 0x30});
        machine.z80_state.hl = row.opcode == 0xB9 ? kData + 2 : kData;
        machine.z80_state.bc = row.bc;
        set_af(row.a, 0x01);
        EXPECT_EQ(step(), row.t_states);
        EXPECT_EQ(machine.z80_state.bc, row.bc_after);
        EXPECT_EQ(machine.z80_state.hl, row.hl_after);
        EXPECT_EQ((F() & 0x40) != 0, row.z);
        EXPECT_EQ((F() & 0x04) != 0, row.pv);
        EXPECT_EQ(F() & 0x03, 0x03);  // N set, C kept
    }
}

TEST_F(Instructions, InirReadsThePortIntoMemoryUntilBIsZero) {
    load({0xED, 0xB2});  // INIR
    machine.z80_state.bc = 0x02FE;
    machine.z80_state.hl = kData;
    machine.z80_state.af = 0x0000;
    shell.in_value = 0x77;
    shell.trace = true;
    // B = 2 gives two repetitions, 20 T-states for the one that continues and 15 for the last.
    EXPECT_EQ(step(), 35);
    EXPECT_EQ(shell_ram[kData], 0x77);
    EXPECT_EQ(shell_ram[kData + 1], 0x77);
    EXPECT_EQ(machine.z80_state.bc, 0x00FE);
    EXPECT_EQ(machine.z80_state.hl, kData + 2);
    EXPECT_EQ(F(), 0x42);  // Z and N
    for (const ShellAccess& a : shell.accesses) {
        if (a.kind == 'i') {
            // B goes from 2 to 0 during the instruction, but the port number stays 0xFE because B
            // takes no part in it.
            EXPECT_EQ(a.address, 0xFE);
        }
    }
}

TEST_F(Instructions, SingleIoStepsSetZeroFromBAndKeepTheOtherFlags) {
    struct Row {
        uint8_t opcode;
        uint16_t bc;
        uint8_t f_before, f_after;
        int hl_step;
    };
    // N is set in each row and Z follows the decremented B, while the other bits pass through:
    // 0xA5 becomes 0xA7, and 0x81 with B reaching 0 becomes 0xC3. In the last row B wraps from 0
    // to 0xFF, so the Z that was set beforehand must be cleared.
    const Row rows[] = {
        {0xA2, 0x0210, 0xA5, 0xA7, 1},   // INI, B to 1
        {0xAA, 0x0110, 0x00, 0x42, -1},  // IND, B to 0
        {0xA3, 0x0110, 0x81, 0xC3, 1},   // OUTI, B to 0
        {0xAB, 0x0010, 0x40, 0x02, -1},  // OUTD, B to 0xFF
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.opcode));
        shell_reset();
        load({0xED, row.opcode});
        machine.z80_state.bc = row.bc;
        machine.z80_state.hl = kData;
        machine.z80_state.af = row.f_before;
        shell_ram[kData] = 0x3C;
        shell.in_value = 0x9D;
        shell.trace = true;
        EXPECT_EQ(step(), 15);
        EXPECT_EQ(F(), row.f_after);
        EXPECT_EQ(B(), static_cast<uint8_t>((row.bc >> 8) - 1));
        EXPECT_EQ(machine.z80_state.hl, static_cast<uint16_t>(kData + row.hl_step));
        // The trace starts with the two opcode fetches. An input instruction then does its port
        // read at index 2 and its memory write last; an output instruction reads memory at index 2
        // and writes the port last. The kind of the last entry therefore tells where the port
        // access is.
        const ShellAccess& port =
            shell.accesses.back().kind == 'w' ? shell.accesses[2] : shell.accesses.back();
        EXPECT_EQ(port.address, 0x10);  // C only
        if (row.opcode == 0xA3 || row.opcode == 0xAB) {
            EXPECT_EQ(port.value, 0x3C);
        } else {
            EXPECT_EQ(shell_ram[kData], 0x9D);
        }
    }
}

TEST_F(Instructions, UndefinedEdOpcodesAreTwoByteNoOperations) {
    for (const uint8_t op :
         {0x04, 0x3F, 0x4E, 0x6E, 0x77, 0x7F, 0x80, 0x9F, 0xA4, 0xAF, 0xB7, 0xBC, 0xC0, 0xFF}) {
        SCOPED_TRACE(int(op));
        shell_reset();
        load({0xED, op});
        machine.z80_state.af = 0x1234;
        machine.z80_state.bc = 0x5678;
        machine.z80_state.hl = kData;
        machine.z80_state.im = 1;
        machine.z80_state.t_states = 77;
        // The expected state is a copy with only PC moved on by two. Comparing the whole structure
        // and all of RAM catches a change in any field, including the T-state count.
        Z80State expected = machine.z80_state;
        expected.pc = kCode + 2;
        const std::array<uint8_t, 0x10000> ram = shell_ram;
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(std::memcmp(&machine.z80_state, &expected, sizeof expected), 0);
        EXPECT_EQ(shell_ram, ram);
    }
}

// ---- DD and FD ----

TEST_F(Instructions, PrefixWithoutIndexedFormRunsAloneThenTheOpcode) {
    // The useless prefix counts as an instruction of its own: 4 T-states, one byte, and a boundary
    // before the NOP.
    load({0xDD, 0x00});  // DD ; NOP
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(machine.z80_state.pc, kCode + 1);
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(machine.z80_state.pc, kCode + 2);
}

TEST_F(Instructions, SecondPrefixTakesOver) {
    load({0xDD, 0xDD, 0x21, 0x34, 0x12, 0xFD, 0xDD, 0x21, 0x78, 0x56});
    EXPECT_EQ(step(), 4);   // DD, alone
    EXPECT_EQ(step(), 14);  // LD IX,0x1234
    EXPECT_EQ(machine.z80_state.ix, 0x1234);
    EXPECT_EQ(step(), 4);   // FD, alone
    EXPECT_EQ(step(), 14);  // LD IX,0x5678
    EXPECT_EQ(machine.z80_state.ix, 0x5678);
    EXPECT_EQ(machine.z80_state.iy, 0);
}

// The prefix swaps HL for IX in many opcodes but not in EX DE,HL. IX holds a third value, so using
// it by mistake would show up in both DE and IX.
TEST_F(Instructions, PrefixBeforeExDeHlLeavesTheIndexRegisterAlone) {
    load({0xDD, 0xEB});  // DD ; EX DE,HL
    machine.z80_state.de = 0x1111;
    machine.z80_state.hl = 0x2222;
    machine.z80_state.ix = 0x3333;
    step();
    step();
    EXPECT_EQ(machine.z80_state.de, 0x2222);
    EXPECT_EQ(machine.z80_state.hl, 0x1111);
    EXPECT_EQ(machine.z80_state.ix, 0x3333);
}

TEST_F(Instructions, PrefixBeforeHaltHaltsOnTheHalt) {
    load({0xDD, 0x76});  // DD ; HALT
    step();
    step();
    EXPECT_EQ(machine.z80_state.pc, kCode + 1);
    machine.z80_state.nmi_request = 1;
    step();
    // The NMI pushes the address after the HALT, kCode + 2 = 0x0102, and its low byte lies at the
    // lower address.
    EXPECT_EQ(shell_ram[kStack - 2], 0x02);  // returns past the HALT
}

TEST_F(Instructions, DisplacementIsSignedAndWrapsAddresses) {
    struct Row {
        const char* name;
        uint8_t prefix, d;
        uint16_t index, address;
    };
    // The displacement byte is sign-extended and the sum is cut to 16 bits. 0xFFF0 + 0x7F =
    // 0x1006F becomes 0x006F, and 0x0010 - 0x80 becomes 0xFF90.
    const Row rows[] = {
        {"LD A,(IX+0x7F)", 0xDD, 0x7F, 0xFFF0, 0x006F},
        {"LD A,(IY-0x80)", 0xFD, 0x80, 0x0010, 0xFF90},
        {"LD A,(IX-1)", 0xDD, 0xFF, 0x4001, 0x4000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        shell_reset();
        load({row.prefix, 0x7E, row.d});
        shell_ram[row.address] = 0xC3;
        (row.prefix == 0xDD ? machine.z80_state.ix : machine.z80_state.iy) = row.index;
        EXPECT_EQ(step(), 19);
        EXPECT_EQ(A(), 0xC3);
        EXPECT_EQ(machine.z80_state.pc, kCode + 3);
    }
}

TEST_F(Instructions, StoreImmediateTakesTheDisplacementBeforeTheValue) {
    load({0xFD, 0x36, 0x02, 0x99});  // LD (IY+2),0x99
    machine.z80_state.iy = kData;
    EXPECT_EQ(step(), 19);
    EXPECT_EQ(shell_ram[kData + 2], 0x99);
    EXPECT_EQ(machine.z80_state.pc, kCode + 4);
}

TEST_F(Instructions, IndexedJumpStackAndExchange) {
    load({0xFD, 0xE9});  // JP (IY)
    machine.z80_state.iy = 0x4000;
    EXPECT_EQ(step(), 8);
    // PC takes the value of IY itself; no address is read from memory despite the parentheses.
    EXPECT_EQ(machine.z80_state.pc, 0x4000);

    load({0xDD, 0xE5,    // PUSH IX
          0xDD, 0xE3,    // EX (SP),IX
          0xFD, 0xE1});  // POP IY
    machine.z80_state.ix = 0xBEEF;
    // Clears the two stack bytes first, so the values checked below can only come from the PUSH.
    shell_poke(kStack - 2, {0x00, 0x00});
    step();
    EXPECT_EQ(shell_ram[kStack - 2], 0xEF);
    EXPECT_EQ(shell_ram[kStack - 1], 0xBE);
    step();
    EXPECT_EQ(machine.z80_state.ix, 0xBEEF);  // exchanged with its own copy
    step();
    EXPECT_EQ(machine.z80_state.iy, 0xBEEF);
    EXPECT_EQ(machine.z80_state.sp, kStack);
}

// ---- jumps, calls, stack, exchanges ----

TEST_F(Instructions, RelativeJumpsWrapAroundMemory) {
    // The displacement counts from the end of the two-byte instruction: 0x1002 - 2 = 0x1000. In
    // the second case the end is already 0xFFFE + 2 = 0x0000, and adding 5 gives 0x0005.
    load({0x18, 0xFE}, 0x1000);  // JR $ (to itself)
    step();
    EXPECT_EQ(machine.z80_state.pc, 0x1000);
    load({0x18, 0x05}, 0xFFFE);  // JR +5 from the top of memory
    step();
    EXPECT_EQ(machine.z80_state.pc, 0x0005);
}

TEST_F(Instructions, CallsAndRestartsPushTheReturnAddress) {
    load({0xFF}, 0x1234);  // RST 38
    step();
    EXPECT_EQ(machine.z80_state.pc, 0x0038);
    EXPECT_EQ(shell_ram[kStack - 2], 0x35);
    EXPECT_EQ(shell_ram[kStack - 1], 0x12);

    // load leaves SP where the RST put it, so the CALL pushes 0x2003 at kStack - 4. RET takes back
    // only that address and SP ends at kStack - 2.
    load({0xCD, 0x00, 0x30}, 0x2000);  // CALL 0x3000
    shell_ram[0x3000] = 0xC9;          // RET
    step();
    EXPECT_EQ(machine.z80_state.pc, 0x3000);
    EXPECT_EQ(shell_ram[kStack - 4], 0x03);
    EXPECT_EQ(shell_ram[kStack - 3], 0x20);
    step();
    EXPECT_EQ(machine.z80_state.pc, 0x2003);
    EXPECT_EQ(machine.z80_state.sp, kStack - 2);
}

TEST_F(Instructions, ConditionsFollowTheirFlags) {
    struct Row {
        int cc;
        uint8_t taken_when;  // the value of the condition's flag for which it holds
    };
    const Row rows[] = {{0, 0x00}, {1, 0x40}, {2, 0x00}, {3, 0x01},
                        {4, 0x00}, {5, 0x04}, {6, 0x00}, {7, 0x80}};
    constexpr uint8_t flag_of[] = {0x40, 0x40, 0x01, 0x01, 0x04, 0x04, 0x80, 0x80};
    for (const Row& row : rows) {
        for (const bool set : {false, true}) {
            SCOPED_TRACE(row.cc * 2 + set);
            // The condition number sits in bits 3 to 5 of the opcode. For cc = 5 the opcode is
            // 0xC2 + 40 = 0xEA, which jumps when flag 0x04 is set; cc = 4 tests the same flag and
            // jumps when it is clear.
            load({static_cast<uint8_t>(0xC2 + 8 * row.cc), 0x00, 0x30});  // JP cc,0x3000
            machine.z80_state.af = set ? flag_of[row.cc] : 0;
            step();
            const bool taken = (set ? flag_of[row.cc] : 0) == row.taken_when;
            EXPECT_EQ(machine.z80_state.pc, taken ? 0x3000 : kCode + 3);
        }
    }
}

TEST_F(Instructions, ExchangesSwapWithTheAlternates) {
    load({0x08, 0xD9, 0xE3});  // EX AF,AF' ; EXX ; EX (SP),HL
    machine.z80_state.af = 0x1122;
    machine.z80_state.af_alt = 0x3344;
    machine.z80_state.bc = 0x0001;
    machine.z80_state.de = 0x0002;
    machine.z80_state.hl = 0x0003;
    machine.z80_state.bc_alt = 0x1001;
    machine.z80_state.de_alt = 0x1002;
    machine.z80_state.hl_alt = 0x1003;
    shell_poke(kStack, {0xCD, 0xAB});
    step();
    EXPECT_EQ(machine.z80_state.af, 0x3344);
    EXPECT_EQ(machine.z80_state.af_alt, 0x1122);
    step();
    EXPECT_EQ(machine.z80_state.bc, 0x1001);
    EXPECT_EQ(machine.z80_state.de, 0x1002);
    EXPECT_EQ(machine.z80_state.hl, 0x1003);
    EXPECT_EQ(machine.z80_state.bc_alt, 0x0001);
    EXPECT_EQ(machine.z80_state.hl_alt, 0x0003);
    // EX (SP),HL works on the HL that EXX has just brought in, so the stack receives 0x1003 and
    // not the original 0x0003.
    step();
    EXPECT_EQ(machine.z80_state.hl, 0xABCD);
    EXPECT_EQ(shell_ram[kStack], 0x03);
    EXPECT_EQ(shell_ram[kStack + 1], 0x10);
}

TEST_F(Instructions, PortNumberIsTheImmediateAlone) {
    load({0xDB, 0xFE, 0xD3, 0x7F});  // IN A,(0xFE) ; OUT (0x7F),A
    set_af(0x12, 0xD7);
    shell.in_value = 0x3C;
    shell.trace = true;
    EXPECT_EQ(step(), 10);
    EXPECT_EQ(A(), 0x3C);
    EXPECT_EQ(F(), 0xD7);  // IN A,(n) leaves the flags
    step();
    // Each instruction leaves three entries: opcode, operand, port access. The port accesses are
    // therefore at indexes 2 and 5. A is 0x12 during the IN, yet the recorded address is plain
    // 0xFE.
    const std::vector<ShellAccess> ports = {shell.accesses[2], shell.accesses[5]};
    EXPECT_EQ(ports[0].kind, 'i');
    EXPECT_EQ(ports[0].address, 0xFE);
    EXPECT_EQ(ports[1].kind, 'o');
    EXPECT_EQ(ports[1].address, 0x7F);
    EXPECT_EQ(ports[1].value, 0x3C);
}

// ---- interrupt controls ----

TEST_F(Instructions, RetnRestoresIff1AndRetiDoesNot) {
    struct Row {
        uint8_t opcode;
        uint8_t iff1_after;
    };
    const Row rows[] = {{0x45, 1}, {0x4D, 0}, {0x55, 0}, {0x7D, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.opcode));
        load({0xED, row.opcode});
        // The previous row's return popped two bytes and load does not restore SP, so it is set
        // again for each row.
        machine.z80_state.sp = kStack;
        shell_poke(kStack, {0x34, 0x12});
        // The two flip-flops start different so that a copy from iff2 to iff1 is visible. Only
        // 0x45 makes that copy; the other three return in the same way but leave iff1 at 0.
        machine.z80_state.iff1 = 0;
        machine.z80_state.iff2 = 1;
        EXPECT_EQ(step(), 14);
        EXPECT_EQ(machine.z80_state.pc, 0x1234);
        EXPECT_EQ(machine.z80_state.iff1, row.iff1_after);
        EXPECT_EQ(machine.z80_state.iff2, 1);
    }
}

TEST_F(Instructions, InterruptModesAndEnables) {
    const std::pair<uint8_t, uint8_t> modes[] = {{0x46, 0}, {0x56, 1}, {0x5E, 2},
                                                 {0x66, 0}, {0x76, 1}, {0x7E, 2}};
    for (const auto& [opcode, mode] : modes) {
        load({0xED, opcode});
        // Mode 3 is none of the expected results, so an opcode that did nothing would fail in each
        // row.
        machine.z80_state.im = 3;
        step();
        EXPECT_EQ(machine.z80_state.im, mode) << int(opcode);
    }
    load({0xFB, 0xF3});  // EI ; DI
    step();
    EXPECT_EQ(machine.z80_state.iff1, 1);
    EXPECT_EQ(machine.z80_state.iff2, 1);
    step();
    EXPECT_EQ(machine.z80_state.iff1, 0);
    EXPECT_EQ(machine.z80_state.iff2, 0);
}

TEST_F(Instructions, LoadIFromA) {
    load({0xED, 0x47});  // LD I,A
    set_af(0x9C, 0x00);
    step();
    EXPECT_EQ(machine.z80_state.i, 0x9C);
    EXPECT_EQ(F(), 0x00);
}

}  // namespace
