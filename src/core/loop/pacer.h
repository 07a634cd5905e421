// Real-time pacing and the speed title. A frame's deadline moves by exactly one period a
// frame; a frame may start once less than one period remains before its deadline, so a
// lag is caught up by running frames back to back, never by skipping one. The speed is
// measured over two seconds.
#pragma once

#include <cstdint>
#include <string>

extern int g_Timer;  // real-time pacing ("50 Hz timer"); off at power-on, on at start-up

// Host counter ticks, but for the frame counts.
struct Pacer {
    int64_t g_1sFreq = 0;          // the speed's measuring interval: two seconds
    int64_t g_50HzFreq = 0;        // one frame period
    int64_t g_CurrentSpeed = 0;    // how far the deadline moves each frame
    int64_t g_ElapsedCounter = 0;  // the counter's last reading
    int64_t g_ElapsedTemp = 0;     // the current frame's deadline
    int64_t g_NextMeasure = 0;     // when the speed is measured next
    uint32_t g_Ticks = 0;          // frames since the last measurement
    uint32_t measured_speed = 0;   // frames in the last two seconds: 100 at full speed
};
extern Pacer pacer;

// Program-start state: all zero, pacing off.
void pacer_power_on();
// The host's counter measured, pacing on, the first deadline now.
void pacer_startup();
// Time spent outside emulation (dialogs, menus, pauses) is forgiven: a fresh deadline and
// a fresh measuring interval.
void frame_clock_reset();
// The pacing rule. Hosts that cannot sleep (the web page) ask it instead of waiting.
bool frame_due(int64_t now);
// After a frame's machine part: waits for its slot while pacing is on, and every two
// seconds puts the speed in the title.
void pacer_wait_for_slot(uint32_t clock_hz);
// After the frame is presented: the next frame's deadline.
void pacer_next_deadline();
// The speed last measured, in per cent of the real machine's (0: none measured yet).
uint32_t frame_measured_speed();
std::string frame_speed_title(uint32_t clock_hz, uint32_t ticks);
