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

// Samples in each frame's sound.
inline constexpr int kSoundFrameSamples = 882;
// While on, every frame's samples are made even with no device open or the sound off,
// for the recorders to take (sound_frame_samples).
void sound_set_capture(bool on);
bool sound_capturing();
// The frame sound_render or sound_render_silently last completed.
const int16_t* sound_frame_samples();
// Completes the frame as sound_render does, but only for the recorders: the sound is off.
void sound_render_silently(uint32_t now);
