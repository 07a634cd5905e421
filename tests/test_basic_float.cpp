// BASIC's floating point (firmware/basic_float.asm), its routines called one at a
// time on the booted machine with numbers put into FAC and ARG, against the host's
// arithmetic: a result may differ from the exactly rounded one by one unit in the
// last of its 24 bits.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "test_basic.h"

namespace {

using namespace basic;

// Host doubles are converted by unpack and value to and from the layout the ROM keeps in FAC and
// ARG, and put and get move that layout through machine memory. A test stores its operands, lets
// call run one routine from a small stub in RAM, then looks at FAC, the flags, registers or a
// buffer. The machine is booted once for a test and shared by its cases, so a case has to set up
// whatever it depends on.
constexpr uint16_t kStub = 0x5000;  // CALL routine, then JR to itself
constexpr uint16_t kDone = kStub + 3;
constexpr uint16_t kCell = 0x5100;

// The value is mantissa * 2^(exponent - 152): 1.5 is mantissa 0xC00000 with exponent 129. An
// exponent of 0 means zero whatever the mantissa holds.
struct Unpacked {
    uint32_t mantissa = 0;  // 24 bits, the top one set unless zero
    uint8_t exponent = 0;   // bias 128, 0 for zero
    bool negative = false;
};

// frexp gives a fraction from 0.5 up to 1, so scaling it by 2^24 sets the top bit of the mantissa.
// Bits past the 24th are cut off, not rounded, and the exponent is not range checked: pass values
// that fit the format exactly.
Unpacked unpack(double v) {
    Unpacked u;
    if (v == 0) return u;
    int e = 0;
    const double f = std::frexp(std::fabs(v), &e);
    u.mantissa = static_cast<uint32_t>(std::ldexp(f, 24));
    u.exponent = static_cast<uint8_t>(e + 128);
    u.negative = v < 0;
    return u;
}

double value(const Unpacked& u) {
    if (u.exponent == 0) return 0;
    const double v = std::ldexp(u.mantissa, u.exponent - 128 - 24);
    return u.negative ? -v : v;
}

class Float : public Basic {
  protected:
    void SetUp() override {
        Basic::SetUp();
        boot_basic(2);
    }

    // Five bytes: the mantissa with its low byte first, the exponent, then the sign in bit 7 of a
    // byte of its own. The four-byte cells tested below are packed differently.
    static void put(uint16_t at, double v) {
        const Unpacked u = unpack(v);
        machine.memory[at] = u.mantissa & 0xFF;
        machine.memory[at + 1] = (u.mantissa >> 8) & 0xFF;
        machine.memory[at + 2] = (u.mantissa >> 16) & 0xFF;
        machine.memory[at + 3] = u.exponent;
        machine.memory[at + 4] = u.negative ? 0x80 : 0;
    }
    static Unpacked get(uint16_t at) {
        Unpacked u;
        u.exponent = machine.memory[at + 3];
        u.mantissa =
            machine.memory[at] | machine.memory[at + 1] << 8 | machine.memory[at + 2] << 16;
        u.negative = machine.memory[at + 4] & 0x80;
        return u;
    }
    static double fac() { return value(get(rom::sym("FAC"))); }

