// The loudspeaker bit as 44 100 Hz 16-bit samples on a ring of 50 frame slots.
#pragma once

#include <cstdint>

// Program-start state: device closed (closing it when open), everything zero.
void sound_power_on();
void sound_init();
void sound_close();
void sound_set_freq(int clock_hz);
void sound_update(uint8_t level, uint32_t now);
void sound_render(uint32_t now);
void sound_reset();
void sound_pause();
void sound_resume();
