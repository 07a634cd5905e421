// The machine's state in one record: what its future depends on and the picture it
// shows. A copy of the record is a copy of the machine; power-on is the record's
// default values. The chips' modules work on their parts of it; what they keep besides
// is derived from it (the processor's page tables, the renderer's memory of what it
// drew) or is the host's side (files, the wave device, the keys held).
#pragma once

#include <array>
#include <cstdint>

// The CP/M shell's copy of the processor (tests/cpm) may be built with its record in a
// namespace of its own, so that one program holds it beside the machine's.
#ifdef ZILVART_CPU_NAMESPACE
namespace ZILVART_CPU_NAMESPACE {
#endif

inline constexpr uint32_t kMemorySize = 0x20000;
inline constexpr int kRamMask16K = 0x77FF;  // the values of ram_mask
inline constexpr int kRamMask64K = 0xF7FF;
inline constexpr int kIoMap = 0x10000;  // the values of ram_page
inline constexpr int kRamMap = 0;

inline constexpr int kScreenWidth = 512;
inline constexpr int kScreenHeight = 256;
inline constexpr int kFrameBufferBytes = kScreenWidth / 8 * kScreenHeight;

// The processor's registers and its time. 8-bit registers are the halves of the pairs.
struct Z80State {
    uint16_t af;
    uint16_t bc;
    uint16_t de;
    uint16_t hl;
    uint16_t ix;
    uint16_t iy;
    uint16_t sp;
    uint16_t pc;
    uint16_t af_alt;
    uint16_t bc_alt;
    uint16_t de_alt;
    uint16_t hl_alt;
    uint8_t i;
    uint8_t iff1;
    uint8_t iff2;
    uint8_t im;
    int32_t int_request;
    int32_t nmi_request;
    int32_t nmi_taken;
    int32_t t_states;  // wraps; compare two counts only by their difference
    uint32_t clock_hz;
    int32_t wav_next_sample;  // when a playing WAV tape is sampled next; 0: not sampling
    uint32_t rand_next;       // the generator behind LD A,R
};

// Where the tapes being read stand. The tape modules keep their files at these places,
// so that a machine put back winds its tapes with it.
struct TapeState {
    long ztp_position = -1;     // the tape image's next byte; -1: no image is being read
    int ztp_ready = 0;          // a tape image (or a recording into one) is in the recorder
    long wav_position = -1;     // the WAV tape's sample under the head; -1: none is played
    uint64_t wav_fraction = 0;  // of the next sample, in T-states times the rate
    uint32_t wav_clock = 0;     // t_states when wav_position was last brought up
    uint32_t prev_clock = 0;    // t_states of the last output edge the recorder saw
    bool operator==(const TapeState&) const = default;
};

struct Machine {
    Z80State z80_state{};
    // ROM copy 0x00000-0x03FFF, bank 0 up to 0x0FFFF (video RAM from 0x0F800), bank 1
    // 0x10000-0x1FFFF (memory.cpp has the map).
    std::array<uint8_t, kMemorySize> memory{};
    int ram_mask = 0;          // kRamMask16K or kRamMask64K; 0 until a setup is chosen
    int ram_page = kIoMap;     // kIoMap or kRamMap
    uint8_t sound_bit = 0;     // output level of the last device page read, 0x00 or 0x80
    int vblank = 0;            // 1 during a frame's blanking slice, 0 during its visible slice
    int32_t overrun = 0;       // what the last slice's last instruction ran past its end
    int single_dotclk = 0;     // 1: 32-column mode
    bool own_charset = false;  // the loadable character set is selected (port 0x81)
    std::array<uint8_t, 0x800> custom_charset{};  // the loadable character set
    int loading = 0;                              // the tape transport runs (Play/Record)
    uint8_t tape_read_in = 0;                     // cassette input level, 0 or 1
    TapeState tape;
    // The frame buffer: 512 x 256, one bit per pixel, top row first, bit 7 leftmost.
    std::array<uint8_t, kFrameBufferBytes> screenptr{};
};
extern Machine machine;

// The record back to its values at program start, in place.
void machine_clear();

#ifdef ZILVART_CPU_NAMESPACE
}  // namespace ZILVART_CPU_NAMESPACE
using namespace ZILVART_CPU_NAMESPACE;
#endif
