// The frame split, the pacing rule and the speed title, on the headless host's
// manual clock so that pacing is exact and takes no time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "cpu.h"
#include "frame.h"
#include "headless.h"
#include "machine.h"
#include "machine_fixture.h"
#include "memory.h"
#include "video.h"

namespace {

constexpr int64_t kFrequency = 1'000'000;  // manual clock: 1 tick per microsecond
constexpr int64_t kPeriod = kFrequency / 50;

class FrameTest : public MachineTest {
  protected:
    void SetUp() override {
        headless_reset();
        headless_use_manual_clock(kFrequency);
        machine_power_on();
        frame_startup();
    }

    // A program in RAM that keeps storing the vertical-blank bit: each pass of
    //   loop: LD A,(0xE802) ; LD (HL),A ; INC HL ; JR loop
    // takes 13 + 7 + 6 + 12 = 38 T-states.
    void run_vblank_recorder() {
        const uint8_t program[] = {
            0x3A, 0x02, 0xE8,  // LD A,(0xE802)
            0x77,              // LD (HL),A
            0x23,              // INC HL
            0x18, 0xF9,        // JR loop
        };
        for (size_t i = 0; i < sizeof program; ++i) machine.memory[0x4000 + i] = program[i];
        machine.z80_state.pc = 0x4000;
        machine.z80_state.hl = 0x4100;
    }
};

TEST_F(FrameTest, SlicesFollowTheClock) {
    EXPECT_EQ(frame_blanking_budget(3'000'000), 10'769u);
    // The visible slice is the rest of a fiftieth of a second.
    EXPECT_EQ(frame_visible_budget(3'000'000), 49'231u);
}

TEST_F(FrameTest, FrameRunsBothSlicesAndPresents) {
    machine.memory[0x4000] = 0x18;  // JR 0x4000
    machine.memory[0x4001] = 0xFE;
    machine.z80_state.pc = 0x4000;
    const int32_t before = machine.z80_state.t_states;
    frame_emulate();
    const int32_t used = machine.z80_state.t_states - before;
    // The frame may overrun by part of one instruction, charged to the next.
    EXPECT_GE(used, 60'000);
    EXPECT_LT(used, 60'000 + 12);
    EXPECT_EQ(machine.overrun, used - 60'000);
    EXPECT_EQ(machine.vblank, 1);
    EXPECT_EQ(headless_frames_presented(), 1);
}

TEST_F(FrameTest, BlankingSliceSeesTheFlagThePreviousFrameLeft) {
    run_vblank_recorder();
    constexpr int kPassesPerBlanking = 10'769 / 38;
    frame_emulate();
    // First frame: blanking slice with vblank still 0, then the visible slice.
    EXPECT_EQ(machine.memory[0x4100] & 1, 0);
    EXPECT_EQ(machine.memory[0x4100 + kPassesPerBlanking - 1] & 1, 0);
    const uint16_t second_frame = machine.z80_state.hl;
    frame_emulate();
    // The first store of this frame may still hold the last read of the previous one.
    EXPECT_EQ(machine.memory[second_frame + 1] & 1, 1);
    EXPECT_EQ(machine.memory[second_frame + kPassesPerBlanking - 2] & 1, 1);
    EXPECT_EQ(machine.memory[second_frame + kPassesPerBlanking + 2] & 1, 0);
}

// A program that scrolls the screen with LDIR (41 659 T-states, so that slices end inside
// it), sounds the speaker after each scroll, up and down in turn, counts its passes at
// 0x5000 and shows the count at the bottom left of the screen.
void run_scroller() {
    const uint8_t scroll[] = {0x21, 0x40, 0xF8, 0x11, 0x00, 0xF8, 0x01, 0xC0, 0x07, 0xED, 0xB0};
    std::vector<uint8_t> program(scroll, scroll + sizeof scroll);
    const uint8_t count[] = {
        0x3A, 0x80, 0xE8,  // LD A,(0xE880): speaker up
        0x2A, 0x00, 0x50,  // LD HL,(0x5000)
        0x23,              // INC HL
        0x22, 0x00, 0x50,  // LD (0x5000),HL
        0x7D,              // LD A,L
        0x32, 0xC0, 0xFF,  // LD (0xFFC0),A
    };
    program.insert(program.end(), count, count + sizeof count);
    program.insert(program.end(), scroll, scroll + sizeof scroll);
    const uint8_t down[] = {0x3A, 0x00, 0xE8, 0xC3, 0x00, 0x40};  // LD A,(0xE800); JP 0x4000
    program.insert(program.end(), down, down + sizeof down);
    std::copy(program.begin(), program.end(), machine.memory.begin() + 0x4000);
    machine.z80_state.pc = 0x4000;
}

uint16_t scroller_passes() {
    return static_cast<uint16_t>(machine.memory[0x5000] | machine.memory[0x5001] << 8);
}

// Where the frame just run ended on the frame grid, which its last instruction ran past.
uint32_t frame_end() {
    return static_cast<uint32_t>(machine.z80_state.t_states) -
           static_cast<uint32_t>(machine.overrun);
}

// However far block instructions run past the slices' ends, fifty frames are one second
// of 3 000 000 T-states; every frame's 882 samples carry all the speaker's changes of its
// time, and its picture is the screen as the frame ended.
TEST_F(FrameTest, ASecondOfAScrollingProgramHoldsThreeMillionTStates) {
    run_scroller();
    for (int i = 0; i < 5; ++i) frame_emulate();
    headless_wave_record(true);
    headless_wave_clear_blocks();
    const uint32_t start = frame_end();
    const uint32_t start_count = static_cast<uint32_t>(machine.z80_state.t_states);
    const uint16_t passes = scroller_passes();
    const int presented = headless_frames_presented();
    std::array<uint8_t, kFrameBufferBytes> picture{};
    int overran = 0;
    for (int i = 0; i < 50; ++i) {
        frame_emulate();
        overran += machine.overrun > 0 ? 1 : 0;
        video_render(picture.data(), memory_get_video_ram());
        ASSERT_EQ(picture, machine.screenptr) << "frame " << i;
    }
    EXPECT_GT(overran, 10) << "the program makes frames end inside an instruction";
    EXPECT_EQ(frame_end() - start, 3'000'000u);
    const uint32_t counted = static_cast<uint32_t>(machine.z80_state.t_states) - start_count;
    EXPECT_LT(counted > 3'000'000u ? counted - 3'000'000u : 3'000'000u - counted, 41'659u);
    EXPECT_EQ(headless_frames_presented() - presented, 50);

    const auto& blocks = headless_wave_blocks();
    ASSERT_EQ(blocks.size(), 50u);
    int changes = 0;
    int16_t level = blocks.front().front();
    for (const auto& block : blocks) {
        ASSERT_EQ(block.size(), 882u);
        for (const int16_t sample : block) {
            if (sample != level) ++changes;
            level = sample;
        }
    }
    const int toggles = 2 * (scroller_passes() - passes);
    EXPECT_GT(toggles, 50);
    EXPECT_LE(std::abs(changes - toggles), 2) << changes << " changes, " << toggles << " toggles";
}

TEST_F(FrameTest, PacedFramesWaitForTheirSlot) {
    frame_emulate();  // the first frame starts at its deadline and never waits
    EXPECT_EQ(headless_sleep_count(), 0);
    for (int i = 0; i < 10; ++i) frame_emulate();
    // Emulation takes no manual time, so every later frame waits, in one sleep, until less
    // than one period remains before its deadline.
    EXPECT_EQ(headless_sleep_count(), 10);
}

TEST_F(FrameTest, LagIsCaughtUpWithoutSkippingFrames) {
    frame_emulate();
    headless_clock_advance(10 * kPeriod);  // the host was busy for ten frames
    const int sleeps_before = headless_sleep_count();
    for (int i = 0; i < 10; ++i) frame_emulate();
    EXPECT_EQ(headless_sleep_count(), sleeps_before);
    EXPECT_EQ(headless_frames_presented(), 11);
    frame_emulate();
    EXPECT_GT(headless_sleep_count(), sleeps_before);
}

TEST_F(FrameTest, ClockResetForgivesTheLag) {
    frame_emulate();
    headless_clock_advance(10 * kPeriod);
    frame_clock_reset();
    const int sleeps_before = headless_sleep_count();
    frame_emulate();
    frame_emulate();
    EXPECT_GT(headless_sleep_count(), sleeps_before);
}

struct TitleCase {
    bool paced;
    int64_t host_ticks_per_frame;
    const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.title;
}

class SpeedTitleTest : public FrameTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(SpeedTitleTest, ShowsFramesOverTwoSecondsAsPercent) {
    const TitleCase& c = GetParam();
    g_Timer = c.paced ? 1 : 0;
    while (headless_title().empty()) {
        frame_emulate();
        headless_clock_advance(c.host_ticks_per_frame);
    }
    EXPECT_EQ(headless_title(), c.title);
}

// Paced, the interval's first frame starts on its deadline and each frame may run up to
// one period ahead of its own, so two seconds hold two frames more than 100.
INSTANTIATE_TEST_SUITE_P(Pacing, SpeedTitleTest,
                         ::testing::Values(TitleCase{true, 0, "Zilvart - 3.0 Mhz (  102%)"},
                                           TitleCase{false, kPeriod / 2,
                                                     "Zilvart - 3.0 Mhz (  201%)"},
                                           TitleCase{false, 4'444, "Zilvart - 3.0 Mhz (  452%)"}));

// Each measurement is due two seconds after the previous one was due, not after it was
// taken: a frame that overshoots a deadline does not push the later ones back.
TEST_F(FrameTest, MeasurementsKeepTheirTwoSecondGrid) {
    g_Timer = 0;
    std::vector<int> frames_at_title;
    while (frames_at_title.size() < 3) {
        frame_emulate();
        headless_clock_advance(4'444);  // overshoots each deadline by a different amount
        if (!headless_title().empty()) {
            frames_at_title.push_back(headless_frames_presented());
            host_set_title("");
        }
    }
    // The k-th title comes with the first frame that starts at 2k seconds or later.
    EXPECT_EQ(frames_at_title, (std::vector<int>{452, 902, 1352}));
}

TEST(SpeedTitle, Format) {
    EXPECT_EQ(frame_speed_title(3'000'000, 100), "Zilvart - 3.0 Mhz (  100%)");
    EXPECT_EQ(frame_speed_title(3'000'000, 123456), "Zilvart - 3.0 Mhz (123456%)");
}

TEST_F(FrameTest, StartupBringsUpTheMachine) {
    EXPECT_EQ(machine.ram_mask, 0xF7FF);
    EXPECT_EQ(machine.ram_page, 0x10000);
    EXPECT_EQ(machine.z80_state.clock_hz, 3'000'000u);
    EXPECT_EQ(machine.z80_state.pc, 0);
    EXPECT_EQ(machine.z80_state.sp, 0xFFFF);
    EXPECT_EQ(g_Timer, 1);
    EXPECT_EQ(pacer.g_50HzFreq, kPeriod);
    EXPECT_EQ(pacer.g_1sFreq, 2 * kFrequency);
    EXPECT_EQ(video_ram_start, machine.memory.data() + 0xF800);
    ASSERT_NE(g_pBackPalette, nullptr);
    EXPECT_EQ(g_pBackPalette[4], 0xFF);
    EXPECT_EQ(g_pBackHeader->header[0], 40);
    EXPECT_EQ(headless_wave_is_open(), true);
}

}  // namespace
