// WAV tapes as people bring them: a BASIC program saved through the cassette signal,
// made over into other sample formats and changed as decks and sound cards change a
// recording, each loaded into the machine. Each either loads exactly or ends in a
// message the machine gives; none keeps the test waiting.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "frame.h"
#include "headless.h"
#include "machine.h"
#include "memory.h"
#include "tape.h"
#include "tape_signal.h"
#include "temp_dir.h"
#include "test_basic.h"
#include "wav_file.h"
#include "wav_variants.h"

namespace {

using namespace basic;
using namespace wav_variants;

const char* const kProgram =
    "10 REM EGY PROGRAM A SZALAGON\n"
    "20 FOR I=1 TO 10: PRINT \"SOR \";I;\" \";I*I: NEXT I\n"
    "30 A$=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\": PRINT A$\n";

// The program's bytes and its recording, made once for the whole table.
struct Saved {
    Bytes wav;
    uint16_t start = 0;
    uint16_t end = 0;
    Bytes data;
};

struct VariantCase {
    const char* name;
    std::function<Bytes(const Saved&)> make;
    // Empty: the program loads exactly. Otherwise a text the screen shows after the
    // load, "Megszakítva" when the loader is still waiting for the tape at its end
    // and a key stops it.
    const char* outcome = "";
};

class TapeVariants : public BasicWithTapes, public ::testing::WithParamInterface<VariantCase> {
  protected:
    static Saved& saved() {
        static Saved s;
        return s;
    }

