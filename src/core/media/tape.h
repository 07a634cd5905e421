// The cassette: ROM traps with tape image files (.ztp), and WAV tapes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu.h"          // the traps' tape_load_byte, tape_save_byte, tape_save_header,
                          // tape_save_end, and tape_load_wav
#include "machine.h"      // machine.tape, machine.loading, machine.tape_read_in
#include "tape_signal.h"  // TapeEntry
#include "traps.h"        // tape_place_traps, tape_remove_traps

extern uint32_t tape_input_reads;  // the machine's reads of the cassette input, wrapping
// Counts up while a tape moves under a program: bytes read from a tape image, the
// cassette input read while a WAV tape plays, samples recorded. Wraps.
uint32_t tape_motion();
// The tape image's part of it.
uint32_t tape_ztp_motion();

// Program-start state of the recorder: no tape image, no WAV tape (the transport and the
// tapes' places are the machine record's).
void tape_power_on();
void tape_attach_ztp(const std::string& path);
void tape_detach_ztp();
// Back to the image's first byte (part of tape_rewind).
void tape_rewind_ztp();
void tape_ztp_power_on();
void tape_ztp_shutdown();

// Off (the default): each save asks for a file of its own. On: each save is added to
// the end of the attached tape image, as a cassette records after what it holds; with
// no tape attached it asks as before.
void tape_set_record_onto_attached(bool on);
bool tape_record_onto_attached();
// The file every save records into without asking (empty: ask the user).
void tape_set_save_file(const std::string& path);
std::string tape_save_file();

// At exit: a WAV recording gets its sizes and takes its file's place; a tape image
// recording the ROM has not ended is dropped and leaves the old file as it was.
void tape_shutdown();

// What the recorder holds and where it stands, for the status line.
enum class TapeMedium { None, Image, Wav };
struct TapeStatus {
    TapeMedium medium = TapeMedium::None;
    std::string path;
    bool rolling = false;      // a WAV tape's transport runs
    bool recording = false;    // a recording is open
    uint64_t byte = 0;         // position in the file; a WAV tape's is the sample it plays
    uint32_t sample_rate = 0;  // a WAV tape's
    bool at_end = false;       // a WAV tape being played has nothing more to play
    std::string playing;       // the name of the recording under the head, if any
};
TapeStatus tape_status();
// The tape image's part of it (the WAV tape, when one is attached, goes before it).
void tape_ztp_status(TapeStatus& status);

// False when the file is no WAV tape this reader takes; tape_wav_failure() says why.
bool tape_open_wav(const std::string& path);
const std::string& tape_wav_failure();
void tape_create_wav(const std::string& path, uint32_t sample_rate);
void tape_close_wav();
// Play/Record: the transport (machine.loading) starts or stops; gives its new state.
int tape_press_play();
void tape_rewind();
void tape_save_wav(uint32_t now, int bit);
// Once a frame: a recording's size fields are brought up once per emulated second.
void tape_keep_wav_sizes();

// After the machine record was put back (machine.tape): the attached tapes are wound to
// its places.
void tape_follow_machine();
// The tape image's part of it.
void tape_ztp_follow_machine();

// The recordings on the tape being read (the WAV tape when one plays, else the tape
// image), as `zilvart-tape list` shows them, read when the tape is put in.
const std::vector<TapeEntry>& tape_contents();
const std::vector<TapeEntry>& tape_ztp_contents();
// Winds the tape to the leader of a recording of tape_contents(); false when there is
// no such recording.
bool tape_wind_to(size_t index);
bool tape_ztp_wind_to(size_t index);
// The recording under the head: the last one whose leader it has reached, or -1.
int tape_ztp_playing();

// What was done to the tapes, as counts. A swap (a tape put in or taken out, anything
// written to one) cannot be taken back; a move (Play, rewind) is a change from outside.
struct TapeChanges {
    uint32_t swaps = 0;
    uint32_t moves = 0;
    bool operator==(const TapeChanges&) const = default;
};
TapeChanges tape_changes();
void tape_count_swap();

// The files the machine reads its tapes from, for a replay to carry: the attached tape
// image and the WAV tape being played; empty where there is none.
struct TapeMedia {
    std::string image;
    std::string wav;
    bool operator==(const TapeMedia&) const = default;
};
TapeMedia tape_media();
// The tape image's part of it.
std::string tape_ztp_media();
