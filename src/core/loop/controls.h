// What the user's controls do to the machine, the same on the desktop and the page:
// the cold restart, the RAM fitted, and a file opened by its extension. The callers
// mark the machine's history afterwards, each at its own seam.
#pragma once

#include <string>

// Memory, processor, sound and character set anew; the RAM fitted stays.
void controls_cold_restart();
// The RAM fitted (kRamSetup16K or kRamSetup64K), the machine started again with it.
void controls_set_ram(int setup);

enum class OpenKind { TapeImage, WavTape, Snapshot, MemoryImage, Unknown };
// By the file's extension, in any case.
OpenKind controls_open_kind(const std::string& path);
// A tape image or WAV tape attached, a snapshot loaded; false when the file could not be
// read, and then nothing has changed. A tape image must hold a byte at least: the load
// command typed for it would wait for a recording that never comes. A memory image is
// only checked here, as where it goes is asked first.
bool controls_open(const std::string& path, OpenKind kind);
