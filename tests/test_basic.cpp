// BASIC in the system ROM, typed at on the whole machine: programs and what they
// print, line editing, error messages with line numbers, INPUT, PLOT, Break and CONT.
#include "test_basic.h"

#include "headless.h"
#include "typing.h"

namespace {

using namespace basic;

TEST_F(Basic, StartsWithTheProgramSpaceOfEachRamSize) {
    // The two sizes differ by 38629 - 14053 = 24576 bytes, exactly 24 KB, so the program space
    // grows by all the RAM added.
    boot_basic(2);
    EXPECT_EQ(row(2), "BASIC - 38629 bájt a programoknak");
    boot_basic(0);
    EXPECT_EQ(row(2), "BASIC - 14053 bájt a programoknak");
    // A number that is not negative is printed with a space in the place of its sign and nothing
    // after it, hence " 1 2 3".
    enter("10 FOR I=1 TO 3: PRINT I;: NEXT");
    EXPECT_EQ(cmd("RUN"), Lines{" 1 2 3"});
}

// A class of its own gives this table its own suite name; Fractions below does the same with the
// same base.
class Programs : public ProgramTable {};

TEST_P(Programs, PrintWhatTheyShould) {
    run_program();
}

const ProgramCase kPrograms[] = {
    {"Precedence",
     "10 A=2+3*4: B=(2+3)*4: C=-2*-3\n20 PRINT A;\" \";B;\" \";C;\" \";-7/2;\" \";-7 MOD 3;\" "
     "\";2-3-4",
     {" 14  20  6 -3.5 -1 -5"}},
    {"LogicAndComparisons",
     "10 PRINT 3<5;3=5;NOT 0;5 AND 3;5 OR 2;\" \";2<=2;3<>3;4>=5",
     {"-1 0-1 1 7 -1 0 0"}},
    {"ComparisonsWithASignOnTheRight",
     "10 A=2: B=-1\n20 PRINT A<-1;A>-B;B<+A;A=B+3;\" \";A<=B+3",
     {" 0-1-1-1 -1"}},
    {"NextOfTheOuterLoopEndsTheInnerOne",
     "10 FOR I=1 TO 3: FOR J=1 TO 9\n20 PRINT J;: NEXT I: PRINT \" \";I",
     {" 1 1 1  4"}},
    {"SmallestNumber", "10 A=-32767-1: PRINT A;\" \";&7FFF;\" \";&FFFF", {"-32768  32767 -1"}},
    // Results past 16 bits go on as floats; only the floating range overflows.
    {"SumPastSixteenBits", "10 A=32767\n20 PRINT A+1;-A-2", {" 32768-32769"}},
    {"ProductPastSixteenBits", "10 PRINT 200*200", {" 40000"}},
    {"QuotientPastSixteenBits", "10 A=-32767-1\n20 PRINT A/-1", {" 32768"}},
    {"PastTheFloatingRange", "10 PRINT 1E38*10", {"Túlcsordulás, 10. sor"}},
    {"DivisionByZero", "10 A=5\n20 PRINT A MOD 0", {"Osztás nullával, 20. sor"}},
    {"NegativeStep",
     "10 FOR I=10 TO 1 STEP -3\n20 PRINT I;\n30 NEXT I\n40 PRINT \" \";I",
     {" 10 7 4 1 -2"}},
    {"LoopPastItsEndIsSkipped",
     "10 FOR I=5 TO 1\n20 PRINT \"X\"\n30 NEXT I\n40 PRINT \"K\";I",
     {"K 5"}},
    {"NestedLoops", "10 FOR I=1 TO 2: FOR J=1 TO 3: PRINT I*J;: NEXT J: NEXT I", {" 1 2 3 2 4 6"}},
    {"NestedGosub",
     "10 GOSUB 100\n20 PRINT \"V\"\n30 END\n100 PRINT \"A\";\n110 GOSUB 200\n120 PRINT \"C\";\n130 "
     "RETURN\n"
     "200 PRINT \"B\";\n210 RETURN",
     {"ABCV"}},
    {"IfBothWays",
     "10 FOR I=1 TO 2\n20 IF I=1 THEN PRINT \"EGY\": GOTO 40\n30 PRINT \"KETTO\"\n40 NEXT",
     {"EGY", "KETTO"}},
    {"IfThenLineNumber", "10 IF 2>1 THEN 30\n20 PRINT \"NEM\"\n30 PRINT \"IGEN\"", {"IGEN"}},
    {"Texts",
     "10 A$=\"ALMA\": B$=A$+\"FA\"\n20 PRINT B$;LEN(B$);ASC(B$);CHR$(66)\n30 PRINT "
     "STR$(-12)+\"!\";VAL(\" 42X\")+1\n"
     "40 IF A$<B$ THEN PRINT \"KISEBB\"\n50 A$=\"\": PRINT LEN(A$);B$",
     {"ALMAFA 6 65B", "-12! 43", "KISEBB", " 0ALMAFA"}},
    {"TextTooLong",
     "10 A$=\"0123456789012345678901234567890123456789\"\n20 B$=A$+A$+A$+A$+A$+A$+A$",
     {"Túl hosszú szöveg, 20. sor"}},
    {"Arrays",
     "10 DIM A(3)\n20 FOR I=0 TO 3: A(I)=I*I: NEXT\n30 PRINT A(3);A(1);B(10)\n40 PRINT A(4)",
     {" 9 1 0", "Hibás index, 40. sor"}},
    {"ArrayTwice", "10 DIM A(3)\n20 DIM A(3)", {"Már van ilyen tömb, 20. sor"}},
    {"ZonesAndTab", "10 PRINT 1,2;TAB(20);3", {" 1               2   3"}},
    {"ReturnWithoutGosub", "10 RETURN", {"RETURN GOSUB nélkül, 10. sor"}},
    {"NextWithoutFor", "10 NEXT", {"NEXT FOR nélkül, 10. sor"}},
    {"MissingLine", "10 GOTO 99", {"Nincs ilyen sor, 10. sor"}},
    {"Syntax", "10 PRINT \"A\"\n20 PRINT 1)", {"A", " 1", "Szintaktikai hiba, 20. sor"}},
    {"TypeMismatch", "10 A=1+\"X\"", {"Típushiba, 10. sor"}},
    {"StopsAtEnd", "10 PRINT \"A\"\n20 END\n30 PRINT \"B\"", {"A"}},
    {"PeekPokeAndRnd",
     "10 POKE 20480,77: PRINT PEEK(20480)\n20 RANDOMIZE 7: A=RND(6): RANDOMIZE 7: PRINT A=RND(6);\n"
     "30 FOR I=1 TO 50: R=RND(3): IF R<1 OR R>3 THEN PRINT \"HIBA\"\n40 NEXT: PRINT "
     "ABS(-4);SGN(-9);SGN(0)",
     {" 77", "-1 4-1 0"}},
    {"WildValues", "10 PLOT 128,0", {"Hibás érték, 10. sor"}},
    {"PokeOfMoreThanAByte", "10 POKE 20480,300", {"Hibás érték, 10. sor"}},
    {"PokeOfANegativeByte", "10 POKE 20480,-1", {"Hibás érték, 10. sor"}},
    {"SmallestNumberWritten",
     "10 PRINT -32768;-32768 MOD -1;7 MOD -1;-32768/2",
     {"-32768 0 0-16384"}},
    {"SmallestNumberDividedByMinusOne", "10 PRINT -32768/-1", {" 32768"}},
    {"NextOfSeveralLoops",
     "10 FOR I=1 TO 2: FOR J=1 TO 2: PRINT I*10+J;\n20 NEXT J,I: PRINT I;J",
     {" 11 12 21 22 3 3"}},
    {"NextOfSeveralLoopsSkipped",
     "10 FOR I=1 TO 2: FOR J=5 TO 1: PRINT \"X\": NEXT J,I\n20 PRINT \"K\";I",
     {"K 3"}},
    // Every value of 1 to 6 comes up, and two dice do not always make the same sum.
    {"DataReadRestore",
     "10 DATA 1,-2, 3\n20 DATA ALMA, \"KORTE, ES\",szilva \n30 READ A,B,C,X$,Y$,Z$\n"
     "40 PRINT A;B;C;X$;\"/\";Y$;\"/\";Z$\n50 RESTORE 20: READ X$: PRINT X$\n"
     "60 RESTORE: READ D: PRINT D\n70 RESTORE 20: READ X$,Y$,Z$,W$",
     {" 1-2 3ALMA/KORTE, ES/szilva", "ALMA", " 1", "Nincs több adat, 70. sor"}},
    {"DataOfTheWrongType", "10 DATA ALMA\n20 READ A", {"Típushiba, 20. sor"}},
    {"Substrings",
     "10 A$=\"BUDAPEST\"\n20 PRINT LEFT$(A$,4);\"/\";RIGHT$(A$,4);\"/\";MID$(A$,3,2);\n"
     "25 PRINT \"/\";MID$(A$,5)\n30 PRINT INSTR(A$,\"PEST\");INSTR(4,A$,\"A\");INSTR(A$,\"X\");\n"
     "35 PRINT INSTR(2,A$,\"D\")\n40 PRINT LEFT$(A$,99);\"/\";MID$(A$,9);\"/\";HEX$(255);\n"
     "45 PRINT HEX$(-1);HEX$(0)\n50 PRINT STRING$(3,\"*\");STRING$(2,65);\"<\";SPC(3);\">\"\n"
     "60 PRINT MID$(A$,0)",
     {"BUDA/PEST/DA/PEST", " 5 4 0 3", "BUDAPEST//FFFFFF0", "***AA<   >", "Hibás érték, 60. sor"}},
    {"OnGotoAndGosub",
     "10 FOR I=0 TO 4: ON I GOSUB 100,200,300: NEXT\n20 ON 2 GOTO 40,50\n30 END\n"
     "40 PRINT \"X\": END\n50 PRINT \"Y\": END\n100 PRINT \"A\";: RETURN\n200 PRINT \"B\";: "
     "RETURN\n"
     "300 PRINT \"C\";: RETURN",
     {"ABCY"}},
    {"IfThenElse",
     "10 FOR X=0 TO 1\n20 IF X=0 THEN PRINT \"A\" ELSE PRINT \"B\"\n"
     "30 IF X THEN 50 ELSE PRINT \"C\";\n40 PRINT \"D\"\n50 NEXT",
     {"A", "CD", "B"}},
    {"PowersAndFunctions",
     "10 DEF FN S(X)=X*X+1\n20 X=5: PRINT 2^10;-2^2;(-2)^3;FN S(3);X;FN S(FN S(1))\n30 PRINT "
     "2^15;2^-1;FN S(.5);X",
     {" 1024-4-8 10 5 5", " 32768 .5 1.25 5"}},
    {"ShortFormsOfPrintGotoGosub",
     "10 ? \"A\";: GO SUB 100: GO TO 30\n20 ? \"X\"\n30 ? \"C\": END\n100 ? \"B\";: RETURN",
     {"ABC"}},
    {"LongNames",
     "10 SCORE=10: A1=2: SCORE2=5: N2$=\"X\"\n20 LONGERNAME1=7: PRINT LONGERNA\n"
     "30 PRINT SCORE+A1;SCORE2;N2$;LEN(NOSET$);NOSET",
     {" 7", " 12 5X 0 0"}},
    {"NameStartingWithAKeyword", "10 TOTAL=1", {"Szintaktikai hiba, 10. sor"}},
    {"IntIsTheFloor",
     "10 A=7: B=2: PRINT INT(A/B);INT(-7/2);INT(-5);int (RND(1));INT(32767);INT(-.5);INT(1E6+.5)",
     {" 3-4-5 0 32767-1 1000000"}},
    // Whole squares have whole roots, exactly.
    {"SquareRoots",
     "10 FOR N=0 TO 5: PRINT SQR(N);: NEXT\n"
     "20 PRINT: PRINT SQR(16);SQR(17);SQR(32761);SQR(1E6);SQR(2)^2;SQR(.25)\n30 PRINT SQR(-1)",
     {" 0 1 1.414214 1.732051 2 2.236068", " 4 4.123106 181 1000 2 .5", "Hibás érték, 30. sor"}},
    // A name's letters stay a name unless they start with a keyword.
    {"NamesBesideIntAndSqr",
     "10 SQ=4: IN=2: INS=3: SQUARE=1\n20 PRINT SQ;IN;INS;INSTR(\"AB\",\"B\");SQR (SQ+5);SQUARE",
     {" 4 2 3 2 3 1"}},
    {"NamesLikeFractionFunctions",
     "10 SINGLE=1: COST=2: TANK=3: SINE$=\"E\": DIM XSIN(2), SIN$(1): XSIN(1)=5\n"
     "20 PRINT SINGLE;COST;TANK;SINE$;XSIN(1);LEN(SIN$(1));\"SIN(1)\": REM TAN(1) 3.5\n"
     "30 DATA MR.X, \"2.5\": READ A$,B$: PRINT A$;B$",
     {" 1 2 3E 5 0SIN(1)", "MR.X2.5"}},
    {"FunctionNames",
     "10 DEF FN SQ(X)=X*X: DEF FN S(X)=X+1: DEF FN AREA2(RADIUS)=3*RADIUS*RADIUS\n"
     "20 DEF FN SQUARE12(Y)=Y-1: DEF FN SQUARE123(Y)=Y+100: X=9: RADIUS=1\n"
     "30 PRINT FN SQ(7);FN S(7);FN AREA2(2);FN SQ(FN S(2));FN SQUARE12(5);X;RADIUS\n"
     "40 DEF FN SQ(Z)=-Z: PRINT FN SQ (3);FN S$(1)",
     {" 49 8 12 9 105 9 1", "-3", "Szintaktikai hiba, 40. sor"}},
    {"FunctionOfAText", "10 DEF FN T(A$)=1", {"Szintaktikai hiba, 10. sor"}},
    {"FunctionNeverDefined",
     "10 DEF FN AB(X)=X\n20 PRINT FN AB(1);FN ABC(1)",
     {" 1", "Szintaktikai hiba, 20. sor"}},
    {"NamesThatBeginAsKeywordsDo",
     "10 re=1: REA=2: real=3: Rx9=4: g=5: GOT=6\n20 PRINT RE;REA;REAL;RX9;G;GOT: end",
     {" 1 2 3 4 5 6"}},
    {"TextAndManyDimensionArrays",
     "10 DIM B$(3), M(2,3), GRID$(1,1)\n20 B$(2)=\"KETTO\": M(2,3)=23: M(1,0)=10\n"
     "25 GRID$(1,0)=\"R\"\n30 PRINT B$(2);M(2,3);M(1,0);M(0,0);LEN(B$(1));GRID$(1,0)\n"
     "40 PRINT M(3,0)",
     {"KETTO 23 10 0 0R", "Hibás index, 40. sor"}},
    {"TextArrayUsedBeforeDim",
     "10 PRINT LEN(Q$(5)): Q$(5)=\"A\": PRINT Q$(5);Q$(11)",
     {" 0", "A", "Hibás index, 10. sor"}},
    {"SubscriptsOfTheWrongCount", "10 DIM M(2,2)\n20 PRINT M(1)", {"Hibás index, 20. sor"}},
    {"LongArrayAndLoopNames",
     "10 DIM SCORES(3)\n20 FOR COUNT=1 TO 3: SCORES(COUNT)=COUNT*2\n30 NEXT COUNT: PRINT "
     "SCORES(3);COUNT",
     {" 6 4"}},
    {"NewTextsMoveNoLoop",
     "10 DIM A(2): FOR K=1 TO 2: A(K)=K: WORD$=\"X\": NEXT\n20 PRINT A(1);A(2);WORD$",
     {" 1 2X"}},
    {"RndDoesNotCycle",
     "10 RANDOMIZE 1: FOR I=1 TO 60: R=RND(6): C(R)=C(R)+1\n"
     "20 S=RND(6)+RND(6): D(S MOD 2)=1: NEXT\n"
     "30 FOR I=1 TO 6: IF C(I)=0 THEN PRINT \"HIANY\";I\n40 NEXT: PRINT D(0)+D(1)",
     {" 2"}},
    {"PrintUsing",
     "10 PRINT USING \"[###]\";5;-12;1234\n20 PRINT USING \"## + ## =###\";12;3;15\n"
     "30 PRINT USING \"##\";1;: PRINT \"X\"\n40 A$=\"#\": PRINT USING A$;7\n50 PRINT USING "
     "\"AB\";1",
     {"[  5][-12][%1234]", "12 +  3 = 15", " 1X", "7", "Hibás érték, 50. sor"}},
    {"PrintUsingOfAText", "10 PRINT USING \"##\";\"A\"", {"Típushiba, 10. sor"}},
    // A first value followed by a stronger operator is not read twice, and a name
    // followed (after spaces) by a bracket or a $ is no plain number.
    {"FirstValueThenStrongerOperators",
     "10 A=3: B=4\n20 PRINT A*B+A;A-B*2;A<B+1;A^2*B;A+B*A-B;A=3 AND B=4\n"
     "30 DIM C(3): C(2)=7: C=1: A$=\"X\"\n40 PRINT C (2)+C;A $;A",
     {" 15-5-1 36 11-1", " 8X 3"}},
    {"EndOfLineIsNoValue", "10 PRINT 1+", {"Szintaktikai hiba, 10. sor"}},
    // Factors and dividends on both sides of 256, where the short ways begin.
    {"ProductsAndQuotientsAroundAByte",
     "10 PRINT 255*128;256*127;100*300;-128*256;181*181;255*-128\n"
     "20 PRINT 255/7;256/7;32767/255;-255/16;1000 MOD 7;255 MOD 256\n"
     "25 PRINT 511/2;512/3;767/3;768/3;767 MOD 3;1000/-3\n30 PRINT 128*256",
     {" 32640 32512 30000-32768 32761-32640", " 36.42857 36.57143 128.498-15.9375 6 255",
      " 255.5 170.6667 255.6667 256 2-333.3334", " 32768"}},
    {"OneSubscriptArrays",
     "10 DIM A(5), B$(3)\n"
     "20 A(1)=2: A(A(1))=9: B$(A(1))=\"K\": PRINT A(2);B$(2);A(5);LEN(B$(3))\n"
     "30 Q(10)=4: PRINT Q(10)\n40 PRINT A(-1)",
     {" 9K 0 0", " 4", "Hibás index, 40. sor"}},
};

// The name in each row becomes part of the test's name, so it has to be unique in its table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Programs, ::testing::ValuesIn(kPrograms), case_name<>);

// Numbers with fractions, as a floating-point BASIC of the period gives them (the
// prints compared with PC-BASIC's single precision).
class Fractions : public ProgramTable {};

TEST_P(Fractions, PrintWhatAFloatingPointBasicPrints) {
    run_program();
}

// Where a whole number is wanted, fractions are rounded, and halves go away from zero: A(2.6) is
// A(3), MID$("ABC",1.5) starts at 2, and -2.5 becomes -3, which AND 255 turns into 253. CINT
// rounds the same way, FIX cuts the fraction off and INT goes down, so -2.5 gives -2-3-3 in the
// order FIX, CINT, INT. The compound interest is rounded to two places by hand: 1157.625*100+.5 is
// 115763, and a hundredth of it 1157.63.
const ProgramCase kFractions[] = {
    {"FractionProbes",
     "10 PRINT 5/9*(212-32);INT(-7/2);VAL(\"2.5\")\n20 PRINT 1E3;1e-2;2.5E+3\n"
     "30 FOR J=193*193 TO 200: NEXT: PRINT J",
     {" 100-4 2.5", " 1000 .01 2500", " 37249"}},
    {"HalvesTellEvenFromOdd", "10 FOR X=1 TO 5: IF X/2=INT(X/2) THEN PRINT X;\n20 NEXT", {" 2 4"}},
    {"DiceFromRndOfOne",
     "10 FOR I=1 TO 300: D=INT(RND(1)*6)+1: IF D<1 OR D>6 OR D<>INT(D) THEN PRINT \"X\"\n"
     "20 C(D)=C(D)+1: NEXT\n30 FOR D=1 TO 6: IF C(D)=0 THEN PRINT \"HIANY\";D\n40 NEXT: PRINT "
     "\"OK\"",
     {"OK"}},
    {"RndOfZeroRepeatsANegativeOneReseeds",
     "10 A=RND(1): B=RND(0): PRINT A=B;A>=0 AND A<1\n"
     "20 X=RND(-3): Y=RND(1): Z=RND(-3): W=RND(1): PRINT X=Z;Y=W;X=Y;RND(.5)<1",
     {"-1-1", "-1-1 0-1"}},
    {"HowFractionsPrint",
     "10 PRINT 1/3;2/3;-1/4;1E7;12345678\n20 PRINT .0001;1.234E-5;100.25;1-0.9;0.1+0.2",
     {" .3333334 .6666667-.25 1E+07 1.234568E+07", " .0001 1.234E-05 100.25 .1 .3"}},
    {"VariablesAndArraysHoldFractions",
     "10 A=2.5: LONGNAME=A/4: DIM F(3): F(2)=A*A: G(1)=-.5\n20 PRINT "
     "A;LONGNAME;F(2);F(2)-F(1);G(1)",
     {" 2.5 .625 6.25 6.25-.5"}},
    {"LoopsWithFractions",
     "10 FOR I=0 TO 1 STEP .25: PRINT I;: NEXT: PRINT I\n20 FOR I=1 TO 0 STEP -.5: PRINT I;: NEXT\n"
     "30 PRINT: FOR I=1 TO 2.5: PRINT I;: NEXT",
     {" 0 .25 .5 .75 1 1.25", " 1 .5 0", " 1 2"}},
    {"DataValAndStr",
     "10 DATA 1.5,-2E2,.5\n20 READ P,Q,R: PRINT P;Q;R;VAL(\" -1.5E2X\")\n30 PRINT "
     "STR$(3.5)+STR$(-.5)+STR$(1E3)",
     {" 1.5-200 .5-150", "3.5-.51000"}},
    {"FractionsRoundWhereAWholeNumberIsWanted",
     "10 DIM A(3): A(2.6)=7: PRINT A(3);CHR$(65.4);7 MOD 2.6;-2.5 AND 255",
     {" 7A 1 253"}},
    {"TemperatureTable",
     "10 FOR F=32 TO 212 STEP 45: PRINT F;(F-32)*5/9;: NEXT",
     {" 32 0 77 25 122 50 167 75 212 100"}},
    {"CompoundInterest",
     "10 P=1000: FOR Y=1 TO 3: P=P*1.05: NEXT: PRINT P;INT(P*100+.5)/100",
     {" 1157.625 1157.63"}},
    {"WholeNumbersPastSixteenBits",
     "10 A=32767: B=A+1: C=B*B: PRINT B;C;C/B;-A-1;(-A-1)/-1\n20 PRINT 2^24;2^-2;(-2)^3;0^0",
     {" 32768 1.073742E+09 32768-32768 32768", " 1.677722E+07 .25-8 1"}},
    {"LogarithmsAndPowers",
     "10 PRINT LOG(2);LOG(1);LOG(10);LOG(.5);EXP(0);EXP(1);EXP(-1);EXP(2.5)\n"
     "20 PRINT 2^.5;8^(1/3);10^-2;0^.5;EXP(LOG(7));EXP(-100)\n30 PRINT LOG(0)",
     {" .6931472 0 2.302585-.6931472 1 2.718282 .3678795 12.18249", " 1.414214 2 .01 0 7 0",
      "Hibás érték, 30. sor"}},
    {"FixCintAndInt",
     "10 FOR X=-2.5 TO 2.5: PRINT FIX(X);CINT(X);INT(X);: NEXT\n20 PRINT CINT(1E5)",
     {"-2-3-3-1-2-2 0-1-1 0 1 0 1 2 1 2 3 2", "Túlcsordulás, 20. sor"}},
    {"PowersOfNegativeNumbers",
     "10 PRINT (-2)^2;(-2)^-1\n20 PRINT (-8)^(1/3)",
     {" 4-.5", "Hibás érték, 20. sor"}},
    // CLEAR n of other BASICs sets aside text space: here n is read and has no use.
    {"ClearWithASize",
     "10 A=5: A$=\"X\": CLEAR 500: PRINT A;A$;\"K\"\n20 CLEAR \"X\"",
     {" 0K", "Típushiba, 20. sor"}},
    {"FractionsWhereTextFunctionsWantAWholeNumber",
     "10 PRINT INSTR(1.6,\"ABAB\",\"B\");STRING$(2.4,\"*\");STRING$(2,65.4);MID$(\"ABC\",1.5)",
     {" 2**AABC"}},
    {"ATextIsNoNumber", "10 A=1.5+\"X\"", {"Típushiba, 10. sor"}},
    {"AFractionTooLargeForAWholeNumber", "10 POKE 1E6,1", {"Túlcsordulás, 10. sor"}},
};

INSTANTIATE_TEST_SUITE_P(Table, Fractions, ::testing::ValuesIn(kFractions), case_name<>);

// Typed without a number, a line runs at once; errors there have no line number.
TEST_F(Basic, DirectLinesAndTheirErrors) {
    // One boot serves all the commands, so each also shows that the error before it left BASIC
    // able to take the next line.
    boot_basic(2);
    EXPECT_EQ(cmd("A=6: PRINT A*7"), Lines{" 42"});
    EXPECT_EQ(cmd("PRINT 1/0"), Lines{"Osztás nullával"});
    EXPECT_EQ(cmd("PRINT -((((((((((((((((((((((((1+2))))))))))))))))))))))))"), Lines{"-3"})
        << "the stack holds the deepest nesting a line has room for";
    // Past 16 bits the number goes on as a float and is no error.
    EXPECT_EQ(cmd("PRINT 99999"), Lines{" 99999"});
    // 0 is read as a line number and refused as one; the PRINT behind it does not run.
    EXPECT_EQ(cmd("0 PRINT"), Lines{"Hibás sorszám"});
    // Nothing has been stopped since the boot, so there is no place to go on from.
    EXPECT_EQ(cmd("CONT"), Lines{"Nem folytatható"});
}

TEST_F(Basic, HexadecimalLettersAreNotNames) {
    boot_basic(2);
    // Without the & the letters would be variable names. Both cases count as digits: &ab is
    // 10*16+11 = 171.
    EXPECT_EQ(cmd("PRINT &FF;&ab"), Lines{" 255 171"});
}

TEST_F(Basic, PrintAtPointAndScreenRead) {
    boot_basic(2);
    // PRINT AT takes the row first, then the column. The items are worked out from left to right,
    // so SCREEN$(5,10) reads back the X that the same statement has just put there. POINT gives 1
    // for the block set by PLOT and 0 for its neighbour.
    cmd("PLOT 3,2:?AT 5,10;\"X\";POINT(3,2);POINT(2,2);SCREEN$(5,10)");
    EXPECT_EQ(row(5), "          X 1 0X");
    // The rows are numbered 0 to 31, so 32 is the first one refused.
    EXPECT_EQ(cmd("PRINT AT 32,0;1"), Lines{"Hibás érték"});
}

TEST_F(Basic, FreeBytesInBothRamSizes) {
    boot_basic(0);
    // Just after a boot this is the number in the greeting. FRE is accepted with an argument here
    // and without one below.
    EXPECT_EQ(cmd("PRINT FRE(0)"), Lines{" 14053"});
    boot_basic(2);
    // 38629 bytes are free in this size, but the result stops at 32767.
    EXPECT_EQ(cmd("PRINT FRE"), Lines{" 32767"}) << "more than the largest number";
}

TEST_F(Basic, ListShowsTheShortFormsAsKeywords) {
    boot_basic(2);
    // Only the ? is rewritten, and no space is added after it. GO TO and GO SUB keep their inner
    // space, and the x in DATA stays small because data is text and not a name.
    enter("10 ?\"A\": GO TO 10: GO SUB 10: DATA 1,x,\"Y\": ? 2");
    EXPECT_EQ(cmd("LIST"), Lines{"10 PRINT\"A\": GO TO 10: GO SUB 10: DATA 1,x,\"Y\": PRINT 2"});
}

// Space pauses a listing until the next key; space goes on, another key stops it.
TEST_F(Basic, ListIsPausedAndStoppedByKeys) {
    boot_basic(2);
    std::string program;
    for (int n = 1; n <= 40; ++n) program += std::to_string(n * 10) + " REM\n";
    program.pop_back();
    enter(program);
    hit(rom::kF2);
    type("LIST\n");
    // This comes straight after Enter, while the listing is still running; wait_ready() would let
    // it finish.
    hit(' ');
    const std::string paused = row(cursor_y() - 1);
    frames(30);
    EXPECT_EQ(row(cursor_y() - 1), paused);
    EXPECT_NE(paused, "400 REM");
    hit(' ');
    ASSERT_TRUE(wait_ready(300));
    EXPECT_EQ(row(cursor_y() - 1), "400 REM");
    hit(rom::kF2);
    type("LIST\n");
    hit(' ');
    hit('X');
    ASSERT_TRUE(wait_ready(20));
    EXPECT_NE(row(cursor_y() - 1), "400 REM");
}

// Numbers are kept with their values, yet LIST shows each as it was typed.
TEST_F(Basic, NumbersListAsTypedAndRunByTheirValues) {
    boot_basic(2);
    enter(
        "10 A=007+&ff+ 12:B=-32768:C=&8000:D1=2:PRINT A;B;C;D1*10\n"
        "20 IF A THEN 0040 ELSE 10\n30 PRINT \"X\"\n40 ON 2 GOTO 30,50\n50 PRINT "
        "00000000000000000001");
    EXPECT_EQ(cmd("LIST"), (Lines{"10 A=007+&FF+ 12:B=-32768:C=&8000:D1=2:PRINT A;B;C;D1*10",
                                  "20 IF A THEN 0040 ELSE 10", "30 PRINT \"X\"",
                                  "40 ON 2 GOTO 30,50", "50 PRINT 00000000000000000001"}));
    EXPECT_EQ(cmd("RUN"), (Lines{" 274-32768-32768 20", " 1"}));
    enter("60 PRINT 32768");
    EXPECT_EQ(cmd("RUN 60"), Lines{" 32768"}) << "too large for a value: read as typed";
}

// The keywords added last are found by their first letters and list again.
TEST_F(Basic, LaterKeywordsAreTokenizedAndListed) {
    boot_basic(2);
    // These lines are stored and listed but not run. The spaces before the brackets in "sqr (9)"
    // and "cint (2)" have to survive, although the words become keywords.
    enter(
        "10 edit 20: auto 30,5: print using \"##\";time\n20 a=int(sqr (9))\n"
        "30 b=fix(1)+cint (2)+log(3)*exp(4): clear 500");
    EXPECT_EQ(cmd("LIST"),
              (Lines{"10 EDIT 20: AUTO 30,5: PRINT USING \"##\";TIME", "20 A=INT(SQR (9))",
                     "30 B=FIX(1)+CINT (2)+LOG(3)*EXP(4): CLEAR 500"}));
    EXPECT_EQ(cmd("TIME"), Lines{"Szintaktikai hiba"}) << "TIME is no statement";
}

// A line typed at the editor's pace is taken in before the next key comes, however
// many names and keywords it holds.
TEST_F(Basic, TheKeyAfterALongLineIsNotLost) {
    boot_basic(2);
    const std::string line = "10 PRINT SCORE+ALPHA*BETA-GAMMA/DELTA+EPSILON+ZETA+THETA";
    // Both lines go in without a wait between them. A key lost while the first is being stored
    // would be the 2 of "20 REM", and LIST would show it.
    type(line + "\n20 REM\n");
    ASSERT_TRUE(wait_ready(20));
    EXPECT_EQ(cmd("LIST"), (Lines{line, "20 REM"}));
}

// A fast typist lets Enter go and presses the next key a frame later, holding it for
// three frames: the key is the next line's first, however long the line took to go in
// (the longest line of names, alone or moving a program along).
TEST_F(Basic, TheKeyPressedAFrameAfterEnterIsTaken) {
    // Five characters and 81 times "RE+" make 248, and the last 1 makes 249, just within the 250 a
    // line may have.
    std::string line = "10 A=";
    while (line.size() + 3 <= 250) line += "RE+";
    line += "1";
    for (const bool with_program : {false, true}) {
        SCOPED_TRACE(with_program ? "before a program" : "alone");
        boot_basic(2);
        std::string program;
        for (int n = 20; with_program && program.size() < 1500; n += 10)
            program += std::to_string(n) + " PRINT \"SOR\";A:A=A+1\n";
        enter(program);
        type(line);
        // Enter is pressed and let go by hand because the timing is the test: two frames down, one
        // frame up, and then the L.
        headless_key_press(rom::kEnter);
        frames(2);  // seen, then taken
        headless_key_release(rom::kEnter);
        frames(1);
        hit('L');
        type("IST 10\n");
        ASSERT_TRUE(wait_ready(200));
        std::string shown;
        // The 249 characters fill four rows and the LIST command one, so the five rows above the
        // prompt hold both. Joined, the first nine characters are the command, and a lost L would
        // show there.
        for (int r = cursor_y() - 5; r < cursor_y(); ++r) shown += row(r);
        EXPECT_EQ(shown.substr(0, 9), "] LIST 10") << shown;
        EXPECT_EQ(shown.substr(9), line);
    }
}

// The screen rows a listed line fills.
Lines rows_of(const std::string& line) {
    // Cuts at 64, the width of the screen: 250 characters give three full rows and one of 58. A
    // listed line starts in column 0, without the two columns a prompt takes. An empty text gives
    // no rows.
    Lines rows;
    for (size_t at = 0; at < line.size(); at += 64) rows.push_back(line.substr(at, 64));
    return rows;
}

// A line of 250 characters goes on over the next rows as it is typed and listed;
// one more is refused and nothing is stored.
TEST_F(Basic, LongLinesWrapOverRowsAndEndAt250Characters) {
    boot_basic(2);
    // "10 REM " has 7 characters, so 243 more make exactly 250.
    const std::string line = "10 REM " + std::string(243, 'X');
    hit(rom::kF2);
    type(line);
    // The prompt and its space leave 62 places in row 0. Rows 1 and 2 take 64 each, up to
    // character 190, and the last 60 stand in row 3, which puts the cursor in column 60.
    EXPECT_EQ(row(0), "] " + line.substr(0, 62));
    EXPECT_EQ(row(1), line.substr(62, 64));
    EXPECT_EQ(row(3), line.substr(190));
    EXPECT_EQ(cursor_y(), 3);
    EXPECT_EQ(cursor_x(), 60);
    type("\n");
    ASSERT_TRUE(wait_ready(20));
    EXPECT_EQ(cmd("LIST"), rows_of(line));

    const Lines refused = cmd("20 REM " + std::string(244, 'Y'));
    // The typed line itself fills several rows, so the message is looked for in the last one.
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.back(), "Túl hosszú sor");
    EXPECT_EQ(cmd("LIST 20"), Lines{});
}

