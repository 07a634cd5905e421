// WAV tapes: the header written, the samples recorded per stretch, playback thresholds
// and pacing, rewinding, closing, and files that are not what they claim.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu.h"
#include "headless.h"
#include "machine_fixture.h"
#include "memory.h"
#include "sound.h"
#include "tape.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
uint32_t get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

Bytes wav_file(uint32_t rate, uint16_t channels, uint16_t bits, const Bytes& samples) {
    Bytes b = {'R', 'I', 'F', 'F'};
    put32(b, static_cast<uint32_t>(36 + samples.size()));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * bits / 8);
    put16(b, static_cast<uint16_t>(channels * bits / 8));
    put16(b, bits);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, static_cast<uint32_t>(samples.size()));
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

class TapeWavTest : public MachineFileTest {
  protected:
    void SetUp() override {
        MachineFileTest::SetUp();
        machine.z80_state.t_states = 1'000;
    }

    static bool traps_placed() {
        return machine.memory[0x067F] == 0xED && machine.memory[0x0680] == 0x00;
    }

    // Starts a recording whose first stretch begins at `start`.
    void record_from(const std::string& name, uint32_t start) {
        if (tape_press_play()) tape_press_play();  // stopped
        machine.z80_state.t_states = static_cast<int32_t>(start);
        tape_create_wav(path(name), 44'100);
        tape_press_play();  // the recording starts now
    }
    // Reads `count` samples as the run loop would, one sample period apart.
    static Bytes play(int count) {
        Bytes bits;
        for (int i = 0; i < count; ++i) {
            machine.z80_state.t_states += 68;
            tape_load_wav();
            bits.push_back(machine.tape_read_in);
        }
        return bits;
    }
    static int32_t mark_step() {
        const int32_t before = machine.z80_state.wav_next_sample;
        tape_load_wav();
        return machine.z80_state.wav_next_sample - before;
    }
};

TEST_F(TapeWavTest, ARecordingStartsWithTheTemplateHeader) {
    // Whatever the previous tape announced, the header is 8-bit mono at the given rate,
    // and the input bit starts low.
    write_file(path("stereo.wav"), wav_file(22'050, 2, 16, Bytes(8, 0)));
    tape_open_wav(path("stereo.wav"));
    for (uint32_t rate : {44'100u, 8'000u}) {
        SCOPED_TRACE(rate);
        machine.tape_read_in = 1;  // the last bit the played tape left
        tape_create_wav(path("new.wav"), rate);
        EXPECT_EQ(machine.tape_read_in, 0);
        // The recording goes into a file beside its target, with valid sizes from the
        // start, and takes the target's place when it is closed.
        EXPECT_EQ(read_file(path("new.wav.part")), wav_file(rate, 1, 8, {}));
        EXPECT_FALSE(traps_placed());
    }
    tape_close_wav();
    EXPECT_EQ(read_file(path("new.wav")), wav_file(8'000, 1, 8, {}));
    EXPECT_FALSE(fs::exists(path("new.wav.part")));
    EXPECT_TRUE(traps_placed());
}

TEST_F(TapeWavTest, EachStretchWritesItsTruncatedSampleCount) {
    struct Case {
        std::vector<uint32_t> stretches;
        size_t bytes;
    };
    const Case cases[] = {
        {{68}, 0},
        {{69}, 1},
        {{1'000}, 14},
        {{1'000, 1'000}, 28},  // the fraction is not carried on
        {{100'000}, 1'470},    // the product needs more than 32 bits
        {{3'000'000}, 44'100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        record_from("r.wav", 5'000);
        uint32_t now = 5'000;
        for (uint32_t s : c.stretches) tape_save_wav(now += s, 1);
        tape_close_wav();
        EXPECT_EQ(read_file(path("r.wav")).size(), 44 + c.bytes);
    }
}

TEST_F(TapeWavTest, ClosingWritesBothSizes) {
    record_from("sec.wav", 0);
    tape_save_wav(3'000'000, 1);
    tape_close_wav();
    const Bytes file = read_file(path("sec.wav"));
    ASSERT_EQ(file.size(), 44'144u);
    EXPECT_EQ(get32(file, 4), 44'136u);
    EXPECT_EQ(get32(file, 40), 44'100u);
    EXPECT_EQ(file[44], 0xF8);
}

TEST_F(TapeWavTest, ARecordingStillOpenAtPowerOnIsClosedWithItsSizes) {
    record_from("left.wav", 0);
    tape_save_wav(1'000, 0);
    tape_power_on();
    const Bytes file = read_file(path("left.wav"));
    ASSERT_EQ(file.size(), 58u);
    EXPECT_EQ(get32(file, 4), 50u);
    EXPECT_EQ(get32(file, 40), 14u);
}

TEST_F(TapeWavTest, RecordingIsTimedByDifferenceAcrossTheCounterWrap) {
    for (uint32_t start : {0x7FFF'FF00u, 0xFFFF'FF00u}) {
        SCOPED_TRACE(start);
        record_from("wrap.wav", start);
        tape_save_wav(start + 1'000, 1);
        tape_save_wav(start + 2'000, 0);
        tape_close_wav();
        Bytes expected(14, 0xF8);
        expected.insert(expected.end(), 14, 0x08);
        const Bytes file = read_file(path("wrap.wav"));
        EXPECT_EQ(Bytes(file.begin() + 44, file.end()), expected);
    }
}

TEST_F(TapeWavTest, NothingIsRecordedWhileTheTransportStandsOrATapePlays) {
    tape_create_wav(path("still.wav"), 44'100);
    tape_save_wav(0, 0);
    tape_save_wav(100'000, 1);  // stopped: no samples
    machine.z80_state.t_states = 100'000;
    tape_press_play();  // the recording starts here, not at the last edge
    tape_save_wav(101'000, 0);
    tape_close_wav();
    EXPECT_EQ(read_file(path("still.wav")).size(), 44u + 14u);

    write_file(path("play.wav"), wav_file(44'100, 1, 8, {1, 2, 3}));
    tape_open_wav(path("play.wav"));
    tape_save_wav(200'000, 1);
    tape_close_wav();
    EXPECT_EQ(read_file(path("play.wav")), wav_file(44'100, 1, 8, {1, 2, 3}));
}

TEST_F(TapeWavTest, PlaybackIsHeardOnTheSoundOutput) {
    headless_wave_record(true);
    write_file(path("low.wav"), wav_file(44'100, 1, 8, Bytes(2'000, 20)));
    tape_press_play();
    machine.z80_state.t_states = 0;
    sound_render(0);
    tape_open_wav(path("low.wav"));
    play(900);
    sound_render(static_cast<uint32_t>(machine.z80_state.t_states));
    const auto& block = headless_wave_blocks().back();
    EXPECT_EQ(block.front(), 0);  // the first sample was still at the old level
    EXPECT_EQ(block.back(), 8192);
}

TEST_F(TapeWavTest, AFileThatCannotBeOpenedAttachesNothing) {
    fs::create_directories(path("folder.wav"));
    tape_press_play();
    for (const std::string& name : {path("missing.wav"), path("folder.wav"), std::string()}) {
        SCOPED_TRACE(name);
        machine.z80_state.wav_next_sample = 0;
        machine.tape_read_in = 1;
        tape_open_wav(name);
        EXPECT_TRUE(traps_placed());
        EXPECT_EQ(machine.z80_state.wav_next_sample, 0);
        EXPECT_EQ(machine.tape_read_in, 1);
    }
    for (const std::string& name : {path("no/such/x.wav"), path("folder.wav"), std::string()}) {
        SCOPED_TRACE(name);
        tape_create_wav(name, 44'100);
        tape_save_wav(100'000, 1);
        EXPECT_TRUE(traps_placed());
    }
    EXPECT_TRUE(fs::is_empty(path("folder.wav")));
    EXPECT_FALSE(fs::exists(path("no")));

    // A failed open after a tape was attached closes that tape; the traps stay out.
    write_file(path("ok.wav"), wav_file(44'100, 1, 8, {50, 50}));
    tape_open_wav(path("ok.wav"));
    tape_open_wav(path("missing.wav"));
    EXPECT_EQ(play(1), Bytes(1, 0));
    EXPECT_FALSE(traps_placed());
    tape_close_wav();
    EXPECT_FALSE(traps_placed());
}

TEST_F(TapeWavTest, ARecordingStartsWhenItIsCreatedOrPlayIsPressed) {
    tape_press_play();
    tape_save_wav(1'000, 1);                      // an edge while rolling, with no recording open
    machine.z80_state.t_states = 3'000'000 * 60;  // a minute later
    tape_create_wav(path("late.wav"), 44'100);
    tape_save_wav(3'000'000 * 60 + 1'000, 0);
    tape_close_wav();
    EXPECT_EQ(read_file(path("late.wav")).size(), 44u + 14u);

    tape_press_play();  // stopped
    tape_create_wav(path("later.wav"), 44'100);
    machine.z80_state.t_states = 3'000'000 * 120;
    tape_press_play();
    tape_save_wav(3'000'000 * 120 + 1'000, 1);
    tape_close_wav();
    EXPECT_EQ(read_file(path("later.wav")).size(), 44u + 14u);
}
}  // namespace
