// The disassembler: its lines, its lengths against the processor's own, and its reads
// through the memory map.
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

class DisTest : public MachineTest {
  protected:
    void SetUp() override { MachineTest::SetUp(); }

    // Stores bytes from `address` on, wrapping at 0xFFFF. Only for addresses that the
    // I/O map shows unchanged: the ROM copy, RAM 0x4000-0x7FFF and video RAM.
    static void put(uint16_t address, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) {
            machine.memory[address] = b;
            address = static_cast<uint16_t>(address + 1);
        }
    }

    static std::string line_at(uint16_t address, uint16_t* next = nullptr) {
        std::string line;
        const uint16_t n = disassemble_line(address, line);
        if (next) *next = n;
        return line;
    }
};

// The fixed layout of a line, and the examples of the format.
TEST_F(DisTest, LinesHaveFixedColumns) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* line;
        uint16_t next;
    };
    const Case cases[] = {
        {{0x3E, 0x12}, " 0000 3E 12       ld a,12h", 0x0002},
        {{0x18, 0xFE}, " 0000 18 FE       jr 0000h", 0x0002},
        {{0xDD, 0x36, 0x05, 0x41}, " 0000 DD 36 05 41 ld (ix+05h),41h", 0x0004},
        {{0xDD, 0xCB, 0xFE, 0x06}, " 0000 DD CB FE 06 rlc (ix+feh)", 0x0004},
        {{0xDD, 0x00}, " 0000 DD          undefined", 0x0001},
        {{0xED, 0x00}, " 0000 ED 00       tape_load_byte", 0x0002},
    };
    for (const Case& c : cases) {
        put(0x0000, {0, 0, 0, 0});
        put(0x0000, c.bytes);
        uint16_t next = 0;
        EXPECT_EQ(line_at(0x0000, &next), c.line);
        EXPECT_EQ(next, c.next) << c.line;
    }
}

// Mnemonic (from column 18) and length of instructions placed at 0x4000.
TEST_F(DisTest, MnemonicsAndLengths) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* mnemonic;
        int length;
    };
    const Case cases[] = {
        {{0x00}, "nop", 1},
        {{0x01, 0x34, 0x12}, "ld bc,1234h", 3},  // high byte shown first
        {{0x3E, 0xAB}, "ld a,abh", 2},           // no leading zero before a letter digit
        {{0x08}, "ex af,af'", 1},
        {{0x10, 0x80}, "djnz 3f82h", 2},  // 0x4002 - 128
        {{0x38, 0x7F}, "jr c,4081h", 2},  // 0x4002 + 127
        {{0x22, 0x00, 0x80}, "ld (8000h),hl", 3},
        {{0x76}, "halt", 1},
        {{0x9E}, "sbc a,(hl)", 1},
        {{0x96}, "sub (hl)", 1},
        {{0xD3, 0xFE}, "out (feh),a", 2},
        {{0xDB, 0x80}, "in a,(80h)", 2},
        {{0xE9}, "jp (hl)", 1},
        {{0xFE, 0x0D}, "cp 0dh", 2},
        {{0xCD, 0x00, 0x40}, "call 4000h", 3},
        {{0xDF}, "rst 18h", 1},
        {{0xCB, 0x00}, "rlc b", 2},  // each rotate and shift on a register of its own
        {{0xCB, 0x09}, "rrc c", 2},
        {{0xCB, 0x12}, "rl d", 2},
        {{0xCB, 0x1B}, "rr e", 2},
        {{0xCB, 0x24}, "sla h", 2},
        {{0xCB, 0x2D}, "sra l", 2},
        {{0xCB, 0x37}, "slia a", 2},
        {{0xCB, 0x38}, "srl b", 2},
        {{0xCB, 0x36}, "slia (hl)", 2},
        {{0xCB, 0xBE}, "res 7,(hl)", 2},
        {{0xCB, 0xDF}, "set 3,a", 2},
        {{0xDD, 0xDD}, "undefined", 1},  // the second DD starts the next line
        {{0xFD, 0x24}, "inc iyh", 2},
        {{0xFD, 0x65}, "ld iyh,iyl", 2},
        {{0xFD, 0x2E, 0x7F}, "ld iyl,7fh", 3},
        {{0xDD, 0x24}, "inc ixh", 2},
        {{0xDD, 0x9C}, "sbc ixh", 2},
        {{0xDD, 0x21, 0x34, 0x12}, "ld ix,1234h", 4},
        {{0xFD, 0x2A, 0x34, 0x12}, "ld iy,(1234h)", 4},
        {{0xFD, 0x36, 0xFE, 0x41}, "ld (iy+feh),41h", 4},
        {{0xFD, 0x7E, 0x80}, "ld a,(iy+80h)", 3},  // displacement shown unsigned
        {{0xFD, 0xE9}, "jp (iy)", 2},
        {{0xFD, 0x76}, "undefined", 1},
        {{0xDD, 0xCB, 0x05, 0x46}, "bit 0,(ix+05h)", 4},
        {{0xDD, 0xCB, 0x05, 0x47}, "bit 0,(ix+05h)  ;undoc equiv", 4},
        {{0xDD, 0xCB, 0x05, 0x00}, "ld b,rlc (ix+05h)", 4},
        {{0xFD, 0xCB, 0x80, 0xFF}, "ld a,set 7,(iy+80h)", 4},
        {{0xFD, 0xCB, 0x10, 0x36}, "slia (iy+10h)", 4},
        {{0xED, 0x63, 0x34, 0x12}, "ld (1234h),hl\t;undoc equiv", 4},
        {{0xED, 0x4B, 0x34, 0x12}, "ld bc,(1234h)", 4},
        {{0xED, 0x66}, "im\t0\t\t;undoc equiv", 2},
        {{0xED, 0x5E}, "im 2", 2},
        {{0xED, 0x55}, "ret\t\t\t;undoc equiv", 2},
        {{0xED, 0x70}, "in (c)", 2},
        {{0xED, 0x71}, "out (c),0", 2},
        // The tape traps, as what they are.
        {{0xED, 0x00}, "tape_load_byte", 2},
        {{0xED, 0x01}, "tape_save_byte", 2},
        {{0xED, 0x02}, "tape_save_header", 2},
        {{0xED, 0x03}, "tape_save_end", 2},
        {{0xED, 0x04}, "undefined", 2},
        {{0xED, 0x28}, "emt_system", 2},
        {{0xED, 0x3F}, "emt_closedisk", 2},
        {{0xED, 0x4E}, "undefined", 2},
        {{0xED, 0xFF}, "undefined", 2},
        {{0xED, 0xB0}, "ldir", 2},
    };
    for (const Case& c : cases) {
        put(0x4000, {0, 0, 0, 0});
        put(0x4000, c.bytes);
        uint16_t next = 0;
        const std::string line = line_at(0x4000, &next);
        ASSERT_GE(line.size(), 18u);
        EXPECT_EQ(line.substr(18), c.mnemonic) << line;
        EXPECT_EQ(next, 0x4000 + c.length) << line;
        EXPECT_EQ(dis_length(0x4000), c.length) << line;
        // Exactly the instruction's bytes fill the slots.
        for (int i = 0; i < 4; ++i) {
            const std::string slot = line.substr(6 + 3 * i, 3);
            if (i < c.length) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X ", machine.memory[0x4000 + i]);
                EXPECT_EQ(slot, hex) << line;
            } else {
                EXPECT_EQ(slot, "   ") << line;
            }
        }
    }
}