// A line of numbers up to the last of its 250 characters lists back as typed and
// adds up, whether or not each value still found room beside its digits.
TEST_F(Basic, NumbersUpToTheEndOfTheLongestLine) {
    boot_basic(2);
    std::string line = "10 A=";
    while (line.size() + 2 < 250) line += "1+";
    line += "1";
    ASSERT_EQ(line.size(), 250u);
    type(line + "\n");
    ASSERT_TRUE(wait_ready(20));
    EXPECT_EQ(cmd("LIST"), rows_of(line));
    // The variable keeps its value after the program ends, so a direct PRINT can read it.
    cmd("RUN");
    EXPECT_EQ(cmd("PRINT A"), Lines{" 123"});
}

// The cursor crosses the end of a row both ways, and what it changes there is
// redrawn over both rows.
TEST_F(Basic, EditingAcrossTheRowEnd) {
    boot_basic(2);
    // With ALT the left arrow only moves; plain, it takes away the character before the cursor.
    // The right arrow with the second field set removes the character under the cursor, and plain
    // it moves.
    const rom::Stroke left{rom::kLeft, false, true}, back{rom::kLeft}, del{rom::kRight, true},
        right{rom::kRight};
    hit(rom::kF2);
    type("10 REM " + std::string(55, 'A') + "BC");  // the prompt and 62 fill row 0
    // The cursor stands after BC, in column 2 of row 1. Two moves bring it to column 0 and the
    // third over the edge to column 63 of row 0.
    for (int i = 0; i < 3; ++i) hit(left);
    EXPECT_EQ(cursor_y(), 0);
    EXPECT_EQ(cursor_x(), 63);
    // Typing inserts: the X goes before the last A, which is pushed over to the start of row 1.
    type("X");
    EXPECT_EQ(row(0), "] 10 REM " + std::string(54, 'A') + "X");
    EXPECT_EQ(row(1), "ABC");
    hit(back);
    EXPECT_EQ(row(0), "] 10 REM " + std::string(55, 'A'));
    // The A under the cursor goes, and B comes up from row 1 to fill the place.
    hit(del);
    EXPECT_EQ(row(0), "] 10 REM " + std::string(54, 'A') + "B");
    EXPECT_EQ(row(1), "C");
    hit(right);
    EXPECT_EQ(cursor_y(), 1);
    EXPECT_EQ(cursor_x(), 0);
    // From column 0 of row 1 this removes the B at the end of row 0. What is left is 54 times A
    // and the C, again 62 characters, which fill row 0 exactly.
    hit(back);
    type("\n");
    ASSERT_TRUE(wait_ready(20));
    EXPECT_EQ(cursor_y(), 1) << "the prompt follows the line that filled row 0";
    EXPECT_EQ(cmd("LIST"), Lines{"10 REM " + std::string(54, 'A') + "C"});
}

