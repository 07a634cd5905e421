// Breakpoints, watchpoints and the stepping commands on the whole machine: small programs
// in RAM run through the debugger, and what the monitor shows of a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "cpu.h"
#include "debugger.h"
#include "headless.h"
#include "history.h"
#include "machine_fixture.h"
#include "memory.h"
#include "monitor.h"
#include "symbols.h"

namespace {

// Default load address. The listings beside the programs are written for it, and kCalls holds
// absolute call targets at 6010 and 6020, so it cannot be changed alone.
constexpr uint16_t kCode = 0x6000;
// Limit in T-states for one debugger_run. The programs end in a jump to itself, so a run that
// meets no stop uses this up there and returns false.
constexpr int32_t kBudget = 100'000;

class DebuggerTest : public MachineTest {
  protected:
    // The monitor is set up on top of the base fixture because several tests read the stop text
    // and the marks back from headless_monitor_rows().
    void SetUp() override {
        MachineTest::SetUp();
        headless_monitor_setup({0, 0, 512, 384}, {8, 8});
    }

    // The program at `address` and the processor about to run it.
    static void load(const std::vector<uint8_t>& bytes, uint16_t address = kCode) {
        // Stored directly in the array and not through mem_write, so loading a program is not
        // itself a memory access of the processor.
        for (size_t i = 0; i < bytes.size(); ++i) machine.memory[address + i] = bytes[i];
        machine.z80_state.pc = address;
        // Tests rely on this value: the first push puts its high byte at 7EFF, and SP is back at
        // 7F00 once every call has returned. Other registers are not set here; a test that depends
        // on one sets it itself.
        machine.z80_state.sp = 0x7F00;
    }
    static uint8_t a() { return static_cast<uint8_t>(machine.z80_state.af >> 8); }
    static uint8_t b() { return static_cast<uint8_t>(machine.z80_state.bc >> 8); }
};

// 6000 ld a,12h / 6002 ld b,34h / 6004 nop / 6005 jr 6005
const std::vector<uint8_t> kStraight = {0x3E, 0x12, 0x06, 0x34, 0x00, 0x18, 0xFE};

// The stop comes before the instruction at the breakpoint runs: pc is still 6004, while both loads
// ahead of it have taken effect.
TEST_F(DebuggerTest, BreakpointStopsBeforeTheInstructionWithTheRegistersSoFar) {
    load(kStraight);
    debugger_add_breakpoint(breakpoint_at(0x6004));
    ASSERT_TRUE(debugger_run(kBudget));
    EXPECT_EQ(machine.z80_state.pc, 0x6004);
    EXPECT_EQ(a(), 0x12);
    EXPECT_EQ(b(), 0x34);
    EXPECT_EQ(debugger_last_stop().kind, StopKind::Breakpoint);
    // Taking the halt also clears it, so one stop is reported once and the second call returns
    // false.
    EXPECT_TRUE(debugger_take_halt());
    EXPECT_FALSE(debugger_take_halt());

    // Going on executes the instruction it stopped at, and the loop after it runs out
    // the budget.
    EXPECT_FALSE(debugger_run(kBudget));
    // The closing jr jumps to itself, so pc is 6005 wherever the budget happens to end.
    EXPECT_EQ(machine.z80_state.pc, 0x6005);

    // Switched off, it is passed; the list keeps it.
    load(kStraight);
    // Breakpoints are addressed by their position in the list; 0 is the only one here.
    debugger_enable_breakpoint(0, false);
    EXPECT_FALSE(debugger_run(kBudget));
    EXPECT_EQ(debugger_breakpoints().size(), 1u);
    debugger_remove_breakpoint(0);
    // With the list empty and no step or run target pending, the debugger has nothing left to look
    // for.
    EXPECT_FALSE(debugger_active());
}

// The breakpoint sits inside a loop that passes it five times, so the value of B at the stop tells
// which pass stopped.
TEST_F(DebuggerTest, ConditionsAndHitCounts) {
    // 6000 ld b,5 / 6002 dec b / 6003 nop / 6004 jr nz,6002 / 6006 jr 6006: at 6003 B is
    // 4, 3, 2, 1 and 0 in turn.
    const std::vector<uint8_t> loop = {0x06, 0x05, 0x05, 0x00, 0x20, 0xFC, 0x18, 0xFE};
    struct Case {
        const char* condition;
        // Counts only passes on which the condition holds; 0 stops at the first of them.
        uint32_t hit_count;
        bool stops;
        // B at the stop; not looked at when stops is false.
        uint8_t b;
    };
    // B<3 with count 2 skips passes 4 and 3, counts B = 2 as its first hit and stops at B = 1.
    // (HL)>=A9 holds on each pass, since the byte is AA, so its fifth hit is the last pass, B = 0.
    // With no condition and a count of 6 there is no stop, as there are only five passes.
    const Case cases[] = {
        {"", 0, true, 4},          {"B=2", 0, true, 2},
        {"b == 2", 0, true, 2},    {"B<3", 2, true, 1},
        {"", 3, true, 2},          {"B>4", 0, false, 0},
        {"(7000)=AA", 0, true, 4}, {"(7000)<>AA", 0, false, 0},
        {"(HL)>=A9", 5, true, 0},  {"BC=0200", 0, true, 2},
        {"B<=0", 0, true, 0},      {"", 6, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " from hit " + std::to_string(c.hit_count));
        // Each case needs a debugger without the breakpoint of the case before, which would
        // otherwise stop runs expected to go through.
        debugger_power_on();
        load(loop);
        // The byte that both the (7000) and the (HL) conditions look at.
        machine.memory[0x7000] = 0xAA;
        machine.z80_state.hl = 0x7000;
        // C must be 0 for BC=0200 to hold when B reaches 2; the program loads only B.
        machine.z80_state.bc = 0x0000;
        Breakpoint bp = breakpoint_at(0x6003);
        std::string error;
        // An empty text is refused by condition_parse, so a case without a condition leaves the
        // one from breakpoint_at as it is.
        if (*c.condition) {
            ASSERT_TRUE(condition_parse(c.condition, bp.condition, error)) << error;
        }
        bp.hit_count = c.hit_count;
        debugger_add_breakpoint(bp);
        EXPECT_EQ(debugger_run(kBudget), c.stops);
        if (c.stops) {
            EXPECT_EQ(machine.z80_state.pc, 0x6003);
            EXPECT_EQ(b(), c.b);
        }
    }
}

// A refusal must also leave a message, since that is what the user gets to see.
TEST_F(DebuggerTest, ConditionsThatAreNotOnesAreRefused) {
    // Numbers are hexadecimal, so A=100 is 256 and too large for an 8-bit register, and HL=10000
    // is one past the 16-bit range. The others include a register without a comparison, an unknown
    // name, a missing left side and an unclosed bracket.
    const char* bad[] = {"A",  "Q=1",      "A=100", "(B)=1", "(nowhere)=1",
                         "=5", "HL=10000", "A=zz",  "",      "(4000=1"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        Condition c;
        std::string error;
        EXPECT_FALSE(condition_parse(text, c, error));
        EXPECT_FALSE(error.empty());
    }
}

// One text for a whole breakpoint, as the runner takes it; the parts are read by the
// same rules as the dialog's fields.
TEST_F(DebuggerTest, BreakpointsWrittenAsOneText) {
    // Looked up rather than written out, so the expected address follows the symbol table.
    uint16_t scan = 0;
    ASSERT_TRUE(symbol_value("key_scan", scan));
    struct Case {
        const char* text;
        uint16_t address;
        const char* condition;
        uint32_t hit_count;
    };
    // The order is address, then a condition after a comma, then a hit count after a colon. Blanks
    // around each part are dropped and those inside a condition are kept: " (HL) >= A9 " becomes
    // "(HL) >= A9". The last count is the largest that fits 32 bits.
    const Case good[] = {
        {"6003", 0x6003, "", 0},
        {" key_scan ", scan, "", 0},
        {"6003,B<3", 0x6003, "B<3", 0},
        {"6003:5", 0x6003, "", 5},
        {"6003, (HL) >= A9 : 5", 0x6003, "(HL) >= A9", 5},
        {"key_scan,(key_scan)=21:4294967295", scan, "(key_scan)=21", 4294967295u},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        Breakpoint b;
        std::string error;
        ASSERT_TRUE(breakpoint_parse(c.text, b, error)) << error;
        EXPECT_EQ(b.address, c.address);
        EXPECT_EQ(b.condition.text, c.condition);
        EXPECT_EQ(b.hit_count, c.hit_count);
        // The text has no way to say disabled; a parsed breakpoint starts switched on.
        EXPECT_TRUE(b.enabled);
    }
    // A comma or colon promises a part, so nothing after it is an error. 4294967296 is one too
    // many for the counter, and a count before the condition is in the wrong order.
    const char* bad[] = {"",       "nowhere", "6003,",           "6003,Q=1", "6003:",
                         "6003:x", "6003:-1", "6003:4294967296", ",A=0:2",   "6003:2,A=0"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // A new breakpoint and message for each text, so a message left from the previous one
        // cannot satisfy the check.
        Breakpoint b;
        std::string error;
        EXPECT_FALSE(breakpoint_parse(text, b, error));
        EXPECT_FALSE(error.empty());
    }
}

// Stopping and going on with the breakpoint still set runs what a run without the stops
// runs: each stopped-at instruction is executed by the next run, once.
TEST_F(DebuggerTest, RunningOnFromStopsEndsInTheStateOfNoStop) {
    // 6000 ld hl,7000h / 6003 ld b,20h / 6005 ld a,(hl) / add a,b / ld (hl),a / inc hl /
    // djnz 6005 / jr 6000
    const std::vector<uint8_t> loop = {0x21, 0x00, 0x70, 0x06, 0x20, 0x7E, 0x80,
                                       0x77, 0x23, 0x10, 0xFA, 0x18, 0xF3};
    // One pass of the inner loop costs 7 + 4 + 7 + 6 + 13 = 37 T-states, so this covers more than
    // 500 passes: plenty of stops, but fewer than the limit of 1000 below.
    constexpr int32_t kRun = 20'000;
    load(loop);
    // The whole machine is copied by value, so both runs can begin from the same registers, memory
    // and T-state count.
    const Machine start = machine;
    ASSERT_FALSE(debugger_run(kRun));
    const Machine unstopped = machine;

    machine_copy_put(start);
    Breakpoint b = breakpoint_at(0x6005);
    b.hit_count = 3;
    debugger_add_breakpoint(b);
    const uint32_t t0 = start.z80_state.t_states;
    int stops = 0;
    // Each run gets only what is left of the budget: after 5,000 T-states the next call is given
    // 15,000. The runs together then end where the single one did.
    while (debugger_run(kRun - static_cast<int32_t>(machine.z80_state.t_states - t0))) {
        ASSERT_EQ(machine.z80_state.pc, 0x6005);
        // A run that stopped again without executing its instruction would use no T-states, and
        // this loop would never end.
        ASSERT_LT(++stops, 1000) << "the run does not go on from its stop";
    }
    // Guards against a pass for the wrong reason: with few stops or none, equal end states would
    // prove little.
    EXPECT_GT(stops, 100);
    const Machine stopped = machine;
    // Compares every register and the T-state counter at once, so an instruction run twice or
    // skipped at a stop shows up.
    EXPECT_EQ(std::memcmp(&stopped.z80_state, &unstopped.z80_state, sizeof(Z80State)), 0)
        << "pc " << stopped.z80_state.pc << "/" << unstopped.z80_state.pc << " t "
        << stopped.z80_state.t_states << "/" << unstopped.z80_state.t_states;
    EXPECT_TRUE(stopped.memory == unstopped.memory);
}

// An access is only known while its instruction runs, so the machine stops once that instruction
// is complete. The stop record keeps the address of the instruction, because pc has already moved
// past it.
TEST_F(DebuggerTest, WatchpointsStopAfterTheAccessingInstruction) {
    struct Case {
        const char* what;
        std::vector<uint8_t> program;
        Watchpoint watch;
        bool stops;
        // pc is where the machine rests, instruction is what made the access and address is what
        // was accessed. In the read case the three-byte load at 6001 leaves pc at 6004. Cases that
        // do not stop leave these at zero, unused.
        uint16_t pc, instruction, address;
        uint8_t value;
        bool write;
        const char* shown;
    };
    // The push stores BC = 1234 from SP = 7F00: 12 goes to 7EFF, the watched byte, and 34 to 7EFE.
    // The block copy moves 7100-7103 to 7002-7005, so the watched 7003 receives the byte from
    // 7101, and the stop waits for all four bytes.
    const Case cases[] = {
        // 6000 ld a,5Ah / 6002 ld (7002h),a / 6005 nop
        {"write",
         {0x3E, 0x5A, 0x32, 0x02, 0x70, 0x00, 0x18, 0xFE},
         watch_range(WatchSpace::Memory, 0x7000, 0x70FF, false, true),
         true,
         0x6005,
         0x6002,
         0x7002,
         0x5A,
         true,
         "Írás: 7002h=5Ah, 6002h"},
        {"a read is no write",
         {0x3A, 0x02, 0x70, 0x18, 0xFE},
         watch_range(WatchSpace::Memory, 0x7000, 0x70FF, false, true),
         false,
         0,
         0,
         0,
         0,
         false,
         ""},
        {"read",
         {0x00, 0x3A, 0x02, 0x70, 0x18, 0xFE},
         watch_range(WatchSpace::Memory, 0x7002, 0x7002, true, false),
         true,
         0x6004,
         0x6001,
         0x7002,
         0x99,
         false,
         "Olvasás: 7002h=99h, 6001h"},
        {"fetching the code is no read",
         {0x00, 0x00, 0x18, 0xFE},
         watch_range(WatchSpace::Memory, 0x6000, 0x60FF, true, false),
         false,
         0,
         0,
         0,
         0,
         false,
         ""},
        {"a push writes the stack",
         {0x01, 0x34, 0x12, 0xC5, 0x18, 0xFE},
         watch_range(WatchSpace::Memory, 0x7EFF, 0x7EFF, false, true),
         true,
         0x6004,
         0x6003,
         0x7EFF,
         0x12,
         true,
         "Írás: 7EFFh=12h, 6003h"},
        // 6000 ld hl,7100h / ld de,7002h / ld bc,4 / ldir: stops once the copy is done
        {"a block copy",
         {0x21, 0x00, 0x71, 0x11, 0x02, 0x70, 0x01, 0x04, 0x00, 0xED, 0xB0, 0x18, 0xFE},
         watch_range(WatchSpace::Memory, 0x7003, 0x7003, false, true),
         true,
         0x600B,
         0x6009,
         0x7003,
         0x77,
         true,
         "Írás: 7003h=77h, 6009h"},
        // 6000 ld a,1 / out (81h),a
        {"port write",
         {0x3E, 0x01, 0xD3, 0x81, 0x18, 0xFE},
         watch_range(WatchSpace::Port, 0x81, 0x81, false, true),
         true,
         0x6004,
         0x6002,
         0x81,
         0x01,
         true,
         "Port írás: 81h=01h, 6002h"},
        {"another port",
         {0x3E, 0x01, 0xD3, 0x81, 0x18, 0xFE},
         watch_range(WatchSpace::Port, 0x82, 0xFF, true, true),
         false,
         0,
         0,
         0,
         0,
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        debugger_power_on();
        load(c.program);
        // The value that the read case must report.
        machine.memory[0x7002] = 0x99;
        // Second source byte of the block copy, the one that lands on the watched 7003.
        machine.memory[0x7101] = 0x77;
        debugger_add_watchpoint(c.watch);
        ASSERT_EQ(debugger_run(kBudget), c.stops);
        // Without a stop there is no record belonging to this case to compare.
        if (!c.stops) continue;
        const DebugStop& s = debugger_last_stop();
        EXPECT_EQ(s.kind, StopKind::Watch);
        EXPECT_EQ(machine.z80_state.pc, c.pc);
        EXPECT_EQ(s.instruction, c.instruction);
        EXPECT_EQ(s.address, c.address);
        EXPECT_EQ(s.value, c.value);
        EXPECT_EQ(s.write, c.write);
        EXPECT_EQ(monitor_stop_text(), c.shown);
        // The monitor draws it beside the registers.
        debug(1);
        // The stop text begins at column 42 of the first row and must run to the end of the row
        // unchanged.
        EXPECT_EQ(headless_monitor_rows()[0].substr(42), c.shown);
    }
}

// "Stop when 5100 becomes 0": a watchpoint's condition sees each access's value, and its
// hit count counts the accesses for which it holds.
TEST_F(DebuggerTest, ConditionalWatchpointsFilterByTheValue) {
    // 6000 ld a,3 / 6002 ld (5100h),a / 6005 dec a / 6006 jr nz,6002 / 6008 ld (5100h),a /
    // 600B jr 600B: writes 3, 2, 1, then 0.
    const std::vector<uint8_t> countdown = {0x3E, 0x03, 0x32, 0x00, 0x51, 0x3D, 0x20,
                                            0xFA, 0x32, 0x00, 0x51, 0x18, 0xFE};
    struct Case {
        const char* text;
        bool stops;
        uint16_t pc;
        uint8_t value;
        // Accesses that satisfied the condition, expected even where the run does not stop.
        uint32_t hits;
    };
    // The writes are 3, 2, 1, 0. VALUE<3 with count 2 first holds for 2 and stops at 1, with pc
    // after the store at 6002. VALUE=0 holds only for the store at 6008, which leaves pc at 600B.
    // The program never reads 5100 and never touches 5101, so those cases count nothing.
    const Case cases[] = {
        {"5100:w,VALUE=0", true, 0x600B, 0x00, 1}, {"5100:w,VALUE<3:2", true, 0x6005, 0x01, 2},
        {"5100:w:2", true, 0x6005, 0x02, 2},       {"5100,VALUE=0 && A=0", true, 0x600B, 0x00, 1},
        {"5100:r,VALUE=0", false, 0, 0, 0},        {"5000-51FF:w,ADDRESS=5101", false, 0, 0, 0},
        {"5100:w,VALUE>3", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        debugger_power_on();
        load(countdown);
        Watchpoint w;
        std::string error;
        ASSERT_TRUE(watchpoint_parse(c.text, WatchSpace::Memory, w, error)) << error;
        debugger_add_watchpoint(w);
        ASSERT_EQ(debugger_run(kBudget), c.stops);
        // Checked before the early continue, so the cases without a stop also prove that nothing
        // was counted.
        EXPECT_EQ(debugger_watchpoints()[0].hits, c.hits);
        if (!c.stops) continue;
        EXPECT_EQ(machine.z80_state.pc, c.pc);
        EXPECT_EQ(debugger_last_stop().value, c.value);
    }
}

TEST_F(DebuggerTest, WatchpointsWrittenAsOneText) {
    struct Case {
        const char* text;
        // Given by the caller, not by the text: 80-81 could be memory or ports.
        WatchSpace space;
        uint16_t first, last;
        // Leaving out both r and w watches reads and writes alike.
        bool on_read, on_write;
        const char* condition;
        uint32_t hit_count;
    };
    // A single address gives a range of one, with first equal to last. The hit count may follow
    // the address directly, as in 5100:4, the access letter, or the condition. CURX shows that
    // symbols are accepted where addresses are.
    const Case good[] = {
        {"5100", WatchSpace::Memory, 0x5100, 0x5100, true, true, "", 0},
        {"5100-51FF:w", WatchSpace::Memory, 0x5100, 0x51FF, false, true, "", 0},
        {"5100:r:3", WatchSpace::Memory, 0x5100, 0x5100, true, false, "", 3},
        {"5100:4", WatchSpace::Memory, 0x5100, 0x5100, true, true, "", 4},
        {"CURX:w,VALUE=0", WatchSpace::Memory, 0x4002, 0x4002, false, true, "VALUE=0", 0},
        {" 5100 , VALUE = 0 : 2 ", WatchSpace::Memory, 0x5100, 0x5100, true, true, "VALUE = 0", 2},
        {"80-81,VALUE=1", WatchSpace::Port, 0x80, 0x81, true, true, "VALUE=1", 0},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        Watchpoint w;
        std::string error;
        ASSERT_TRUE(watchpoint_parse(c.text, c.space, w, error)) << error;
        EXPECT_EQ(w.space, c.space);
        EXPECT_EQ(w.first, c.first);
        EXPECT_EQ(w.last, c.last);
        EXPECT_EQ(w.on_read, c.on_read);
        EXPECT_EQ(w.on_write, c.on_write);
        EXPECT_EQ(w.condition.text, c.condition);
        EXPECT_EQ(w.hit_count, c.hit_count);
    }
    const struct {
        const char* text;
        WatchSpace space;
        // Compared as a whole, so rewording a message in the parser means changing it here too.
        const char* error;
    } bad[] = {
        {"", WatchSpace::Memory, "not an address or FIRST-LAST: "},
        {"5100:x", WatchSpace::Memory, "not r, w or a hit count: x (in 5100:x)"},
        {"5100:w:3:r", WatchSpace::Memory, "not r, w or a hit count: 3 (in 5100:w:3:r)"},
        {"7F:w,VALUE&1", WatchSpace::Port,
         "a sum or a mask is a number, not a condition: compare it (in \"VALUE&1\")"},
        {"5100:3,A=0", WatchSpace::Memory, "not r, w or a hit count: 3 (in 5100:3,A=0)"},
        {"5100,A=0:x", WatchSpace::Memory, "not a hit count: x (a whole number, 0-4294967295)"},
        {"5100,", WatchSpace::Memory, "an empty condition"},
        {"100", WatchSpace::Port, "a port is 00-FF, not 100"},
        {"nowhere:w", WatchSpace::Memory, "not an address or FIRST-LAST: nowhere"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        Watchpoint w;
        std::string error;
        EXPECT_FALSE(watchpoint_parse(b.text, b.space, w, error));
        EXPECT_EQ(error, b.error);
    }
}

TEST_F(DebuggerTest, AWatchedPageStillReadsAndWritesAsMemory) {
    // The device page and video RAM behave as without the watch.
    debugger_add_watchpoint(watch_range(WatchSpace::Memory, 0xE000, 0xFFFF, true, true));
    mem_write(0xF900, 0x41);
    // The value is read back both through the access function and from the array, to show that the
    // watch neither swallows nor diverts the write.
    EXPECT_EQ(mem_read(0xF900), 0x41);
    EXPECT_EQ(machine.memory[0xF900], 0x41);
    // Bit 0 may be either value; the other seven bits must read as 1.
    EXPECT_EQ(mem_read(0xE883) | 0x01, 0xFF);
}

// 6000 call 6010 / 6003 nop / 6004 jr 6004 ... 6010 ld a,7 / 6012 call 6020 / 6015 ret
// ... 6020 nop / 6021 ret
const std::vector<uint8_t> kCalls = [] {
    // Round brackets give 0x22 zero bytes, where braces would give a vector of two elements. Zero
    // is nop, so the gaps and the instruction at 6020 need no further filling.
    std::vector<uint8_t> m(0x22, 0x00);
    const uint8_t main_part[] = {0xCD, 0x10, 0x60, 0x00, 0x18, 0xFE};
    const uint8_t routine[] = {0x3E, 0x07, 0xCD, 0x20, 0x60, 0xC9};
    std::copy(std::begin(main_part), std::end(main_part), m.begin());
    std::copy(std::begin(routine), std::end(routine), m.begin() + 0x10);
    // The ret at 6021, which ends the inner routine.
    m[0x21] = 0xC9;
    return m;
}();

TEST_F(DebuggerTest, StepOverRunsTheCalledRoutineToTheNextInstruction) {
    load(kCalls);
    // On a call this returns true and has only set the target; the run that follows executes the
    // routine and stops behind the call.
    ASSERT_TRUE(debugger_step_over());
    EXPECT_TRUE(debugger_run(kBudget));
    EXPECT_EQ(debugger_last_stop().kind, StopKind::Target);
    EXPECT_EQ(machine.z80_state.pc, 0x6003);
    // The routine loads 7, so it was really executed and not skipped.
    EXPECT_EQ(a(), 0x07);
    EXPECT_EQ(machine.z80_state.sp, 0x7F00);

    // Not a call: one step, done at once.
    EXPECT_FALSE(debugger_step_over());
    EXPECT_EQ(machine.z80_state.pc, 0x6004);
    // The reached target was used up and the plain step set no new one.
    EXPECT_FALSE(debugger_active());
}

TEST_F(DebuggerTest, StepOverStopsAtABreakpointInsideTheRoutineAndIsThenOver) {
    load(kCalls);
    debugger_add_breakpoint(breakpoint_at(0x6020));
    // The breakpoint lies two calls deep, inside the routine that the one being stepped over
    // calls.
    ASSERT_TRUE(debugger_step_over());
    ASSERT_TRUE(debugger_run(kBudget));
    EXPECT_EQ(debugger_last_stop().kind, StopKind::Breakpoint);
    EXPECT_EQ(machine.z80_state.pc, 0x6020);
    // The step over was given up: running on passes 6003 into the closing loop.
    EXPECT_FALSE(debugger_run(kBudget));
    // Had the target at 6003 survived the breakpoint, the run would have stopped there and
    // returned true.
    EXPECT_EQ(machine.z80_state.pc, 0x6004);
}

// A step over that ends on a breakpoint's address reaches the breakpoint: the hit counts,
// and when the breakpoint stops the machine the stop is its own.
TEST_F(DebuggerTest, StepOverOntoABreakpointedReturnAddress) {
    struct Case {
        // The address is reached once. With 0 the breakpoint stops the machine itself; with 2 that
        // arrival is counted but is not enough, and the step's own target makes the stop.
        uint32_t hit_count;
        StopKind kind;
        const char* shown;
    };
    const Case cases[] = {
        {0, StopKind::Breakpoint, "Töréspont: 6003h"},
        {2, StopKind::Target, "Megállt: 6003h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        debugger_power_on();
        load(kCalls);
        Breakpoint b = breakpoint_at(0x6003);
        b.hit_count = c.hit_count;
        debugger_add_breakpoint(b);
        ASSERT_TRUE(debugger_step_over());
        ASSERT_TRUE(debugger_run(kBudget));
        EXPECT_EQ(machine.z80_state.pc, 0x6003);
        EXPECT_EQ(debugger_last_stop().kind, c.kind);
        // One hit in both cases, whichever of the two gets the stop.
        EXPECT_EQ(debugger_breakpoints()[0].hits, 1u);
        EXPECT_EQ(monitor_stop_text(), c.shown);
        // Either way the step over is over and the next run passes the address.
        EXPECT_FALSE(debugger_run(kBudget));
        EXPECT_EQ(machine.z80_state.pc, 0x6004);
    }
}

TEST_F(DebuggerTest, StepOverALoopAndABlockInstruction) {
    // 6000 ld b,3 / 6002 djnz 6002 / 6004 nop
    load({0x06, 0x03, 0x10, 0xFE, 0x00, 0x18, 0xFE});
    // Executes ld b,3, so the step over starts on the djnz, which jumps to itself until B is 0. It
    // is run through to 6004 as a call would be.
    debugger_step();
    ASSERT_TRUE(debugger_step_over());
    ASSERT_TRUE(debugger_run(kBudget));
    EXPECT_EQ(machine.z80_state.pc, 0x6004);
    EXPECT_EQ(b(), 0);

    // ldir runs whole in one step: nothing to run on for
    load({0x21, 0x00, 0x71, 0x11, 0x00, 0x72, 0x01, 0x10, 0x00, 0xED, 0xB0, 0x00});
    // The three 16-bit loads, which leave pc on the ldir.
    for (int i = 0; i < 3; ++i) debugger_step();
    EXPECT_FALSE(debugger_step_over());
    EXPECT_EQ(machine.z80_state.pc, 0x600B);
    // The count of 10h was worked off within that single step.
    EXPECT_EQ(machine.z80_state.bc, 0);
}

// Asked for at 6010 with SP = 7EFE. The inner ret at 6021 brings SP back only to 7EFE; the outer
// one at 6015 brings it to 7F00, and that is the return meant.
TEST_F(DebuggerTest, StepOutReturnsFromTheCurrentRoutineOnly) {
    load(kCalls);
    debugger_step();  // into the routine at 6010
    ASSERT_EQ(machine.z80_state.pc, 0x6010);
    // Only sets the goal; the machine moves in the run below.
    debugger_step_out();
    ASSERT_TRUE(debugger_run(kBudget));
    // The inner routine's return did not count.
    EXPECT_EQ(machine.z80_state.pc, 0x6003);
    EXPECT_EQ(machine.z80_state.sp, 0x7F00);
    EXPECT_EQ(debugger_last_stop().kind, StopKind::Target);
}

TEST_F(DebuggerTest, RunToAnAddress) {
    load(kCalls);
    debugger_run_to(0x6020);
    ASSERT_TRUE(debugger_run(kBudget));
    EXPECT_EQ(machine.z80_state.pc, 0x6020);
    // The target serves one stop and is gone after it.
    EXPECT_FALSE(debugger_active());
}

// One breakpoint is on and one is off, so the three possible marks in front of an address appear
// on neighbouring rows.
TEST_F(DebuggerTest, TheMonitorMarksBreakpointsAndShowsTheStop) {
    load(kStraight);
    debugger_toggle_breakpoint(0x6002);
    debugger_add_breakpoint(breakpoint_at(0x6004));
    // Index 1 is the breakpoint at 6004; the toggle made the first entry.
    debugger_enable_breakpoint(1, false);
    ASSERT_TRUE(debugger_run(kBudget));
    monitor_addr = 0x6000;
    debug(0);
    const auto& rows = headless_monitor_rows();
    // An assertion rather than an expectation, because the rows up to index 4 are read below.
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[0].substr(42), "Töréspont: 6002h");
    EXPECT_EQ(rows[2].substr(0, 6), " 6000 ");
    // A star marks an enabled breakpoint, a minus a disabled one and a blank none. The disassembly
    // starts at row 2, so 6002 is on row 3.
    EXPECT_EQ(rows[3].substr(0, 6), "*6002 ");
    EXPECT_EQ(rows[4].substr(0, 6), "-6004 ");

    // The key's toggle takes it away again.
    debugger_toggle_breakpoint(0x6002);
    EXPECT_EQ(debugger_breakpoint_mark(0x6002), 0);
}

TEST_F(DebuggerTest, TraceSeesEachInstructionInItsRange) {
    load(kCalls);
    std::vector<std::string> lines;
    // The range holds the outer routine only: its ld, call and ret give the three lines. The inner
    // routine at 6020 lies just beyond its end.
    debugger_set_trace(0x6010, 0x601F,
                       [&lines](uint16_t) { lines.push_back(debugger_trace_line()); });
    debugger_run_to(0x6004);
    ASSERT_TRUE(debugger_run(kBudget));
    // The callback refers to the local vector, so it is removed before that goes out of scope.
    debugger_set_trace(0, 0, nullptr);
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 can match only at the start, which makes this a test for a prefix.
    EXPECT_EQ(lines[0].rfind("6010 3E 07 ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("ld a,07h"), std::string::npos) << lines[0];
    // A line shows the registers as they are before its instruction, so the 7 loaded at 6010 first
    // appears on the line of the call.
    EXPECT_NE(lines[1].find("AF:07"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("ret"), std::string::npos);
    EXPECT_EQ(lines[0].find(';'), std::string::npos) << "no label is known there";

    // Labels follow the registers, as the monitor shows them.
    uint16_t scan = 0;
    ASSERT_TRUE(symbol_value("key_scan", scan));
    // The trace line describes the instruction at pc, so setting pc is enough and nothing has to
    // run.
    machine.z80_state.pc = scan;
    std::string line = debugger_trace_line();
    std::string shown;
    monitor_disassembly_line(scan, shown);
    const std::string names = shown.substr(shown.find("; "));
    // Makes sure the part cut from the monitor's line really begins with the label, before the
    // trace line is compared with it.
    EXPECT_EQ(names.rfind("; key_scan:", 0), 0u) << shown;
    // SP is 7F00 because both calls had returned when the run stopped at 6004.
    EXPECT_EQ(line.substr(line.find("SP:")), "SP:7F00  " + names) << line;
}

}  // namespace
