// Sound frames from level changes, and the ring of 50 device slots with its dropping
// rules, on the headless wave device (which can fail any call and hold blocks queued).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"
#include "headless.h"
#include "sound.h"

namespace {

constexpr int16_t kHigh = 8192;  // level 0x80
constexpr int kSamples = 882;
constexpr uint32_t kFrame = 60'000;  // cycles per frame at 3 MHz

class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_reset();
        machine_power_on();
        headless_wave_record(true);
        sound_init();
        sound_set_freq(3'000'000);
    }
    void TearDown() override { machine_power_on(); }

    static const std::vector<int16_t>& last_block() { return headless_wave_blocks().back(); }
    static size_t blocks() { return headless_wave_blocks().size(); }
    static int count_high(const std::vector<int16_t>& block) {
        return static_cast<int>(std::count(block.begin(), block.end(), kHigh));
    }
    static void render_frames(int count, uint32_t& now) {
        for (int i = 0; i < count; ++i) sound_render(now += kFrame);
    }
};

TEST_F(SoundTest, SamplesBetweenTwoChangesAreRoundedToTheNearestSample) {
    struct Case {
        int32_t cycles;
        int samples;
    };
    const Case cases[] = {
        {0, 0},    {34, 0},       {35, 1},       {102, 1},
        {103, 2},  {60'000, 882}, {60'035, 882}, {2'000'000'000, 882},  // no overflow
        {-100, 0},                                                      // time ran back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycles);
        const uint32_t start = 0x1000;
        sound_render(start);  // the frame starts here, at level 0
        headless_wave_clear_blocks();
        sound_update(0x80, start);
        sound_update(0, start + static_cast<uint32_t>(c.cycles));
        sound_render(start + kFrame);
        ASSERT_EQ(blocks(), 1u);
        ASSERT_EQ(last_block().size(), static_cast<size_t>(kSamples));
        EXPECT_EQ(count_high(last_block()), c.samples);
        // The high samples come first, the rest of the frame is at the new level.
        EXPECT_TRUE(std::all_of(last_block().begin(), last_block().begin() + c.samples,
                                [](int16_t s) { return s == kHigh; }));
    }
}

TEST_F(SoundTest, ChangesAcrossTheCounterWrapArePlacedByDifference) {
    const uint32_t start = 0xFFFF'FF00u;
    sound_render(start);
    headless_wave_clear_blocks();
    sound_update(0x80, start);
    sound_update(0, start + 6'800);  // wraps past 0: 100.4 samples
    sound_render(start + kFrame);
    EXPECT_EQ(count_high(last_block()), 100);
}

TEST_F(SoundTest, TheLevelInEffectFillsFramesWithoutChanges) {
    sound_update(0x80, 0);
    sound_render(kFrame);
    EXPECT_EQ(count_high(last_block()), kSamples);
    sound_render(2 * kFrame);
    EXPECT_EQ(count_high(last_block()), kSamples);

    // Set just before the end of a frame: that frame stays low, the next is all high.
    sound_update(0, 2 * kFrame);
    sound_update(0x80, 3 * kFrame - 10);
    sound_render(3 * kFrame);
    EXPECT_EQ(count_high(last_block()), 0);
    sound_render(4 * kFrame);
    EXPECT_EQ(count_high(last_block()), kSamples);
}

TEST_F(SoundTest, AFullFrameTakesNoFurtherSamples) {
    // More than a frame's worth in one update: later changes of the frame add nothing.
    sound_update(0x80, 0);
    sound_update(0, 60'035);
    sound_update(0x80, 60'035 + 5'000);
    sound_update(0, 60'035 + 10'000);
    sound_render(60'035 + 20'000);
    EXPECT_EQ(count_high(last_block()), kSamples);

    // A toggle every 35 cycles gives one sample per change until the frame is full.
    uint32_t now = 60'035 + 20'000;
    uint8_t level = 0;
    for (int i = 0; i < 1'000; ++i) sound_update(level ^= 0x80, now += 35);
    sound_render(now);
    const auto& block = last_block();
    ASSERT_EQ(block.size(), static_cast<size_t>(kSamples));
    for (int i = 0; i < kSamples; ++i) ASSERT_EQ(block[i], i % 2 ? kHigh : 0) << i;
}

TEST_F(SoundTest, RunningAheadOfTheDeviceDropsFramesWhoseSlotIsQueued) {
    headless_wave_auto_complete(false);
    uint32_t now = 0;
    render_frames(50, now);
    EXPECT_EQ(blocks(), 50u);
    EXPECT_EQ(headless_log(), "");

    render_frames(1, now);  // slot 0 is still playing
    EXPECT_EQ(blocks(), 50u);
    EXPECT_EQ(headless_log(), "wave header 0 is in use!\n");

    // The dropped frame used up its slot: the next one goes to slot 1, not to the
    // freed slot 0.
    headless_wave_finish(1);
    render_frames(1, now);
    EXPECT_EQ(headless_log(), "wave header 0 is in use!\nwave header 1 is in use!\n");
    headless_wave_finish(2);
    render_frames(1, now);  // slot 2
    EXPECT_EQ(blocks(), 51u);
    EXPECT_EQ(headless_log(), "wave header 0 is in use!\nwave header 1 is in use!\n");
}

TEST_F(SoundTest, ResetStartsAgainAtSlotZeroAndLevelZero) {
    headless_wave_auto_complete(false);
    uint32_t now = 0;
    render_frames(3, now);
    sound_update(0x80, now + 100);
    sound_reset();  // the device hands the three queued slots back

    render_frames(50, now);
    EXPECT_EQ(blocks(), 53u);
    EXPECT_EQ(count_high(last_block()), 0);
    EXPECT_EQ(headless_log(), "");
    render_frames(1, now);
    EXPECT_EQ(headless_log(), "wave header 0 is in use!\n");
}

TEST_F(SoundTest, EachFailingDeviceCallIsLoggedAndCostsOnlyItsFrame) {
    uint32_t now = 0;
    render_frames(3, now);
    headless_log_clear();

    headless_wave_fail(WaveCall::Prepare, 4);
    render_frames(1, now);  // slot 3
    headless_wave_fail(WaveCall::Prepare, 0);
    EXPECT_EQ(headless_log(), "waveOutPrepareHeader(3) returned 4\n");
    EXPECT_EQ(blocks(), 3u);

    headless_log_clear();
    headless_wave_fail(WaveCall::Write, 5);
    render_frames(1, now);  // slot 4 stays prepared and is never returned
    headless_wave_fail(WaveCall::Write, 0);
    EXPECT_EQ(headless_log(), "waveOutWrite(4) returned 5\n");
    EXPECT_EQ(blocks(), 3u);

    headless_log_clear();
    render_frames(49, now);  // slots 5..49, 0..3
    EXPECT_EQ(blocks(), 52u);
    EXPECT_EQ(headless_log(), "");
    render_frames(1, now);
    EXPECT_EQ(headless_log(), "wave header 4 is in use!\n");
    EXPECT_EQ(blocks(), 52u);

    // The sweep stops at slot 4 for good, so slot 5, played long ago, is handed back
    // when its own frame comes round.
    render_frames(1, now);
    EXPECT_EQ(headless_log(), "wave header 4 is in use!\n");
    EXPECT_EQ(blocks(), 53u);
}

TEST_F(SoundTest, AFailedUnprepareIsTriedAgainWhenTheRingComesRound) {
    uint32_t now = 0;
    headless_wave_fail(WaveCall::Unprepare, 6);
    render_frames(2, now);  // the second frame's sweep finds slot 0 done
    headless_wave_fail(WaveCall::Unprepare, 0);
    EXPECT_EQ(headless_log(), "waveOutUnprepareHeader(0) returned 6\n");

    render_frames(49, now);  // slots 2..49, then slot 0 again
    EXPECT_EQ(blocks(), 51u);
    EXPECT_EQ(headless_log(), "waveOutUnprepareHeader(0) returned 6\n");
}

TEST_F(SoundTest, AFailedPlayPositionKeepsTheFrameForTheNext) {
    uint32_t now = 0;
    render_frames(3, now);
    headless_log_clear();
    headless_wave_clear_blocks();

    sound_update(0x80, now);
    sound_update(0, now + 6'800);  // 100 high samples
    headless_wave_fail(WaveCall::GetPosition, 9);
    sound_render(now + kFrame);
    headless_wave_fail(WaveCall::GetPosition, 0);
    EXPECT_EQ(headless_log(), "waveOutGetPosition(9) returned 3\n");
    EXPECT_EQ(blocks(), 0u);

    // The buffer, its position and its start time stand: the next change adds to it.
    sound_update(0x80, now + 6'800 + 680);  // 10 low samples
    sound_render(now + 2 * kFrame);
    ASSERT_EQ(blocks(), 1u);
    const auto& block = last_block();
    EXPECT_EQ(block[99], kHigh);
    EXPECT_EQ(block[100], 0);
    EXPECT_EQ(block[109], 0);
    EXPECT_EQ(block[110], kHigh);
    EXPECT_EQ(count_high(block), kSamples - 10);
}

TEST_F(SoundTest, AClosedDeviceMakesEveryCallANoOp) {
    sound_power_on();
    headless_reset();
    headless_wave_record(true);
    headless_wave_fail(WaveCall::Open, 2);
    sound_init();
    sound_set_freq(3'000'000);
    EXPECT_EQ(headless_log(), "waveOutOpen returned 2\n");
    EXPECT_FALSE(headless_wave_is_open());

    uint32_t now = 0;
    sound_update(0x80, 100);
    render_frames(60, now);
    sound_pause();
    sound_resume();
    sound_reset();
    sound_close();
    EXPECT_EQ(headless_log(), "waveOutOpen returned 2\n");
    EXPECT_EQ(blocks(), 0u);
    EXPECT_EQ(headless_wave_call_count(WaveCall::Pause), 0);

    // Switching the option on again opens the device.
    headless_wave_fail(WaveCall::Open, 0);
    sound_init();
    render_frames(1, now);
    EXPECT_EQ(blocks(), 1u);
}

TEST_F(SoundTest, PauseResumeAndClose) {
    headless_wave_auto_complete(false);
    uint32_t now = 0;
    render_frames(2, now);
    sound_pause();
    EXPECT_TRUE(headless_wave_paused());
    sound_resume();
    EXPECT_FALSE(headless_wave_paused());

    // Closing takes back every returned header; a failure is logged per slot.
    headless_wave_fail(WaveCall::Unprepare, 7);
    sound_close();
    EXPECT_EQ(headless_log(),
              "waveOutUnprepareHeader(0) returned 7\nwaveOutUnprepareHeader(1) returned 7\n");
    EXPECT_FALSE(headless_wave_is_open());
    render_frames(1, now);
    EXPECT_EQ(blocks(), 2u);
}

TEST_F(SoundTest, FailedResetPauseRestartAndCloseAreNotLogged) {
    headless_wave_auto_complete(false);
    uint32_t now = 0;
    render_frames(2, now);
    for (WaveCall call : {WaveCall::Reset, WaveCall::Pause, WaveCall::Restart, WaveCall::Close})
        headless_wave_fail(call, 8);
    sound_pause();
    sound_resume();
    sound_reset();  // the frame state is cleared all the same: next frame to slot 0
    render_frames(1, now);
    EXPECT_EQ(headless_log(), "wave header 0 is in use!\n");

    headless_log_clear();
    sound_close();  // the device counts as closed afterwards
    render_frames(1, now);
    EXPECT_EQ(headless_log(), "");
    EXPECT_EQ(blocks(), 2u);
}

TEST_F(SoundTest, WithoutAClockChangesTakeEffectButPlaceNoSamples) {
    sound_set_freq(0);
    sound_update(0x80, 1'000);
    sound_update(0, 2'000);
    sound_update(0x80, 3'000);
    sound_render(4'000);
    EXPECT_EQ(count_high(last_block()), kSamples);
}

}  // namespace