// EDIT puts the line at the prompt with the cursor at its start; what the keys
// make of it is stored as if typed, a changed number makes a copy.
TEST_F(Basic, EditBringsALineBackToBeChanged) {
    boot_basic(2);
    enter("10 print \"ALMA\"\n20 PRINT 2");
    hit(rom::kF2);
    type("EDIT 10\n");
    ASSERT_TRUE(wait_ready(20));
    EXPECT_EQ(row(cursor_y()), "] 10 PRINT \"ALMA\"");
    // The down arrow takes the cursor to the end of the line. The two left arrows then remove the
    // quote and the last A, and FA" turns ALM into ALMFA.
    hit(rom::kDown);
    hit(rom::kLeft);
    hit(rom::kLeft);
    type("FA\"\n");
    ASSERT_TRUE(wait_ready(20));
    hit(rom::kF2);
    type("EDIT 20\n");
    ASSERT_TRUE(wait_ready(20));
    hit(rom::kRight, true);
    type("3\n");
    ASSERT_TRUE(wait_ready(20));
    EXPECT_EQ(cmd("LIST"), (Lines{"10 PRINT \"ALMFA\"", "20 PRINT 2", "30 PRINT 2"}));
    // A number that could exist but does not gets another message than 0, which is no line number
    // at all.
    EXPECT_EQ(cmd("EDIT 99"), Lines{"Nincs ilyen sor"});
    EXPECT_EQ(cmd("EDIT 0"), Lines{"Hibás sorszám"});
}

