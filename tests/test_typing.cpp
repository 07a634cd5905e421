// Text typed into the running machine through the ROM's own keyboard scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame.h"
#include "headless.h"
#include "keyboard.h"
#include "machine.h"
#include "machine_fixture.h"
#include "memory.h"
#include "tape.h"
#include "temp_dir.h"
#include "typing.h"

namespace {

constexpr int kReadyLimit = 3000;

class TypingTest : public MachineFileTest {
  protected:
    void SetUp() override {
        MachineFileTest::SetUp();
        boot();
    }
    static void boot() {
        g_Timer = 0;
        run_frames(50);  // the ROM boots to its prompt
    }
    static void run_frames(int n) {
        for (int i = 0; i < n; ++i) {
            typing_frame();
            frame_emulate();
        }
    }
    // Frames until the ROM scans its keyboard: it has done what the text set off.
    static bool run_until_ready() {
        for (int i = 0; i < kReadyLimit; ++i) {
            const uint8_t scans = keyboard_scan_count();
            run_frames(1);
            if (keyboard_scan_count() != scans) return true;
        }
        return false;
    }
    // Until the last key is up; the ROM may still be busy with what it set off.
    static void typed(const std::string& text) {
        std::string error;
        ASSERT_TRUE(typing_begin(text, &error)) << error;
        while (typing_busy()) run_frames(1);
    }
    static void type(const std::string& text) {
        typed(text);
        ASSERT_TRUE(run_until_ready()) << typing_screen_text();
        ASSERT_EQ(typing_take_failure(), "");
    }
    // The rows that `command` printed, up to the prompt that followed it.
    static std::vector<std::string> answer_to(const std::string& command) {
        type(command + "\n");
        const std::string screen = typing_screen_text();
        std::vector<std::string> rows;
        size_t at = screen.rfind(command + "\n");
        if (at == std::string::npos) return rows;
        for (at = screen.find('\n', at) + 1; at < screen.size();) {
            const size_t end = screen.find('\n', at);
            rows.push_back(screen.substr(at, end - at));
            at = end + 1;
        }
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        if (!rows.empty()) rows.pop_back();  // the prompt
        return rows;
    }
};

TEST_F(TypingTest, TextAppearsOnTheScreenAsTyped) {
    const std::string texts[] = {
        "HELLO",        "lower case and UPPER", "0123456789 :;,=.? !\"#$%&'()*+<->/",
        "@^[]{}_\\|~`", "ÁÉÍÓÖŐÚÜŰ áéíóöőúüű",
        "AA  BB",  // the same key twice in a row, and two spaces
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        type(text);
        EXPECT_NE(typing_screen_text().find(text), std::string::npos) << typing_screen_text();
        // Start the next one on a fresh line; the monitor may answer the line with a
        // message, which does not matter here.
        type("\n");
    }
}

TEST_F(TypingTest, TheScanCountMovesOnlyWhileTheRomReadsKeys) {
    const uint8_t at_prompt = keyboard_scan_count();
    run_frames(10);
    EXPECT_EQ(static_cast<uint8_t>(keyboard_scan_count() - at_prompt), 10);
    typed("10 GOTO 10\nRUN\n");
    const uint8_t running = keyboard_scan_count();
    run_frames(10);
    EXPECT_EQ(keyboard_scan_count(), running);
}

TEST_F(TypingTest, EveryKeyIsUpAgainWhenTheTextIsDone) {
    type("Az");
    for (unsigned vk = 0; vk < 256; ++vk) EXPECT_FALSE(host_key_is_down(vk)) << vk;
}

TEST_F(TypingTest, ACharacterTheKeyboardLacksIsRefusedAndNothingIsQueued) {
    std::string error;
    // Its position counts characters, not bytes.
    EXPECT_FALSE(typing_begin("ÁB€C", &error));
    EXPECT_EQ(error, "A gép billentyűzetén nem írható be: '€' (a szöveg 3. karaktere)");
    EXPECT_FALSE(typing_busy());
    EXPECT_FALSE(typing_begin("\x01", &error));
    EXPECT_FALSE(typing_begin("\xC3", &error));  // a cut-off UTF-8 sequence
}

// Every key of a text goes down only after a scan saw the keyboard without the key
// before it, and up only once two scans have seen it down.
TEST_F(TypingTest, EachKeyWaitsForTheRomAndStaysDownUntilTaken) {
    ASSERT_TRUE(typing_begin("Aa1\n\nB", nullptr));
    struct Seen {
        unsigned vk = 0;
        uint8_t since = 0;
    } down, up{0, 0};
    int presses = 0;
    bool was_down = false;
    for (int frame = 0; typing_busy() && frame < 500; ++frame) {
        typing_frame();
        unsigned vk = 0;
        for (const unsigned k : {unsigned{'A'}, unsigned{'1'}, unsigned{'B'}, 0x0Du})
            if (host_key_is_down(k)) vk = k;
        const bool is_down = vk != 0;
        if (is_down && !was_down) {
            ++presses;
            EXPECT_GE(static_cast<uint8_t>(keyboard_scan_count() - up.since), 1) << presses;
            down = {vk, keyboard_scan_count()};
        }
        if (!is_down && was_down) {
            EXPECT_GE(static_cast<uint8_t>(keyboard_scan_count() - down.since), 2) << presses;
            up = {down.vk, keyboard_scan_count()};
        }
        was_down = is_down;
        frame_emulate();
    }
    EXPECT_EQ(presses, 6);
    EXPECT_FALSE(typing_busy());
    ASSERT_TRUE(run_until_ready());
    EXPECT_NE(typing_screen_text().find("] Aa1\n"), std::string::npos) << typing_screen_text();
    EXPECT_NE(typing_screen_text().find("]\n] B"), std::string::npos) << typing_screen_text();
}

struct BusyCase {
    const char* what;
    const char* text;
    const char* shows;
    const char* never;  // what a lost or doubled key would show, or null
};

// After these keys the ROM does not read keys for a while; the next key must wait.
TEST_F(TypingTest, NoKeyIsLostWhileTheRomIsBusy) {
    const BusyCase cases[] = {
        {"a long line",
         "10 PRINT \"A\"\n20 P=P+1:N(P)=N(P-1)-1:F(P)=F(P-1):T(P)=V(P-1):V(P)=T(P-1)\n"
         "130 PRINT \"B\"\nLIST\n",
         "\n130 PRINT \"B\"\n]", "\n30 PRINT"},
        {"a save", "10 PRINT 1\nSAVE \"X\"\nLIST\n", "] LIST\n10 PRINT 1\n]", "] IST"},
        {"a monitor fill", "MON\nK 5000 CFFF 5A\nR \"NAGY\" 5000 5FFF\n",
         "> R \"NAGY\" 5000 5FFF\n", ">  \"NAGY\""},
        // A key would stop the dump and be lost with it.
        {"a dump", "MON\nL 5000 57FF\nB 6000 1\n",
         "57F8  00 00 00 00 00 00 00 00  ........\n> B 6000 1\n>", nullptr},
        {"a program", "10 FOR I=1 TO 3000:NEXT I\nRUN\nPRINT 5*5\n", "] PRINT 5*5\n 25\n]",
         nullptr},
        // The program reads its answers through the line editor, as BASIC does.
        {"a program asking", "10 INPUT A\n20 PRINT A*2\n30 GOTO 10\nRUN\n21\n5\n",
         "? 21\n 42\n? 5\n 10\n?", nullptr},
    };
    for (const BusyCase& c : cases) {
        SCOPED_TRACE(c.what);
        machine_power_on();
        frame_startup();
        boot();
        tape_set_save_file(path("busy.ztp"));
        type(c.text);
        const std::string screen = typing_screen_text();
        EXPECT_NE(screen.find(c.shows), std::string::npos) << screen;
        if (c.never) {
            EXPECT_EQ(screen.find(c.never), std::string::npos) << screen;
        }
    }
}

// Line n of a program whose lines fill BASIC's limit of 60 characters, each with
// other characters: shifted, ALT ones and the Hungarian letters.
std::string long_line(int n) {
    static const std::u32string kChars =
        U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz0123456789:;,=.?!#$%&'()*+<->/@^[]{}_|~\\ÁÉÍÓÖŐÚÜŰáéőű";
    const std::string head = std::to_string(n * 10) + " PRINT \"";
    std::u32string body;
    for (size_t i = 0; head.size() + body.size() + 1 < 60; ++i)
        body += kChars[(static_cast<size_t>(n) * 7 + i) % kChars.size()];
    std::string line = head;
    for (const char32_t c : body) line += typing_code_to_utf8(*typing_machine_code(c));
    return line + "\"";
}

TEST_F(TypingTest, ALongProgramTypedInOnePieceListsBackExactly) {
    constexpr int kLines = 120;
    std::string program;
    for (int n = 1; n <= kLines; ++n) program += long_line(n) + "\n";
    type(program);
    for (int from = 1; from <= kLines; from += 20) {
        std::vector<std::string> want;
        for (int n = from; n < from + 20; ++n) want.push_back(long_line(n));
        EXPECT_EQ(
            answer_to("LIST " + std::to_string(from * 10) + "-" + std::to_string((from + 19) * 10)),
            want);
    }
}

TEST_F(TypingTest, ManyMonitorLinesTypedInOnePieceAllTakeEffect) {
    // BEÍR lines of 60 characters: an address and 17 bytes.
    constexpr int kLines = 120, kBytes = 17;
    constexpr uint16_t kStart = 0x5000;
    std::string text = "MON\n";
    for (int line = 0; line < kLines; ++line) {
        char head[16];
        std::snprintf(head, sizeof head, "BEÍR %04X", kStart + line * kBytes);
        text += head;
        for (int i = 0; i < kBytes; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, " %02X", (line * kBytes + i) * 7 & 0xFF);
            text += byte;
        }
        text += "\n";
    }
    type(text);
    for (int at = 0; at < kLines * kBytes; ++at)
        ASSERT_EQ(machine.memory[kStart + at], (at * 7) & 0xFF) << std::hex << kStart + at;
    EXPECT_EQ(typing_screen_text().find("Ismeretlen"), std::string::npos) << typing_screen_text();
}

