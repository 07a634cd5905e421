// The run loop: budgets, HALT and the NMI, reset, the WAV sampling hook across the counter's
// wrap, LD A,R, and the T-state count that memory and port accesses see.
#include <vector>

#include "cpu_test.h"

namespace {

// Checks how z80_run spends its budget and what happens between instructions: the T-state count
// moves on, the WAV hook may be called and a requested NMI may be taken. The tests use NOPs, in
// memory that is still zero, as a 4 T-state ruler, so PC and t_states show exactly where a run
// stopped. The shell's trace stamps each access with the count at that moment, which fixes when an
// instruction's cost is added. t_states carries over between calls and may wrap, so tests set it
// or compare differences.
class RunLoop : public CpuTest {};

// Instructions executed by one z80_run call, counted by the program counter over NOPs.
int nops_run(int32_t budget) {
    machine.z80_state.pc = 0x1000;
    z80_run(budget);
    return machine.z80_state.pc - 0x1000;
}

TEST_F(RunLoop, BudgetIsALowerBoundAndAtLeastOneInstructionRuns) {
    struct Row {
        int32_t budget;
        int instructions;
    };
    // The count is the budget divided by 4 and rounded up, but at least 1: a budget of 10 needs
    // three NOPs and overshoots to 12 T-states, while 12 is met exactly. INT32_MIN checks that the
    // most negative budget does not turn into a long run.
    const Row rows[] = {{0, 1}, {-5, 1}, {INT32_MIN, 1}, {1, 1}, {4, 1},
                        {5, 2}, {10, 3}, {12, 3},        {13, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.budget);
        const int32_t before = machine.z80_state.t_states;
        EXPECT_EQ(nops_run(row.budget), row.instructions);
        EXPECT_EQ(machine.z80_state.t_states - before, 4 * row.instructions);
    }
}

TEST_F(RunLoop, LastInstructionMayOverrunAndTheOverrunIsNotCarried) {
    load({0x01, 0x00, 0x00, 0x01, 0x00, 0x00});  // LD BC,0 ; LD BC,0
    // Each LD takes 10 T-states, so the first one already passes the budget of 5 and the run ends
    // before the second.
    z80_run(5);
    EXPECT_EQ(machine.z80_state.t_states, 10);
    EXPECT_EQ(machine.z80_state.pc, kCode + 3);
    z80_run(5);  // a fresh budget: the 5 T-states of overrun are not owed
    EXPECT_EQ(machine.z80_state.t_states, 20);
}

TEST_F(RunLoop, BudgetCountsCorrectlyAcrossTheCounterWrap) {
    // Twelve T-states take the first start from 0x7FFFFFFC to 0x80000008, where the signed count
    // turns negative, and the second from 0xFFFFFFFC to 8. The sums are compared as unsigned
    // because overflow of a signed integer is undefined in C++.
    for (const uint32_t start : {0x7FFFFFFCu, 0xFFFFFFFCu}) {
        machine.z80_state.t_states = static_cast<int32_t>(start);
        EXPECT_EQ(nops_run(10), 3);
        EXPECT_EQ(static_cast<uint32_t>(machine.z80_state.t_states), start + 12);
    }
}

// These opcodes add nothing to the count, so the budget is never used up. A loop that ended only
// on a spent budget would not return from this call.
TEST_F(RunLoop, UndefinedOpcodesFillingMemoryDoNotHangTheLoop) {
    for (size_t i = 0; i < shell_ram.size(); i += 2) {
        shell_ram[i] = 0xED;
        shell_ram[i + 1] = 0x77;  // takes no time
    }
    machine.z80_state.t_states = 500;
    z80_run(1000);
    EXPECT_EQ(machine.z80_state.t_states, 500);
}

TEST_F(RunLoop, ResetSetsItsRegistersAndKeepsTheRest) {
    // The values are given by position, so they depend on the order of the members in Z80State.
    // None of them is zero, which makes each field that reset clears distinguishable from one it
    // leaves alone.
    machine.z80_state = Z80State{0x1111, 0x2222, 0x3333, 0x4444, 0x5555,  0x6666, 0x7777, 0x8888,
                                 0x9999, 0xAAAA, 0xBBBB, 0xCCCC, 0x12,    1,      1,      2,
                                 1,      1,      1,      123456, 3000000, 777,    0x5EED};
    z80_reset();
    const Z80State& s = machine.z80_state;
    EXPECT_EQ(s.pc, 0);
    EXPECT_EQ(s.sp, 0xFFFF);
    EXPECT_EQ(s.af, 0xFFFF);
    EXPECT_EQ(s.i, 0);
    EXPECT_EQ(s.iff1, 0);
    EXPECT_EQ(s.iff2, 0);
    EXPECT_EQ(s.im, 0);
    EXPECT_EQ(s.int_request, 0);
    EXPECT_EQ(s.nmi_request, 0);
    EXPECT_EQ(s.wav_next_sample, 0);
    EXPECT_EQ(s.rand_next, 0u);
    // untouched
    EXPECT_EQ(s.bc, 0x2222);
    EXPECT_EQ(s.de, 0x3333);
    EXPECT_EQ(s.hl, 0x4444);
    EXPECT_EQ(s.ix, 0x5555);
    EXPECT_EQ(s.iy, 0x6666);
    EXPECT_EQ(s.af_alt, 0x9999);
    EXPECT_EQ(s.hl_alt, 0xCCCC);
    EXPECT_EQ(s.nmi_taken, 1);
    EXPECT_EQ(s.t_states, 123456);
    EXPECT_EQ(s.clock_hz, 3000000u);
}

TEST_F(RunLoop, RefreshRegisterReadsRestartAfterEveryResetAndStayBelow128) {
    auto read_r = [] {
        std::vector<uint8_t> values;
        for (int i = 0; i < 16; ++i) {
            // load moves PC back to the same instruction for each draw but does not reset the
            // processor, so the 16 values come from one continuing sequence.
            load({0xED, 0x5F});  // LD A,R
            step();
            values.push_back(A());
            // Bit 7 of the value is always clear, so the sign flag, which LD A,R takes from the
            // value, must be clear as well.
            EXPECT_LT(A(), 0x80);
            EXPECT_EQ(F() & 0x80, 0);
        }
        return values;
    };
    z80_reset();
    const std::vector<uint8_t> first = read_r();
    z80_reset();
    EXPECT_EQ(read_r(), first);
    EXPECT_NE(std::vector<uint8_t>(16, first[0]), first) << "the generator is stuck";
}

TEST_F(RunLoop, LoadRAndNoOtherInstructionChangesWhatRGives) {
    z80_reset();
    load({0xED, 0x5F});  // LD A,R
    step();
    const uint8_t first = A();
    z80_reset();
    // After the same reset, LD R,A must neither store 0x7E for the next read nor use up a value of
    // the sequence. The read that follows still gives the first value.
    load({0xED, 0x4F, 0xED, 0x5F});  // LD R,A ; LD A,R
    set_af(0x7E, 0);
    step();
    step();
    EXPECT_EQ(A(), first);
}

// ---- HALT and the NMI ----

TEST_F(RunLoop, HaltStaysOnItselfAndNmiReturnsPastIt) {
    load({0x76}, 0x1234);  // HALT
    machine.z80_state.iff1 = 1;
    machine.z80_state.iff2 = 1;
    // Each step executes the HALT again for 4 T-states, and PC does not move.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(step(), 4);
    EXPECT_EQ(machine.z80_state.pc, 0x1234);

    machine.z80_state.nmi_request = 1;
    machine.z80_state.nmi_taken = 0;
    // The HALT runs once more before the NMI is taken at its end, so the step costs 4 + 11. The
    // address pushed is 0x1235, past the HALT, so a return from the handler would not halt again.
    EXPECT_EQ(step(), 4 + 11);
    EXPECT_EQ(machine.z80_state.pc, 0x0066);
    EXPECT_EQ(machine.z80_state.sp, kStack - 2);
    EXPECT_EQ(shell_ram[kStack - 2], 0x35);
    EXPECT_EQ(shell_ram[kStack - 1], 0x12);
    EXPECT_EQ(machine.z80_state.iff1, 0);
    EXPECT_EQ(machine.z80_state.iff2, 1);
    EXPECT_EQ(machine.z80_state.nmi_taken, 1);
    // Taking the NMI does not clear the request. Setting nmi_taken is what marks it as served, and
    // a new request needs nmi_taken back at 0.
    EXPECT_EQ(machine.z80_state.nmi_request, 1);
}

TEST_F(RunLoop, NmiAfterAnOrdinaryInstructionReturnsToTheNextOne) {
    load({0x00, 0x00});  // NOP ; NOP
    machine.z80_state.nmi_request = 1;
    step();
    EXPECT_EQ(machine.z80_state.pc, 0x0066);
    EXPECT_EQ(shell_ram[kStack - 2], 0x01);  // kCode + 1
    EXPECT_EQ(shell_ram[kStack - 1], 0x01);
}

TEST_F(RunLoop, OneNmiPerRequestAndANewRequestInTheHandlerGivesAnother) {
    shell_ram[0x0066] = 0x00;  // the handler: NOPs
    load({0x00, 0x00, 0x00});
    // two requests before the processor runs: one NMI
    machine.z80_state.nmi_request = 1;
    machine.z80_state.nmi_taken = 0;
    machine.z80_state.nmi_request = 1;
    machine.z80_state.nmi_taken = 0;
    // The request flag stays set for the whole run, yet SP drops by only one return address.
    // Without the check of nmi_taken, another NMI would follow at each boundary.
    z80_run(100);
    EXPECT_EQ(machine.z80_state.sp, kStack - 2);
    EXPECT_GT(machine.z80_state.pc, 0x0066);
    // a request while the handler runs: a second NMI at the next boundary
    machine.z80_state.nmi_request = 1;
    machine.z80_state.nmi_taken = 0;
    // One handler NOP runs first, then PC goes back to 0x0066 and a second return address lies
    // below the first.
    step();
    EXPECT_EQ(machine.z80_state.pc, 0x0066);
    EXPECT_EQ(machine.z80_state.sp, kStack - 4);
}

TEST_F(RunLoop, NmiCountsAgainstTheBudgetOfItsStep) {
    load({0x00}, 0x1000);
    shell_ram[0x0066] = 0x00;
    machine.z80_state.nmi_request = 1;
    // If the NMI's 11 T-states were not counted, there would be budget left and PC would run on
    // past 0x0066.
    z80_run(15);  // NOP 4 + NMI 11 use it all
    EXPECT_EQ(machine.z80_state.t_states, 15);
    EXPECT_EQ(machine.z80_state.pc, 0x0066);
}

TEST_F(RunLoop, MaskableInterruptsAreNeverTaken) {
    load({0xED, 0x56, 0xFB});  // IM 1 ; EI ; then NOPs
    z80_run(1000);
    EXPECT_EQ(machine.z80_state.iff1, 1);
    // An accepted interrupt would have pushed a return address, so an unmoved SP shows that none
    // was taken although EI has set iff1.
    EXPECT_EQ(machine.z80_state.sp, kStack);
    EXPECT_GT(machine.z80_state.pc, kCode + 200);
}

// ---- the WAV sampling hook ----

TEST_F(RunLoop, HookIsNeverCalledWithoutAMark) {
    // A mark of 0 means that no sample is wanted, whatever the count is.
    machine.z80_state.wav_next_sample = 0;
    z80_run(10000);
    EXPECT_EQ(shell.wav_calls, 0);
}

TEST_F(RunLoop, LaggingMarkIsCaughtUpOneCallPerInstruction) {
    machine.z80_state.t_states = 1000;
    shell.wav_period = 68;
    // The mark starts at 796. The boundaries at 1004, 1008, 1012 and 1016 each make one call and
    // advance it by 68, through 864, 932 and 1000 to 1068. The run ends at 1040, before that last
    // mark.
    machine.z80_state.wav_next_sample = 1000 - 3 * 68;
    z80_run(40);  // ten NOPs
    EXPECT_EQ(shell.wav_call_times, (std::vector<int32_t>{1004, 1008, 1012, 1016}));
    EXPECT_EQ(machine.z80_state.wav_next_sample, 1000 + 68);
}

TEST_F(RunLoop, HookRunsAfterTheInstructionThatPassesTheMark) {
    machine.z80_state.t_states = 1000;
    shell.wav_period = 68;
    machine.z80_state.wav_next_sample = 1008;  // reached, not passed, after the second NOP
    z80_run(400);
    ASSERT_GE(shell.wav_call_times.size(), 3u);
    EXPECT_EQ(shell.wav_call_times[0], 1012);
    EXPECT_EQ(shell.wav_call_times[1], 1080);  // first boundary past 1076
    EXPECT_EQ(shell.wav_call_times[2], 1148);  // past 1144
}

TEST_F(RunLoop, HookFollowsTheMarkAcrossTheCounterWrap) {
    struct Row {
        uint32_t start, mark, first_call;
    };
    // The mark counts as passed by its distance from the count modulo 2^32, not by plain size. In
    // the first row a signed comparison would find 0x80000000 smaller than the mark and miss it.
    // In the third an unsigned one would find 0xFFFFFFF4 larger than 4 and call too early.
    const Row rows[] = {
        {0x7FFFFFF0u, 0x7FFFFFFCu, 0x80000000u},  // the count turns negative
        {0xFFFFFFF0u, 0xFFFFFFFCu, 0x00000000u},  // the count wraps to 0
        {0xFFFFFFF0u, 0x00000004u, 0x00000008u},  // the mark is already past the wrap
        {0x7FFFFFF8u, 0x80000004u, 0x80000008u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.start);
        shell.wav_call_times.clear();
        // The period is much longer than the 40 T-states run below, so the next mark is out of
        // reach and each row gets exactly one call.
        shell.wav_period = 1000;
        machine.z80_state.t_states = static_cast<int32_t>(row.start);
        machine.z80_state.wav_next_sample = static_cast<int32_t>(row.mark);
        z80_run(40);
        ASSERT_EQ(shell.wav_call_times.size(), 1u);
        EXPECT_EQ(static_cast<uint32_t>(shell.wav_call_times[0]), row.first_call);
    }
}

// ---- the T-state count seen by accesses ----

TEST_F(RunLoop, AccessesSeeTheCountAtTheStartOfTheirInstruction) {
    load({0x00,        // NOP
          0x77,        // LD (HL),A
          0xD3, 0xFE,  // OUT (0xFE),A
          0xE5});      // PUSH HL
    machine.z80_state.t_states = 1000;
    machine.z80_state.hl = kData;
    set_af(0x5A, 0);
    shell.trace = true;
    // The four instructions start at 1000, 1004, 1011 and 1022. Their accesses all carry the start
    // time because the cost is added only afterwards. PUSH writes the low byte of kData, 0x00,
    // below the high byte 0x40.
    z80_run(4 + 7 + 11 + 11);
    // clang-format off
    const std::vector<ShellAccess> expected = {
        {'r', kCode, 0x00, 1000},
        {'r', kCode + 1, 0x77, 1004},
        {'w', kData, 0x5A, 1004},
        {'r', kCode + 2, 0xD3, 1011},
        {'r', kCode + 3, 0xFE, 1011},
        {'o', 0xFE, 0x5A, 1011},
        {'r', kCode + 4, 0xE5, 1022},
        {'w', kStack - 2, 0x00, 1022},
        {'w', kStack - 1, 0x40, 1022},
    };
    // clang-format on
    EXPECT_EQ(shell.accesses, expected);
}

TEST_F(RunLoop, RepeatedCompareAndIoSeeTheCountOfEachRepetition) {
    struct Row {
        const char* name;
        uint8_t opcode;
        char kind;    // the access of each repetition
        uint16_t bc;  // three repetitions
        int32_t period;
        int32_t total;
    };
    // clang-format off
    const Row rows[] = {
        {"CPIR", 0xB1, 'r', 0x0003, 21, 3 * 21 - 5},
        {"CPDR", 0xB9, 'r', 0x0003, 21, 3 * 21 - 5},
        {"INIR", 0xB2, 'i', 0x0300, 20, 2 * 20 + 15},
        {"INDR", 0xBA, 'i', 0x0300, 20, 2 * 20 + 15},
        {"OTIR", 0xB3, 'o', 0x0300, 20, 2 * 20 + 15},
        {"OTDR", 0xBB, 'o', 0x0300, 20, 2 * 20 + 15},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        shell_reset();
        load({0xED, row.opcode});
        machine.z80_state.t_states = 100;
        machine.z80_state.bc = row.bc;
        machine.z80_state.hl = kData;
        set_af(0xFF, 0);  // never matches the zero bytes
        shell.trace = true;
        EXPECT_EQ(step(), row.total);
        std::vector<int32_t> times;
        for (const ShellAccess& a : shell.accesses) {
            // The opcode fetches are reads too, so they are left out by address. The kind test
            // drops the memory side of the port instructions.
            if (a.kind == row.kind && a.address != kCode && a.address != kCode + 1) {
                times.push_back(a.t_states);
            }
        }
        EXPECT_EQ(times, (std::vector<int32_t>{100, 100 + row.period, 100 + 2 * row.period}));
    }
}

TEST_F(RunLoop, BlockCopyMakesAllItsAccessesBeforeAddingItsCost) {
    load({0xED, 0xB0});  // LDIR
    machine.z80_state.t_states = 100;
    machine.z80_state.bc = 3;
    machine.z80_state.hl = kData;
    machine.z80_state.de = kData + 0x100;
    shell.trace = true;
    EXPECT_EQ(step(), 58);
    for (const ShellAccess& a : shell.accesses) EXPECT_EQ(a.t_states, 100);
    // Two opcode fetches, then a read and a write for each of the three bytes. The full 58
    // T-states are added after the last of them.
    EXPECT_EQ(shell.accesses.size(), 2u + 6u);
}

TEST_F(RunLoop, NmiPushSeesTheCountAfterTheInstruction) {
    load({0x00});
    machine.z80_state.t_states = 100;
    machine.z80_state.nmi_request = 1;
    shell.trace = true;
    step();
    ASSERT_EQ(shell.accesses.size(), 3u);
    // Entry 0 is the NOP's fetch at 100; the two pushes follow at 104, before the NMI's own 11
    // T-states bring the count to 115.
    EXPECT_EQ(shell.accesses[1].t_states, 104);
    EXPECT_EQ(machine.z80_state.t_states, 115);
}

TEST_F(RunLoop, UntakenBranchesDoNotReadTheirOperands) {
    struct Row {
        const char* name;
        std::vector<uint8_t> code;
        uint16_t bc;
    };
    // DJNZ ignores the flags, so its row gives B = 1, which reaches 0 and ends the loop. The other
    // three rows are held back by the Z flag set below.
    const Row rows[] = {
        {"JR NZ", {0x20, 0x05}, 0},
        {"DJNZ", {0x10, 0x05}, 0x0100},
        {"JP NZ", {0xC2, 0x00, 0x50}, 0},
        {"CALL NZ", {0xC4, 0x00, 0x50}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        shell_reset();
        for (size_t i = 0; i < row.code.size(); ++i) shell_ram[kCode + i] = row.code[i];
        machine.z80_state.pc = kCode;
        machine.z80_state.sp = kStack;
        machine.z80_state.af = 0x0040;  // Z: NZ not taken
        machine.z80_state.bc = row.bc;
        shell.trace = true;
        step();
        EXPECT_EQ(shell.accesses.size(), 1u);  // the opcode only
        // The operands are stepped over by length without being read, so PC still has to end at
        // the next instruction.
        EXPECT_EQ(machine.z80_state.pc, kCode + row.code.size());
    }
}

TEST_F(RunLoop, ReadModifyWriteInstructionsReadOnceAndWriteOnce) {
    struct Row {
        const char* name;
        std::vector<uint8_t> code;
        int reads, writes;  // of the data byte
    };
    const Row rows[] = {
        {"INC (HL)", {0x34}, 1, 1},
        {"SRL (HL)", {0xCB, 0x3E}, 1, 1},
        {"BIT 3,(HL)", {0xCB, 0x5E}, 1, 0},
        {"RLD", {0xED, 0x6F}, 1, 1},
        {"DEC (IX+0)", {0xDD, 0x35, 0x00}, 1, 1},
        {"SET 1,(IX+0),B", {0xDD, 0xCB, 0x00, 0xC8}, 1, 1},
        {"BIT 1,(IY+0)", {0xFD, 0xCB, 0x00, 0x4E}, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        shell_reset();
        for (size_t i = 0; i < row.code.size(); ++i) shell_ram[kCode + i] = row.code[i];
        machine.z80_state.pc = kCode;
        // HL, IX and IY all point at kData and the displacements are 0, so the plain, CB, ED and
        // indexed forms touch the same byte and one filter fits them all.
        machine.z80_state.hl = machine.z80_state.ix = machine.z80_state.iy = kData;
        shell.trace = true;
        step();
        int reads = 0, writes = 0;
        for (const ShellAccess& a : shell.accesses) {
            // Drops the opcode and displacement fetches, leaving only accesses to the data byte.
            // BIT must then show no write, while the others write their result back once.
            if (a.address != kData) continue;
            reads += a.kind == 'r';
            writes += a.kind == 'w';
        }
        EXPECT_EQ(reads, row.reads);
        EXPECT_EQ(writes, row.writes);
    }
}

}  // namespace
