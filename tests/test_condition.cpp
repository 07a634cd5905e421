// Conditions as the runner, the dialog and the debugging server read them: what each
// form means on a known machine, and what each mistake is told.
#include <gtest/gtest.h>

#include <string>

#include "condition.h"
#include "machine_fixture.h"
#include "symbols.h"

namespace {

// The tests here share one set of registers and memory bytes, laid down in SetUp, and the truths
// expected in the tables follow from them: changing a value means checking the cases again. A text
// goes through condition_parse first, which fills a Condition or an error, and condition_holds
// then judges the parsed form against the machine.
class ConditionTest : public MachineTest {
  protected:
    void SetUp() override {
        // The base set-up goes first, so the values below are laid over whatever state it leaves.
        MachineTest::SetUp();
        Z80State& r = machine.z80_state;
        r.af = 0x1241;  // A 12, F: Z and C set, S, P/V, H and N clear
        r.bc = 0x3456;
        // Zero lets DE-1=FFFF show that sums wrap at 16 bits.
        r.de = 0x0000;
        r.hl = 0x7000;
        r.ix = 0xAB00;
        r.sp = 0x7F00;
        r.pc = 0x6003;
        r.af_alt = 0xFFFF;
        // Words lie low byte first. 7000 and 7001 hold AA 01, so (HL) is AA while W(HL) is 01AA;
        // the 34 12 at the stack pointer reads as W(SP)=1234.
        machine.memory[0x7000] = 0xAA;
        machine.memory[0x7001] = 0x01;
        machine.memory[0x7F00] = 0x34;
        machine.memory[0x7F01] = 0x12;
        // With 11 here, (4002)>10 holds and (4002)>11 does not, which tells > from >=.
        machine.memory[0x4002] = 0x11;
    }

