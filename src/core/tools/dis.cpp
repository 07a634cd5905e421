// The table-driven Z80 disassembler. One table entry per opcode byte: the mnemonic as a
// printf format and the operand kind. Prefix entries (CB, DD, ED, FD, and CB after DD or
// FD) name the sub-table of `minor` that decodes the next byte; an opcode has at most two
// prefix levels. Texts are lowercase Zilog syntax with hex operands ending in 'h'.
#include "dis.h"

#include <cstdio>
#include <string_view>

#include "memory.h"
#include "symbols.h"

namespace {

// Fixed-size storage for the texts the tables build at compile time.
struct Text {
    // append() relies on the zeroed buffer: it writes no terminator but finds the end of the text
    // by the first zero.
    char s[32]{};

    constexpr Text() = default;
    constexpr Text(std::string_view text) { append(text); }
    constexpr Text& append(std::string_view text) {
        // Writing past the array is an error in a constant evaluation, so a table text grown
        // beyond 31 characters stops the build.
        size_t at = length();
        for (char c : text) s[at++] = c;  // the longest text is 30 characters
        return *this;
    }
    constexpr size_t length() const {
        size_t n = 0;
        while (s[n] != '\0') ++n;
        return n;
    }
};

// Indexed by a three-bit register field of the opcode. Slot 6 is the byte at HL, which
// make_indexed_bit_texts() treats apart.
constexpr std::array<std::string_view, 8> kRegisters = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
// Indexed by bits 3-5 of a CB opcode below 40 hex.
constexpr std::array<std::string_view, 8> kRotates = {"rlc", "rrc", "rl",   "rr",
                                                      "sla", "sra", "slia", "srl"};
// The trailing blank or "a," belongs to the entry, so the operand is appended without a separator.
constexpr std::array<std::string_view, 8> kAccumulatorOps = {"add a,", "adc a,", "sub ", "sbc a,",
                                                             "and ",   "xor ",   "or ",  "cp "};
// Indexed by the top two opcode bits. Slot 0 is a filler: opcodes below 40 hex take their names
// from kRotates instead.
constexpr std::array<std::string_view, 4> kBitOps = {"", "bit ", "res ", "set "};
constexpr std::array<std::string_view, 8> kDigits = {"0", "1", "2", "3", "4", "5", "6", "7"};

// 0x40-0xBF: ld r,r' (0x76 is halt) and the accumulator group.
constexpr std::array<Text, 128> make_register_texts() {
    std::array<Text, 128> texts{};
    for (int i = 0; i < 128; ++i) {
        // `i` is the opcode less 40 hex, which leaves both three-bit fields as they were. For 9E,
        // `i` is 5E: y is 3, "sbc a,", and z is 6, "(hl)".
        const int y = (i >> 3) & 7, z = i & 7;
        Text& t = texts[i];
        if (i < 64)
            t.append("ld ").append(kRegisters[y]).append(",").append(kRegisters[z]);
        else
            t.append(kAccumulatorOps[y]).append(kRegisters[z]);
    }
    // Index 36 is opcode 76, for which the loop has just written "ld (hl),(hl)", an instruction
    // the processor does not have. This line must therefore follow the loop.
    texts[0x36] = Text("halt");
    return texts;
}

// The CB table: rotates and shifts, then bit, res and set.
constexpr std::array<Text, 256> make_cb_texts() {
    std::array<Text, 256> texts{};
    for (int o = 0; o < 256; ++o) {
        // For BE the top two bits are 2, "res ", y is 7 and z is 6, which gives "res 7,(hl)".
        const int y = (o >> 3) & 7, z = o & 7;
        if (o < 0x40)
            texts[o].append(kRotates[y]).append(" ").append(kRegisters[z]);
        else
            texts[o].append(kBitOps[o >> 6]).append(kDigits[y]).append(",").append(kRegisters[z]);
    }
    return texts;
}

// DD CB d op and FD CB d op. The forms with a register other than (hl) in the low bits
// also copy the result into that register; bit tests are only marked as equivalents.
constexpr std::array<Text, 256> make_indexed_bit_texts(std::string_view operand) {
    std::array<Text, 256> texts{};
    for (int o = 0; o < 256; ++o) {
        const int y = (o >> 3) & 7, z = o & 7;
        // `op` is the operation on the memory byte alone. Opcode 06 keeps it as "rlc (ix+%02xh)";
        // 00 has register field 0 and becomes "ld b,rlc (ix+%02xh)"; 47 is a bit test, which
        // stores no result, so it gets the mark instead of a register.
        Text op;
        if (o < 0x40)
            op.append(kRotates[y]).append(" ").append(operand);
        else
            op.append(kBitOps[o >> 6]).append(kDigits[y]).append(",").append(operand);
        Text& t = texts[o];
        if (z == 6)
            t = op;
        else if ((o >> 6) == 1)
            t.append(op.s).append("  ;undoc equiv");
        else
            t.append("ld ").append(kRegisters[z]).append(",").append(op.s);
    }
    return texts;
}

// These arrays live at namespace scope because the opcode tables keep pointers into them: `major`
// into the first, `minor` into the other three. Built as locals of a table builder they would be
// gone when the pointers are used.
constexpr auto kRegisterTexts = make_register_texts();
constexpr auto kCbTexts = make_cb_texts();
constexpr auto kDdCbTexts = make_indexed_bit_texts("(ix+%02xh)");
constexpr auto kFdCbTexts = make_indexed_bit_texts("(iy+%02xh)");

// One line of a sparse table: the opcode after the prefix, its format and its operand kind.
// make_minor() scatters the rows by opcode into full tables, so their order in the source has no
// effect.
struct Row {
    uint8_t opcode;
    const char* format;
    int kind;
};

// The rows after DD, written for IX; the FD table is derived from them.
constexpr Row kIndexRows[] = {
    {0x09, "add ix,bc", kDisNoOperand},
    {0x19, "add ix,de", kDisNoOperand},
    {0x21, "ld ix,%02x%02xh", kDisWord},
    {0x22, "ld (%02x%02xh),ix", kDisWord},
    {0x23, "inc ix", kDisNoOperand},
    {0x24, "inc ixh", kDisNoOperand},
    {0x25, "dec ixh", kDisNoOperand},
    {0x26, "ld ixh,%02xh", kDisByte},
    {0x29, "add ix,ix", kDisNoOperand},
    {0x2A, "ld ix,(%02x%02xh)", kDisWord},
    {0x2B, "dec ix", kDisNoOperand},
    {0x2C, "inc ixl", kDisNoOperand},
    {0x2D, "dec ixl", kDisNoOperand},
    {0x2E, "ld ixl,%02xh", kDisByte},
    {0x34, "inc (ix+%02xh)", kDisByte},
    {0x35, "dec (ix+%02xh)", kDisByte},
    {0x36, "ld (ix+%02xh),%02xh", kDisIndexByte},
    {0x39, "add ix,sp", kDisNoOperand},
    {0x44, "ld b,ixh", kDisNoOperand},
    {0x45, "ld b,ixl", kDisNoOperand},
    {0x46, "ld b,(ix+%02xh)", kDisByte},
    {0x4C, "ld c,ixh", kDisNoOperand},
    {0x4D, "ld c,ixl", kDisNoOperand},
    {0x4E, "ld c,(ix+%02xh)", kDisByte},
    {0x54, "ld d,ixh", kDisNoOperand},
    {0x55, "ld d,ixl", kDisNoOperand},
    {0x56, "ld d,(ix+%02xh)", kDisByte},
    {0x5C, "ld e,ixh", kDisNoOperand},
    {0x5D, "ld e,ixl", kDisNoOperand},
    {0x5E, "ld e,(ix+%02xh)", kDisByte},
    {0x60, "ld ixh,b", kDisNoOperand},
    {0x61, "ld ixh,c", kDisNoOperand},
    {0x62, "ld ixh,d", kDisNoOperand},
    {0x63, "ld ixh,e", kDisNoOperand},
    {0x64, "ld ixh,ixh", kDisNoOperand},
    {0x65, "ld ixh,ixl", kDisNoOperand},
    {0x66, "ld h,(ix+%02xh)", kDisByte},
    {0x67, "ld ixh,a", kDisNoOperand},
    {0x68, "ld ixl,b", kDisNoOperand},
    {0x69, "ld ixl,c", kDisNoOperand},
    {0x6A, "ld ixl,d", kDisNoOperand},
    {0x6B, "ld ixl,e", kDisNoOperand},
    {0x6C, "ld ixl,ixh", kDisNoOperand},
    {0x6D, "ld ixl,ixl", kDisNoOperand},
    {0x6E, "ld l,(ix+%02xh)", kDisByte},
    {0x6F, "ld ixl,a", kDisNoOperand},
    {0x70, "ld (ix+%02xh),b", kDisByte},
    {0x71, "ld (ix+%02xh),c", kDisByte},
    {0x72, "ld (ix+%02xh),d", kDisByte},
    {0x73, "ld (ix+%02xh),e", kDisByte},
    {0x74, "ld (ix+%02xh),h", kDisByte},
    {0x75, "ld (ix+%02xh),l", kDisByte},
    {0x77, "ld (ix+%02xh),a", kDisByte},
    {0x7C, "ld a,ixh", kDisNoOperand},
    {0x7D, "ld a,ixl", kDisNoOperand},
    {0x7E, "ld a,(ix+%02xh)", kDisByte},
    {0x84, "add a,ixh", kDisNoOperand},
    {0x85, "add a,ixl", kDisNoOperand},
    {0x86, "add a,(ix+%02xh)", kDisByte},
    {0x8C, "adc a,ixh", kDisNoOperand},
    {0x8D, "adc a,ixl", kDisNoOperand},
    {0x8E, "adc a,(ix+%02xh)", kDisByte},
    {0x94, "sub ixh", kDisNoOperand},
    {0x95, "sub ixl", kDisNoOperand},
    {0x96, "sub (ix+%02xh)", kDisByte},
    {0x9C, "sbc ixh", kDisNoOperand},
    {0x9D, "sbc ixl", kDisNoOperand},
    {0x9E, "sbc a,(ix+%02xh)", kDisByte},
    {0xA4, "and ixh", kDisNoOperand},
    {0xA5, "and ixl", kDisNoOperand},
    {0xA6, "and (ix+%02xh)", kDisByte},
    {0xAC, "xor ixh", kDisNoOperand},
    {0xAD, "xor ixl", kDisNoOperand},
    {0xAE, "xor (ix+%02xh)", kDisByte},
    {0xB4, "or ixh", kDisNoOperand},
    {0xB5, "or ixl", kDisNoOperand},
    {0xB6, "or (ix+%02xh)", kDisByte},
    {0xBC, "cp ixh", kDisNoOperand},
    {0xBD, "cp ixl", kDisNoOperand},
    {0xBE, "cp (ix+%02xh)", kDisByte},
    {0xE1, "pop ix", kDisNoOperand},
    {0xE3, "ex (sp),ix", kDisNoOperand},
    {0xE5, "push ix", kDisNoOperand},
    {0xE9, "jp (ix)", kDisNoOperand},
    {0xF9, "ld sp,ix", kDisNoOperand},
};
// Sizes the derived IY array as well, so a row added above gets its IY twin without further work.
constexpr size_t kIndexRowCount = sizeof kIndexRows / sizeof kIndexRows[0];

// The IY texts: every "ix" becomes "iy", the halves too, as the processor runs them.
constexpr std::array<Text, kIndexRowCount> make_iy_texts() {
    std::array<Text, kIndexRowCount> texts{};
    for (size_t i = 0; i < kIndexRowCount; ++i) {
        Text t(kIndexRows[i].format);
        // Compares neighbouring characters, so "add ix,ix" becomes "add iy,iy" and "inc ixh"
        // becomes "inc iyh". The conversions contain no such pair and pass through, and the length
        // does not change, so the kind of the IX row stays valid for the IY text.
        for (size_t c = 0; t.s[c + 1] != '\0'; ++c)
            if (t.s[c] == 'i' && t.s[c + 1] == 'x') t.s[c + 1] = 'y';
        texts[i] = t;
    }
    return texts;
}
constexpr auto kIyTexts = make_iy_texts();

// Opcodes without a row keep the "undefined" entry that make_minor() puts down first. The formats
// are plain literals rather than Text, so the 32-byte limit does not apply to them, and their tabs
// go into the output line as they are.
constexpr Row kEdRows[] = {
    // The machine's tape traps, named as what they call.
    {0x00, "tape_load_byte", kDisNoOperand},
    {0x01, "tape_save_byte", kDisNoOperand},
    {0x02, "tape_save_header", kDisNoOperand},
    {0x03, "tape_save_end", kDisNoOperand},
    {0x28, "emt_system", kDisNoOperand},
    {0x29, "emt_mouse", kDisNoOperand},
    {0x2A, "emt_getdir", kDisNoOperand},
    {0x2B, "emt_setdir", kDisNoOperand},
    {0x2F, "emt_debug", kDisNoOperand},
    {0x30, "emt_open", kDisNoOperand},
    {0x31, "emt_close", kDisNoOperand},
    {0x32, "emt_read", kDisNoOperand},
    {0x33, "emt_write", kDisNoOperand},
    {0x34, "emt_lseek", kDisNoOperand},
    {0x35, "emt_strerror", kDisNoOperand},
    {0x36, "emt_time", kDisNoOperand},
    {0x37, "emt_opendir", kDisNoOperand},
    {0x38, "emt_closedir", kDisNoOperand},
    {0x39, "emt_readdir", kDisNoOperand},
    {0x3A, "emt_chdir", kDisNoOperand},
    {0x3B, "emt_getcwd", kDisNoOperand},
    {0x3C, "emt_misc", kDisNoOperand},
    {0x3D, "emt_ftruncate", kDisNoOperand},
    {0x3E, "emt_opendisk", kDisNoOperand},
    {0x3F, "emt_closedisk", kDisNoOperand},
    {0x40, "in b,(c)", kDisNoOperand},
    {0x41, "out (c),b", kDisNoOperand},
    {0x42, "sbc hl,bc", kDisNoOperand},
    {0x43, "ld (%02x%02xh),bc", kDisWord},
    {0x44, "neg", kDisNoOperand},
    {0x45, "retn", kDisNoOperand},
    {0x46, "im 0", kDisNoOperand},
    {0x47, "ld i,a", kDisNoOperand},
    {0x48, "in c,(c)", kDisNoOperand},
    {0x49, "out (c),c", kDisNoOperand},
    {0x4A, "adc hl,bc", kDisNoOperand},
    {0x4B, "ld bc,(%02x%02xh)", kDisWord},
    {0x4C, "neg\t\t\t;undoc equiv", kDisNoOperand},
    {0x4D, "reti", kDisNoOperand},
    {0x4F, "ld r,a", kDisNoOperand},
    {0x50, "in d,(c)", kDisNoOperand},
    {0x51, "out (c),d", kDisNoOperand},
    {0x52, "sbc hl,de", kDisNoOperand},
    {0x53, "ld (%02x%02xh),de", kDisWord},
    {0x54, "neg\t\t\t;undoc equiv", kDisNoOperand},
    {0x55, "ret\t\t\t;undoc equiv", kDisNoOperand},
    {0x56, "im 1", kDisNoOperand},
    {0x57, "ld a,i", kDisNoOperand},
    {0x58, "in e,(c)", kDisNoOperand},
    {0x59, "out (c),e", kDisNoOperand},
    {0x5A, "adc hl,de", kDisNoOperand},
    {0x5B, "ld de,(%02x%02xh)", kDisWord},
    {0x5C, "neg\t\t\t;undoc equiv", kDisNoOperand},
    {0x5D, "ret\t\t\t;undoc equiv", kDisNoOperand},
    {0x5E, "im 2", kDisNoOperand},
    {0x5F, "ld a,r", kDisNoOperand},
    {0x60, "in h,(c)", kDisNoOperand},
    {0x61, "out (c),h", kDisNoOperand},
    {0x62, "sbc hl,hl", kDisNoOperand},
    {0x63, "ld (%02x%02xh),hl\t;undoc equiv", kDisWord},
    {0x64, "neg\t\t\t;undoc equiv", kDisNoOperand},
    {0x65, "ret\t\t\t;undoc equiv", kDisNoOperand},
    {0x66, "im\t0\t\t;undoc equiv", kDisNoOperand},
    {0x67, "rrd", kDisNoOperand},
    {0x68, "in l,(c)", kDisNoOperand},
    {0x69, "out (c),l", kDisNoOperand},
    {0x6A, "adc hl,hl", kDisNoOperand},
    {0x6B, "ld hl,(%02x%02xh)\t;undoc equiv", kDisWord},
    {0x6C, "neg\t\t\t;undoc equiv", kDisNoOperand},
    {0x6D, "ret\t\t\t;undoc equiv", kDisNoOperand},
    {0x6F, "rld", kDisNoOperand},
    {0x70, "in (c)", kDisNoOperand},
    {0x71, "out (c),0", kDisNoOperand},
    {0x72, "sbc hl,sp", kDisNoOperand},
    {0x73, "ld (%02x%02xh),sp", kDisWord},
    {0x74, "neg\t\t\t;undoc equiv", kDisNoOperand},
    {0x75, "ret\t\t\t;undoc equiv", kDisNoOperand},
    {0x76, "im\t1\t\t;undoc equiv", kDisNoOperand},
    {0x78, "in a,(c)", kDisNoOperand},
    {0x79, "out (c),a", kDisNoOperand},
    {0x7A, "adc hl,sp", kDisNoOperand},
    {0x7B, "ld sp,(%02x%02xh)", kDisWord},
    {0x7C, "neg\t\t\t;undoc equiv", kDisNoOperand},
    {0x7D, "ret\t\t\t;undoc equiv", kDisNoOperand},
    {0x7E, "im\t2\t\t;undoc equiv", kDisNoOperand},
    {0xA0, "ldi", kDisNoOperand},
    {0xA1, "cpi", kDisNoOperand},
    {0xA2, "ini", kDisNoOperand},
    {0xA3, "outi", kDisNoOperand},
    {0xA8, "ldd", kDisNoOperand},
    {0xA9, "cpd", kDisNoOperand},
    {0xAA, "ind", kDisNoOperand},
    {0xAB, "outd", kDisNoOperand},
    {0xB0, "ldir", kDisNoOperand},
    {0xB1, "cpir", kDisNoOperand},
    {0xB2, "inir", kDisNoOperand},
    {0xB3, "otir", kDisNoOperand},
    {0xB8, "lddr", kDisNoOperand},
    {0xB9, "cpdr", kDisNoOperand},
    {0xBA, "indr", kDisNoOperand},
    {0xBB, "otdr", kDisNoOperand},
};

// Two fillers with one text but different kinds. decode() takes the length from the kind, so the
// kind, not the text, settles how many bytes an undefined opcode occupies after ED as against DD
// or FD.
constexpr DisEntry kGap{undefined, kDisNoOperand};
constexpr DisEntry kIndexGap{undefined, kDisUndefinedIndex};

// The unprefixed table; 0x40-0xBF is filled from kRegisterTexts.
constexpr std::array<DisEntry, 256> make_major() {
    constexpr int N = kDisNoOperand, B = kDisByte, W = kDisWord, R = kDisRelative;
    // The initialiser covers opcodes 00-3F and the two loops below fill 40-BF and C0-FF, so no
    // slot stays empty. That matters because decode() takes a null format for a prefix. The four
    // slots that do have one, CB, DD, ED and FD, carry a sub-table number where the others have an
    // operand kind.
    std::array<DisEntry, 256> t = {{
        {"nop", N},         {"ld bc,%02x%02xh", W}, {"ld (bc),a", N},         {"inc bc", N},
        {"inc b", N},       {"dec b", N},           {"ld b,%02xh", B},        {"rlca", N},
        {"ex af,af'", N},   {"add hl,bc", N},       {"ld a,(bc)", N},         {"dec bc", N},
        {"inc c", N},       {"dec c", N},           {"ld c,%02xh", B},        {"rrca", N},
        {"djnz %04xh", R},  {"ld de,%02x%02xh", W}, {"ld (de),a", N},         {"inc de", N},
        {"inc d", N},       {"dec d", N},           {"ld d,%02xh", B},        {"rla", N},
        {"jr %04xh", R},    {"add hl,de", N},       {"ld a,(de)", N},         {"dec de", N},
        {"inc e", N},       {"dec e", N},           {"ld e,%02xh", B},        {"rra", N},
        {"jr nz,%04xh", R}, {"ld hl,%02x%02xh", W}, {"ld (%02x%02xh),hl", W}, {"inc hl", N},
        {"inc h", N},       {"dec h", N},           {"ld h,%02xh", B},        {"daa", N},
        {"jr z,%04xh", R},  {"add hl,hl", N},       {"ld hl,(%02x%02xh)", W}, {"dec hl", N},
        {"inc l", N},       {"dec l", N},           {"ld l,%02xh", B},        {"cpl", N},
        {"jr nc,%04xh", R}, {"ld sp,%02x%02xh", W}, {"ld (%02x%02xh),a", W},  {"inc sp", N},
        {"inc (hl)", N},    {"dec (hl)", N},        {"ld (hl),%02xh", B},     {"scf", N},
        {"jr c,%04xh", R},  {"add hl,sp", N},       {"ld a,(%02x%02xh)", W},  {"dec sp", N},
        {"inc a", N},       {"dec a", N},           {"ld a,%02xh", B},        {"ccf", N},
    }};
    for (int i = 0; i < 128; ++i) t[0x40 + i] = {kRegisterTexts[i].s, N};
    // clang-format off
    const DisEntry high[64] = {
        {"ret nz", N}, {"pop bc", N}, {"jp nz,%02x%02xh", W}, {"jp %02x%02xh", W},
        {"call nz,%02x%02xh", W}, {"push bc", N}, {"add a,%02xh", B}, {"rst 0", N},
        {"ret z", N}, {"ret", N}, {"jp z,%02x%02xh", W}, {nullptr, kMinorCB},
        {"call z,%02x%02xh", W}, {"call %02x%02xh", W}, {"adc a,%02xh", B}, {"rst 8", N},
        {"ret nc", N}, {"pop de", N}, {"jp nc,%02x%02xh", W}, {"out (%02xh),a", B},
        {"call nc,%02x%02xh", W}, {"push de", N}, {"sub %02xh", B}, {"rst 10h", N},
        {"ret c", N}, {"exx", N}, {"jp c,%02x%02xh", W}, {"in a,(%02xh)", B},
        {"call c,%02x%02xh", W}, {nullptr, kMinorDD}, {"sbc a,%02xh", B}, {"rst 18h", N},
        {"ret po", N}, {"pop hl", N}, {"jp po,%02x%02xh", W}, {"ex (sp),hl", N},
        {"call po,%02x%02xh", W}, {"push hl", N}, {"and %02xh", B}, {"rst 20h", N},
        {"ret pe", N}, {"jp (hl)", N}, {"jp pe,%02x%02xh", W}, {"ex de,hl", N},
        {"call pe,%02x%02xh", W}, {nullptr, kMinorED}, {"xor %02xh", B}, {"rst 28h", N},
        {"ret p", N}, {"pop af", N}, {"jp p,%02x%02xh", W}, {"di", N},
        {"call p,%02x%02xh", W}, {"push af", N}, {"or %02xh", B}, {"rst 30h", N},
        {"ret m", N}, {"ld sp,hl", N}, {"jp m,%02x%02xh", W}, {"ei", N},
        {"call m,%02x%02xh", W}, {nullptr, kMinorFD}, {"cp %02xh", B}, {"rst 38h", N},
    };
    // clang-format on
    for (int i = 0; i < 64; ++i) t[0xC0 + i] = high[i];
    return t;
}

// Six tables of 256 entries laid end to end. An entry sits at table * 256 + byte, the same sum
// decode() uses.
constexpr std::array<DisEntry, 6 * 256> make_minor() {
    std::array<DisEntry, 6 * 256> t{};
    auto sub = [&t](int table, int byte) -> DisEntry& { return t[table * 256 + byte]; };
    // Fills first so that the rows can overwrite after: CB and the two indexed bit tables are
    // complete here, while DD, ED and FD start as gaps. Running this loop after the row loops
    // would wipe out the real instructions.
    for (int b = 0; b < 256; ++b) {
        sub(kMinorCB, b) = {kCbTexts[b].s, kDisNoOperand};
        sub(kMinorDD, b) = kIndexGap;
        sub(kMinorED, b) = kGap;
        sub(kMinorFD, b) = kIndexGap;
        sub(kMinorDDCB, b) = {kDdCbTexts[b].s, kDisIndexedBit};
        sub(kMinorFDCB, b) = {kFdCbTexts[b].s, kDisIndexedBit};
    }
    for (size_t i = 0; i < kIndexRowCount; ++i) {
        // One row feeds both tables, which keeps IX and IY alike in opcode and kind; the text
        // alone differs.
        const Row& row = kIndexRows[i];
        sub(kMinorDD, row.opcode) = {row.format, row.kind};
        sub(kMinorFD, row.opcode) = {kIyTexts[i].s, row.kind};
    }
    // CB after DD or FD is a second prefix, marked by the null format. Without these two entries
    // the gap from the loop above would remain, and the indexed bit tables would not be reached.
    sub(kMinorDD, 0xCB) = {nullptr, kMinorDDCB};
    sub(kMinorFD, 0xCB) = {nullptr, kMinorFDCB};
    for (const Row& row : kEdRows) sub(kMinorED, row.opcode) = {row.format, row.kind};
    return t;
}

// Every format's conversions must match what its kind passes: %02x per byte value,
// %04x for a jump target.
constexpr bool format_fits_kind(const DisEntry& e) {
    // A prefix has to name one of the six sub-tables, since decode() multiplies its kind into an
    // index. The range test relies on kMinorCB and kMinorFDCB being the lowest and the highest
    // table number.
    if (e.format == nullptr) return e.kind >= kMinorCB && e.kind <= kMinorFDCB;
    int bytes = 0, targets = 0;
    for (const char* p = e.format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        // A conversion is compared as four characters, so a percent sign followed by another form,
        // even a doubled one, is refused.
        const std::string_view conv(p, 4);
        if (conv == "%02x")
            ++bytes;
        else if (conv == "%04x")
            ++targets;
        else
            return false;
        // Together with the loop's own increment this passes over the four characters of the
        // conversion.
        p += 3;
    }
    // The counts mirror the switch in disassemble_line(): a word is printed as two separate bytes,
    // and an indexed store of a constant as displacement and byte. A new kind needs a case in both
    // places; used in a table without one here, it falls into the default and stops the build.
    switch (e.kind) {
        case kDisNoOperand:
        case kDisUndefinedIndex: return bytes == 0 && targets == 0;
        case kDisByte:
        case kDisIndexedBit: return bytes == 1 && targets == 0;
        case kDisWord:
        case kDisIndexByte: return bytes == 2 && targets == 0;
        case kDisRelative: return bytes == 0 && targets == 1;
        default: return false;
    }
}

// A template because `major` and `minor` differ in size; the static_asserts below run it over both
// while compiling.
template <size_t N>
constexpr bool all_formats_fit(const std::array<DisEntry, N>& table) {
    for (const DisEntry& e : table)
        if (!format_fits_kind(e)) return false;
    return true;
}

// The null test has to come first: a string_view must not be built from a null pointer, and prefix
// slots hold one.
constexpr bool same_text(const char* a, std::string_view b) {
    return a != nullptr && std::string_view(a) == b;
}

}  // namespace

