// The WAV reader: every sample format it takes gives the same levels, what it cannot
// read is refused with the reason; and a WAV tape plays at its own rate exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu.h"
#include "machine.h"
#include "machine_fixture.h"
#include "tape.h"
#include "tape_signal.h"
#include "temp_dir.h"
#include "wav_file.h"
#include "wav_variants.h"

namespace {

using namespace wav_variants;

// A square wave: `runs` stretches of `length` samples, high first.
Signal square(int runs, int length, double rate = 44'100) {
    // The signal has runs * length samples: square(6, 20) gives 120, with samples 0 to 19 at 0.8,
    // 20 to 39 at -0.8, and so on.
    Signal s;
    s.rate = rate;
    for (int r = 0; r < runs; ++r)
        s.s.insert(s.s.end(), static_cast<size_t>(length), r % 2 ? -0.8 : 0.8);
    return s;
}

// The lengths of the level's runs, as the comparator gives them.
std::vector<uint64_t> runs_of(const Bytes& wav) {
    WavSound sound;
    std::string why;
    // An ASSERT cannot be used in a function that returns a value, so after a failed parse the
    // rest still runs on whatever the sound holds.
    EXPECT_TRUE(wav_parse(std::string(wav.begin(), wav.end()), sound, why)) << why;
    const TapeLevels levels = tape_condition(sound);
    std::vector<uint64_t> runs;
    // Each step jumps to the place of the next change, so the walk ends only if next_change()
    // returns a place past i, and one at or beyond count when no change is left.
    for (uint64_t i = 0; i < levels.count;) {
        const uint64_t next = levels.next_change(i);
        runs.push_back(next - i);
        i = next;
    }
    return runs;
}

struct FormatCase {
    const char* name;
    Format format;
};

TEST(WavFile, EveryFormatGivesTheSameLevels) {
    const Signal wave = square(6, 20);
    const std::vector<uint64_t> expected = runs_of(to_wav(wave, Format{}));
    // Six stretches give at least five runs even if the first is absorbed. The check also keeps
    // the comparisons below from passing on two empty lists.
    ASSERT_GE(expected.size(), 5u) << "the first stretch may join the level it starts from";
    const FormatCase cases[] = {
        {"16-bit", {Encoding::Pcm, 16}},
        {"24-bit", {Encoding::Pcm, 24}},
        {"32-bit", {Encoding::Pcm, 32}},
        {"32-bit float", {Encoding::Float, 32}},
        {"64-bit float", {Encoding::Float, 64}},
        {"16-bit stereo", {Encoding::Pcm, 16, 2}},
        {"8-bit, 6 channels", {Encoding::Pcm, 8, 6}},
        {"the tape on the right, the left silent", {Encoding::Pcm, 16, 2, false, 1, 0.0}},
        {"the tape on the left, the right quieter and turned over",
         {Encoding::Pcm, 16, 2, false, 0, -0.3}},
        {"extensible 24-bit", {Encoding::Pcm, 24, 2, true}},
        {"extensible float", {Encoding::Float, 32, 1, true}},
        {"chunks around the format, one of odd size", {Encoding::Pcm, 16, 1, false, -1, 0, true}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Run lengths are compared, not sample values, so rounding and scale may differ between
        // formats as long as the level changes at the same samples.
        EXPECT_EQ(runs_of(to_wav(wave, c.format)), expected);
    }
}

TEST(WavFile, WhatItCannotReadIsRefusedWithTheReason) {
    // Each bad file below is a copy of this good one with a single thing wrong, so the reason
    // given can only come from that.
    Bytes good = to_wav(square(2, 10), Format{});
    Bytes compressed = good;
    compressed[20] = 2;  // ADPCM
    Bytes odd_bits = good;
    // In a WAV header whose format chunk comes first, the format tag is at byte 20, the channel
    // count at 22 and the bits per sample at 34.
    odd_bits[34] = 12;
    Bytes no_channels = good;
    no_channels[22] = 0;
    Bytes no_data = good;
    // The RIFF header takes 12 bytes and the format chunk 24, so 36 bytes end just before the data
    // chunk.
    no_data.resize(36);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* why;
    };
    const Case cases[] = {
        {"empty", {}, "nem WAV"},
        {"not RIFF", Bytes(100, 'x'), "nem WAV"},
        {"cut in its header", Bytes(good.begin(), good.begin() + 30), "csonka"},
        {"compressed", compressed, "tömörített hang (2."},
        {"12-bit", odd_bits, "12 bites"},
        {"no channels", no_channels, "nincs hangcsatorna"},
        {"no data", no_data, "nincsenek benne minták"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavSound sound;
        std::string why;
        EXPECT_FALSE(wav_parse(std::string(c.bytes.begin(), c.bytes.end()), sound, why));
        // Only a part of the message is looked for, so its wording around that part may change.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(WavFile, AFileCutInItsDataGivesTheFramesItHolds) {
    Bytes wav = to_wav(square(4, 10), Format{Encoding::Pcm, 16});
    // Four stretches of 10 frames at 2 bytes each are 80 bytes of samples. 65 remain, which is 32
    // whole frames and one byte that is dropped, though the header still announces all 80.
    wav.resize(wav.size() - 15);  // seven and a half frames fewer
    WavSound sound;
    std::string why;
    ASSERT_TRUE(wav_parse(std::string(wav.begin(), wav.end()), sound, why)) << why;
    EXPECT_EQ(sound.frames, 32u);
}

class WavPlayback : public MachineFileTest {};

// The tape's place follows the T-states exactly: after one emulated second at any
// rate it stands at that many samples, not 0.8 % further as whole-T-state steps gave.
TEST_F(WavPlayback, ATapePlaysAtItsOwnRate) {
    // At 96,000 Hz a sample lasts 31.25 T-states. Counting 31 would put the tape at 96,774 samples
    // after a second instead of 96,000.
    for (const double rate : {44'100.0, 48'000.0, 96'000.0, 22'050.0, 11'025.0}) {
        SCOPED_TRACE(rate);
        TempDir::write_file(path("r.wav"),
                            to_wav(square(2, static_cast<int>(rate), rate), Format{}));
        // The clock does not start from zero, so the place must be counted from where playing
        // begins.
        machine.z80_state.t_states = 5'000;
        ASSERT_TRUE(tape_open_wav(path("r.wav")));
        tape_press_play();
        // 3,000 calls of 1,000 T-states make the emulated second. At 44,100 Hz each call covers
        // 14.7 samples, so the fraction has to be carried over: 14 a call would reach only 42,000.
        for (int i = 0; i < 3'000; ++i) {
            machine.z80_state.t_states += 1'000;
            tape_load_wav();
        }
        // The place is counted in samples here. The first stretch is exactly one second long, so
        // the head is now on the first sample of the second.
        EXPECT_EQ(tape_status().byte, static_cast<uint64_t>(rate));
        EXPECT_EQ(machine.tape_read_in, 1) << "the second stretch, low, is under the head";
        tape_press_play();
        tape_rewind();
        EXPECT_EQ(tape_status().byte, 0u);
        tape_close_wav();
    }
}

TEST_F(WavPlayback, AFileItCannotReadAttachesNothingAndSaysWhy) {
    TempDir::write_file(path("bad.wav"), Bytes(100, 'x'));
    EXPECT_FALSE(tape_open_wav(path("bad.wav")));
    EXPECT_NE(tape_wav_failure().find("nem WAV"), std::string::npos);
    // After a refusal no tape may be left attached, while the reason stays available from
    // tape_wav_failure().
    EXPECT_EQ(tape_status().medium, TapeMedium::None);
}

}  // namespace
