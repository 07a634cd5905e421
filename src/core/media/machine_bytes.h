// The machine record as bytes, the same on every host (the page's 32-bit build too):
// each field in turn, little-endian, at a fixed width. A replay file carries it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine.h"

inline constexpr size_t kMachineBytes = 12 * 2 + 4 + 7 * 4 + kMemorySize + 4 + 4 + 1 + 4 + 4 + 4 +
                                        1 + 0x800 + 4 + 1 + 8 + 4 + 8 + 8 + 4 + 4 +
                                        kFrameBufferBytes;

std::vector<uint8_t> machine_to_bytes(const Machine& m);
// False, `m` untouched, when `bytes` is not kMachineBytes long.
bool machine_from_bytes(const std::vector<uint8_t>& bytes, Machine& m);
// A check of the record: the CRC-32 of its bytes.
uint32_t machine_check(const Machine& m);