// The gap entries in `minor` share this one array as their format.
constexpr char undefined[] = "undefined";
constexpr std::array<DisEntry, 256> major = make_major();
constexpr std::array<DisEntry, 6 * 256> minor = make_minor();

// disassemble_line() hands these formats to snprintf() with the compiler's format warning switched
// off, so a mismatch between format and arguments has to be caught here.
static_assert(all_formats_fit(major));
static_assert(all_formats_fit(minor));
// Spot checks on the generated texts: the halt exception, the register fields, the rewriting of IX
// to IY, and the indexed bit forms that copy to a register or carry the mark. A slip in a
// builder's index arithmetic shows up here at build time.
static_assert(same_text(major[0x76].format, "halt"));
static_assert(same_text(major[0x41].format, "ld b,c"));
static_assert(same_text(major[0x9E].format, "sbc a,(hl)"));
static_assert(same_text(major[0xBF].format, "cp a"));
static_assert(same_text(minor[kMinorCB * 256 + 0x36].format, "slia (hl)"));
static_assert(same_text(minor[kMinorCB * 256 + 0xBE].format, "res 7,(hl)"));
static_assert(same_text(minor[kMinorFD * 256 + 0x21].format, "ld iy,%02x%02xh"));
static_assert(same_text(minor[kMinorFD * 256 + 0x24].format, "inc iyh"));
static_assert(same_text(minor[kMinorDDCB * 256 + 0x00].format, "ld b,rlc (ix+%02xh)"));
static_assert(same_text(minor[kMinorFDCB * 256 + 0x47].format, "bit 0,(iy+%02xh)  ;undoc equiv"));
static_assert(same_text(minor[kMinorFDCB * 256 + 0xFF].format, "ld a,set 7,(iy+%02xh)"));

