// Snapshot files (.zvs): the registers and RAM.
#pragma once

#include <cstdint>
#include <string>

#include "machine.h"

inline constexpr uint32_t kSnapshotSize = 115238;

// From a machine record (the machine itself, or a copy of it); 1 when the file was written.
int snapshot_save(const std::string& path, const Machine& from);
// Into one: 1 when a whole snapshot was read; a short or unreadable file changes nothing.
int snapshot_load(const std::string& path, Machine& into);
