// The machine's state in one record: what its future depends on and the picture it
// shows. The chips' modules work on their parts of it; what they keep besides is
// derived from it (tables, caches) or belongs to the host's side (files, devices).
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kScreenWidth = 512;
inline constexpr int kScreenHeight = 256;
inline constexpr int kFrameBufferBytes = kScreenWidth / 8 * kScreenHeight;

struct Machine {
    int vblank = 0;   // 1 during a frame's blanking slice, 0 during its visible slice
    int loading = 0;  // the tape transport runs (Play/Record)
    // T-states the last slice's last instruction ran past its end, charged to the next.
    int32_t overrun = 0;
    // The frame buffer: 512 x 256, one bit per pixel, top row first, bit 7 leftmost.
    std::array<uint8_t, kFrameBufferBytes> screenptr{};
};
extern Machine machine;