namespace {

// `entry` points into `major` or `minor`, so its address also tells which table the instruction
// came from. `length` is counted from the first prefix byte.
struct Decoded {
    const DisEntry* entry;
    uint16_t operands;  // address of the first byte after the opcode
    int length;
};

// Follows up to two prefixes to the entry that describes the instruction. The casts to 16 bits
// make an instruction at the end of memory continue at 0000.
Decoded decode(uint16_t address) {
    const DisEntry* e = &major[mem_peek(address)];
    uint16_t p = static_cast<uint16_t>(address + 1);
    int consumed = 1;
    if (e->format == nullptr) {
        // In a prefix entry the kind is the number of the sub-table, and the next byte picks the
        // row in it.
        e = &minor[e->kind * 256 + mem_peek(p)];
        p = static_cast<uint16_t>(p + 1);
        consumed = 2;
        if (e->format == nullptr) {  // DD CB d op, FD CB d op: the displacement first
            // For DD CB 05 46 at 6000 the row is picked by the byte at 6003, not by the 05 at
            // 6002. `operands` ends up as 6004, past the last byte, so disassemble_line() goes
            // back two bytes for the displacement.
            e = &minor[e->kind * 256 + mem_peek(static_cast<uint16_t>(p + 1))];
            p = static_cast<uint16_t>(p + 2);
            consumed = 4;
        }
    }
    // The low byte of a kind is a signed number added to the bytes consumed so far, so a kind can
    // lengthen an instruction by its operands or make it shorter than what was read. Kinds are
    // therefore not free numbers: the low byte of a new one changes the length.
    return {e, p, static_cast<int8_t>(e->kind & 0xFF) + consumed};
}

}  // namespace

