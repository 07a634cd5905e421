// The 16 x 4 key matrix, answered from the host's key state.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<uint32_t, 64> kb_matrix;  // host virtual key per row * 4 + bit

uint8_t keyboard_read(uint16_t address);
void keyboard_reset();