    // Calls the ROM routine with HL; false when it stopped at one of BASIC's errors
    // (the message is then on the screen) or did not come back.
    static bool call(const char* routine, uint16_t hl = 0, uint16_t de = 0) {
        const uint16_t at = rom::sym(routine);
        // 0xCD is CALL with the address low byte first, and 0x18 0xFE is JR to itself. A routine
        // that returns therefore stays at kDone, where the check between two slices finds it
        // however early it finished.
        machine.memory[kStub] = 0xCD;
        machine.memory[kStub + 1] = at & 0xFF;
        machine.memory[kStub + 2] = at >> 8;
        machine.memory[kDone] = 0x18;
        machine.memory[kDone + 1] = 0xFE;
        machine.z80_state.pc = kStub;
        // The stack starts afresh on each call, so one abandoned in an error leaves nothing behind
        // for the next.
        machine.z80_state.sp = rom::sym("BAS_STACK");
        machine.z80_state.hl = hl;
        machine.z80_state.de = de;
        const uint16_t report = rom::sym("report");
        // The number of slices is bounded, so a routine that never returns gives false instead of
        // hanging the test.
        for (int i = 0; i < 20000; ++i) {
            z80_run(100);
            if (machine.z80_state.pc == kDone) return true;
            if (machine.z80_state.pc == report) return false;
        }
        return false;
    }
    // F is the low byte of AF, with Z in bit 6 and carry in bit 0. Read them straight after call,
    // before another routine changes them.
    static bool zero_flag() { return machine.z80_state.af & 0x40; }
    static bool carry_flag() { return machine.z80_state.af & 0x01; }

