// The machine side of the frame loop: start-up of the machine and one 20 ms frame.
#pragma once

#include <cstdint>

#include "pacer.h"  // the pacing that hosts restart and ask

extern int g_bSound;  // the frame loop renders sound while it is set
// The video RAM the renderer reads, found once at start-up.
extern const uint8_t* video_ram_start;

// How a frame run one instruction at a time goes on. A fresh stepper starts at the
// frame's first instruction.
struct FrameStepper {
    int slice = 0;       // 0: blanking, 1: visible, 2: the frame is over
    bool begun = false;  // the slice's budget has been set
    int32_t left = 0;    // the slice's budget not used yet, once begun
    // Time the frame had outside its runs (the monitor's steps after a stop, less what
    // going back took back), charged to it as it goes on.
    int32_t spent = 0;
    bool operator==(const FrameStepper&) const = default;
};
inline bool frame_fresh(const FrameStepper& f) {
    return f.slice == 0 && !f.begun && f.spent == 0;
}

// Every module back to its state at program start (used by start-up and tests).
void machine_power_on();
// Timing set-up, the machine brought up, the frame buffer description prepared.
void frame_startup();
// One frame: both processor slices, render, sound, pacing, speed title, present.
void frame_emulate();
// The machine's part of a frame: the blanking slice, the visible slice, the render.
void frame_run_machine();
// The same one instruction at a time, as the past is replayed to a moment inside a
// frame.
// Runs the frame's next instruction (and ends its slice when the budget is used up);
// false, running nothing, once the frame is over.
bool frame_step(FrameStepper& frame);

// A frame is clock_hz / 50 T-states, its slices ending on that grid: an instruction that
// runs past a slice's end is charged to the next slice (machine.overrun), so that every
// emulated second holds clock_hz T-states however long the instructions.
uint32_t frame_blanking_budget(uint32_t clock_hz);
uint32_t frame_visible_budget(uint32_t clock_hz);
