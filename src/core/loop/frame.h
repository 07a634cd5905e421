// The machine side of the frame loop: start-up of the machine and one 20 ms frame.
#pragma once

#include <cstdint>

#include "pacer.h"   // the pacing that hosts restart and ask
#include "slices.h"  // the machine's part of a frame

extern int g_bSound;  // the frame loop renders sound while it is set

// Every module back to its state at program start (used by start-up and tests).
void machine_power_on();
// Timing set-up, the machine brought up, the frame buffer description prepared.
void frame_startup();
// One frame: both processor slices, render, sound, pacing, speed title, present.
void frame_emulate();
