// Names of addresses: the ROM's labels from the build, a user's label file in its
// accepted forms and its refusals, addresses typed as names, and the names on the
// monitor's disassembly lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "dis.h"
#include "machine_fixture.h"
#include "memory.h"
#include "monitor.h"
#include "symbols.h"
#include "temp_dir.h"
#include "test_firmware_rom.h"

namespace {

// Checks address labels from three sides: lookup by name, the parsing of label text and files, and
// the names added to disassembly lines. A test puts code bytes at 6000h in the machine's memory or
// writes a label file to a temporary folder, then compares what the monitor line, symbol_value or
// parse_address gives. Labels loaded from a file stay in the symbols module, not in the fixture,
// so TearDown clears them before the base class tears the machine down; otherwise one test's names
// would show up in the next.
class SymbolsTest : public MachineTest {
  protected:
    void TearDown() override {
        symbols_clear_user();
        MachineTest::TearDown();
    }
    // The unnamed stream is destroyed at the end of its statement, so the file is flushed and
    // closed before the path is returned and a test can load it at once. Binary mode keeps CR LF,
    // NUL and other bytes just as given.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir.path(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string line_at(uint16_t address) {
        std::string line;
        monitor_disassembly_line(address, line);
        return line;
    }
    TempDir dir;
};

TEST_F(SymbolsTest, EveryRomLabelOfAnAddressIsKnownByName) {
    std::ifstream in(ZILVART_ROM_SYMBOLS);
    std::string line;
    int known = 0;
    while (std::getline(in, line)) {
        // The name is the text before the first colon, the value the hexadecimal digits after the
        // first '$'.
        const std::string name = line.substr(0, line.find(':'));
        const unsigned long value = std::stoul(line.substr(line.find('$') + 1), nullptr, 16);
        uint16_t found = 0;
        // The lookup has to succeed exactly when the value fits 16 bits. A larger constant must be
        // unknown, so it leaves the loop before its value is compared.
        EXPECT_EQ(symbol_value(name, found), value <= 0xFFFF) << line;
        if (value > 0xFFFF) continue;
        EXPECT_EQ(found, value) << name;
        ++known;
    }
    // Without this a symbol file that is missing or empty would pass, as the loop would then run
    // no checks at all.
    EXPECT_GT(known, 100);
}

// Names go to the addresses an instruction jumps to, calls, reads or writes; a 16-bit
// immediate is a number, whatever label has its value.
TEST_F(SymbolsTest, RomLabelsOnDisassemblyLines) {
    const uint16_t cold = rom::sym("cold_start");
    const uint16_t curx = rom::sym("CURX");
    const uint16_t scan = rom::sym("key_scan");
    // Z80 operands are stored low byte first: an address 1234h goes into the code as 34h, 12h.
    const auto lo = [](uint16_t v) { return static_cast<uint8_t>(v); };
    const auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
    struct Case {
        std::vector<uint8_t> code;
        const char* names;  // after the line; "" for none
    };
    const Case cases[] = {
        {{0xC3, lo(cold), hi(cold)}, "; cold_start"},  // jp
        {{0xCA, lo(cold), hi(cold)}, "; cold_start"},  // jp z
        {{0xCD, lo(scan), hi(scan)}, "; key_scan"},    // call
        {{0xDC, lo(scan), hi(scan)}, "; key_scan"},    // call c
        {{0x3A, lo(curx), hi(curx)}, "; CURX"},        // ld a,(nn)
        {{0x22, lo(curx), hi(curx)}, "; CURX"},        // ld (nn),hl
        {{0xED, 0x4B, lo(curx), hi(curx)}, "; CURX"},  // ld bc,(nn)
        {{0xDD, 0x2A, lo(curx), hi(curx)}, "; CURX"},  // ld ix,(nn)
        {{0xD7}, "; rst_key"},                         // rst 10h
        {{0xC7}, "; reset"},                           // rst 00h
        {{0x21, 0x00, 0x00}, ""},                      // ld hl,0000h
        {{0x01, 0x10, 0x00}, ""},                      // ld bc,0010h
        {{0x11, lo(curx), hi(curx)}, ""},              // ld de,CURX
        {{0xDD, 0x21, lo(scan), hi(scan)}, ""},        // ld ix,key_scan
        {{0x31, 0x00, 0x00}, ""},                      // ld sp,0000h
        {{0xED, 0x00}, ""},                            // the load trap
    };
    for (const Case& c : cases) {
        // Four bytes are the longest instruction in the table. Clearing them first keeps the
        // operands of a longer case from following a shorter one.
        for (size_t i = 0; i < 4; ++i) machine.memory[0x6000 + i] = 0;
        for (size_t i = 0; i < c.code.size(); ++i) machine.memory[0x6000 + i] = c.code[i];
        const std::string line = line_at(0x6000);
        SCOPED_TRACE(line);
        // The disassembler's own line comes first, unchanged.
        std::string plain;
        // The expected start of the line comes from the plain disassembler, so the cases need to
        // state only the part the monitor adds.
        disassemble_line(0x6000, plain);
        EXPECT_EQ(line.substr(0, plain.size()), plain);
        if (*c.names == '\0') {
            EXPECT_EQ(line, plain);
        } else {
            // Compares the tail of the line, so the name must be the last thing on it.
            EXPECT_EQ(line.substr(line.size() - std::string(c.names).size()), c.names);
        }
    }
    // An address's own label, and a relative jump's target.
    EXPECT_NE(line_at(cold).find("; cold_start:"), std::string::npos);
    // The displacement FEh is -2, counted from the address after the two-byte instruction: 6002h -
    // 2 = 6000h. The jump goes to itself, so one label serves both as the line's own and as the
    // target.
    machine.memory[0x6000] = 0x18;  // jr 6000
    machine.memory[0x6001] = 0xFE;
    symbols_clear_user();
    std::ofstream(dir.path("loop.sym")) << "loop equ 0x6000\n";
    std::string error;
    ASSERT_TRUE(symbols_load_file(dir.path("loop.sym"), error)) << error;
    // Everything from the first semicolon on has to match: the address's own label with a colon,
    // then the target's name without one.
    EXPECT_EQ(line_at(0x6000).substr(line_at(0x6000).find(';')), "; loop: loop");
    // The ROM's constants name no ROM address: CTL_CLS is 0x0C.
    EXPECT_EQ(line_at(rom::sym("CTL_CLS")).find("CTL_CLS"), std::string::npos);
}