    // Saves the program through the signal (once for all cases), then starts again.
    void SetUp() override {
        BasicWithTapes::SetUp();
        if (saved().wav.empty()) {
            enter(kProgram);
            Saved& s = saved();
            s.start = rom::sym("PROG_START");
            s.end = mem_read_word(rom::sym("PROG_END"));
            s.data.assign(machine.memory.begin() + s.start, machine.memory.begin() + s.end);
            tape_create_wav(file("prog.wav"), 44'100);
            machine.loading = tape_press_play();
            cmd("SAVE \"PROG\"", 1500);
            machine.loading = tape_press_play();
            tape_close_wav();
            s.wav = TempDir::read_file(file("prog.wav"));
            ASSERT_GT(s.wav.size(), 44'000u);
        }
        boot_basic(2);
    }

    // What the screen says when the load is over: "" for a program loaded exactly.
    std::string load(const Bytes& wav) {
        const std::string path = file("variant.wav");
        TempDir::write_file(path, wav);
        EXPECT_TRUE(tape_open_wav(path)) << tape_wav_failure();
        hit(rom::kF2);
        type("LOAD \"PROG\"\n");
        machine.loading = tape_press_play();
        const int seconds = static_cast<int>(wav.size() / 44'100) + 6;
        const bool ended = wait_ready(seconds * 50);
        std::string screen;
        if (!ended) {
            // Held: in a noise the search looks at the keys only every 256 bytes.
            headless_key_press('X');
            EXPECT_TRUE(wait_ready(500)) << "a key stops a load";
            headless_key_release('X');
            frames(5);
        }
        for (int r = 1; r < cursor_y(); ++r) screen += row(r) + "\n";
        machine.loading = tape_press_play();
        tape_close_wav();
        const Saved& s = saved();
        if (ended && screen.find("Betöltés: \"PROG\"\n") != std::string::npos &&
            mem_read_word(rom::sym("PROG_END")) == s.end &&
            std::equal(s.data.begin(), s.data.end(), machine.memory.begin() + s.start))
            return "";
        return screen;
    }
};

Signal recorded(const Saved& s) {
    return lead_in(from_recording(s.wav), 0.2);
}

// A WAV of the signal changed by `change` at `strength`, as 16-bit mono samples (or
// `bits`) at 44 100 Hz (or `rate`).
template <typename F>
std::function<Bytes(const Saved&)> changed(F change, double strength, int bits = 16,
                                           double rate = 44'100) {
    return [change, strength, bits, rate](const Saved& s) {
        Format f;
        f.bits = bits;
        const Signal sig = recorded(s);
        return to_wav(change(rate == sig.rate ? sig : resampled(sig, rate), strength), f);
    };
}

// The recording unchanged, in another format.
std::function<Bytes(const Saved&)> as(Format f, double rate = 44'100) {
    return [f, rate](const Saved& s) {
        const Signal sig = recorded(s);
        return to_wav(rate == sig.rate ? sig : resampled(sig, rate), f);
    };
}

// Hiss before the recording as well as in it.
Signal hissing(const Signal& s, double v) {
    return noise(lead_in(s, 0.3), v);
}
Signal quieter(const Signal& s, double v) {
    return volume(s, v);
}
Signal shifted(const Signal& s, double v) {
    return dc(volume(s, 0.5), v);
}
Signal ac_coupled(const Signal& s, double v) {
    return high_pass(s, v);
}
Signal dull(const Signal& s, double v) {
    return low_pass(s, v);
}
Signal turned(const Signal& s, double) {
    return turned_over(s);
}
// The signal gone for `v` milliseconds in the program's data.
Signal dropped(const Signal& s, double v) {
    return dropout(s, static_cast<double>(s.s.size()) / s.rate - 0.4, v, 0.0);
}
// The signal down to a tenth of itself for `v` milliseconds there: a worn patch.
Signal faded(const Signal& s, double v) {
    return dropout(s, static_cast<double>(s.s.size()) / s.rate - 0.4, v, 0.1);
}

// Dull and worn: through a 1500 Hz low-pass, and down to a tenth for `v` milliseconds.
Signal dull_and_faded(const Signal& s, double v) {
    return faded(low_pass(s, 1500), v);
}
// AC-coupled and dull: a high-pass at `v` Hz and a low-pass at 20 times that.
Signal band_limited(const Signal& s, double v) {
    return low_pass(high_pass(s, v), 20 * v);
}
Signal dull_turned(const Signal& s, double v) {
    return turned_over(low_pass(s, v));
}

Signal at_speed(const Signal& s, double v) {
    return played_at(s, v);
}
Signal with_wow(const Signal& s, double v) {
    return played_at(s, 1, v);
}
Signal with_flutter(const Signal& s, double v) {
    return played_at(s, 1, 0, v);
}
Signal turned_at_speed(const Signal& s, double v) {
    return turned_over(played_at(s, v));
}

const VariantCase kSpeeds[] = {
    {"Speed075", changed(at_speed, 0.75)},
    {"Speed080", changed(at_speed, 0.80)},
    {"Speed092", changed(at_speed, 0.92)},
    {"Speed108", changed(at_speed, 1.08)},
    {"Speed120", changed(at_speed, 1.20)},
    {"Speed130", changed(at_speed, 1.30)},
    {"TurnedOverSpeed075", changed(turned_at_speed, 0.75)},
    {"TurnedOverSpeed130", changed(turned_at_speed, 1.30)},
    {"Wow6Percent", changed(with_wow, 0.06)},
    {"Wow12Percent", changed(with_wow, 0.12)},
    {"Flutter3Percent", changed(with_flutter, 0.03)},
    {"Flutter6Percent", changed(with_flutter, 0.06)},
};

const VariantCase kFormats[] = {
    {"Pcm8", as(Format{})},
    {"Pcm16Stereo", as(Format{Encoding::Pcm, 16, 2})},
    {"Pcm24", as(Format{Encoding::Pcm, 24})},
    {"Pcm32", as(Format{Encoding::Pcm, 32})},
    {"Float32", as(Format{Encoding::Float, 32})},
    {"Float64Stereo", as(Format{Encoding::Float, 64, 2})},
    {"ExtensibleWithOtherChunks", as(Format{Encoding::Pcm, 16, 1, true, -1, 0, true})},
    {"RightChannelOnly", as(Format{Encoding::Pcm, 16, 2, false, 1, 0.0})},
    {"Rate11025", as(Format{}, 11'025)},
    {"Rate22050", as(Format{}, 22'050)},
    {"Rate48000", as(Format{Encoding::Pcm, 16}, 48'000)},
    {"Rate96000", as(Format{Encoding::Pcm, 16}, 96'000)},
};

const VariantCase kDegradations[] = {
    {"HighPass100Hz", changed(ac_coupled, 100)},
    {"HighPass200Hz", changed(ac_coupled, 200)},
    {"HighPass400Hz", changed(ac_coupled, 400)},
    {"LowPass4000Hz", changed(dull, 4000)},
    {"LowPass2000Hz", changed(dull, 2000)},
    {"LowPass1500Hz", changed(dull, 1500)},
    {"LowPass1500HzIn8Bits", changed(dull, 1500, 8)},
    {"LowPass1500HzAt32000", changed(dull, 1500, 16, 32'000)},
    {"LowPass1500HzAt48000", changed(dull, 1500, 16, 48'000)},
    {"LowPass1500HzTurnedOver", changed(dull_turned, 1500)},
    {"LowPass1500HzAndFaded20ms", changed(dull_and_faded, 20)},
    {"LowPass1000Hz", changed(dull, 1000), "Megszakítva"},
    {"HighPass100HzAndLowPass2000Hz", changed(band_limited, 100)},
    {"HighPass75HzAndLowPass1500Hz", changed(band_limited, 75)},
    {"HighPass100HzAndLowPass2000HzAt48000", changed(band_limited, 100, 16, 48'000)},
    {"Noise02", changed(hissing, 0.2)},
    {"Noise04", changed(hissing, 0.4)},
    {"Noise08", changed(hissing, 0.8), "Megszakítva"},
    {"Volume10Percent", changed(quieter, 0.1)},
    {"Volume1Percent", changed(quieter, 0.01)},
    {"Volume03Percent", changed(quieter, 0.003)},
    {"Dc05", changed(shifted, 0.5)},
    {"Dc09", changed(shifted, 0.9)},
    {"TurnedOver", changed(turned, 0)},
    {"Dropout02ms", changed(dropped, 0.2)},
    {"Dropout5ms", changed(dropped, 5), "Hibás ellenőrző összeg"},
    {"Dropout50ms", changed(dropped, 50), "Megszakítva"},
    {"FadeTo10Percent1ms", changed(faded, 1)},
    {"FadeTo10Percent50ms", changed(faded, 50)},
    {"FadeTo10Percent200ms", changed(faded, 200)},
    {"FadeTo10Percent50msIn8Bits", changed(faded, 50, 8)},
    {"FadeTo10Percent50msAt22050", changed(faded, 50, 16, 22'050)},
};

TEST_P(TapeVariants, LoadsOrSaysWhy) {
    const std::string screen = load(GetParam().make(saved()));
    if (*GetParam().outcome == 0)
        EXPECT_EQ(screen, "") << "the program should load exactly";
    else
        EXPECT_NE(screen.find(GetParam().outcome), std::string::npos) << screen;
}

// The tape tool and the Magnó list decode with a copy of the loader's rule: on every
// row they see what the machine does, a right sum where it loads, a wrong one where it
// says so, and none where it waits.
TEST_P(TapeVariants, TheDecoderReadsWhatTheMachineLoads) {
    const Bytes wav = GetParam().make(saved());
    WavSound sound;
    std::string why;
    ASSERT_TRUE(wav_parse(std::string(wav.begin(), wav.end()), sound, why)) << why;
    std::vector<uint8_t> bytes;
    for (const TapeByte& b : tape_decode(tape_condition(sound))) bytes.push_back(b.value);
    int right = 0, wrong = 0;
    for (const TapeRecording& r : tape_recordings(bytes)) {
        if (r.name != "PROG") continue;
        right += r.sum_ok;
        wrong += r.complete && !r.sum_ok;
    }
    const std::string outcome = GetParam().outcome;
    EXPECT_EQ(right, outcome.empty() ? 1 : 0);
    EXPECT_EQ(wrong, outcome == "Hibás ellenőrző összeg" ? 1 : 0);
}

// A failing row is named, not dumped as bytes.
void PrintTo(const VariantCase& c, std::ostream* os) {
    *os << c.name;
}

std::string variant_name(const ::testing::TestParamInfo<VariantCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Speed, TapeVariants, ::testing::ValuesIn(kSpeeds), variant_name);
INSTANTIATE_TEST_SUITE_P(Format, TapeVariants, ::testing::ValuesIn(kFormats), variant_name);
INSTANTIATE_TEST_SUITE_P(Harm, TapeVariants, ::testing::ValuesIn(kDegradations), variant_name);

}  // namespace