// debugger_step_over() finds the instruction after a call with this, and memory_access() tells
// fetched bytes from data by it, so a wrong length upsets stepping and watchpoints as well as
// listings.
int dis_length(uint16_t address) {
    return decode(address).length;
}

// Finds the address an instruction refers to, if its text shows one; otherwise returns false and
// leaves `target` as it was. Addresses held in registers, as in "jp (hl)", are not looked up.
bool dis_operand_address(uint16_t address, uint16_t& target) {
    const Decoded d = decode(address);
    const uint16_t p = d.operands;
    const uint8_t opcode = mem_peek(address);
    if (d.entry == &major[opcode] && (opcode & 0xC7) == 0xC7) {  // RST n
        // The restart address stands in bits 3-5 of the opcode, already in place: DF & 38 is 18.
        target = opcode & 0x38;
        return true;
    }
    if (d.entry->kind == kDisRelative) {
        // The displacement is signed and counts from the byte after itself. For 10 FE at 6000, p
        // is 6001 and 6001 + 1 - 2 is 6000, a jump onto itself. disassemble_line() uses the same
        // sum, so label and printed address agree.
        target = static_cast<uint16_t>(p + 1 + static_cast<int8_t>(mem_peek(p)));
        return true;
    }
    if (d.entry->kind != kDisWord) return false;
    // A word is an address where it is jumped to, called, read or written; elsewhere
    // (ld hl,0000h) a number.
    const std::string_view format = d.entry->format;
    // The decision rests on the wording of the formats: jumps and calls by how they begin, memory
    // operands by the word in brackets. "ld hl,(%02x%02xh)" passes and "ld hl,%02x%02xh" does not,
    // so rewording a table text can change which labels are shown.
    const bool address_of_code = format.starts_with("jp ") || format.starts_with("call ");
    if (!address_of_code && format.find("(%02x%02xh)") == std::string_view::npos) return false;
    target = static_cast<uint16_t>(mem_peek(p) | mem_peek(static_cast<uint16_t>(p + 1)) << 8);
    return true;
}