TEST_F(SymbolsTest, LabelFileForms) {
    struct Case {
        const char* line;
        const char* name;
        uint16_t value;
    };
    // Each entry is a whole text without a line end. The colon is optional, EQU may be in either
    // case or be an equals sign, and hexadecimal is marked by $, 0x, # or a final h. Unmarked
    // digits are decimal here, so 4660 is 1234h, while parse_address reads unmarked digits as
    // hexadecimal.
    const Case cases[] = {
        {"loop:\tequ $6003", "loop", 0x6003},
        {"START EQU 0x6000", "START", 0x6000},
        {"Data: equ $7000 ; the table", "Data", 0x7000},
        {"buf equ 7100h", "buf", 0x7100},
        {"count = 4660", "count", 4660},
        {"  spaced   EQU   #12  ", "spaced", 0x12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<Symbol> out;
        std::string error;
        ASSERT_TRUE(symbols_parse(c.line, out, error)) << error;
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].name, c.name);
        EXPECT_EQ(out[0].value, c.value);
    }
    // Comments, blank lines and names of values beyond an address are no labels.
    std::vector<Symbol> out;
    std::string error;
    // 10000h is one past the last address. It is left out without failing the parse, so x is the
    // only label that remains, and its line ends in CR LF.
    ASSERT_TRUE(symbols_parse("; all\n\nBIG equ $10000\nx equ 1\r\n", out, error)) << error;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, "x");
}

// What editors write: a byte-order mark, names in the writer's language, CR LF.
TEST_F(SymbolsTest, AFileAsEditorsWriteItLoads) {
    std::string error;
    // The literal is split after the byte-order mark because a hexadecimal escape takes every
    // hexadecimal digit that follows: joined up, \xBF would swallow the "be" of the name. If the
    // loader kept the mark as part of the first name, the lookup below would fail.
    ASSERT_TRUE(symbols_load_file(write("utf8.sym",
                                        "\xEF\xBB\xBF"
                                        "betű equ $6000\r\nkészlet: equ $6010\r\n"),
                                  error))
        << error;
    uint16_t value = 0;
    ASSERT_TRUE(symbol_value("betű", value));
    EXPECT_EQ(value, 0x6000);
    ASSERT_TRUE(parse_address("készlet", value));
    EXPECT_EQ(value, 0x6010);
}

