// Going back in time: the machine's past replayed exactly, instruction by instruction
// and second by second, over stretches with keys, sound and tapes being read.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "debugger.h"
#include "frame.h"
#include "headless.h"
#include "history.h"
#include "keyboard.h"
#include "machine.h"
#include "symbols.h"
#include "tape.h"
#include "temp_dir.h"
#include "test_basic.h"

namespace {

using namespace basic;
using Bytes = std::vector<uint8_t>;
using State = std::unique_ptr<Machine>;

State now() {
    return std::make_unique<Machine>(machine);
}

// The first difference between two machine states, empty when there is none.
std::string difference(const Machine& a, const Machine& b) {
    std::ostringstream out;
    out << std::hex;
    if (std::memcmp(&a.z80_state, &b.z80_state, sizeof a.z80_state) != 0)
        out << "registers: pc " << a.z80_state.pc << "/" << b.z80_state.pc << " t "
            << a.z80_state.t_states << "/" << b.z80_state.t_states << " af " << a.z80_state.af
            << "/" << b.z80_state.af << " hl " << a.z80_state.hl << "/" << b.z80_state.hl << " wav "
            << a.z80_state.wav_next_sample << "/" << b.z80_state.wav_next_sample;
    else if (const auto m = std::mismatch(a.memory.begin(), a.memory.end(), b.memory.begin());
             m.first != a.memory.end())
        out << "memory at " << (m.first - a.memory.begin());
    else if (a.ram_mask != b.ram_mask || a.ram_page != b.ram_page)
        out << "memory map";
    else if (a.sound_bit != b.sound_bit || a.vblank != b.vblank || a.loading != b.loading ||
             a.overrun != b.overrun)
        out << "devices: sound " << int{a.sound_bit} << "/" << int{b.sound_bit} << " blank "
            << a.vblank << "/" << b.vblank;
    else if (a.single_dotclk != b.single_dotclk || a.own_charset != b.own_charset ||
             a.custom_charset != b.custom_charset)
        out << "display";
    else if (!(a.tape == b.tape) || a.tape_read_in != b.tape_read_in)
        out << "tape: image at " << a.tape.ztp_position << "/" << b.tape.ztp_position << " wav at "
            << a.tape.wav_position << "/" << b.tape.wav_position << " in " << int{a.tape_read_in}
            << "/" << int{b.tape_read_in};
    else if (a.screenptr != b.screenptr)
        out << "screen";
    return out.str();
}

// 8-bit mono at 44 100 Hz: a signal that changes level every `period` samples or so,
// so that the cassette input bit keeps changing while it plays.
Bytes wav_tape(size_t samples) {
    Bytes w(44, 0);
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) w[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(w.data(), "RIFF", 4);
    std::memcpy(w.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    w[20] = 1;
    w[22] = 1;
    put32(24, 44'100);
    put32(28, 44'100);
    w[32] = 1;
    w[34] = 8;
    std::memcpy(w.data() + 36, "data", 4);
    put32(40, static_cast<uint32_t>(samples));
    put32(4, static_cast<uint32_t>(36 + samples));
    for (size_t i = 0; i < samples; ++i) w.push_back(((i / 7) + (i / 23)) % 2 ? 0xE0 : 0x20);
    return w;
}

// The last `count` states of a frame run from `start` one instruction at a time, each
// before an instruction, the last before the frame's last; the machine is left at the
// frame's end.
std::vector<State> frame_states(const Machine& start, size_t count) {
    machine_copy_put(start);
    std::vector<State> states;
    FrameStepper frame;
    states.push_back(now());
    while (frame_step(frame)) {
        if (states.size() > count) states.erase(states.begin());
        states.push_back(now());
    }
    states.pop_back();
    return states;
}

class History : public BasicWithTapes {
  public:
    // Stretches of running: each leaves the machine inside one.
    void beeping() {
        hit(rom::kF2);
        type("BEEP 440,50\n");
        frames(3);
    }
    void reading_a_tape_image() {
        // A name that never ends: the ROM reads the tape byte after byte for ever.
        Bytes tape(256, 0x00);
        tape.push_back(0xA5);
        tape.resize(400'000, 'A');
        TempDir::write_file(file("endless.ztp"), tape);
        tape_attach_ztp(file("endless.ztp"));
        hit(rom::kF2);
        type("LOAD\n");
        frames(3);
    }
    void playing_a_wav_tape() {
        TempDir::write_file(file("signal.wav"), wav_tape(200'000));
        tape_open_wav(file("signal.wav"));
        hit(rom::kF2);
        type("LOAD\n");
        tape_press_play();
        frames(3);
    }
};

// Steps back over single steps of the monitor and on into the frame before them, then
// forward again: each state on the way back is the one the machine had there, and the
// way forward meets them all again, up to the present byte for byte.
TEST_F(History, BackByInstructionsAndForwardAgainRetraceTheStates) {
    constexpr int kSteps = 40;          // single steps after the last frame
    constexpr int kIntoTheFrame = 150;  // instructions gone back into that frame
    struct Stretch {
        const char* name;
        void (History::*begin)();
    };
    for (const Stretch& stretch :
         {Stretch{"keys and sound", &History::beeping},
          Stretch{"a tape image read through the traps", &History::reading_a_tape_image},
          Stretch{"a WAV tape played", &History::playing_a_wav_tape}}) {
        SCOPED_TRACE(stretch.name);
        (this->*stretch.begin)();
        const State before_frame = now();
        frame_emulate();
        const State after_frame = now();
        const std::vector<State> in_frame = frame_states(*before_frame, kIntoTheFrame);
        ASSERT_EQ(difference(*now(), *after_frame), "") << "stepping a frame runs it";
        ASSERT_EQ(in_frame.size(), size_t{kIntoTheFrame});
        std::vector<State> before_step;
        for (int i = 0; i < kSteps; ++i) {
            before_step.push_back(now());
            history_step();
        }
        const State present = now();

        // A key held now, not then, must not reach the replayed past.
        headless_key_press('Q');
        std::vector<State> back;
        for (int i = 0; i < kSteps + kIntoTheFrame; ++i) {
            ASSERT_EQ(history_back_instruction(), HistoryOutcome::Done) << i;
            back.push_back(now());
            const Machine& expected = i < kSteps ? *before_step[kSteps - 1 - i]
                                                 : *in_frame[in_frame.size() - 1 - (i - kSteps)];
            ASSERT_EQ(difference(*back.back(), expected), "") << "back " << i + 1;
        }
        for (int i = static_cast<int>(back.size()) - 2; i >= -1; --i) {
            ASSERT_EQ(history_forward_instruction(), HistoryOutcome::Done);
            ASSERT_EQ(difference(*now(), i >= 0 ? *back[i] : *present), "") << "forward " << i;
        }
        EXPECT_EQ(history_forward_instruction(), HistoryOutcome::Nothing) << "at the present";
        headless_key_release('Q');
        TearDown();
        SetUp();
    }
}

// A breakpoint ends a frame part way; the past keeps that frame as the part that ran,
// and the debugger's single steps after the stop, so going back over both retraces them.
TEST_F(History, AFrameStoppedByTheDebuggerIsKeptAsFarAsItRan) {
    constexpr size_t kSomewhereInTheFrame = 300;
    constexpr int kSteps = 5;
    constexpr size_t kIntoTheFrame = 20;
    hit(rom::kF2);
    frames(1);
    const State start = now();
    std::vector<State> in_frame;
    FrameStepper frame;
    for (size_t i = 0; i <= kSomewhereInTheFrame; ++i) {
        in_frame.push_back(now());
        ASSERT_TRUE(frame_step(frame));
    }
    // Where a breakpoint at that instruction's address first stops.
    const uint16_t pc = in_frame.back()->z80_state.pc;
    size_t stop = 0;
    while (in_frame[stop]->z80_state.pc != pc) ++stop;
    ASSERT_GT(stop, kIntoTheFrame);
    machine_copy_put(*start);
    history_mark();

    debugger_add_breakpoint(breakpoint_at(pc));
    frame_emulate();
    ASSERT_EQ(debugger_last_stop().kind, StopKind::Breakpoint);
    ASSERT_EQ(std::memcmp(&now()->z80_state, &in_frame[stop]->z80_state, sizeof(Z80State)), 0);
    const State stopped = now();
    std::vector<State> before_step;
    for (int i = 0; i < kSteps; ++i) {
        before_step.push_back(now());
        debugger_step();
    }
    debugger_remove_breakpoint(0);
    const State present = now();

    for (int i = 0; i < kSteps; ++i) {
        ASSERT_EQ(history_back_instruction(), HistoryOutcome::Done);
        ASSERT_EQ(difference(*now(), *before_step[kSteps - 1 - i]), "") << "back " << i + 1;
    }
    for (size_t i = 1; i <= kIntoTheFrame; ++i) {
        ASSERT_EQ(history_back_instruction(), HistoryOutcome::Done);
        ASSERT_EQ(difference(*now(), *in_frame[stop - i]), "") << "into the frame " << i;
    }
    for (size_t i = 1; i < kIntoTheFrame; ++i) {
        ASSERT_EQ(history_forward_instruction(), HistoryOutcome::Done);
        ASSERT_EQ(difference(*now(), *in_frame[stop - kIntoTheFrame + i]), "") << "forward " << i;
    }
    ASSERT_EQ(history_forward_instruction(), HistoryOutcome::Done);
    EXPECT_EQ(difference(*now(), *stopped), "") << "the stop, with its picture";
    for (int i = 0; i < kSteps; ++i) ASSERT_EQ(history_forward_instruction(), HistoryOutcome::Done);
    EXPECT_EQ(difference(*now(), *present), "");
}

// A stop part way through a frame does not change what the program meets: the next frame
// runs the rest of that one, so the frames after it end in the states of a run that
// never stopped, whether the monitor stepped in between or not. The past replays both.
TEST_F(History, FramesGoOnFromAStopAsIfThereWasNone) {
    constexpr int kFrames = 4;
    uint16_t scan = 0;
    ASSERT_TRUE(symbol_value("key_scan", scan));
    hit(rom::kF2);
    frames(1);
    const State start = now();
    std::vector<State> unstopped;
    for (int i = 0; i < kFrames; ++i) {
        frame_emulate();
        unstopped.push_back(now());
    }
    for (const int steps : {0, 5}) {
        SCOPED_TRACE(std::to_string(steps) + " steps in the monitor");
        machine_copy_put(*start);
        history_set_enabled(false);  // the past begins here
        history_set_enabled(true);
        history_mark();
        debugger_add_breakpoint(breakpoint_at(scan));
        frame_emulate();
        ASSERT_EQ(debugger_last_stop().kind, StopKind::Breakpoint);
        ASSERT_EQ(machine.z80_state.pc, scan);
        for (int i = 0; i < steps; ++i) debugger_step();
        debugger_remove_breakpoint(0);
        for (int i = 0; i < kFrames; ++i) {
            frame_emulate();
            ASSERT_EQ(difference(*now(), *unstopped[i]), "") << "frame " << i + 1;
        }
        // Back to before the stop, and forward again through the stopped frame, the
        // steps and the rest of the frame to now.
        const State present = now();
        ASSERT_EQ(history_back_seconds(1), HistoryOutcome::Partly);
        EXPECT_EQ(difference(*now(), *start), "");
        while (history_forward_instruction() == HistoryOutcome::Done) {
        }
        EXPECT_EQ(difference(*now(), *present), "");
    }
}

// Running on after going back in the monitor goes on with the frame the machine stands in
// (or before), as the past went: the frames after it end in the states of a run that never
// stopped, whether the steps back went into the steps, into the frame the stop cut, or on
// into the frame before it.
TEST_F(History, RunningOnAfterAStepBackFollowsThePast) {
    constexpr int kFrames = 4;
    uint16_t scan = 0;
    ASSERT_TRUE(symbol_value("key_scan", scan));
    hit(rom::kF2);
    frames(1);
    const State start = now();
    std::vector<State> unstopped;
    for (int i = 0; i < kFrames; ++i) {
        frame_emulate();
        unstopped.push_back(now());
    }
    struct Case {
        const char* what;
        int steps;
        int back;   // instructions back, or -1: on into the frame before the stop's
        int first;  // the frame of `unstopped` the first frame run on ends
    };
    for (const Case& c :
         {Case{"into the steps", 6, 4, 1}, Case{"to the stop", 6, 6, 1},
          Case{"into the stopped frame", 6, 26, 1}, Case{"into the frame before", 6, -1, 0}}) {
        SCOPED_TRACE(c.what);
        machine_copy_put(*start);
        history_set_enabled(false);  // the past begins here
        history_set_enabled(true);
        history_mark();
        frame_emulate();
        const auto stopped_frame_start = static_cast<uint32_t>(machine.z80_state.t_states);
        debugger_add_breakpoint(breakpoint_at(scan));
        frame_emulate();
        ASSERT_EQ(debugger_last_stop().kind, StopKind::Breakpoint);
        for (int i = 0; i < c.steps; ++i) debugger_step();
        debugger_remove_breakpoint(0);
        if (c.back >= 0) {
            for (int i = 0; i < c.back; ++i)
                ASSERT_EQ(history_back_instruction(), HistoryOutcome::Done) << i;
        } else {
            while (static_cast<int32_t>(static_cast<uint32_t>(machine.z80_state.t_states) -
                                        stopped_frame_start) > -100)
                ASSERT_EQ(history_back_instruction(), HistoryOutcome::Done);
        }
        for (int i = c.first; i < kFrames; ++i) {
            frame_emulate();
            ASSERT_EQ(difference(*now(), *unstopped[i]), "") << "frame " << i + 1;
        }
    }
}

// The monitor's step after a step back follows the past as it went, not the keys of now.
TEST_F(History, TheMonitorsStepAfterAStepBackFollowsThePast) {
    hit(rom::kF2);
    headless_key_press('W');
    frames(2);
    headless_key_release('W');
    frames(2);
    const State present = now();
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(history_back_instruction(), HistoryOutcome::Done);
    headless_key_press('E');
    for (int i = 0; i < 3000; ++i) history_step();
    headless_key_release('E');
    EXPECT_EQ(difference(*now(), *present), "");
}

// Back by seconds while running: the machine, its screen and what it goes on to show
// are those of that moment.
TEST_F(History, BackBySecondsRestoresTheMachineAndItsScreen) {
    enter("10 I=I+1\n20 PRINT I\n30 GOTO 10");
    hit(rom::kF2);
    type("RUN\n");
    std::vector<State> frame_starts;
    for (int i = 0; i < 5 * 50; ++i) {
        frame_starts.push_back(now());
        frame_emulate();
    }
    for (const uint32_t seconds : {1u, 3u}) {
        SCOPED_TRACE(seconds);
        const auto present = static_cast<uint32_t>(machine.z80_state.t_states);
        const uint32_t wanted = seconds * 3'000'000;
        uint32_t gone = 0;
        ASSERT_EQ(history_back_seconds(seconds, &gone), HistoryOutcome::Done);
        EXPECT_GE(gone, wanted);
        const auto match = std::find_if(
            frame_starts.begin(), frame_starts.end(),
            [](const State& s) { return s->z80_state.t_states == machine.z80_state.t_states; });
        ASSERT_NE(match, frame_starts.end());
        ASSERT_EQ(difference(*now(), **match), "");
        frame_emulate();
        ASSERT_NE(match + 1, frame_starts.end());
        EXPECT_LT(present - static_cast<uint32_t>((*(match + 1))->z80_state.t_states), wanted)
            << "the latest frame start far enough back";
        EXPECT_EQ(difference(*now(), **(match + 1)), "") << "the frame after it";
    }
}

// A change from outside between runs (a Reset, a loaded file) is kept with the past:
// going back across it and forward again meets the machine as it was on each side.
TEST_F(History, AChangeFromOutsideComesBackOnItsSide) {
    frames(10);
    const State before_frame = now();
    frames(1);
    const std::vector<State> in_frame = frame_states(*before_frame, 1);
    machine.z80_state.nmi_request = 1;  // Reset
    machine.z80_state.nmi_taken = 0;
    machine.memory[0x8000] ^= 0x5A;  // as a loaded file would
    history_mark();
    const State after_change = now();
    std::vector<State> before_step;
    for (int i = 0; i < 3; ++i) {
        before_step.push_back(now());
        history_step();
    }
    const State present = now();

    for (int i = 2; i >= 0; --i) {
        ASSERT_EQ(history_back_instruction(), HistoryOutcome::Done);
        ASSERT_EQ(difference(*now(), *before_step[i]), "") << "step " << i;
    }
    EXPECT_EQ(difference(*now(), *after_change), "");
    ASSERT_EQ(history_back_instruction(), HistoryOutcome::Done);
    EXPECT_EQ(difference(*now(), *in_frame.back()), "") << "before the change";
    ASSERT_EQ(history_forward_instruction(), HistoryOutcome::Done);
    EXPECT_EQ(difference(*now(), *after_change), "") << "forward across the change";
    for (int i = 0; i < 3; ++i) ASSERT_EQ(history_forward_instruction(), HistoryOutcome::Done);
    EXPECT_EQ(difference(*now(), *present), "");
}

// What cannot be done leaves the machine as it was and says so.
TEST_F(History, WhatCannotBeDoneChangesNothing) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<HistoryOutcome()> go;
        HistoryOutcome expected;
    };
    const std::vector<Case> cases = {
        {"nothing ahead of the present", [this] { frames(5); },
         [] { return history_forward_instruction(); }, HistoryOutcome::Nothing},
        {"recording switched off",
         [this] {
             history_set_enabled(false);
             frames(60);
         },
         [] { return history_back_seconds(1); }, HistoryOutcome::Nothing},
        {"a tape put in since",
         [this] {
             frames(60);
             TempDir::write_file(file("t.ztp"), Bytes{1, 2, 3});
             tape_attach_ztp(file("t.ztp"));
         },
         [] { return history_back_instruction(); }, HistoryOutcome::Nothing},
        {"a tape written since",
         [this] {
             frames(60);
             headless_answer_file(file("saved.ztp"));
             cmd("SAVE \"P\"");
             frames(10);
         },
         [] { return history_back_seconds(5); }, HistoryOutcome::Partly},
        {"nothing recorded yet",
         [this] {
             machine_power_on();
             frame_startup();
         },
         [] { return history_back_seconds(1); }, HistoryOutcome::Nothing},
        {"no instruction recorded yet",
         [this] {
             machine_power_on();
             frame_startup();
         },
         [] { return history_back_instruction(); }, HistoryOutcome::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const State before = now();
        EXPECT_EQ(c.go(), c.expected);
        if (c.expected == HistoryOutcome::Nothing) {
            EXPECT_EQ(difference(*now(), *before), "");
        }
        history_set_enabled(true);
        tape_detach_ztp();
    }
}

// Asked for more than is kept, it goes back as far as it can: more than the half
// minute always kept, and from there no further.
// Going back no time leaves the machine where it stands, also between frames, where
// the previous frame's start would otherwise count as "0 seconds" back.
TEST_F(History, NoSecondsBackLeavesTheMachineWhereItIs) {
    frames(3 * 50);
    const State before = now();
    uint32_t gone = 1;
    EXPECT_EQ(history_back_seconds(0, &gone), HistoryOutcome::Done);
    EXPECT_EQ(gone, 0u);
    EXPECT_EQ(difference(*now(), *before), "");
}

TEST_F(History, MoreThanIsKeptGoesBackToTheOldest) {
    frames(40 * 50);
    uint32_t gone = 0;
    EXPECT_EQ(history_back_seconds(100, &gone), HistoryOutcome::Partly);
    EXPECT_GE(gone, kHistorySeconds * 3'000'000);
    EXPECT_LT(gone, 40u * 3'000'000);
    const State oldest = now();
    EXPECT_EQ(history_back_seconds(1), HistoryOutcome::Nothing);
    EXPECT_EQ(history_back_instruction(), HistoryOutcome::Nothing);
    // No time at all is no going back, and no failure either: the runner's --back 0.
    EXPECT_EQ(history_back_seconds(0), HistoryOutcome::Done);
    EXPECT_EQ(difference(*now(), *oldest), "");
}

// The past stays bounded however long the machine runs, and a step back across a
// second of frames stays exact.
TEST_F(History, ThePastStaysBounded) {
    frames(120 * 50);
    const HistoryFigures f = history_figures();
    EXPECT_GE(f.kept_t_states, kHistorySeconds * 3'000'000);
    EXPECT_LE(f.states, kHistorySeconds + 3);
    EXPECT_LE(f.runs, (kHistorySeconds + 3) * 50);
}

}  // namespace
