// The controls every host shares: each marks the machine's past itself, so going back
// replays across it; the tape's transport stops with its WAV tape; a tape image opened
// to run is loaded and run once BASIC's prompt shows.
#include <functional>
#include <string>

#include "controls.h"
#include "frame.h"
#include "headless.h"
#include "history.h"
#include "machine.h"
#include "memory.h"
#include "tape.h"
#include "test_basic.h"
#include "typing.h"

namespace {

using namespace basic;

class Controls : public BasicWithTapes {
  protected:
    static void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            typing_frame();
            frame_emulate();
        }
    }
    static void run_typing(int most_frames) {
        for (int i = 0; i < most_frames && typing_busy(); ++i) run(1);
    }
    static bool screen_shows(const std::string& text) {
        return typing_screen_text().find(text) != std::string::npos;
    }
    // A tape image holding one program, saved by the machine itself; the program is
    // then gone from memory.
    std::string saved_program(const char* name, const std::string& line) {
        const std::string path = file(name);
        headless_answer_file(path);
        enter(line);
        cmd("SAVE \"P\"");
        cmd("NEW");
        tape_detach_ztp();
        return path;
    }
};

TEST_F(Controls, EachControlMarksThePastSoGoingBackReplaysAcrossIt) {
    struct Case {
        const char* name;
        std::function<void()> control;
    };
    const Case cases[] = {
        {"Reset", controls_reset},
        {"cold restart", controls_cold_restart},
        {"16 KB RAM", [] { controls_set_ram(kRamSetup16K); }},
        {"Play/Record", [] { controls_play_record(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot_basic(2);
        enter("10 PRINT 1;");
        type("RUN\n");
        history_power_on();
        run(60);
        c.control();
        run(60);
        // One second back lies before the control: the replay from the state kept at it
        // must meet the past as it went.
        EXPECT_EQ(history_back_seconds(1), HistoryOutcome::Done);
        if (machine.loading) controls_play_record();
    }
}

TEST_F(Controls, ClosingTheWavTapeStopsTheTransport) {
    tape_create_wav(file("rec.wav"), 44'100);
    controls_start_tape();
    ASSERT_EQ(machine.loading, 1);
    controls_start_tape();
    EXPECT_EQ(machine.loading, 1) << "started, it stays running";
    controls_close_wav();
    EXPECT_EQ(machine.loading, 0);
    EXPECT_EQ(machine.z80_state.wav_next_sample, 0u);
    EXPECT_TRUE(controls_play_record());
    EXPECT_FALSE(controls_play_record());
}

TEST_F(Controls, AProgramIsInMemoryFromItsFirstLineUntilNewOrAColdRestart) {
    boot_basic(2);
    EXPECT_FALSE(controls_program_in_memory()) << "just started";
    cmd("PRINT 1");
    EXPECT_FALSE(controls_program_in_memory()) << "a line typed without a number is none";
    enter("10 PRINT 1");
    EXPECT_TRUE(controls_program_in_memory());
    cmd("NEW");
    EXPECT_FALSE(controls_program_in_memory());
    enter("20 END");
    controls_cold_restart();
    EXPECT_FALSE(controls_program_in_memory());
}

TEST_F(Controls, ATapeOpenedToRunLoadsAndRunsOnceThePromptShows) {
    const std::string tape = saved_program("prog.ztp", "10 PRINT 12321");
    // Opened while the machine is still starting: LOAD waits for BASIC's prompt.
    controls_cold_restart();
    ASSERT_TRUE(controls_open_and_run(tape, OpenKind::TapeImage));
    EXPECT_TRUE(typing_busy());
    run_typing(3000);
    run(50);
    EXPECT_EQ(typing_take_failure(), "");
    EXPECT_TRUE(screen_shows("\n 12321\n")) << typing_screen_text();

    // A cold restart drops what was still to be typed.
    controls_open_and_run(tape, OpenKind::TapeImage);
    controls_cold_restart();
    EXPECT_FALSE(typing_busy());
    EXPECT_EQ(typing_take_failure(), "");
}

TEST_F(Controls, WhatCannotBeOpenedChangesNothing) {
    TempDir::write_file(file("empty.ztp"), {});
    TempDir::write_file(file("notes.txt"), {0x41});
    const std::string gone = file("gone.zvs");
    EXPECT_FALSE(controls_open_and_run(file("empty.ztp"), OpenKind::TapeImage));
    EXPECT_FALSE(controls_open_and_run(gone, controls_open_kind(gone)));
    EXPECT_EQ(controls_open_kind(file("notes.txt")), OpenKind::Unknown);
    EXPECT_FALSE(controls_open(file("notes.txt"), OpenKind::Unknown));
    EXPECT_FALSE(typing_busy());
    EXPECT_EQ(tape_status().medium, TapeMedium::None);
    EXPECT_EQ(controls_open_kind("A/B.ZTP"), OpenKind::TapeImage) << "in any case";
}

}  // namespace