TEST_F(TypingTest, TypingGivesUpWhenTheMachineTakesNoKey) {
    typed("10 GOTO 10\nRUN\n");
    ASSERT_TRUE(typing_begin("1+1", nullptr));
    run_frames(kTypingPatienceFrames - 1);
    EXPECT_TRUE(typing_busy());
    run_frames(1);
    EXPECT_FALSE(typing_busy());
    EXPECT_EQ(typing_take_failure(),
              "A gép 10 másodpercig nem vette át a szöveg 1. karakterét ('1'); a gépelés leállt.");
    EXPECT_EQ(typing_take_failure(), "") << "told once";
    for (unsigned vk = 0; vk < 256; ++vk) EXPECT_FALSE(host_key_is_down(vk)) << vk;

    // A WAV tape plays or records in real time: while the transport runs it waits longer,
    // and once the transport stops the time already waited counts.
    machine.loading = tape_press_play();
    ASSERT_TRUE(typing_begin("\n", nullptr));
    run_frames(kTypingPatienceFrames + 50);
    EXPECT_TRUE(typing_busy());
    machine.loading = tape_press_play();
    run_frames(1);
    EXPECT_FALSE(typing_busy());
    EXPECT_NE(typing_take_failure().find("(Enter)"), std::string::npos);
}

