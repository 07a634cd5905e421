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

Bytes header_prefix(Bytes file, size_t size) {
    file.resize(size);
    return file;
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

TEST_F(TapeWavTest, PlaybackTurnsSamplesIntoTheInputBitWithADeadBand) {
    // 128, 129 and 127 are the dead band: each is seen after both bits.
    const Bytes samples = {200, 128, 50, 128, 200, 129, 127, 126, 129, 127, 130, 127};
    const Bytes bits = {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0};
    write_file(path("p.wav"), wav_file(44'100, 1, 8, samples));
    tape_open_wav(path("p.wav"));
    EXPECT_FALSE(traps_placed());
    tape_press_play();
    EXPECT_EQ(play(static_cast<int>(bits.size())), bits);
    EXPECT_EQ(play(3), Bytes(3, 0));  // past the end: 255

    // A recording played back gives the input bit the output bit's sequence.
    record_from("round.wav", 0);
    tape_save_wav(700, 1);  // ten samples of a stretch at 0, ended by a change to 1
    tape_save_wav(1'400, 0);
    tape_open_wav(path("round.wav"));
    Bytes expected(10, 0);
    expected.insert(expected.end(), 10, 1);
    EXPECT_EQ(play(20), expected);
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

TEST_F(TapeWavTest, TheSamplePeriodFollowsTheHeaderRate) {
    struct Case {
        const char* what;
        Bytes file;
        int32_t step;
    };
    const Case cases[] = {
        {"44 100 Hz", wav_file(44'100, 1, 8, {}), 68},
        {"16-bit stereo at 22 050 Hz", wav_file(22'050, 2, 16, {}), 136},
        {"rate 0 keeps 22 050 Hz", wav_file(0, 1, 8, {}), 136},
        {"27 bytes keep 22 050 Hz", Bytes(27, 0x11), 136},
        {"28 bytes set 11 025 Hz", header_prefix(wav_file(11'025, 1, 8, {}), 28), 272},
        {"8 000 Hz", wav_file(8'000, 1, 8, {}), 375},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path("rate.wav"), c.file);
        tape_open_wav(path("rate.wav"));
        EXPECT_EQ(machine.z80_state.wav_next_sample, machine.z80_state.t_states);
        EXPECT_EQ(mark_step(), c.step);
        tape_close_wav();
    }
}

TEST_F(TapeWavTest, ShortAndWideFilesAreReadOneByteAPerStep) {
    tape_press_play();
    // 16-bit stereo: every byte is a sample of its own.
    write_file(path("wide.wav"), wav_file(22'050, 2, 16, {200, 50, 200, 50}));
    tape_open_wav(path("wide.wav"));
    EXPECT_EQ(play(4), (Bytes{0, 1, 0, 1}));

    // Shorter than a header: nothing but the end-of-file value.
    for (size_t size : {size_t{0}, size_t{27}}) {
        SCOPED_TRACE(size);
        write_file(path("short.wav"), Bytes(size, 50));
        tape_open_wav(path("short.wav"));
        machine.tape_read_in = 1;
        EXPECT_EQ(play(2), Bytes(2, 0));
        tape_rewind();
        EXPECT_EQ(play(1), Bytes(1, 0));
    }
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

TEST_F(TapeWavTest, RewindGoesBackToTheFirstSampleAndTheImageStart) {
    write_file(path("r.wav"), wav_file(44'100, 1, 8, {50, 200, 50}));
    write_file(path("r.ztp"), {0x42, 0x43});
    tape_attach_ztp(path("r.ztp"));
    EXPECT_EQ(tape_load_byte(), 0x42);
    tape_open_wav(path("r.wav"));
    tape_press_play();
    EXPECT_EQ(play(2), (Bytes{1, 0}));
    tape_rewind();
    EXPECT_EQ(play(3), (Bytes{1, 0, 1}));
    EXPECT_EQ(tape_load_byte(), 0x42);

    // While recording, the following samples overwrite the file from its first sample,
    // even when the tape played before had no full header.
    write_file(path("short.wav"), Bytes(10, 50));
    tape_open_wav(path("short.wav"));
    record_from("over.wav", 0);
    tape_save_wav(3'000, 1);  // 44 samples
    tape_rewind();
    tape_save_wav(3'700, 0);  // 10 samples
    tape_close_wav();
    const Bytes file = read_file(path("over.wav"));
    ASSERT_EQ(file.size(), 44u + 44u);
    EXPECT_EQ(get32(file, 40), 10u);
    EXPECT_EQ(file[44], 0x08);
    EXPECT_EQ(file[54], 0xF8);
}

TEST_F(TapeWavTest, TheSamplingMarkNeverLandsOnZero) {
    // 0 means "not sampling", so a mark that would be 0 moves on by one.
    write_file(path("z.wav"), wav_file(44'100, 1, 8, {}));
    machine.z80_state.t_states = -68;
    tape_open_wav(path("z.wav"));
    tape_load_wav();
    EXPECT_EQ(machine.z80_state.wav_next_sample, 1);
    machine.z80_state.t_states = 0;
    tape_open_wav(path("z.wav"));
    EXPECT_NE(machine.z80_state.wav_next_sample, 0);
}

// The processor's run loop samples the tape by the mark, across both wraps.
TEST_F(TapeWavTest, TheRunLoopConsumesOneSamplePer68Cycles) {
    write_file(path("run.wav"), wav_file(44'100, 1, 8, Bytes(500, 50)));
    machine.memory[0x4000] = 0x18;  // JR $ (12 T-states)
    machine.memory[0x4001] = 0xFE;
    for (int32_t start : {1'000, 0x7FFF'F000, -3'400}) {
        SCOPED_TRACE(start);
        machine.z80_state.t_states = start;
        machine.z80_state.pc = 0x4000;
        tape_open_wav(path("run.wav"));
        z80_run(6'800);
        const auto since_start = [&](int32_t t) {
            return static_cast<int32_t>(static_cast<uint32_t>(t) - static_cast<uint32_t>(start));
        };
        const int32_t ran = since_start(machine.z80_state.t_states);
        const int32_t sampled = since_start(machine.z80_state.wav_next_sample);
        EXPECT_GE(sampled, ran);
        EXPECT_LE(sampled, ran + 68 + 1);
    }

    // A processor reset stops the sampling; the input bit keeps its value.
    tape_press_play();
    z80_run(200);
    ASSERT_EQ(machine.tape_read_in, 1);
    z80_reset();
    machine.z80_state.pc = 0x4000;
    z80_run(6'800);
    EXPECT_EQ(machine.z80_state.wav_next_sample, 0);
    EXPECT_EQ(machine.tape_read_in, 1);
}

}  // namespace

// A recording begins when it is created or the transport starts, however long ago the
// last edge was that the device page reported while the tape rolled.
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