std::string dis_names(uint16_t address) {
    const std::string_view own = symbol_for(address);
    uint16_t target = 0;
    // The label of the instruction's own address gets a colon, that of its target none, giving
    // "start: key_scan", "start:" or "key_scan". With neither the result is empty, which
    // debugger_trace_line() tests for.
    const std::string_view named = dis_operand_address(address, target) ? symbol_for(target) : "";
    std::string names;
    if (!own.empty()) names.append(own).append(":");
    if (!own.empty() && !named.empty()) names += ' ';
    return names.append(named);
}

// Replaces the contents of `line` and returns the address of the next instruction, wrapped to 16
// bits, so that a caller can list on by passing the result back in.
uint16_t disassemble_line(uint16_t address, std::string& line) {
    const Decoded d = decode(address);
    const uint16_t p = d.operands;
    // Both values go to snprintf() whatever the format is. Arguments beyond its conversions are
    // ignored, so kinds without operands can leave them at 0.
    unsigned v0 = 0, v1 = 0;
    switch (d.entry->kind) {
        case kDisByte: v0 = mem_peek(p); break;
        case kDisWord:
            // Memory holds the low byte first but the text shows the high one first: the bytes 34
            // 12 print as 1234h.
            v0 = mem_peek(static_cast<uint16_t>(p + 1));
            v1 = mem_peek(p);
            break;
        case kDisRelative:
            v0 = static_cast<uint16_t>(p + 1 + static_cast<int8_t>(mem_peek(p)));
            break;
        case kDisIndexByte:
            v0 = mem_peek(p);
            v1 = mem_peek(static_cast<uint16_t>(p + 1));
            break;
        // In the indexed bit forms the displacement stands before the final opcode, so it lies
        // behind `p`, not at it.
        case kDisIndexedBit: v0 = mem_peek(static_cast<uint16_t>(p - 2)); break;
        default: break;
    }

    char text[256];
    // The leading blank is the gutter that debugger_trace_line() erases; changing its width would
    // shift the columns there.
    int at = std::snprintf(text, sizeof text, " %04X ", address);
    // Four cells of three characters, blank past the instruction's length, put the mnemonic after
    // 18 characters for short and long instructions alike.
    for (int i = 0; i < 4; ++i) {
        if (i < d.length)
            at += std::snprintf(text + at, sizeof text - at, "%02X ",
                                mem_peek(static_cast<uint16_t>(address + i)));
        else
            at += std::snprintf(text + at, sizeof text - at, "   ");
    }
    // The table's formats are checked against their kinds at compile time.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text + at, sizeof text - at, d.entry->format, v0, v1);
#pragma GCC diagnostic pop
    line.assign(text);
    return static_cast<uint16_t>(address + d.length);
}
