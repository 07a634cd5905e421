// The loudspeaker on the whole machine: BASIC's BEEP timed edge by edge in
// T-states while the machine runs its frames instruction by instruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cpu.h"
#include "devices.h"
#include "frame.h"
#include "machine.h"
#include "memory.h"
#include "test_basic.h"

namespace {

using namespace basic;

constexpr double kClock = 3'000'000.0;
constexpr int64_t kFrame = 60'000;
constexpr int64_t kBlanking = 10'769;  // of each frame, with the blanking bit set

// When the loudspeaker level rose and fell, in T-states.
struct Edges {
    std::vector<int64_t> rises, falls;
};

class Tone : public Basic {
  protected:
    void SetUp() override {
        Basic::SetUp();
        boot_basic(2);
    }

    // Types the statement with Enter and runs the machine one instruction at a time,
    // frame by frame, until BASIC is ready again.
    static Edges play(const std::string& statement, int max_frames) {
        hit(rom::kF2);
        type(statement);
        headless_key_press(rom::kEnter);
        frames(3);
        headless_key_release(rom::kEnter);
        Edges edges;
        int64_t now = 0;
        uint8_t level = machine.sound_bit;
        for (int f = 0; f < max_frames && (f < 2 || !at_ready()); ++f) {
            const int64_t frame_end = now + kFrame;
            while (now < frame_end) {
                machine.vblank = now < frame_end - kFrame + kBlanking;
                const int32_t before = machine.z80_state.t_states;
                z80_run(1);
                if (machine.sound_bit != level) {
                    level = machine.sound_bit;
                    (level ? edges.rises : edges.falls).push_back(now);
                }
                now += machine.z80_state.t_states - before;
            }
        }
        machine.vblank = 1;
        return edges;
    }
};

struct ToneCase {
    int hz;
    int frames;
};

void PrintTo(const ToneCase& c, std::ostream* os) {
    *os << "BEEP " << c.hz << "," << c.frames;
}

class ToneTable : public Tone, public ::testing::WithParamInterface<ToneCase> {};

// Pitch and length within 1 %, and no period further from the others than one
// step of the wait loop.
TEST_P(ToneTable, PitchAndLengthAreRight) {
    const ToneCase& c = GetParam();
    const Edges e =
        play("BEEP " + std::to_string(c.hz) + "," + std::to_string(c.frames), c.frames + 20);
    ASSERT_GE(e.rises.size(), 2u);
    ASSERT_EQ(e.rises.size(), e.falls.size()) << "the level ends low";
    const size_t periods = e.rises.size();
    const double period = static_cast<double>(e.rises.back() - e.rises.front()) / (periods - 1);
    const double hz = kClock / period;
    const double seconds = periods * period / kClock;
    EXPECT_NEAR(hz / c.hz, 1.0, 0.01) << hz << " Hz";
    EXPECT_NEAR(seconds / (c.frames / 50.0), 1.0, 0.01) << seconds << " s";
    for (size_t i = 1; i < periods; ++i)
        ASSERT_LE(std::abs(static_cast<double>(e.rises[i] - e.rises[i - 1]) - period), 24.5) << i;
}

INSTANTIATE_TEST_SUITE_P(Pitches, ToneTable,
                         ::testing::Values(ToneCase{50, 25}, ToneCase{110, 25}, ToneCase{440, 50},
                                           ToneCase{1000, 25}, ToneCase{2500, 25},
                                           ToneCase{4000, 250}, ToneCase{5000, 25}),
                         [](const auto& info) { return std::to_string(info.param.hz) + "Hz"; });

// The emulator's Reset does not wait for a long tone to end.
TEST_F(Tone, ResetStopsATone) {
    enter("10 BEEP 440,500");
    hit(rom::kF2);
    type("RUN\n");
    frames(10);
    ASSERT_FALSE(at_ready());
    machine.z80_state.nmi_request = 1;
    machine.z80_state.nmi_taken = 0;
    ASSERT_TRUE(wait_ready(10));
    EXPECT_EQ(row(cursor_y() - 1), "Megszakítva, 10. sor");
    EXPECT_EQ(machine.sound_bit, 0) << "the loudspeaker is left quiet";
}

}  // namespace
