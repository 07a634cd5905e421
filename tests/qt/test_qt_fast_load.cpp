// The desktop's loop runs a tape load and a paste at full speed, silent, and back in
// real time once the ROM waits for a key; the memory comes out as in real time.
#include <algorithm>
#include <chrono>

#include "commands.h"
#include "desktop.h"
#include "fast_load.h"
#include "frame.h"
#include "machine.h"
#include "menu.h"
#include "qt_fixture.h"
#include "tape.h"
#include "typing.h"
#include "window.h"

namespace {

using Clock = std::chrono::steady_clock;

class FastLoadDesktop : public DesktopTest {
  protected:
    // Passes of the loop until `done`; the emulated seconds they ran.
    template <typename F>
    static double run_until(F done, double wall_limit = 30) {
        const int32_t t0 = machine.z80_state.t_states;
        const auto start = Clock::now();
        while (!done() && std::chrono::duration<double>(Clock::now() - start).count() < wall_limit)
            desktop_pass();
        return double(static_cast<uint32_t>(machine.z80_state.t_states - t0)) / 3e6;
    }
    static double seconds_since(Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    static bool ready() { return !typing_busy() && typing_at_prompt(); }
};

TEST_F(FastLoadDesktop, TheOptionIsARememberedCheckItemOnByDefault) {
    EXPECT_TRUE(checked(cmd::FastLoad));
    EXPECT_TRUE(fast_load_enabled());
    trigger(cmd::FastLoad);
    EXPECT_FALSE(checked(cmd::FastLoad));
    EXPECT_FALSE(fast_load_enabled());
    trigger(cmd::FastLoad);
    EXPECT_TRUE(fast_load_enabled());
}

// A program saved through the signal, loaded once at full speed and once in real time:
// the same memory, and the fast one much quicker than the tape runs.
TEST_F(FastLoadDesktop, AWavLoadIsFastAndGivesTheSameMemory) {
    run_until(ready, 10);
    typing_begin("10 REM EGY PROGRAM\n20 PRINT 1\n", nullptr);
    run_until(ready);
    tape_create_wav("p.wav", 44'100);
    trigger(cmd::PlayRecord);
    typing_begin("SAVE \"P\"\n", nullptr);
    run_until([] { return ready() && !fast_load_wanted(); });
    trigger(cmd::PlayRecord);
    tape_close_wav();

    std::array<decltype(machine.memory), 2> after{};
    double wall[2] = {};
    for (int fast = 1; fast >= 0; --fast) {
        SCOPED_TRACE(fast);
        fast_load_set_enabled(fast != 0);
        typing_begin("NEW\n", nullptr);
        run_until(ready);
        ASSERT_TRUE(tape_open_wav("p.wav"));
        typing_begin("LOAD \"P\"\n", nullptr);
        run_until([] { return !typing_busy(); });
        trigger(cmd::PlayRecord);
        const auto start = Clock::now();
        const double emulated = run_until(ready);
        wall[fast] = seconds_since(start);
        EXPECT_GT(emulated, 1.0) << "the tape ran";
        trigger(cmd::PlayRecord);
        tape_close_wav();
        after[fast] = machine.memory;
    }
    fast_load_set_enabled(true);
    // From where BASIC's programs start, which the load wrote; BASIC's work space below
    // counts frames and blinks, and Play was pressed at another frame.
    constexpr long kProgram = 0x4900;
    EXPECT_TRUE(std::equal(after[0].begin() + kProgram, after[0].begin() + 0xF800,
                           after[1].begin() + kProgram))
        << "the memory is the same either way: first difference at "
        << std::mismatch(after[0].begin() + kProgram, after[0].begin() + 0xF800,
                         after[1].begin() + kProgram)
                   .first -
               after[0].begin();
    EXPECT_LT(wall[1] * 5, wall[0]) << wall[1] << " s fast, " << wall[0] << " s in real time";
}

// Two programs on one WAV tape: the Magnó menu lists both, winds to the second, and
// the status line names the recording under the head.
TEST_F(FastLoadDesktop, TheMagnoMenuListsTheRecordingsAndWindsToOne) {
    run_until(ready, 10);
    tape_create_wav("two.wav", 44'100);
    trigger(cmd::PlayRecord);
    for (const char* save : {"10 REM EGY\nSAVE \"EGY\"\n", "NEW\n10 REM KETTO\nSAVE \"KETTO\"\n"}) {
        typing_begin(save, nullptr);
        run_until([] { return ready() && !fast_load_wanted(); });
    }
    trigger(cmd::PlayRecord);
    tape_close_wav();
    ASSERT_TRUE(tape_open_wav("two.wav"));
    show_tape_contents();
    ASSERT_EQ(tape_contents().size(), 2u);
    EXPECT_TRUE(window_action(cmd::Recording)->isVisible());
    EXPECT_NE(window_action(cmd::Recording + 1)->text().toStdString().find("\"KETTO\""),
              std::string::npos);
    EXPECT_FALSE(window_action(cmd::Recording + 2)->isVisible());

    trigger(cmd::Recording + 1);
    EXPECT_NE(tape_status().playing, "EGY");
    EXPECT_EQ(tape_status().playing, "KETTO");
    typing_begin("LOAD\n", nullptr);
    run_until([] { return !typing_busy(); });
    trigger(cmd::PlayRecord);
    run_until(ready);
    EXPECT_NE(typing_screen_text().find("Betöltés: \"KETTO\""), std::string::npos)
        << typing_screen_text();
    EXPECT_NE(window_status_text().find("\"KETTO\""), std::string::npos) << window_status_text();
    trigger(cmd::PlayRecord);
}

TEST_F(FastLoadDesktop, APasteTypesAtFullSpeedThenRealTimeAgain) {
    run_until(ready, 10);
    std::string text;
    for (int i = 1; i <= 20; ++i)
        text += std::to_string(i * 10) + " PRINT " + std::to_string(i) + "\n";
    typing_begin(text, nullptr);
    const auto start = Clock::now();
    const double emulated = run_until([] { return !typing_busy(); });
    EXPECT_GT(emulated, 5 * seconds_since(start));
    // At the prompt the loop keeps real time again.
    const auto idle = Clock::now();
    const double after = run_until([&] { return seconds_since(idle) > 0.3; });
    EXPECT_LT(after, 1.0);
}

}  // namespace
