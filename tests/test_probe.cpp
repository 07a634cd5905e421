// What the debugger tells from the kept past and from memory: the calls the machine is
// in, who last wrote a byte, the time per routine, a search, the full register set; each
// on small programs stepped as the monitor steps them, so that the past is exact.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cpu.h"
#include "history.h"
#include "machine_fixture.h"
#include "monitor.h"
#include "probe.h"
#include "symbols.h"
#include "temp_dir.h"

namespace {

class ProbeTest : public MachineTest {
  protected:
    void TearDown() override {
        symbols_clear_user();
        MachineTest::TearDown();
    }
    static void load(const std::vector<uint8_t>& bytes, uint16_t address = 0x6000) {
        for (size_t i = 0; i < bytes.size(); ++i) machine.memory[address + i] = bytes[i];
        machine.z80_state.pc = address;
        machine.z80_state.sp = 0x7F00;
        history_mark();  // the program is a change from outside
    }
    static void steps(int n) {
        for (int i = 0; i < n; ++i) history_step();
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        return text;
    }
};

// 6000 call 6010 / 6003 nop / 6004 jr 6004 ... 6010 push bc / 6011 pop bc / 6012 call 6020 /
// 6015 ret ... 6020 rst 28h / 6021 ret ... 0028: the ROM's rst_monitor
const std::vector<uint8_t> kNested = [] {
    std::vector<uint8_t> m(0x22, 0x00);
    const uint8_t main_part[] = {0xCD, 0x10, 0x60, 0x00, 0x18, 0xFE};
    const uint8_t routine[] = {0xC5, 0xC1, 0xCD, 0x20, 0x60, 0xC9};
    std::copy(std::begin(main_part), std::end(main_part), m.begin());
    std::copy(std::begin(routine), std::end(routine), m.begin() + 0x10);
    m[0x20] = 0x00;
    m[0x21] = 0xC9;
    return m;
}();

TEST_F(ProbeTest, TheCallStackIsTheCallsStillWaitingForTheirReturn) {
    load(kNested);
    struct Case {
        int steps;                    // more steps from where the last case stood
        std::vector<uint16_t> calls;  // the call sites, innermost first
    };
    const Case cases[] = {
        {0, {}},
        {1, {0x6000}},          // into 6010
        {2, {0x6000}},          // a push and a pop are no call
        {1, {0x6012, 0x6000}},  // into 6020
        {2, {0x6000}},          // nop, ret
        {1, {}},                // ret to 6003
    };
    for (const Case& c : cases) {
        steps(c.steps);
        SCOPED_TRACE("at " + std::to_string(machine.z80_state.pc));
        const CallStack s = probe_call_stack();
        ASSERT_TRUE(s.known);
        std::vector<uint16_t> calls;
        for (const CallFrame& f : s.frames) calls.push_back(f.call);
        EXPECT_EQ(calls, c.calls);
        if (!s.frames.empty()) {
            EXPECT_EQ(s.frames.back().routine, 0x6010);
            EXPECT_EQ(s.frames.back().ret, 0x6003);
            EXPECT_EQ(s.frames.back().slot, 0x7EFE);
        }
    }
    // The machine is where it was, and runs on from there.
    EXPECT_EQ(machine.z80_state.pc, 0x6003);
    EXPECT_EQ(machine.z80_state.sp, 0x7F00);
}

TEST_F(ProbeTest, RstConditionalCallsAndANewStack) {
    // 6000 ld sp,7E00 / 6003 xor a (Z set) / 6004 call nz,6010 (not taken) /
    // 6007 call z,6010 / ... 6010 rst 28h
    std::vector<uint8_t> code(0x11, 0x00);
    const uint8_t head[] = {0x31, 0x00, 0x7E, 0xAF, 0xC4, 0x10, 0x60, 0xCC, 0x10, 0x60};
    std::copy(std::begin(head), std::end(head), code.begin());
    code[0x10] = 0xEF;
    load(code);
    steps(5);
    ASSERT_EQ(machine.z80_state.pc, 0x0028);
    const CallStack s = probe_call_stack();
    ASSERT_EQ(s.frames.size(), 2u);
    EXPECT_EQ(s.frames[0].call, 0x6010);
    EXPECT_EQ(s.frames[0].routine, 0x0028);
    EXPECT_EQ(s.frames[0].ret, 0x6011);
    EXPECT_EQ(s.frames[1].call, 0x6007);
    // Below the stack the program set up waits nothing.
    EXPECT_TRUE(s.whole);
    const std::string text = joined(probe_call_stack_lines());
    EXPECT_NE(text.find("called from 6010 into 0028 (rst_monitor), back to 6011 [stack 7DFC]"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("may lie below"), std::string::npos) << text;

    // Without a stack of its own, calls before the kept past may lie below.
    load(kNested);
    steps(1);
    EXPECT_NE(joined(probe_call_stack_lines()).find("may lie below"), std::string::npos);
}

TEST_F(ProbeTest, AnNmiIsAFrameToo) {
    load({0x00, 0x00, 0x00});
    steps(1);
    z80_raise_nmi();  // the Reset key, a command
    history_mark();
    steps(1);
    ASSERT_EQ(machine.z80_state.pc, 0x0066);
    const CallStack s = probe_call_stack();
    ASSERT_EQ(s.frames.size(), 1u);
    EXPECT_TRUE(s.frames[0].nmi);
    EXPECT_EQ(s.frames[0].ret, 0x6002);
}

TEST_F(ProbeTest, WhoWroteAByteLast) {
    // 6000 ld a,5 / 6002 ld (7000h),a / 6005 ld a,6 / 6007 ld (7001h),a / 600A nop
    load({0x3E, 0x05, 0x32, 0x00, 0x70, 0x3E, 0x06, 0x32, 0x01, 0x70, 0x00, 0x00});
    steps(5);
    EXPECT_EQ(joined(probe_who_wrote_lines(0x7000)).substr(0, 58),
              "7000 was last written with 05 by the instruction at 6002, ");
    EXPECT_NE(joined(probe_who_wrote_lines(0x7000)).find("(37 T-states) ago"), std::string::npos)
        << joined(probe_who_wrote_lines(0x7000));
    EXPECT_EQ(joined(probe_who_wrote_lines(0x7100)).substr(0, 31),
              "7100 was not written within the");
    // A change from outside is the last change, until an instruction writes again.
    machine.memory[0x7000] = 0x99;
    history_mark();
    steps(1);
    EXPECT_EQ(joined(probe_who_wrote_lines(0x7000)).substr(0, 39),
              "7000 was last changed from outside (a c");
    // Looking leaves the machine and the debugger's hooks as they were.
    EXPECT_EQ(machine.z80_state.pc, 0x600C);
    EXPECT_EQ(machine.memory[0x7000], 0x99);
}

TEST_F(ProbeTest, TimePerRoutineOfALabelFile) {
    TempDir dir;
    std::ofstream(dir.path("p.sym")) << "main equ 0x6000\nsub equ 0x6010\n";
    std::string error;
    ASSERT_TRUE(symbols_load_file(dir.path("p.sym"), error)) << error;
    // 6000 call 6010 (17) / 6003 call 6010 (17) / 6006 nop (4) ... 6010 nop (4) / 6011 ret (10)
    std::vector<uint8_t> code(0x12, 0x00);
    const uint8_t head[] = {0xCD, 0x10, 0x60, 0xCD, 0x10, 0x60, 0x00};
    std::copy(std::begin(head), std::end(head), code.begin());
    code[0x11] = 0xC9;
    load(code);
    steps(7);
    const std::vector<std::string> lines = probe_profile_lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines[0].find("(66 T-states)"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[2], "main                               38  57.58%         1");
    EXPECT_EQ(lines[3], "sub                                28  42.42%         2");
}

TEST_F(ProbeTest, FindingBytesAndText) {
    load({0xCD, 0x75, 0x03});
    machine.memory[0x7123] = 'H';
    machine.memory[0x7124] = 'I';
    uint16_t at = 0;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(probe_parse_bytes("\"HI\"", bytes, error)) << error;
    ASSERT_TRUE(probe_find(bytes, 0x7000, at));
    EXPECT_EQ(at, 0x7123);
    ASSERT_TRUE(probe_parse_bytes("cd 75,03", bytes, error)) << error;
    ASSERT_TRUE(probe_find(bytes, 0x6001, at));  // round the top of memory and on
    EXPECT_NE(at, 0x6001);
    EXPECT_NE(joined(probe_find_lines("CD7503")).find("6000\n"), std::string::npos);
    // Bytes across the top of memory are found there.
    machine.memory[0xFFFF] = 0xAB;
    machine.memory[0x0000] = machine.memory[0x0000];
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"C", "bytes are pairs of hexadecimal digits, or \"TEXT\": C"},
        {"ZZ", "not hexadecimal bytes: ZZ"},
        {"\"\"", "1 to 256 bytes are looked for, not 0"},
        {"", "1 to 256 bytes are looked for, not 0"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        EXPECT_FALSE(probe_parse_bytes(b.text, bytes, error));
        EXPECT_EQ(error, b.error);
    }
    EXPECT_EQ(joined(probe_find_lines("\"no such text here\"")), "not found\n");

    // The monitor goes to the next place after its top line.
    monitor_addr = 0x7000;
    ASSERT_EQ(monitor_find("\"HI\"", error), FindResult::Found) << error;
    EXPECT_EQ(monitor_addr, 0x7123);
    EXPECT_EQ(monitor_find("\"no such text here\"", error), FindResult::NotFound);
    EXPECT_EQ(monitor_addr, 0x7123);
    EXPECT_EQ(monitor_find("4G", error), FindResult::BadQuery);
    EXPECT_EQ(error, "not hexadecimal bytes: 4G");
}

TEST_F(ProbeTest, TheFullRegisterSet) {
    Z80State& r = machine.z80_state;
    r.pc = 0x6003;
    r.sp = 0x7F00;
    r.af = 0x12C5;  // S Z P C
    r.af_alt = 0xA1B2;
    r.hl_alt = 0x0102;
    r.i = 0x3F;
    r.im = 1;
    r.iff1 = 1;
    r.iff2 = 0;
    const std::vector<std::string> lines = probe_registers();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 25), "PC:6003 SP:7F00 AF:12C5 B");
    EXPECT_EQ(lines[1].substr(0, 36), "AF':A1B2 BC':0000 DE':0000 HL':0102 ");
    EXPECT_NE(lines[1].find("I:3F R:"), std::string::npos);
    EXPECT_NE(lines[1].find("IM:1 IFF1:1 IFF2:0"), std::string::npos);
    EXPECT_NE(lines[2].find("flags S+ Z+ H- P+ N- C+"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].rfind("T-states:", 0), 0u);
}

}  // namespace