// A line of 250 characters is edited over its rows; one made longer is refused
// and the stored one stays.
TEST_F(Basic, EditOfALongLine) {
    boot_basic(2);
    const std::string line = "10 REM " + std::string(243, 'X');
    enter(line);
    hit(rom::kF2);
    type("EDIT 10\n");
    ASSERT_TRUE(wait_ready(20));
    // The cursor is on the first of the four rows of the line, so its last characters are three
    // rows further down.
    EXPECT_EQ(row(cursor_y() + 3), line.substr(190));
    hit(rom::kDown);
    hit(rom::kLeft);
    type("Y\n");
    ASSERT_TRUE(wait_ready(20));
    const std::string changed = line.substr(0, 249) + "Y";
    EXPECT_EQ(cmd("LIST"), rows_of(changed));
    hit(rom::kF2);
    type("EDIT 10\n");
    ASSERT_TRUE(wait_ready(20));
    type("1\n");
    ASSERT_TRUE(wait_ready(20));
    EXPECT_EQ(row(cursor_y() - 1), "Túl hosszú sor");
    EXPECT_EQ(cmd("LIST").back(), changed.substr(192));
}

// A function of other BASICs that is not here would read an array of its name
// silently: it is refused as it is typed and nothing is stored.
TEST_F(Basic, FunctionsNotHereAreRefusedWhenTyped) {
    boot_basic(2);
    enter("5 REM");
    // The names come in small letters and capitals, with and without a space before the bracket,
    // in stored and direct lines and in a DIM.
    for (const char* line : {"10 PRINT SIN(1)", "10 A=COS (X)+1", "10 A=tan(1)", "10 PRINT ATN(1)",
                             "10 PRINT ATN (1)", "10 DIM SIN(3)", "PRINT SIN(1)"}) {
        EXPECT_EQ(cmd(line), Lines{"Szintaktikai hiba"}) << line;
        // LIST after each line shows that the refused one was not stored and that the line already
        // there was not harmed.
        EXPECT_EQ(cmd("LIST"), Lines{"5 REM"}) << line;
    }
}

