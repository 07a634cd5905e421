// When the hosts may leave real time: while typed text waits, and while a tape moves
// under a program that reads it, until the ROM scans the keys again.
#include "fast_load.h"
#include "frame.h"
#include "headless.h"
#include "machine.h"
#include "tape.h"
#include "temp_dir.h"
#include "test_basic.h"
#include "typing.h"

namespace {

using namespace basic;

class FastLoad : public BasicWithTapes {
  protected:
    void SetUp() override {
        BasicWithTapes::SetUp();
        fast_load_set_enabled(true);
        fast_load_power_on();
    }
    void TearDown() override {
        fast_load_set_enabled(true);
        BasicWithTapes::TearDown();
    }
    // One frame as a host runs it, and what the rule says after it.
    static bool frame() {
        typing_frame();
        frame_emulate();
        return fast_load_wanted();
    }
    // Frames until the rule says `fast`; how many, or -1 after `limit`.
    static int frames_until(bool fast, int limit) {
        for (int n = 1; n <= limit; ++n)
            if (frame() == fast) return n;
        return -1;
    }
    // A program saved through the signal into `wav`.
    void save_wav(const std::string& wav) {
        enter("10 REM EGY KIS PROGRAM\n20 PRINT 1");
        tape_create_wav(wav, 44'100);
        tape_press_play();
        cmd("SAVE \"P\"", 1500);
        tape_press_play();
        tape_close_wav();
    }
};

TEST_F(FastLoad, TheIdlePromptKeepsRealTime) {
    EXPECT_EQ(frames_until(true, 100), -1);
}

TEST_F(FastLoad, TypedTextRunsFastUntilItIsTyped) {
    ASSERT_TRUE(typing_begin("10 PRINT 1\n20 PRINT 2\n", nullptr));
    int fast = 0, frames = 0;
    for (; typing_busy() && frames < 1000; ++frames) fast += frame() ? 1 : 0;
    EXPECT_GE(fast, frames - 4) << "all but the frames that typed the last key";
    EXPECT_LT(fast, frames);
    EXPECT_EQ(frames_until(true, 20), -1) << "the prompt reads keys: real time again";
}

// Play pressed at the prompt moves the tape, but the ROM only reads keys; LOAD reads
// the tape without scanning a key until the program is in.
TEST_F(FastLoad, AWavTapeRunsFastWhileTheLoaderReadsIt) {
    save_wav(file("p.wav"));
    cmd("NEW");
    tape_open_wav(file("p.wav"));
    tape_press_play();
    EXPECT_EQ(frames_until(true, 20), -1) << "the prompt, the tape rolling";
    ASSERT_TRUE(typing_begin("LOAD \"P\"\n", nullptr));
    while (typing_busy()) frame();
    const int loaded = frames_until(false, 1500);
    ASSERT_GT(loaded, 50) << "fast for the whole load";
    EXPECT_TRUE(at_ready() || frames_until_ready(5) < 5);
    EXPECT_EQ(cmd("LIST"), (Lines{"10 REM EGY KIS PROGRAM", "20 PRINT 1"}));
}

TEST_F(FastLoad, TheTapeAtItsEndOrStoppedIsRealTime) {
    save_wav(file("p.wav"));
    tape_open_wav(file("p.wav"));
    // LOAD of a name the tape does not hold runs to the tape's end, then waits.
    ASSERT_TRUE(typing_begin("LOAD \"NINCS\"\n", nullptr));
    tape_press_play();
    while (typing_busy()) frame();
    EXPECT_GT(frames_until(false, 1500), 50);
    EXPECT_EQ(frames_until(true, 20), -1) << "past the end nothing moves";
    tape_press_play();
    tape_rewind();
    EXPECT_EQ(frames_until(true, 20), -1) << "stopped, nothing moves";
}

TEST_F(FastLoad, SwitchedOffItAlwaysKeepsRealTime) {
    fast_load_set_enabled(false);
    ASSERT_TRUE(typing_begin("10 PRINT 1\n", nullptr));
    EXPECT_EQ(frames_until(true, 100), -1);
}

}  // namespace