// Several texts queue one after the other; the first key of a later one still waits
// for the ROM after the earlier text's last key.
TEST_F(TypingTest, TextsQueuedOneAfterTheOtherTypeInOrder) {
    ASSERT_TRUE(typing_begin("10 PRINT \"", nullptr));
    ASSERT_TRUE(typing_begin("X\"\nSAVE \"Q\"\n", nullptr));
    tape_set_save_file(path("q.ztp"));
    typed("LIST\n");
    ASSERT_TRUE(run_until_ready());
    EXPECT_NE(typing_screen_text().find("] LIST\n10 PRINT \"X\"\n]"), std::string::npos)
        << typing_screen_text();
}

struct CodeCase {
    uint8_t code;
    const char* utf8;
};

TEST(TypingCodes, MachineCodesComeOutAsUtf8) {
    // A few letters, then every mosaic (bit 0 top left, 1 top right, 2 bottom left, 3
    // bottom right) and box piece as the character set draws it.
    const CodeCase cases[] = {
        {'A', "A"},  {0x00, " "}, {0xC1, "Á"}, {0xD5, "Ő"}, {0xFB, "ű"}, {0x01, "·"}, {0x80, " "},
        {0x81, "▘"}, {0x82, "▝"}, {0x83, "▀"}, {0x84, "▖"}, {0x85, "▌"}, {0x86, "▞"}, {0x87, "▛"},
        {0x88, "▗"}, {0x89, "▚"}, {0x8A, "▐"}, {0x8B, "▜"}, {0x8C, "▄"}, {0x8D, "▙"}, {0x8E, "▟"},
        {0x8F, "█"}, {0x90, "─"}, {0x91, "│"}, {0x92, "┌"}, {0x93, "┐"}, {0x94, "└"}, {0x95, "┘"},
        {0x96, "├"}, {0x97, "┤"}, {0x98, "┬"}, {0x99, "┴"}, {0x9A, "┼"}, {0x9B, "▒"},
    };
    for (const CodeCase& c : cases) EXPECT_EQ(typing_code_to_utf8(c.code), c.utf8) << int(c.code);
    EXPECT_EQ(typing_machine_code(U'Ő'), 0xD5);
    EXPECT_EQ(typing_machine_code(U'\n'), 0x0D);
    EXPECT_FALSE(typing_machine_code(U'€'));
}

}  // namespace