// The up arrow brings back the last line BASIC took, stored or run.
TEST_F(Basic, UpArrowRecallsTheLastLine) {
    boot_basic(2);
    EXPECT_EQ(cmd("print 6*7"), Lines{" 42"});
    hit(rom::kUp);
    // The line returns with its keyword in capitals and the cursor at its end, so the +1 typed
    // next is added to it and gives 43.
    EXPECT_EQ(row(cursor_y()), "] PRINT 6*7");
    type("+1\n");
    ASSERT_TRUE(wait_ready(20));
    EXPECT_EQ(row(cursor_y() - 1), " 43");
    enter("10 ? \"A\"");
    hit(rom::kUp);
    // The ? comes back as the keyword it stands for, as in LIST.
    EXPECT_EQ(row(cursor_y()), "] 10 PRINT \"A\"");
}

// A line refused at Enter comes back with the up arrow as it was typed, to be
// corrected; once taken, the up arrow brings the corrected line as LIST shows it.
struct RefusedCase {
    const char* name;
    // A std::string, as one case is built at run time to be a character too long.
    std::string typed;
    // Compared with the last row of the answer, since a long line takes several rows above it.
    const char* refusal;
    int moves;        // ALT + left arrow before the left arrow takes a character back
    const char* fix;  // typed there
    // Only the beginning is compared, so a long line can be given by its first characters.
    std::string taken;
    const char* check;  // a command whose rows show the result, or none: the line's own
    Lines result;
};

