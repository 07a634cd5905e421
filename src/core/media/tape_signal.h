// The cassette signal as a tape interface hears it: the sound of a WAV tape made into
// the one-bit level the machine reads, the way a real interface's input stage does it.
#pragma once

#include <cstdint>
#include <vector>

#include "wav_file.h"

// One level per sample of the sound: 1 where the signal stands high.
struct TapeLevels {
    uint32_t rate = 0;
    uint64_t count = 0;
    std::vector<uint64_t> bits;

    bool at(uint64_t i) const { return (bits[i >> 6] >> (i & 63)) & 1; }
    // The first sample after `i` whose level differs from the one at `i`; `count`
    // when none does.
    uint64_t next_change(uint64_t i) const;
};

// The DC taken out, the noise above the signal's band smoothed away, and a comparator
// whose threshold and hysteresis follow the signal's own level: so a recording through
// an AC-coupled input, a quiet one, a noisy one or one with an offset gives clean edges.
TapeLevels tape_condition(const WavSound& sound);
