// Snapshot files (.zvs): the registers and RAM.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint32_t kSnapshotSize = 115238;

int snapshot_save(const std::string& path, const uint8_t* ram);
int snapshot_load(const std::string& path, uint8_t* ram);