    // One unit in the last place of a result of this size.
    static double ulp(double v) {
        int e = 0;
        std::frexp(v, &e);
        return std::ldexp(1.0, e - 24);
    }
};

// a goes to FAC and b to ARG, which makes the order matter: fsub is checked as a - b and fdiv as a
// / b.
struct Arithmetic {
    const char* routine;
    double a, b;
};

TEST_F(Float, ArithmeticIsRoundedTo24Bits) {
    // Among the edges are 16777215 + 1, which carries out of 24 bits, 1e10 + 1, where the 1 is far
    // below the last bit (worth 1024), and 1 - 0.999999, which cancels most leading bits.
    const Arithmetic cases[] = {
        {"fadd", 1, 2},
        {"fadd", 0.5, 0.25},
        {"fadd", 1, -1},
        {"fadd", 1e10, 1},
        {"fadd", -3.75, 1.25},
        {"fadd", 0, 7},
        {"fadd", 7, 0},
        {"fadd", 16777215, 1},
        {"fadd", 0.1f, 0.2f},
        {"fadd", 1, -0.999999f},
        {"fsub", 5, 3},
        {"fsub", 3, 5},
        {"fsub", 1e-3f, 1e-3f},
        {"fmul", 3, 4},
        {"fmul", -1.5, 2.5},
        {"fmul", 0.1f, 10},
        {"fmul", 1e20f, 1e-20f},
        {"fmul", 0, 5},
        {"fmul", 16777215, 16777215},
        {"fmul", 1.0f / 3, 3},
        {"fdiv", 1, 3},
        {"fdiv", 2, 3},
        {"fdiv", 10, 4},
        {"fdiv", -7, 2},
        {"fdiv", 1, 7},
        {"fdiv", 16777215, 3},
        {"fdiv", 0, 3},
        {"fdiv", 1e-20f, 1e10f},
        {"fdiv", 22, 7},
    };
    for (const Arithmetic& c : cases) {
        put(rom::sym("FAC"), c.a);
        put(rom::sym("ARG"), c.b);
        ASSERT_TRUE(call(c.routine)) << c.routine << " " << c.a << " " << c.b;
        const std::string name = c.routine;
        const double exact = name == "fadd"   ? c.a + c.b
                             : name == "fsub" ? c.a - c.b
                             : name == "fmul" ? c.a * c.b
                                              : c.a / c.b;
        const double got = fac();
        // When the exact result is zero, as in 1 + -1, the tolerance is 0 as well, so a tiny
        // remainder fails.
        EXPECT_LE(std::fabs(got - exact), exact == 0 ? 0 : ulp(exact))
            << c.routine << " " << c.a << " " << c.b << " gave " << got;
        // value() would read a mantissa with leading zero bits correctly too, so the top bit needs
        // a check of its own.
        if (got != 0) {
            EXPECT_GE(get(rom::sym("FAC")).mantissa, 0x800000u) << "normalized";
        }
    }
}

// The largest exponent, 255, reaches just under 2^127, about 1.7E38, and the smallest nonzero
// value is 2^-128, about 2.9E-39. So 1E39 stops with an error, while 1E-60 and 1E-40 quietly
// become 0.
TEST_F(Float, ResultsPastTheRangeAreErrorsAndBelowItZero) {
    put(rom::sym("FAC"), 1e38f);
    put(rom::sym("ARG"), 10);
    EXPECT_FALSE(call("fmul"));
    EXPECT_EQ(row(cursor_y() - 1), "Túlcsordulás");
    put(rom::sym("FAC"), 1);
    put(rom::sym("ARG"), 0);
    EXPECT_FALSE(call("fdiv"));
    EXPECT_EQ(row(cursor_y() - 1), "Osztás nullával");
    put(rom::sym("FAC"), 1e-30f);
    put(rom::sym("ARG"), 1e-30f);
    ASSERT_TRUE(call("fmul"));
    EXPECT_EQ(fac(), 0);
    put(rom::sym("FAC"), 1e-30f);
    put(rom::sym("ARG"), 1e10f);
    ASSERT_TRUE(call("fdiv"));
    EXPECT_EQ(fac(), 0);
    put(rom::sym("FAC"), 1.7e38f);
    put(rom::sym("ARG"), 1.7e38f);
    EXPECT_FALSE(call("fadd"));
}

TEST_F(Float, ComparesBySignAndSize) {
    const std::pair<double, double> cases[] = {
        {1, 2},   {2, 1},     {-1, 1},      {1, -1},         {-2, -1},
        {-1, -2}, {0, 1},     {0, -1},      {1, 0},          {-1, 0},
        {0, 0},   {3.5, 3.5}, {-3.5, -3.5}, {1.0000001f, 1}, {1e-20f, 1e20f},
    };
    // Z means equal and carry means FAC is below ARG; carry is not checked for equal numbers. The
    // pairs of negatives matter because the larger magnitude is the smaller number: -2 against -1
    // must set carry.
    for (const auto& [a, b] : cases) {
        put(rom::sym("FAC"), a);
        put(rom::sym("ARG"), b);
        ASSERT_TRUE(call("fcmp"));
        EXPECT_EQ(zero_flag(), a == b) << a << " " << b;
        if (a != b) {
            EXPECT_EQ(carry_flag(), a < b) << a << " " << b;
        }
    }
}

TEST_F(Float, WholeNumbersInAndOut) {
    for (const int n : {0, 1, -1, 2, 255, 256, -256, 12345, 32767, -32767, -32768}) {
        ASSERT_TRUE(call("fac_of_int", static_cast<uint16_t>(n)));
        EXPECT_EQ(fac(), n);
        // FAC still holds what fac_of_int made, while call sets HL to 0, so a nonzero number can
        // only return through FAC.
        ASSERT_TRUE(call("fac_to_int"));
        EXPECT_FALSE(carry_flag()) << n;
        EXPECT_EQ(static_cast<int16_t>(machine.z80_state.hl), n);
    }
    // Carry reports both a fraction and a number out of range. 32768 and -32769 lie one step
    // outside the limits, and HL is not looked at here.
    for (const double v : {0.5, -0.5, 1.5, 32768.0, -32769.0, 65536.0, 1e10, 100.25}) {
        put(rom::sym("FAC"), v);
        ASSERT_TRUE(call("fac_to_int"));
        EXPECT_TRUE(carry_flag()) << v << " is no 16-bit whole number";
    }
}

TEST_F(Float, TruncationTowardsZero) {
    // 8388607.5 uses all 24 bits with the half in the last one, so just that bit must go. 1e10 has
    // no bits below one and must come back unchanged.
    const std::pair<double, double> cases[] = {
        {3.75, 3},
        {-3.75, -3},
        {0.5, 0},
        {-0.5, 0},
        {1, 1},
        {1e10, 1e10},
        {16777215, 16777215},
        {8388607.5, 8388607},
        {0, 0},
        {2.5e-30f, 0},
        {-1234.5, -1234},
    };
    for (const auto& [v, whole] : cases) {
        put(rom::sym("FAC"), v);
        ASSERT_TRUE(call("fac_trunc"));
        EXPECT_EQ(fac(), whole) << v;
        // Z clear tells the caller that something was lost: 3.75 becomes 3 with Z clear, 1 stays 1
        // with Z set.
        EXPECT_EQ(!zero_flag(), v != whole) << v << ": a fraction was cut off";
    }
}

// A float cell holds the mantissa's bytes with the sign in the top one and the
// exponent last; a whole 16-bit number goes into a cell as one, its exponent byte 0.
TEST_F(Float, CellsHoldFloatsAndWholeNumbers) {
    struct Case {
        double v;
        uint8_t bytes[4];
    };
    // The mantissa's top bit is implied, which frees its place for the sign: -1.5 has 0xC00000,
    // loses that bit to give 0x40, and the sign makes it 0xC0. 40000 is whole but above 32767, so
    // it stays a float.
    const Case cases[] = {
        {0.5, {0x00, 0x00, 0x00, 0x80}},   {1.5, {0x00, 0x00, 0x40, 0x81}},
        {-1.5, {0x00, 0x00, 0xC0, 0x81}},  {0.1f, {0xCD, 0xCC, 0x4C, 0x7D}},
        {3, {0x03, 0x00, 0x00, 0x00}},     {-2, {0xFE, 0xFF, 0x00, 0x00}},
        {40000, {0x00, 0x40, 0x1C, 0x90}}, {0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        put(rom::sym("FAC"), c.v);
        // A nonzero byte here proves that fac_pack writes the exponent 0 of a whole number itself.
        machine.memory[kCell + 3] = 0xAA;
        ASSERT_TRUE(call("fac_pack", 0, kCell));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(machine.memory[kCell + i], c.bytes[i]) << c.v << " byte " << i;
        // 99 is none of the cases, so a fac_unpack that leaves FAC alone is noticed.
        put(rom::sym("FAC"), 99);
        ASSERT_TRUE(call("fac_unpack", kCell));
        // VTYPE tells where the number went: with 2 it is read from FAC, otherwise from HL.
        if (machine.memory[rom::sym("VTYPE")] == 2)
            EXPECT_EQ(fac(), c.v);
        else
            EXPECT_EQ(static_cast<int16_t>(machine.z80_state.hl), c.v);
    }
}

// Numbers print as PC-BASIC, a reimplementation of GW-BASIC, prints the same single
// precision values (checked against it), without the space after them. (Past 10 powers
// of ten from 1 the scaling rounds more than once, and 1E-30 may print as 9.999999E-31.)
TEST_F(Float, PrintsAsMicrosoftBasic) {
    // Up to seven digits print plainly: 9999999 does, 1e7 does not. Below one, .0001234 fits in
    // seven decimals but .00001234 does not. Don't regenerate these strings with the host's
    // formatting: 1/3 is expected as .3333334, where rounding the float to seven digits gives
    // .3333333.
    const std::pair<float, const char*> cases[] = {
        {1.5f, " 1.5"},
        {-1.5f, "-1.5"},
        {0.5f, " .5"},
        {-0.5f, "-.5"},
        {100.25f, " 100.25"},
        {1e7f, " 1E+07"},
        {1e6f, " 1000000"},
        {16777216.0f, " 1.677722E+07"},
        {0.0001f, " .0001"},
        {0.00001f, " .00001"},
        {0.00001234f, " 1.234E-05"},
        {0.0001234f, " .0001234"},
        {1e-10f, " 1E-10"},
        {1.5e20f, " 1.5E+20"},
        {123456.7f, " 123456.7"},
        {-0.001234567f, "-1.234567E-03"},
        {3.141593f, " 3.141593"},
        {6.666667e-21f, " 6.666667E-21"},
        {99999.99f, " 99999.99"},
        {1234.5f, " 1234.5"},
        {0.1f, " .1"},
        {0.7f, " .7"},
        {9999999.0f, " 9999999"},
        {8388608.0f, " 8388608"},
        {12345678.0f, " 1.234568E+07"},
        {1e30f, " 1E+30"},
        {1.0f / 3, " .3333334"},
        {2.0f / 3, " .6666667"},
        {1.0f / 7, " .1428572"},
        {22.0f / 7, " 3.142857"},
        {40000.0f, " 40000"},
        {0.0f, " 0"},
    };
    const uint16_t text = 0x5200;
    for (const auto& [v, shown] : cases) {
        put(rom::sym("FAC"), v);
        // The buffer begins with a length byte that grows as characters arrive, so it must be zero
        // before each number. W4 points at the buffer and OUTVEC sends the output to str_sink.
        machine.memory[text] = 0;
        machine.memory[rom::sym("W4")] = text & 0xFF;
        machine.memory[rom::sym("W4") + 1] = text >> 8;
        const uint16_t sink = rom::sym("str_sink");
        machine.memory[rom::sym("OUTVEC")] = sink & 0xFF;
        machine.memory[rom::sym("OUTVEC") + 1] = sink >> 8;
        ASSERT_TRUE(call("print_float")) << v;
        const std::string got(reinterpret_cast<const char*>(&machine.memory[text + 1]),
                              machine.memory[text]);
        EXPECT_EQ(got, shown) << v;
    }
}

// Decimal numbers are read to within one unit of the last bit of the nearest float;
// the text after them stays.
TEST_F(Float, ReadsDecimalNumbers) {
    // "1.5E" has no digits after its E, yet the E counts as read: DE must end up four characters
    // on, with the value 1.5.
    const std::pair<const char*, double> cases[] = {
        {"0", 0},
        {"7", 7},
        {"12345", 12345},
        {"65535", 65535},
        {"3.5", 3.5},
        {".5", 0.5},
        {"1.", 1},
        {"3.14159", 3.14159},
        {"3.14159265", 3.14159265},
        {"0.1", 0.1},
        {"1E3", 1e3},
        {"1e-3", 1e-3},
        {"2.5E+20", 2.5e20},
        {"1E-38", 1e-38},
        {"123456789", 123456789},
        {"0.000123", 0.000123},
        {"1.5E", 1.5},
        {"9.9", 9.9},
    };
    const uint16_t text = 0x5300;
    for (const auto& [typed, v] : cases) {
        // The colon gives the number something to stop at, and the loop below also writes a
        // closing zero.
        const std::string with_tail = std::string(typed) + ":";
        for (size_t i = 0; i <= with_tail.size(); ++i)
            machine.memory[text + i] = i < with_tail.size() ? with_tail[i] : 0;
        put(rom::sym("FAC"), 99);
        ASSERT_TRUE(call("fin", 0, text)) << typed;
        EXPECT_FALSE(carry_flag()) << typed;
        // fin takes the text's address in DE and must leave DE on the colon, neither before it nor
        // past it.
        EXPECT_EQ(machine.z80_state.de, text + std::strlen(typed)) << typed;
        EXPECT_LE(std::fabs(fac() - v), v == 0 ? 0 : ulp(v)) << typed << " read as " << fac();
    }
    // Text without a digit returns normally with carry set, unlike 1E99 below, which ends in an
    // error and does not return.
    machine.memory[text] = 'X';
    ASSERT_TRUE(call("fin", 0, text));
    EXPECT_TRUE(carry_flag()) << "no digit";
    machine.memory[text] = '1';
    machine.memory[text + 1] = 'E';
    machine.memory[text + 2] = '9';
    machine.memory[text + 3] = '9';
    machine.memory[text + 4] = 0;
    EXPECT_FALSE(call("fin", 0, text)) << "1E99 is past the largest number";
}

}  // namespace
