/*
 * Holds frames back against a shared deadline in host counter ticks and counts them for the title.
 * pacer_startup() fixes the period, frame_clock_reset() sets the first deadline, then each frame
 * calls pacer_wait_for_slot() and pacer_next_deadline() in turn.
 */
#include "pacer.h"

#include <cstdio>

#include "host.h"

int g_Timer = 0;
Pacer pacer;

void pacer_power_on() {
    pacer = Pacer{};
    g_Timer = 0;
}

void pacer_startup() {
    pacer.g_1sFreq = host_counter_frequency();
    pacer.g_50HzFreq = pacer.g_1sFreq / 50;
    pacer.g_ElapsedCounter = host_counter();
    g_Timer = 1;
    pacer.g_CurrentSpeed = pacer.g_50HzFreq;
    // Doubled only after the period is taken from it: at 1,000,000 ticks a second, 20,000 a frame
    // and 2,000,000 a measurement.
    pacer.g_1sFreq *= 2;  // the speed is measured over two seconds
    pacer.g_NextMeasure = pacer.g_ElapsedCounter + pacer.g_1sFreq;
}

void frame_clock_reset() {
    pacer.g_ElapsedCounter = host_counter();
    pacer.g_ElapsedTemp = pacer.g_ElapsedCounter;
    pacer.g_NextMeasure = pacer.g_ElapsedCounter + pacer.g_1sFreq;
    pacer.g_Ticks = 0;
}

bool frame_due(int64_t now) {
    return pacer.g_ElapsedTemp - now < pacer.g_50HzFreq;
}

void pacer_wait_for_slot(uint32_t clock_hz) {
    pacer.g_ElapsedCounter = host_counter();
    // One sleep until the frame is due (the host may wake a little early: then another),
    // not a wake-up every millisecond.
    if (g_Timer) {
        while (!frame_due(pacer.g_ElapsedCounter)) {
            // The 1 is needed because frame_due() compares strictly: exactly one period ahead is
            // not yet due.
            host_sleep_until(pacer.g_ElapsedTemp - pacer.g_50HzFreq + 1);
            pacer.g_ElapsedCounter = host_counter();
        }
    }

    ++pacer.g_Ticks;
    if (pacer.g_ElapsedCounter >= pacer.g_NextMeasure) {
        pacer.g_NextMeasure += pacer.g_1sFreq;
        host_set_title(frame_speed_title(clock_hz, pacer.g_Ticks));
        pacer.measured_speed = pacer.g_Ticks;
        pacer.g_Ticks = 0;
    }
}

void pacer_next_deadline() {
    // Moves with pacing off too, so fast frames push it ahead of the clock until
    // frame_clock_reset().
    pacer.g_ElapsedTemp += pacer.g_CurrentSpeed;
}

uint32_t frame_measured_speed() {
    return pacer.measured_speed;
}

std::string frame_speed_title(uint32_t clock_hz, uint32_t ticks) {
    char text[64];
    std::snprintf(text, sizeof text, "Zilvart - %1.1f Mhz (%5d%%)", clock_hz / 1'000'000.0,
                  static_cast<int>(ticks));
    return text;
}
