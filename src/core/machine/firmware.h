// The machine's own firmware, assembled and converted at build time.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<uint8_t, 0x4000> ZV4eprom;  // system ROM
extern const std::array<uint8_t, 0x800> ZV4chrg;    // character generator, plane layout
extern const char ZV4labels[];                      // the assembler's label file of the ROM