TEST_F(DisTest, InstructionsWrapPastTheTopOfMemory) {
    put(0xFFFF, {0x3E, 0x12});  // 0xFFFF: 3E, 0x0000: 12
    uint16_t next = 0;
    EXPECT_EQ(line_at(0xFFFF, &next), " FFFF 3E 12       ld a,12h");
    EXPECT_EQ(next, 0x0001);

    put(0xFFFE, {0x18, 0x05});
    EXPECT_EQ(line_at(0xFFFE, &next), " FFFE 18 05       jr 0005h");
    EXPECT_EQ(next, 0x0000);

    put(0xFFFE, {0xDD, 0xCB, 0x03, 0xC6});  // the displacement and final byte wrap
    EXPECT_EQ(line_at(0xFFFE, &next), " FFFE DD CB 03 C6 set 0,(ix+03h)");
    EXPECT_EQ(next, 0x0002);
}

TEST_F(DisTest, DoublePrefixDecodesAsTwoLines) {
    put(0x4000, {0xDD, 0xDD, 0x21, 0x34, 0x12});
    uint16_t next = 0;
    EXPECT_EQ(line_at(0x4000, &next), " 4000 DD          undefined");
    ASSERT_EQ(next, 0x4001);
    EXPECT_EQ(line_at(next, &next), " 4001 DD 21 34 12 ld ix,1234h");
    EXPECT_EQ(next, 0x4005);
}

// Memory is read as the processor sees it: the device page answers, but looking at it
// leaves the output level its address bit 7 would set.
TEST_F(DisTest, ReadsThroughTheMemoryMap) {
    ASSERT_EQ(machine.sound_bit, 0x00);
    EXPECT_EQ(line_at(0xE880), " E880 FF          rst 38h");
    EXPECT_EQ(line_at(0xE883).substr(0, 9), " E883 FE ");  // the cassette input
    EXPECT_EQ(machine.sound_bit, 0x00);

    machine.memory[0x3123] = 0x3E;  // the ROM's last 4 KB also show at 0xC000
    machine.memory[0x3124] = 0x07;
    EXPECT_EQ(line_at(0xC123), " C123 3E 07       ld a,07h");
}

