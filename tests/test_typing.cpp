// Text typed into the running machine through the ROM's own keyboard scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frame.h"
#include "headless.h"
#include "keyboard.h"
#include "machine_fixture.h"
#include "memory.h"
#include "typing.h"

namespace {

class TypingTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_Timer = 0;
        run_frames(50);  // the ROM boots to its prompt
    }
    static void run_frames(int n) {
        for (int i = 0; i < n; ++i) {
            typing_frame();
            frame_emulate();
        }
    }
    static void type(const std::string& text) {
        std::string error;
        ASSERT_TRUE(typing_begin(text, &error)) << error;
        while (typing_busy()) run_frames(1);
        run_frames(5);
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
    type("10 GOTO 10\nRUN\n");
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

TEST_F(TypingTest, KeysAreHeldAndReleasedForWholeFrames) {
    ASSERT_TRUE(typing_begin("AB", nullptr));
    int frames_a_down = 0, frames_all_up_between = 0;
    bool seen_b = false;
    while (typing_busy()) {
        typing_frame();
        if (host_key_is_down('A')) ++frames_a_down;
        if (host_key_is_down('B')) seen_b = true;
        if (!seen_b && frames_a_down > 0 && !host_key_is_down('A')) ++frames_all_up_between;
        frame_emulate();
    }
    EXPECT_EQ(frames_a_down, kTypingHoldFrames);
    EXPECT_EQ(frames_all_up_between, kTypingGapFrames);
    EXPECT_TRUE(seen_b);
}

struct CodeCase {
    uint8_t code;
    const char* utf8;
};

TEST(TypingCodes, MachineCodesComeOutAsUtf8) {
    const CodeCase cases[] = {
        {'A', "A"},  {0x00, " "}, {0xC1, "Á"}, {0xD5, "Ő"}, {0xFB, "ű"}, {0x80, " "},
        {0x8F, "█"}, {0x83, "▀"}, {0x90, "─"}, {0x9A, "┼"}, {0x01, "·"},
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
        std::fill(memory.begin() + 0xF800, memory.end(), uint8_t{' '});
        const std::string line = c.last_line;
        std::copy(line.begin(), line.end(), memory.begin() + 0xF800 + 64 * 5);
        EXPECT_EQ(typing_at_prompt(), c.prompt) << c.last_line;
    }
}

TEST_F(TypingTest, AutoloadWaitsForThePromptBeforeRun) {
    typing_begin_autoload();
    // With no tape the load never ends, so RUN must never be typed.
    for (int i = 0; i < 300; ++i) run_frames(1);
    EXPECT_TRUE(typing_busy());
    EXPECT_NE(typing_screen_text().find("LOAD"), std::string::npos);
    EXPECT_EQ(typing_screen_text().find("RUN"), std::string::npos);
}

}  // namespace
