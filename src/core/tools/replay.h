// Replays: a run of the machine kept so that it plays back exactly. A replay file holds
// the whole machine as the recording began and after every change from outside (a tape
// put in, a snapshot loaded, a reset, the RAM changed, a going back, a monitor step),
// the tapes it read, the keys held for every frame, and a check of the machine at every
// emulated second. The machine is deterministic to the instruction, so playing the
// frames with their keys gives the same machine again; a check that fails says where.
//
// The file: "ZRP1", then one byte per step:
//   0x00-0x40  key n (0-63: the matrix positions of kb_matrix, 64: Backspace) changes
//   0x41-0x7F  that many whole frames (1-63) run with the keys as they stand
//   0x80 N     N frames (N a LEB128 number)
//   0xF0 N Z   the whole machine (Z: N bytes, the record packed as a zlib stream)
//   0xF1 W N Z a tape file (W 0: the tape image, 1: the WAV tape; an empty Z: none)
//   0xF2 C     the machine's check here (CRC-32 of the record, 4 bytes little-endian)
//   0xF3 C     the end, with the last machine's check
// The keys, and every other step, apply before the frames that follow them.
#pragma once

#include <cstdint>
#include <string>

// Program-start state: neither recording nor playing (a recording open is dropped).
void replay_power_on();

// Records from now into `path` (through the atomic writer: the file appears when the
// recording ends). False, the failure reported, when it cannot begin.
bool replay_record_start(const std::string& path);
// The end written and the file put in place; false (reported) when it could not be.
bool replay_record_stop();
bool replay_recording();
// The recording's size so far, in bytes.
uint64_t replay_record_bytes();

enum class PlayState {
    Playing,   // a frame is next: run it (frame_emulate)
    Done,      // the recording is over: the machine is the one it ended in
    Diverged,  // a check failed: the machine went another way than recorded
    Broken,    // the file ended or was damaged before its end
};

// Loads a replay and puts its first machine in place. False with `why` (the user's
// words) when the file is not a replay this program reads.
bool replay_play_start(const std::string& path, std::string& why);
// Before each frame while playing: carries out the steps up to the next frame (keys,
// machines, tapes, checks). Playing means: run the frame, then ask again.
PlayState replay_play_next();
bool replay_playing();
// Where playback stands: frames played and the emulated seconds they make.
uint64_t replay_play_frames();
// After Diverged or Broken: where and why, one line; after a refused start, why.
std::string replay_play_problem();
// Playback given up by the user: the machine stays where it is.
void replay_play_stop();
