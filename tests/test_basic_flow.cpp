// BASIC's control flow: where FOR, NEXT, GOTO, GOSUB and RETURN go on, across line
// ends, program edits and stops, typed at the whole machine.
#include "headless.h"
#include "test_basic.h"

namespace {

using namespace basic;

class Flow : public ProgramTable {};

TEST_P(Flow, RunsAsItShould) {
    run_program();
}

const ProgramCase kFlows[] = {
    {"LoopBodyOnTheLinesAfter",
     "10 FOR I=1 TO 3\n20 PRINT I;\n30 NEXT I\n40 PRINT \"K\"",
     {" 1 2 3K"}},
    {"LoopBodyAfterAColon",
     "10 PRINT \"A\";: FOR I=1 TO 2 : PRINT I;: NEXT   I  : PRINT \"K\"",
     {"A 1 2K"}},
    {"LoopStartedByThenBeforeElse",
     "10 IF 1 THEN FOR J=1 TO 2 ELSE PRINT \"E\"\n20 PRINT J;: NEXT J",
     {" 1 2"}},
    {"NextOfAnOuterLoopEndsTheInnerOne",
     "10 FOR I=1 TO 2: FOR J=1 TO 3\n20 IF J=2 THEN NEXT  I\n30 PRINT I;J;: NEXT J",
     {" 1 1 2 1 3 2", "NEXT FOR nélkül, 30. sor"}},
    {"NextOfAVariableNoLoopCounts", "10 FOR I=1 TO 2: NEXT J", {"NEXT FOR nélkül, 10. sor"}},
    {"NextOfAText", "10 FOR I=1 TO 2: NEXT A$", {"Típushiba, 10. sor"}},
    {"NextWithoutAnyLoop", "10 NEXT I", {"NEXT FOR nélkül, 10. sor"}},
    {"NextOfALongNameAndALetter",
     "10 FOR COUNT=1 TO 2: FOR K=1 TO 2: PRINT COUNT*10+K;: NEXT K,COUNT",
     {" 11 12 21 22"}},
    {"StepPastTheLargestNumber",
     "10 FOR I=32760 TO 32767 STEP 5: PRINT I;: NEXT: PRINT I",
     {" 32760 32765 32770"}},
    {"BoundsOfBothSigns",
     "10 FOR I=-2 TO 1: PRINT I;: NEXT\n20 FOR I=1 TO -1 STEP -1: PRINT I;: NEXT\n"
     "30 FOR I=-32768 TO 32767 STEP 16384: PRINT I;: NEXT",
     {"-2-1 0 1 1 0-1-32768-16384 0 16384"}},
    {"JumpsToComputedLines",
     "10 GOTO 20+10\n20 PRINT \"X\"\n30 N=40: GOSUB N : GOSUB 40 : ON 2 GOTO 50, 60\n"
     "40 PRINT \"G\";: RETURN\n50 END\n60 IF 0 THEN 50 ELSE GOTO 20-10+60 \n70 PRINT \"K\"",
     {"GGK"}},
    {"GosubFromInsideALoop",
     "10 FOR I=1 TO 3\n20 GOSUB 100\n30 NEXT I\n40 END\n100 PRINT I;: RETURN",
     {" 1 2 3"}},
};

INSTANTIATE_TEST_SUITE_P(Table, Flow, ::testing::ValuesIn(kFlows), case_name<>);

// A loop stopped by STOP goes on with CONT where it was; an edit ends it.
TEST_F(Basic, LoopGoesOnAfterStopUntilTheProgramChanges) {
    boot_basic(2);
    enter("10 FOR I=1 TO 3\n20 PRINT I;: IF I=2 THEN STOP\n30 NEXT");
    EXPECT_EQ(cmd("RUN"), (Lines{" 1 2", "Megállítva, 20. sor"}));
    EXPECT_EQ(cmd("CONT"), Lines{" 3"});
    EXPECT_EQ(cmd("RUN"), (Lines{" 1 2", "Megállítva, 20. sor"}));
    enter("40 PRINT \"K\"");
    EXPECT_EQ(cmd("CONT"), Lines{"Nem folytatható"});
    EXPECT_EQ(cmd("GOTO 30"), Lines{"NEXT FOR nélkül, 30. sor"});
}

// A loop or GOSUB begun in a typed line lives while that line runs, through the
// program lines it jumps to; a later line's NEXT or RETURN finds none, while a
// stopped program's own loops and GOSUBs stay for CONT.
struct TypedLineCase {
    const char* name;
    const char* program;
    std::vector<std::pair<const char*, Lines>> steps;  // typed, and the rows it prints
};

void PrintTo(const TypedLineCase& c, std::ostream* os) {
    *os << c.name;
}

class TypedLine : public Basic, public ::testing::WithParamInterface<TypedLineCase> {};

TEST_P(TypedLine, KeepsItsLoopsToItself) {
    boot_basic(2);
    enter(GetParam().program);
    for (const auto& [typed, rows] : GetParam().steps) EXPECT_EQ(cmd(typed, 300), rows) << typed;
}

const TypedLineCase kTypedLines[] = {
    {"NextOnTheNextLine", "", {{"FOR I=1 TO 3", {}}, {"NEXT I", {"NEXT FOR nélkül"}}}},
    {"NextWithoutAVariable",
     "",
     {{"FOR I=1 TO 3: PRINT I;", {" 1"}}, {"NEXT", {"NEXT FOR nélkül"}}}},
    {"NextInAProgramRun",
     "10 NEXT I",
     {{"FOR I=1 TO 3", {}}, {"RUN", {"NEXT FOR nélkül, 10. sor"}}}},
    {"NextInAProgramJumpedTo",
     "10 PRINT I;: NEXT I",
     {{"FOR I=1 TO 3", {}}, {"GOTO 10", {" 1", "NEXT FOR nélkül, 10. sor"}}}},
    {"LoopAfterAnError",
     "",
     {{"FOR I=1 TO 3: PRINT 1/0", {"Osztás nullával"}}, {"NEXT", {"NEXT FOR nélkül"}}}},
    {"ReturnOnTheNextLine",
     "100 PRINT \"S\": STOP: RETURN",
     {{"GOSUB 100: PRINT \"V\"", {"S", "Megállítva, 100. sor"}},
      {"RETURN", {"RETURN GOSUB nélkül"}}}},
    {"ReturnAfterCont",
     "100 PRINT \"S\": STOP: RETURN",
     {{"GOSUB 100: PRINT \"V\"", {"S", "Megállítva, 100. sor"}},
      {"CONT", {"RETURN GOSUB nélkül, 100. sor"}}}},
    {"WholeLoopInOneLine",
     "",
     {{"FOR I=1 TO 3: PRINT I;: NEXT I: PRINT \"K\"", {" 1 2 3K"}},
      {"NEXT I", {"NEXT FOR nélkül"}}}},
    {"GosubFromALoopInOneLine",
     "100 PRINT I;: RETURN",
     {{"FOR I=1 TO 3: GOSUB 100: NEXT I: PRINT \"K\"", {" 1 2 3K"}}}},
    {"LoopThroughAProgramLine",
     "100 FOR J=1 TO 2: PRINT I*10+J;: NEXT J: NEXT I",
     {{"FOR I=1 TO 2: GOTO 100", {" 11 12 21 22"}},
      {"GOTO 100", {" 31 32", "NEXT FOR nélkül, 100. sor"}}}},
    {"ContKeepsTheProgramsLoop",
     "10 FOR I=1 TO 3\n20 PRINT I;: IF I=2 THEN STOP\n30 NEXT",
     {{"RUN", {" 1 2", "Megállítva, 20. sor"}},
      {"FOR J=1 TO 2: PRINT J;: NEXT J", {" 1 2"}},
      {"FOR K=1 TO 2", {}},
      {"CONT", {" 3"}}}},
    {"ContKeepsTheProgramsGosub",
     "10 GOSUB 100: PRINT \"V\": END\n100 PRINT \"S\": STOP: RETURN\n200 PRINT \"G\": RETURN",
     {{"RUN", {"S", "Megállítva, 100. sor"}},
      {"GOSUB 200: PRINT \"D\"", {"G", "D"}},
      {"CONT", {"V"}}}},
};

INSTANTIATE_TEST_SUITE_P(Table, TypedLine, ::testing::ValuesIn(kTypedLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines jumped to are remembered by their numbers; every change to the program
// forgets them all, so a jump never goes where a line was.
class LineCache : public Basic, public ::testing::WithParamInterface<const char*> {
  protected:
    static bool forgotten() {
        const uint16_t slots = rom::sym("LINE_CACHE"), first = rom::sym("PROG_START");
        for (int i = 0; i < 8; ++i)
            if ((machine.memory[slots + 2 * i] | machine.memory[slots + 2 * i + 1] << 8) != first)
                return false;
        return true;
    }
};

TEST_P(LineCache, EveryChangeForgetsTheLines) {
    boot_basic(2);
    enter("10 GOSUB 40: GOTO 30\n20 END\n30 PRINT \"A\": END\n40 RETURN");
    EXPECT_EQ(cmd("RUN"), Lines{"A"});
    ASSERT_FALSE(forgotten()) << "the jumps were remembered";
    const std::string change = GetParam();
    if (change == "MON") {
        hit(rom::kF2);
        type("MON\n");
        ASSERT_TRUE(wait_prompt(20));
        type("V\n");
        ASSERT_TRUE(wait_ready(20));
    } else {
        cmd(change);
    }
    EXPECT_TRUE(forgotten());
}

INSTANTIATE_TEST_SUITE_P(Changes, LineCache,
                         ::testing::Values("25 PRINT", "20", "NEW", "CLEAR", "MON"),
                         [](const auto& info) { return "Change" + std::to_string(info.index); });

TEST_F(Basic, JumpsAfterTheProgramChanged) {
    boot_basic(2);
    enter("10 GOTO 30\n20 PRINT \"B\"\n30 PRINT \"A\"");
    EXPECT_EQ(cmd("RUN"), Lines{"A"});
    enter("20 PRINT \"HOSSZABB SOR\": GOTO 30");  // line 30 moves
    EXPECT_EQ(cmd("RUN"), Lines{"A"});
    enter("30");
    EXPECT_EQ(cmd("RUN"), Lines{"Nincs ilyen sor, 10. sor"});
    enter("30 PRINT \"C\"");
    EXPECT_EQ(cmd("RUN"), Lines{"C"});
    EXPECT_EQ(cmd("GOTO 30"), Lines{"C"});
    cmd("NEW");
    EXPECT_EQ(cmd("GOTO 30"), Lines{"Nincs ilyen sor"});
}

// GOSUB stopped inside its subroutine: CONT returns; after an edit it cannot.
TEST_F(Basic, ReturnAfterStopAndAnEdit) {
    boot_basic(2);
    enter("10 GOSUB 100: PRINT \"V\": END\n100 PRINT \"S\": STOP: RETURN");
    EXPECT_EQ(cmd("RUN"), (Lines{"S", "Megállítva, 100. sor"}));
    EXPECT_EQ(cmd("CONT"), Lines{"V"});
    EXPECT_EQ(cmd("RUN"), (Lines{"S", "Megállítva, 100. sor"}));
    enter("5 REM");
    EXPECT_EQ(cmd("CONT"), Lines{"Nem folytatható"});
    EXPECT_EQ(cmd("RETURN"), Lines{"RETURN GOSUB nélkül"});
}

// More lines jumped to than the cache has places: each jump lands on its line.
TEST_F(Basic, ManyJumpTargets) {
    boot_basic(2);
    constexpr int kLines = 20, kStride = 7;  // 7 and 20 share no factor: every line once
    std::string program = "1 FOR R=1 TO 2: GOTO 10\n";
    for (int n = 0; n < kLines; ++n) {
        const int next = (n + kStride) % kLines;
        program += std::to_string(10 * (n + 1)) + " PRINT CHR$(" + std::to_string(65 + n) + ");: ";
        program += next == 0 ? "NEXT R: END\n" : "GOTO " + std::to_string(10 * (next + 1)) + "\n";
    }
    enter(program);
    std::string once;
    for (int n = 0, k = 0; k < kLines; ++k, n = (n + kStride) % kLines) once += char('A' + n);
    EXPECT_EQ(cmd("RUN"), Lines{once + once});
}

// A Reset while INPUT waits stops at once, after the warm start's line; CONT asks again,
// in the line the program had jumped to too.
struct BreakCase {
    const char* name;
    const char* program;
    const char* stop;
};
class BreakAtInput : public Basic, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakAtInput, ContAsksAgain) {
    boot_basic(2);
    enter(GetParam().program);
    ASSERT_TRUE(break_at_input("RUN"));
    EXPECT_EQ(row(cursor_y() - 2), "Melegindítás - a memória megmaradt");
    EXPECT_EQ(row(cursor_y() - 1), GetParam().stop);
    hit(rom::kF2);
    type("CONT\n");
    frames(10);
    type("7\n");
    ASSERT_TRUE(wait_ready(20));
    EXPECT_EQ(row(cursor_y() - 1), " 7");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BreakAtInput,
    ::testing::Values(BreakCase{"InItsOwnLine", "10 PRINT \"A\"\n20 INPUT X\n30 PRINT X",
                                "Megszakítva, 20. sor"},
                      BreakCase{"InALineReachedByAJump",
                                "10 GOTO 30\n20 END\n30 PRINT \"A\": INPUT X\n40 PRINT X",
                                "Megszakítva, 30. sor"}),
    [](const auto& info) { return std::string(info.param.name); });

// A typed INPUT stopped by Reset names no line, not the line a program stopped in before.
TEST_F(Basic, BreakAtATypedInputNamesNoLine) {
    boot_basic(2);
    enter("10 INPUT X");
    ASSERT_TRUE(break_at_input("RUN"));
    EXPECT_EQ(row(cursor_y() - 1), "Megszakítva, 10. sor");
    ASSERT_TRUE(break_at_input("INPUT Y"));
    EXPECT_EQ(row(cursor_y() - 1), "Megszakítva");
}

}  // namespace