// GoogleTest finds this function by its name and argument type, and prints the case's name instead
// of the bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedLine : public Basic, public ::testing::WithParamInterface<RefusedCase> {};

// The steps depend on each other: the line is refused, fetched back, compared with what was typed,
// corrected at one place and sent again. After that the up arrow has to give the corrected line
// and no longer the refused one.
TEST_P(RefusedLine, ComesBackWithTheUpArrow) {
    const RefusedCase& c = GetParam();
    boot_basic(2);
    enter("5 REM");
    const Lines refused = cmd(c.typed);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.back(), c.refusal);
    // The recalled line starts at this row and may fill more, so the rows from here to the cursor
    // are joined. Of a line that was too long, the first 250 characters come back.
    const int at = cursor_y();
    hit(rom::kUp);
    std::string shown;
    for (int r = at; r <= cursor_y(); ++r) shown += row(r);
    EXPECT_EQ(shown, "] " + c.typed.substr(0, 250));

    for (int i = 0; i < c.moves; ++i) hit(rom::kLeft, false, true);
    // The cursor starts at the end of the line. In "10 y=sin(1)" four moves put it on the n, this
    // key removes the i, and the g typed next makes sgn.
    hit(rom::kLeft);
    type(std::string(c.fix) + "\n");
    ASSERT_TRUE(wait_ready(50));
    // Read before F2 clears the screen; it is the result of a command that was run directly.
    const Lines own{row(cursor_y() - 1)};
    hit(rom::kF2);
    hit(rom::kUp);
    EXPECT_EQ(row(0).substr(0, c.taken.size() + 2), "] " + c.taken);
    // F1 empties the recalled line at the prompt, so that the check command is not added to it.
    hit(rom::kF1);
    EXPECT_EQ(*c.check ? cmd(c.check) : own, c.result);
}

// In "40000 print 9" eleven moves leave the cursor after the first two digits, and taking one zero
// away gives 4000. Without its o, cos(0) becomes CS(0), an element of an array never set, so the
// command prints 0. The too long line has 244 times y; 243 of them come back, the last is replaced
// by Z, and exactly 250 characters are stored.
const RefusedCase kRefused[] = {
    {"LetterOutsideQuotesInAProgramLine",
     "10 print  \"x\";\xC3\xA1",
     "Szintaktikai hiba",
     0,
     "1",
     "10 PRINT  \"x\";1",
     "LIST",
     {"5 REM", "10 PRINT  \"x\";1"}},
    {"LetterOutsideQuotesInACommand",
     "print 6*\xC3\xA9",
     "Szintaktikai hiba",
     0,
     "7",
     "PRINT 6*7",
     "",
     {" 42"}},
    {"LineNumberTooLarge",
     "40000 print 9",
     "Hibás sorszám",
     11,
     "",
     "4000 PRINT 9",
     "LIST",
     {"5 REM", "4000 PRINT 9"}},
    {"FunctionThatNeedsFractions",
     "10 y=sin(1)",
     "Szintaktikai hiba",
     4,
     "g",
     "10 Y=SGN(1)",
     "LIST",
     {"5 REM", "10 Y=SGN(1)"}},
    {"NameOfAFunctionNotHere",
     "print cos(0)*2",
     "Szintaktikai hiba",
     6,
     "",
     "PRINT CS(0)*2",
     "",
     {" 0"}},
    {"LineTooLong",
     "20 REM " + std::string(244, 'y'),
     "Túl hosszú sor",
     0,
     "Z",
     "20 REM yyy",
     "LIST 20",
     {"20 REM " + std::string(57, 'y'), std::string(64, 'y'), std::string(64, 'y'),
      std::string(57, 'y') + "Z"}},
};