namespace {

TEST_F(TypingTest, ThePromptIsTheLastLineAloneWithOrWithoutTheCursor) {
    struct Case {
        const char* last_line;
        bool prompt;
    };
    const Case cases[] = {{"]", true},      {"]\x7F", true}, {"] \x7F", true},
                          {"] RUN", false}, {"SOR7", false}, {" ]", false}};
    for (const Case& c : cases) {
        std::fill(machine.memory.begin() + 0xF800, machine.memory.end(), uint8_t{' '});
        const std::string line = c.last_line;
        std::copy(line.begin(), line.end(), machine.memory.begin() + 0xF800 + 64 * 5);
        EXPECT_EQ(typing_at_prompt(), c.prompt) << c.last_line;
    }
}

TEST_F(TypingTest, AutoloadWaitsForTheLoadAndTypesNoRunWhenItFails) {
    typing_begin_autoload();
    // With no tape the load never ends, so RUN must never be typed.
    run_frames(300);
    EXPECT_TRUE(typing_busy());
    EXPECT_NE(typing_screen_text().find("LOAD"), std::string::npos);
    EXPECT_EQ(typing_screen_text().find("RUN"), std::string::npos);
    run_frames(kTypingPatienceFrames);
    EXPECT_FALSE(typing_busy());
    EXPECT_NE(typing_take_failure().find("a RUN nem íródott be"), std::string::npos);

    // A tape without a recording: BASIC says why, and so does the engine.
    machine_power_on();
    frame_startup();
    boot();
    write_file(path("junk.ztp"), Bytes(300, 0x5A));
    tape_attach_ztp(path("junk.ztp"));
    typing_begin_autoload();
    while (typing_busy()) run_frames(1);
    EXPECT_EQ(typing_take_failure(), "A betöltés nem sikerült: Vége a kazettának");
    run_frames(50);
    EXPECT_EQ(typing_screen_text().find("RUN"), std::string::npos) << typing_screen_text();
}

}  // namespace