    // A text that does not parse is reported with the parser's message, but the call goes on to
    // judge the Condition as it is: EXPECT does not return, and ASSERT cannot be used in a
    // function that returns a value. The access matters to texts that name VALUE or ADDRESS; the
    // others leave it empty.
    static bool holds(const char* text, ConditionFor use = ConditionFor::Breakpoint,
                      ConditionAccess access = {}) {
        Condition c;
        std::string error;
        EXPECT_TRUE(condition_parse(text, c, error, use)) << error;
        return condition_holds(c, access);
    }
};

TEST_F(ConditionTest, FormsAndWhatTheyMean) {
    uint16_t scan = 0;
    // The label must be known, or the cases that name it would fail to parse. Its value is not
    // checked: those cases have it on both sides or add and subtract it, so they hold wherever it
    // lies.
    ASSERT_TRUE(symbol_value("key_scan", scan));
    struct Case {
        const char* text;
        bool holds;
    };
    // Numbers are hexadecimal, and the place of a name decides its meaning: C=56 compares the
    // register, !C tests the carry. P is false although S is clear, because it means the P/V bit,
    // not a plus sign. Masks bind closer than comparisons, unlike & in C++: A&0F=2 is (12 & 0F) =
    // 2.
    const Case cases[] = {
        // The simple forms, as before.
        {"A=12", true},
        {"a = 12", true},
        {"A=0", false},
        {"(4002)>10", true},
        {"(4002)>11", false},
        {"(HL)<>FF", true},
        {"(HL)>=A9", true},
        {"BC>=4000", false},
        {"BC=3456", true},
        {"C=56", true},  // C where a number is meant: the register
        {"A==12", true},
        {"A!=12", false},
        {"HL<=7000", true},
        {"HL<7000", false},
        // Flags, their negations, C and H as flags where a truth is meant.
        {"Z", true},
        {"C", true},
        {"NZ", false},
        {"NC", false},
        {"!C", false},
        {"S", false},
        {"NS", true},
        {"P", false},
        {"PO", true},
        {"V || PE", false},
        {"H", false},
        {"N", false},
        {"Z=1", true},
        {"S=0", true},
        // Logic and brackets, loosest first.
        {"Z && C", true},
        {"Z && !C", false},
        {"!Z || C", true},
        {"A=0 || B=34 && C=56", true},
        {"(A=0 || B=34) && C=0", false},
        {"!(A=0)", true},
        {"((Z))", true},
        // Arithmetic and masks on 16 bits.
        {"A+1=13", true},
        {"HL-1=6FFF", true},
        {"DE-1=FFFF", true},
        {"(HL&FF00)=AA", true},  // brackets around a number read the byte there
        {"A&0F=2", true},
        {"A|1=13", true},
        {"-1=FFFF", true},
        {"B+C=8A", true},
        {"(HL+1)=1", true},
        // Reads: bytes and words, labels for addresses.
        {"W(SP)=1234", true},
        {"w(hl)=01AA", true},
        {"(SP)=34", true},
        {"(key_scan)=(key_scan)", true},
        {"PC+key_scan-key_scan=6003", true},
        {"$10=10", true},
        {"0x10=10h", true},
        // The rest of the registers.
        {"AF'=FFFF", true},
        {"IXH=AB && IXL=0", true},
        {"IX=AB00", true},
        {"SP=7F00 && PC=6003", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(holds(c.text), c.holds);
    }
    (void)scan;
}

TEST_F(ConditionTest, AWatchpointsConditionSeesTheAccess) {
    // An access is written as address, then value. Memory is still that of SetUp, so
    // VALUE=(ADDRESS) with 7000 and AA compares AA with the byte read at 7000.
    const struct {
        const char* text;
        ConditionAccess access;
        bool holds;
    } cases[] = {
        {"VALUE=0", {0x5100, 0x00}, true},
        {"VALUE=0", {0x5100, 0x01}, false},
        {"value>7F && ADDRESS>=5100", {0x5100, 0x80}, true},
        {"ADDRESS=5101", {0x5100, 0x80}, false},
        {"VALUE=(ADDRESS)", {0x7000, 0xAA}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(holds(c.text, ConditionFor::Watchpoint, c.access), c.holds);
    }
}

// Each mistake with the message the runner prints after "--break: " and the dialog shows
// under "Hibás feltétel: ...".
TEST_F(ConditionTest, MistakesAreToldExactly) {
    // Positions count from 1 with blanks included: the ";" of "A=1 ; B" is at 5. Apart from the
    // one for the empty text, the messages end by quoting the condition. A number too wide for the
    // other side is a mistake, not a false comparison: A=100 is refused since A cannot exceed FF.
    const struct {
        const char* text;
        ConditionFor use;
        const char* error;
    } cases[] = {
        {"", ConditionFor::Breakpoint, "an empty condition"},
        {"A", ConditionFor::Breakpoint,
         "A is a number, not a condition: compare it, as A=0 (in \"A\")"},
        {"Q=1", ConditionFor::Breakpoint,
         "Q is no register, flag, label or hexadecimal number (0-FFFF) (in \"Q=1\")"},
        {"A=100", ConditionFor::Breakpoint, "A has 8 bits: 0100 is more than FF (in \"A=100\")"},
        {"(HL)=1FF", ConditionFor::Breakpoint,
         "the byte has 8 bits: 01FF is more than FF (in \"(HL)=1FF\")"},
        {"(B)=1", ConditionFor::Breakpoint,
         "(B): only a register pair or a number holds an address (in \"(B)=1\")"},
        {"=5", ConditionFor::Breakpoint, "a value is wanted at 1, not \"=\" (in \"=5\")"},
        {"HL=10000", ConditionFor::Breakpoint,
         "10000 is no register, flag, label or hexadecimal number (0-FFFF) (in \"HL=10000\")"},
        {"(4000=1", ConditionFor::Breakpoint, "the \"(\" at 1 has no \")\" (in \"(4000=1\")"},
        {"A==", ConditionFor::Breakpoint,
         "the condition ends where a value is wanted (in \"A==\")"},
        {"A=1)", ConditionFor::Breakpoint, "\")\" at 4 follows a whole condition (in \"A=1)\")"},
        {"A=1=1", ConditionFor::Breakpoint,
         "two comparisons in a row at 4: join them with && or || (in \"A=1=1\")"},
        {"A+1", ConditionFor::Breakpoint,
         "a sum or a mask is a number, not a condition: compare it (in \"A+1\")"},
        {"(A=1)+1=2", ConditionFor::Breakpoint,
         "a condition is no number: a comparison cannot stand where a number is wanted (in "
         "\"(A=1)+1=2\")"},
        {"A=1 ; B", ConditionFor::Breakpoint,
         "\";\" at 5 is no part of a condition (in \"A=1 ; B\")"},
        {"VALUE=0", ConditionFor::Breakpoint,
         "VALUE is known only to a watchpoint's condition (in \"VALUE=0\")"},
        {"W(SP)", ConditionFor::Breakpoint,
         "W(...) is a number, not a condition: compare it (in \"W(SP)\")"},
        {"-Z", ConditionFor::Breakpoint, "a negative number is no condition (in \"-Z\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Condition parsed;
        std::string error;
        EXPECT_FALSE(condition_parse(c.text, parsed, error, c.use));
        // The whole message is compared, so a change of wording in the parser has to be made here
        // too.
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(ConditionTest, OutsizedTextsAreRefusedAndDeepNestingHasALimit) {
    Condition c;
    std::string error;
    // One character over the limit is enough. This message does not quote the text, unlike those
    // for shorter mistakes.
    EXPECT_FALSE(condition_parse(std::string(kConditionMostText + 1, 'A'), c, error));
    EXPECT_EQ(error, "a condition longer than 1000 characters");

    const auto nested = [](int depth) {
        return std::string(depth, '(') + "A=1" + std::string(depth, ')');
    };
    // The limit on depth may lie anywhere from 30 up to 39 brackets without failing this test. A
    // chain of ! is limited as well, though it has no brackets.
    EXPECT_TRUE(condition_parse(nested(30), c, error)) << error;
    EXPECT_FALSE(condition_parse(nested(40), c, error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
    EXPECT_FALSE(condition_parse(std::string(200, '!') + "Z", c, error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;

    // A long flat condition runs on the fixed stack.
    std::string flat = "A=12";
    // This makes 61 comparisons in 484 characters: within the length limit and without nesting, so
    // neither limit may refuse it.
    for (int i = 0; i < 60; ++i) flat += " && A=12";
    ASSERT_TRUE(condition_parse(flat, c, error)) << error;
    EXPECT_TRUE(condition_holds(c));
}

}  // namespace
