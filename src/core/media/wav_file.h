// WAV files as sound cards and editors write them: RIFF/WAVE with PCM samples of 8, 16,
// 24 or 32 bits or floating-point ones of 32 or 64 bits (WAVE_FORMAT_EXTENSIBLE too),
// any number of channels, any rate, the chunks in any order. What the tape reads of
// one is a single channel: the strongest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Larger files are refused: 25 minutes at 96 kHz in 16-bit stereo fit.
inline constexpr size_t kWavFileLimit = size_t{256} << 20;

struct WavFormat {
    bool floating = false;  // IEEE floats, else integer PCM
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;         // per sample
    uint16_t block_align = 0;  // bytes per frame, all channels
};

// A WAV file's bytes with the place of its samples; read one channel's sample by its
// frame's number.
struct WavSound {
    WavFormat format;
    uint64_t frames = 0;
    std::string bytes;
    size_t data = 0;                     // where the first frame starts in `bytes`
    uint16_t channel = 0;                // the one read: the strongest
    float sample(uint64_t frame) const;  // -1..1
};

// The sound of a WAV file in memory. False with `why` (the user's words) when the
// bytes are no WAV file this reader takes: not RIFF/WAVE, cut short in its header,
// compressed, or of a sample size it does not know. A data chunk cut short (a
// recording that was never closed) gives the frames it holds.
bool wav_parse(std::string bytes, WavSound& out, std::string& why);
// The same from a file, at most kWavFileLimit bytes.
bool wav_read(const std::string& path, WavSound& out, std::string& why);
