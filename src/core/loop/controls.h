// What the user's controls do to the machine, the same on the desktop, the page and the
// runner: Reset, the cold restart, the RAM fitted, the tape's transport, sound, and a
// file opened by its extension. Each marks the machine's history itself when it changed
// the machine, so that the past is never replayed across it.
#pragma once

#include <string>

// Reset: the machine's Break, a non-maskable interrupt; memory, devices and sound go on.
void controls_reset();
// Memory, processor, sound and character set anew; the RAM fitted stays. Text still
// being typed is dropped: it was meant for the machine as it was.
void controls_cold_restart();
// The RAM fitted (kRamSetup16K or kRamSetup64K), the machine started again with it.
void controls_set_ram(int setup);
// BASIC's program holds a line: what quitting, the cold restart or another RAM would lose.
bool controls_program_in_memory();

// Play/Record: the tape's transport started or stopped; true when it runs now.
bool controls_play_record();
// The transport running, whatever it did before.
void controls_start_tape();
// WAV lezárása: the WAV tape closed and, as it is gone, the transport stopped.
void controls_close_wav();

// Sound on or off; the machine does not hear it, so its past goes on.
void controls_set_sound(bool on);

enum class OpenKind { TapeImage, WavTape, Snapshot, MemoryImage, Replay, Unknown };
// By the file's extension, in any case.
OpenKind controls_open_kind(const std::string& path);
// A tape image or WAV tape attached, a snapshot loaded; false when the file could not be
// read, and then nothing has changed. A tape image must hold a byte at least: the load
// command typed for it would wait for a recording that never comes. A memory image is
// only checked here, as where it goes is asked first. A replay starts playing back
// (replay_play_problem() says why one was refused).
bool controls_open(const std::string& path, OpenKind kind);
// As controls_open; a tape image's first program is then loaded and run, LOAD typed
// once BASIC's prompt shows and RUN once the load went well.
bool controls_open_and_run(const std::string& path, OpenKind kind);
