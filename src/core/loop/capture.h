// The recorders of what the machine shows and sounds: the speaker to a WAV file, and
// each frame to a host's video encoder. A frame's picture comes with exactly its 882
// sound samples, so that picture and sound never drift apart.
#pragma once

#include <cstdint>
#include <string>

// Program-start state: nothing recorded; a recording still open is dropped.
void capture_power_on();

// Records the speaker as 16-bit mono 44 100 Hz samples into `path`, through the atomic
// writer, until capture_sound_stop. False, the failure reported, when it cannot begin.
bool capture_sound_start(const std::string& path);
// The sizes written and the file put in place; false (reported) when it could not be.
bool capture_sound_stop();
bool capture_sound_running();

// One frame as the video encoder takes it.
struct CapturedFrame {
    const uint8_t* screen;  // the frame buffer, 512 x 256 one-bit pixels
    const int16_t* samples;
    int count;  // samples: always a frame's 882
};
using VideoSink = void (*)(void* context, const CapturedFrame& frame);
// The host's video encoder, called at the end of every frame; nullptr for none.
void capture_set_video(VideoSink sink, void* context);

// At the end of every frame, after the sound is rendered.
void capture_frame();
// At exit: a sound recording takes its file's place.
void capture_shutdown();
