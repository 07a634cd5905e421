// The desktop's recorders: a video with sound, the speaker's sound to a WAV file, a
// replay recorded and played back, and the picture saved as PNG or bitmap.
#pragma once

#include <string>

void record_video_toggle();
void record_sound_toggle();
void record_replay_toggle();
void play_replay();
// As play_replay, without asking: a failure to start is shown in a box.
void play_replay_file(const std::string& name);
void save_picture_as();

// Before each frame: a replay being played holds its keys for it; at its end the result
// is told, and the machine runs on from where the replay left it.
void recording_before_frame();
// At exit: what is being recorded is finished and put in place.
void recording_shutdown();