// A label that reads as hexadecimal digits is the label; $ or 0x make the number.
TEST_F(SymbolsTest, HexLookingLabelsAreTheLabels) {
    std::string error;
    ASSERT_TRUE(symbols_load_file(write("hex.sym", "beef equ $6000\neach equ $6100\n"), error));
    struct Case {
        const char* text;
        uint16_t value;
    };
    // A value of 0 stands for a refusal. "0xeach" must fail although the label "each" exists,
    // since the prefix demands a number and h is no digit. "beefh" and "bee" match no label, so
    // they are read as numbers.
    const Case cases[] = {
        {"beef", 0x6000}, {"each", 0x6100},  {"$beef", 0xBEEF},
        {"0xeach", 0},    {"beefh", 0xBEEF}, {"bee", 0x0BEE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint16_t value = 0;
        const bool ok = parse_address(c.text, value);
        EXPECT_EQ(ok, c.value != 0);
        if (ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(SymbolsTest, ALoadedFileNamesAddressesBeforeTheRom) {
    const uint16_t cold = rom::sym("cold_start");
    char text[96];
    // "boot" gets the address that the ROM already calls cold_start, which makes the line at that
    // address show which of the two names wins.
    std::snprintf(text, sizeof text, "mine EQU 0x6000\nboot equ $%04X\n", cold);
    std::string error;
    ASSERT_TRUE(symbols_load_file(write("mine.sym", text), error)) << error;
    EXPECT_EQ(symbols_user_count(), 2u);
    machine.memory[0x6000] = 0x00;
    EXPECT_NE(line_at(0x6000).find("; mine:"), std::string::npos) << line_at(0x6000);
    EXPECT_NE(line_at(cold).find("; boot:"), std::string::npos) << line_at(cold);
    uint16_t value = 0;
    ASSERT_TRUE(parse_address("mine", value));
    EXPECT_EQ(value, 0x6000);
}

TEST_F(SymbolsTest, ABadFileIsRefusedAndTheLabelsBeforeStay) {
    std::string error;
    // The label that has to survive each refusal below.
    ASSERT_TRUE(symbols_load_file(write("good.sym", "keep EQU 0x6000\n"), error));
    const std::string fifo = dir.path("fifo.sym");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody writes it: reading would wait
    struct Case {
        std::string path;
        std::string says;
    };
    // The binary text gives its length, 8 characters and 2 control bytes, because a plain literal
    // would end at the NUL and leave a valid file. The 2000-character line breaks the 1024 limit;
    // the 500-character one is within it but does not parse. Both are quoted by their first 60
    // characters.
    const Case cases[] = {
        {write("text.sym", "keep EQU 0x6000\nthis is prose\n"), "line 2: this is prose"},
        {write("empty.sym", ""), "no labels"},
        {write("binary.sym", std::string("a equ 1\n\0\x01", 10)), "not a text file"},
        {write("nonum.sym", "a EQU\n"), "line 1"},
        {write("badnum.sym", "a EQU 0xZZ\n"), "line 1"},
        {dir.path("missing.sym"), "cannot read"},
        {dir.path(""), "is not a regular file"},  // the folder
        {"/dev/zero", "/dev/zero is not a regular file"},
        {fifo, "is not a regular file"},
        {write("huge.sym", std::string(10u << 20, 'x')), "is larger than 4 MB: not a label file"},
        {write("long.sym", "a equ 1\n" + std::string(2000, 'y') + "\n"),
         "line 2 is longer than 1024 characters: " + std::string(60, 'y') + "..."},
        {write("prose.sym", "good equ 1\n" + std::string(500, 'z') + " equ\n"),
         "line 2: " + std::string(60, 'z') + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Emptied so that the message of the case before cannot satisfy the search.
        error.clear();
        EXPECT_FALSE(symbols_load_file(c.path, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error.substr(0, 200);
        EXPECT_LT(error.size(), 200u);
        // The count and the lookup work together. If "a equ 1", a good line before a bad one, were
        // added, the count would be 2; if it replaced the old labels, the count would still be 1
        // but "keep" would be gone.
        EXPECT_EQ(symbols_user_count(), 1u);
        uint16_t value = 0;
        EXPECT_TRUE(symbol_value("keep", value));
    }
}

TEST_F(SymbolsTest, TypedAddresses) {
    struct Case {
        const char* text;
        bool ok;
        uint16_t value;
        uint16_t last;  // of the text read as a range
    };
    // For a range, value is its first address. An entry with ok false and last not 0 is text that
    // only parse_range accepts; with both unset, as for the five digits of "12345", both functions
    // must refuse it.
    const Case cases[] = {
        {"1234", true, 0x1234, 0x1234},
        {"$12", true, 0x12, 0x12},
        {"0x4000", true, 0x4000, 0x4000},
        {"7fh", true, 0x7F, 0x7F},
        {" cold_start ", true, rom::sym("cold_start"), rom::sym("cold_start")},
        {"COLD_START", true, rom::sym("cold_start"), rom::sym("cold_start")},
        {"", false, 0, 0},
        {"12345", false, 0, 0},
        {"nowhere", false, 0, 0},
        {"4000-40FF", false, 0x4000, 0x40FF},
        {"CURX-4010", false, rom::sym("CURX"), 0x4010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint16_t value = 0;
        EXPECT_EQ(parse_address(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
        uint16_t first = 0, last = 0;
        const bool range = parse_range(c.text, first, last);
        // A single address counts as a range of one, so "1234" gives 1234h to 1234h, while
        // "4000-40FF" is a range but no address.
        EXPECT_EQ(range, c.ok || c.last != 0);
        if (range) {
            EXPECT_EQ(first, c.value);
            EXPECT_EQ(last, c.last);
        }
    }
}

}  // namespace