TEST_F(DisTest, PrefixEntriesNameTheirSubTables) {
    EXPECT_EQ(major[0xCB].format, nullptr);
    EXPECT_EQ(major[0xCB].kind, kMinorCB);
    EXPECT_EQ(major[0xDD].kind, kMinorDD);
    EXPECT_EQ(major[0xED].kind, kMinorED);
    EXPECT_EQ(major[0xFD].kind, kMinorFD);
    EXPECT_EQ(minor[kMinorDD * 256 + 0xCB].format, nullptr);
    EXPECT_EQ(minor[kMinorDD * 256 + 0xCB].kind, kMinorDDCB);
    EXPECT_EQ(minor[kMinorFD * 256 + 0xCB].kind, kMinorFDCB);
    int prefixes = 0;
    for (const DisEntry& e : major) prefixes += e.format == nullptr;
    for (const DisEntry& e : minor) prefixes += e.format == nullptr;
    EXPECT_EQ(prefixes, 6);  // no other entry is a prefix: DD DD, DD ED, FD FD are gaps
    EXPECT_EQ(minor[kMinorDD * 256 + 0xDD].kind, kDisUndefinedIndex);
    EXPECT_EQ(minor[kMinorED * 256 + 0x00].kind, kDisNoOperand);
}

// ---- lengths against the processor ----

bool has_prefix(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Sequences whose end the processor decides at run time (or that call the tape).
bool changes_flow(const std::vector<uint8_t>& bytes, const std::string& mnemonic) {
    for (const char* p : {"jp ", "jr ", "djnz ", "call ", "ret", "rst ", "halt"})
        if (has_prefix(mnemonic, p)) return true;
    for (const char* p : {"ldir", "lddr", "cpir", "cpdr", "inir", "indr", "otir", "otdr"})
        if (mnemonic == p) return true;
    return bytes[0] == 0xED && bytes[1] <= 0x02;  // tape traps
}

// Every opcode sequence: one byte, a prefix and a byte, or DD/FD CB d op. Operand bytes
// 0x90 0x50: nn = 0x5090 (RAM), d = -0x70, port 0x90 (keeps the I/O map).
std::vector<std::vector<uint8_t>> all_sequences() {
    std::vector<std::vector<uint8_t>> all;
    for (int b = 0; b < 256; ++b) {
        if (b == 0xCB || b == 0xDD || b == 0xED || b == 0xFD) {
            for (int o = 0; o < 256; ++o) {
                if ((b == 0xDD || b == 0xFD) && o == 0xCB) continue;
                all.push_back({uint8_t(b), uint8_t(o), 0x90, 0x50});
            }
        } else {
            all.push_back({uint8_t(b), 0x90, 0x50, 0x00});
        }
    }
    for (uint8_t prefix : {0xDD, 0xFD})
        for (int o = 0; o < 256; ++o) all.push_back({prefix, 0xCB, 0x90, uint8_t(o)});
    return all;
}

class DisLengthTest : public DisTest {
  protected:
    // How far one processor step moves pc from 0x4000 over `bytes`.
    static int processor_length(const std::vector<uint8_t>& bytes) {
        put(0x4000, bytes);
        machine.z80_state.pc = 0x4000;
        machine.z80_state.sp = 0x7F00;
        machine.z80_state.af = 0x0000;
        machine.z80_state.bc = 0x0190;
        machine.z80_state.de = 0x5000;
        machine.z80_state.hl = 0x5000;
        machine.z80_state.ix = 0x5100;
        machine.z80_state.iy = 0x5100;
        machine.z80_state.iff1 = machine.z80_state.iff2 = 0;
        machine.z80_state.int_request = machine.z80_state.nmi_request = 0;
        machine.z80_state.wav_next_sample = 0;
        machine.ram_page = kIoMap;
        z80_run(0);
        return static_cast<uint16_t>(machine.z80_state.pc - 0x4000);
    }
};

TEST_F(DisLengthTest, LengthMatchesOneProcessorStep) {
    int compared = 0;
    for (const auto& bytes : all_sequences()) {
        put(0x4000, bytes);
        const std::string line = line_at(0x4000);
        const std::string mnemonic = line.substr(18);
        if (changes_flow(bytes, mnemonic)) continue;
        const int dis = dis_length(0x4000);
        const int cpu = processor_length(bytes);
        ++compared;
        EXPECT_EQ(dis, cpu) << line;
    }
    EXPECT_GT(compared, 1000);  // the filter left the bulk of the set to compare
}

}  // namespace