INSTANTIATE_TEST_SUITE_P(Table, RefusedLine, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// AUTO offers numbers with the cursor after them until an empty line, a number
// alone, a line without a number, a number past 32767 or Break.
TEST_F(Basic, AutoOffersLineNumbers) {
    boot_basic(2);
    hit(rom::kF2);
    type("AUTO 100,5\n");
    // While AUTO is offering numbers the test counts frames; wait_ready() is used below where AUTO
    // has ended.
    frames(10);
    EXPECT_EQ(row(cursor_y()), "] 100");
    // The prompt with its space takes two columns, the number three and the space after it one, so
    // typing starts in column 6.
    EXPECT_EQ(cursor_x(), 6);
    type("PRINT 1\n");
    frames(5);
    EXPECT_EQ(row(cursor_y()), "] 105");
    type("PRINT 2\n");
    frames(5);
    EXPECT_EQ(row(cursor_y()), "] 110");
    type("\n");
    ASSERT_TRUE(wait_ready(20)) << "the number alone ends it";
    EXPECT_EQ(cmd("LIST"), (Lines{"100 PRINT 1", "105 PRINT 2"})) << "and deletes nothing";

    hit(rom::kF2);
    type("AUTO\n");
    frames(10);
    // Without arguments AUTO starts at 10 and goes up by 10.
    EXPECT_EQ(row(cursor_y()), "] 10");
    type("REM\n");
    frames(5);
    EXPECT_EQ(row(cursor_y()), "] 20");
    z80_raise_nmi();
    ASSERT_TRUE(wait_ready(20)) << "Break ends it";

    hit(rom::kF2);
    type("AUTO 200\n");
    frames(10);
    // F1 takes the offered number 200 away, so what is typed next is a direct line.
    hit(rom::kF1);
    type("PRINT 7\n");
    ASSERT_TRUE(wait_ready(20)) << "a line without a number runs and ends it";
    EXPECT_EQ(row(cursor_y() - 1), " 7");

    hit(rom::kF2);
    // The next number would be 32760+10 = 32770, past the highest one, so AUTO ends after storing
    // this line.
    type("AUTO 32760,10\n");
    frames(10);
    type("REM\n");
    ASSERT_TRUE(wait_ready(20)) << "no number past 32767";
    EXPECT_EQ(cmd("LIST"), (Lines{"10 REM", "100 PRINT 1", "105 PRINT 2", "32760 REM"}));
    // With a step of 0 the same number would be offered again and again.
    EXPECT_EQ(cmd("AUTO 10,0"), Lines{"Hibás sorszám"});
}

// The answer to one INPUT holds a text and then more values.
TEST_F(Basic, InputOfATextAndMoreValues) {
    boot_basic(2);
    // A comma in the answer ends a text when another variable follows. N$ and A are both filled
    // from "PETER,12" without a second question, and 12 is printed doubled to show that it arrived
    // as a number.
    enter("10 INPUT N$,A\n20 INPUT A$,B$\n30 PRINT N$;A*2;B$;LEN(B$)");
    hit(rom::kF2);
    type("RUN\n");
    frames(10);
    type("PETER,12\n");
    frames(10);
    type("ALMA,KORTE\n");
    ASSERT_TRUE(wait_ready(50));
    EXPECT_EQ(row(cursor_y() - 1), "PETER 24KORTE 5");
}

TEST_F(Basic, LinesAreReplacedDeletedAndListedInRanges) {
    boot_basic(2);
    // The lines come out of order and 20 comes twice: LIST has to show them sorted, with the later
    // 20. Outside quotes letters become capitals, but the text after REM is left alone.
    enter(
        "30 PRINT \"C\"\n10 print \"a\";  a\n20 PRINT \"X\"\n40 REM print is kept\n20 PRINT \"B\"");
    EXPECT_EQ(cmd("LIST"), (Lines{"10 PRINT \"a\";  A", "20 PRINT \"B\"", "30 PRINT \"C\"",
                                  "40 REM print is kept"}));
    // A number with nothing behind it deletes the line.
    enter("10");
    EXPECT_EQ(cmd("LIST"), (Lines{"20 PRINT \"B\"", "30 PRINT \"C\"", "40 REM print is kept"}));
    EXPECT_EQ(cmd("LIST 30"), Lines{"30 PRINT \"C\""});
    EXPECT_EQ(cmd("LIST 25-"), (Lines{"30 PRINT \"C\"", "40 REM print is kept"}));
    EXPECT_EQ(cmd("LIST -30"), (Lines{"20 PRINT \"B\"", "30 PRINT \"C\""}));
    EXPECT_EQ(cmd("LIST 21-39"), Lines{"30 PRINT \"C\""});
    EXPECT_EQ(cmd("RUN"), (Lines{"B", "C"}));
    EXPECT_EQ(cmd("NEW"), Lines{});
    EXPECT_EQ(cmd("LIST"), Lines{});
}

TEST_F(Basic, InputIsAnsweredByTypedKeys) {
    boot_basic(2);
    enter("10 INPUT \"SZAM\";A,B$\n20 PRINT A*2;B$\n30 INPUT C\n40 PRINT C+1");
    hit(rom::kF2);
    type("RUN\n");
    frames(10);
    EXPECT_EQ(row(1), "SZAM?");
    // A wrong answer does not stop the program. The message takes row 2, the question is put again
    // in row 3, and the next answer goes there.
    type("X\n");
    frames(10);
    EXPECT_EQ(row(2), "Nem szám, újra");
    type("21\n");
    frames(10);
    // The answer 21 filled only A, so INPUT asks for the rest with two question marks.
    EXPECT_EQ(row(4), "??");
    // The last variable is a text and takes the whole answer, with its comma and space.
    type("ALMA, FA\n");
    frames(10);
    EXPECT_EQ(row(5), " 42ALMA, FA");
    type("-5\n");
    ASSERT_TRUE(wait_ready(50));
    EXPECT_EQ(row(7), "-4");
}

TEST_F(Basic, PlotSetsAndClearsBlocksOfTheMosaic) {
    boot_basic(2);
    cmd("CLS: PLOT 40,20: PLOT 41,21: PLOT 127,63: PLOT 6,1");
    // A character cell holds two by two blocks, so the block 40,20 lies in column 20 of row 10.
    // The screen starts at 0xF800 with 64 bytes to a row.
    const int cell = 0xF800 + 10 * 64 + 20;
    // A mosaic character is 0x80 plus 1 for the upper left block, 2 for the upper right, 4 for the
    // lower left and 8 for the lower right. Here 40,20 gives 1 and 41,21 gives 8. The block 127,63
    // is the lower right one of the last cell, and 6,1 a lower left one.
    EXPECT_EQ(machine.memory[cell], 0x89);
    EXPECT_EQ(machine.memory[0xFFFF], 0x88);
    EXPECT_EQ(machine.memory[0xF803], 0x84);
    // The screen is not cleared first, so this text is written over the mosaic in the top row.
    // PLOT 6,0 therefore finds a letter in its cell and gives 0x81, not 0x85 with the earlier
    // block kept.
    type("UNPLOT 127,63: UNPLOT 40,20: UNPLOT 41,21: PLOT 6,0\n");
    ASSERT_TRUE(wait_ready(20));
    EXPECT_EQ(machine.memory[cell], ' ') << "an empty cell becomes a space";
    EXPECT_EQ(machine.memory[0xFFFF], ' ');
    EXPECT_EQ(machine.memory[0xF803], 0x81) << "a cell holding a character starts empty";
    EXPECT_EQ(cmd("PLOT 128,0"), Lines{"Hibás érték"});
}

TEST_F(Basic, BreakStopsAProgramThatContGoesOnWith) {
    boot_basic(2);
    enter("10 I=I+1\n20 GOTO 10");
    hit(rom::kF2);
    type("RUN\n");
    frames(20);
    z80_raise_nmi();
    ASSERT_TRUE(wait_ready(10));
    const std::string stop = row(cursor_y() - 1);
    // The program spends its time in both lines, so Break may come in either.
    EXPECT_TRUE(stop == "Megszakítva, 10. sor" || stop == "Megszakítva, 20. sor") << stop;
    const int first =
        machine.memory[rom::sym("IVARS") + 32] | machine.memory[rom::sym("IVARS") + 33] << 8;
    EXPECT_GT(first, 100);
    hit(rom::kF2);
    type("CONT\n");
    frames(10);
    z80_raise_nmi();
    ASSERT_TRUE(wait_ready(10));
    const int second =
        machine.memory[rom::sym("IVARS") + 32] | machine.memory[rom::sym("IVARS") + 33] << 8;
    EXPECT_GT(second, first) << "CONT went on without clearing I";
    EXPECT_EQ(cmd("LIST"), (Lines{"10 I=I+1", "20 GOTO 10"})) << "the program is kept";
}

TEST_F(Basic, StopAndCont) {
    boot_basic(2);
    enter("10 PRINT \"A\"\n20 STOP\n30 PRINT \"B\"");
    EXPECT_EQ(cmd("RUN"), (Lines{"A", "Megállítva, 20. sor"}));
    // CONT goes on with the statement after STOP. The program then runs to its end, which leaves
    // nothing to continue.
    EXPECT_EQ(cmd("CONT"), Lines{"B"});
    EXPECT_EQ(cmd("CONT"), Lines{"Nem folytatható"});
}

TEST_F(Basic, MonitorAndBack) {
    boot_basic(2);
    enter("10 PRINT \"MEGVAN\"");
    hit(rom::kF2);
    type("MON\n");
    // The monitor has a prompt of its own, so it is waited for with wait_prompt(), and BASIC with
    // wait_ready().
    ASSERT_TRUE(wait_prompt(20));
    EXPECT_EQ(row(1), "VISSZA: vissza a BASIC-be");
    type("V\n");
    ASSERT_TRUE(wait_ready(20));
    // The program typed before MON still runs, so going back does not start BASIC afresh.
    EXPECT_EQ(cmd("RUN"), Lines{"MEGVAN"});
}

TEST_F(Basic, AltHeldAtStartGivesTheMonitor) {
    // The reset is done by hand here because ALT has to be down before the ROM runs its first
    // frames.
    memory_set_active_setup(kRamSetup64K);
    memory_reset();
    z80_reset();
    headless_key_press(rom::kAlt);
    EXPECT_TRUE(wait_prompt(50));
    headless_key_release(rom::kAlt);
}

}  // namespace

