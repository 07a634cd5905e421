// WAV tapes as people bring them: a BASIC program saved through the cassette signal,
// made over into other sample formats and changed as decks and sound cards change a
// recording, each loaded into the machine. Each either loads exactly or ends in a
// message the machine gives; none keeps the test waiting.
#include <functional>
#include <string>
#include <vector>

#include "frame.h"
#include "headless.h"
#include "machine.h"
#include "memory.h"
#include "tape.h"
#include "temp_dir.h"
#include "test_basic.h"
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
        tape_open_wav(path);
        hit(rom::kF2);
        type("LOAD \"PROG\"\n");
        machine.loading = tape_press_play();
        const int seconds = static_cast<int>(wav.size() / 44'100) + 6;
        const bool ended = wait_ready(seconds * 50);
        std::string screen;
        if (!ended) {
            hit('X');
            EXPECT_TRUE(wait_ready(50)) << "a key stops a load";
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

// A WAV of the signal changed by `change` at `strength`, as 8-bit mono samples.
template <typename F>
std::function<Bytes(const Saved&)> changed(F change, double strength) {
    return [change, strength](const Saved& s) {
        return to_wav(change(recorded(s), strength), Format{});
    };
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

TEST_P(TapeVariants, LoadsOrSaysWhy) {
    const std::string screen = load(GetParam().make(saved()));
    if (*GetParam().outcome == 0)
        EXPECT_EQ(screen, "") << "the program should load exactly";
    else
        EXPECT_NE(screen.find(GetParam().outcome), std::string::npos) << screen;
}

std::string variant_name(const ::testing::TestParamInfo<VariantCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Speed, TapeVariants, ::testing::ValuesIn(kSpeeds), variant_name);

}  // namespace