namespace {

using namespace basic;

// TIME counts the frames that pass while statements run and while PAUSE waits.
TEST_F(Basic, TimeCountsFrames) {
    boot_basic(2);
    enter("10 T=TIME: FOR I=1 TO 6000: NEXT: PAUSE 25\n20 PRINT TIME-T");
    hit(rom::kF2);
    type("RUN\n");
    // Counts from Enter to the prompt, thus a little more than what lies between the two readings
    // of TIME; the margin of 3 frames allows for that.
    const int n = frames_until_ready(2000);
    const int counted = std::stoi(row(cursor_y() - 1));
    // PAUSE accounts for 25 of these, so more than 50 means that at least 26 were counted while
    // the loop ran.
    EXPECT_GT(counted, 50) << "the loop took frames of its own";
    EXPECT_NEAR(counted, n, 3);
}

// Past 32767 TIME starts again from 0.
TEST_F(Basic, TimeWrapsToZero) {
    boot_basic(2);
    const uint16_t frames_at = rom::sym("FRAMES");
    // Sets the counter to 0x7FF0 = 32752, low byte first, 16 frames before the wrap. Typing the
    // command uses those up, so TIME has to come out small and not negative.
    machine.memory[frames_at] = 0xF0;
    machine.memory[frames_at + 1] = 0x7F;
    const int time = std::stoi(cmd("PRINT TIME").at(0));
    EXPECT_GE(time, 0);
    EXPECT_LT(time, 200);
}

TEST_F(Basic, PauseCountsFrames) {
    boot_basic(2);
    enter("10 PAUSE 50");
    hit(rom::kF2);
    type("RUN\n");
    const int n = frames_until_ready(200);
    // The margin allows for the part of a frame in which PAUSE begins and for the way back to the
    // prompt.
    EXPECT_GE(n, 49);
    EXPECT_LE(n, 53);
}

// 1000 Hz for 10 frames is about 200 periods of the loudspeaker level.
TEST_F(Basic, BeepPlaysItsPitchForItsLength) {
    boot_basic(2);
    hit(rom::kF2);
    type("BEEP 1000,10");
    // Recording starts after the command has been typed and before Enter, and the old blocks are
    // dropped, so the count begins with the sound of BEEP itself.
    headless_wave_record(true);
    headless_wave_clear_blocks();
    type("\n");
    ASSERT_TRUE(wait_ready(50));
    int rises = 0;
    int16_t last = 0;
    for (const auto& block : headless_wave_blocks())
        for (const int16_t s : block) {
            // Counts the steps from zero or below to above zero, one for each period. The last
            // sample is kept from block to block, so a rise at a border is neither lost nor
            // counted twice.
            if (s > 0 && last <= 0) ++rises;
            last = s;
        }
    EXPECT_GE(rises, 180);
    EXPECT_LE(rises, 220);
}

TEST_F(Basic, InkeyGivesTheKeyHeldNow) {
    boot_basic(2);
    enter("10 K=INKEY: IF K=0 THEN 10\n20 PRINT K;INKEY");
    hit(rom::kF2);
    type("RUN\n");
    frames(5);
    headless_key_press('Q');
    frames(3);
    headless_key_release('Q');
    ASSERT_TRUE(wait_ready(20)) << "the key the program read is not typed at the prompt";
    EXPECT_EQ(row(cursor_y() - 1), " 81 81");
}

// The emulator's typing engine types into a program that polls the keys, and each
// press is reported once: doubled letters come out double, a key INKEY saw does not
// run into the INPUT after it.
struct PollCase {
    // One program that polls keys: its text, what the typing engine types into it, and the rows it
    // leaves between RUN and the prompt.
    const char* name;
    const char* program;
    const char* typed;
    Lines shown;
};

class KeyPolls : public Basic, public ::testing::WithParamInterface<PollCase> {};

TEST_P(KeyPolls, TakeTypedText) {
    boot_basic(2);
    enter(GetParam().program);
    hit(rom::kF2);
    type("RUN\n");
    frames(5);
    std::string error;
    ASSERT_TRUE(typing_begin(GetParam().typed, &error)) << error;
    // The engine sets the keys first and the machine then runs the frame that sees them. The limit
    // of 500 frames ends the loop if the program never takes its keys.
    for (int i = 0; i < 500 && typing_busy(); ++i) {
        typing_frame();
        frame_emulate();
    }
    EXPECT_EQ(typing_take_failure(), "");
    ASSERT_TRUE(wait_ready(50));
    Lines out;
    // Row 0 holds the RUN command and the cursor's row the new prompt, so the output is what lies
    // between.
    for (int r = 1; r < cursor_y(); ++r) out.push_back(row(r));
    EXPECT_EQ(out, GetParam().shown);
}

// The doubled B in ABBA must not melt into one press. In the last case INKEY takes the 1, code 49,
// and INPUT has to get the 3 alone, not 13.
const PollCase kPolls[] = {
    {"InkeyText",
     "10 A$=INKEY$:IF A$=\"\" THEN 10\n20 PRINT A$;:IF A$<>\".\" THEN 10",
     "HELLO.",
     {"HELLO."}},
    {"Get", "10 GET A$:IF A$=\"\" THEN 10\n20 PRINT A$;:IF A$<>\".\" THEN 10", "ABBA.", {"ABBA."}},
    {"InkeyThenInput",
     "10 K=INKEY:IF K=0 THEN 10\n20 PRINT K\n30 INPUT A\n40 PRINT A",
     "13\n",
     {" 49", "? 3", " 3"}},
};

INSTANTIATE_TEST_SUITE_P(Table, KeyPolls, ::testing::ValuesIn(kPolls), case_name<PollCase>);

TEST_F(Basic, GetAndInkeyTextWithoutAKey) {
    boot_basic(2);
    // Neither GET nor INKEY$ waits for a key: with none pressed both give an empty text.
    EXPECT_EQ(cmd("GET A$: PRINT LEN(A$);LEN(INKEY$)"), Lines{" 0 0"});
    // GET stores a text, so a variable for numbers is a type error.
    EXPECT_EQ(cmd("GET A"), Lines{"Típushiba"});
}

TEST_F(Basic, CallRunsMachineCode) {
    boot_basic(2);
    // LD A,42 ; LD (0x5001),A ; RET
    EXPECT_EQ(cmd("POKE 20480,62: POKE 20481,42: POKE 20482,50: POKE 20483,1"), Lines{});
    // The PRINT on the same line runs only if the RET, byte 201, has come back into BASIC.
    EXPECT_EQ(cmd("POKE 20484,80: POKE 20485,201: CALL 20480: PRINT 7"), Lines{" 7"});
    EXPECT_EQ(machine.memory[0x5001], 42);
}

}  // namespace
