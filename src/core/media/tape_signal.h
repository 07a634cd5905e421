// The cassette signal as a tape interface hears it: the sound of a WAV tape made into
// the one-bit level the machine reads, the way a real interface's input stage does it.
#pragma once

#include <cstdint>
#include <string>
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
// Where that comparator misses a recording that another reads whole and right (a dull,
// worn or band-limited recording), the levels there are the other one's.
TapeLevels tape_condition(const WavSound& sound);

// --- Bytes and recordings, as the ROM's loader and saver make and read them --------

// A byte read from the signal, with the sample where its framing pulse began.
struct TapeByte {
    uint8_t value = 0;
    uint64_t sample = 0;
};
// The bytes of the signal, timed as the ROM's loader times them: each pulse against
// the framing pulses heard before. The pulses are taken on the level that gives the
// more recordings, as the loader turns to the level that frames.
std::vector<TapeByte> tape_decode(const TapeLevels& levels);

// A recording in the ROM's layout: 128 zeros at least, 0xA5, the name, 0, start and
// length, the data, their sum.
struct TapeRecording {
    std::string name;
    uint16_t start = 0;
    uint16_t length = 0;
    bool complete = false;  // the tape holds all its data and the sum
    bool sum_ok = false;
    size_t first = 0;  // the index of its sync byte among the bytes
    size_t end = 0;    // one past its sum byte (or the last byte there was)
};
std::vector<TapeRecording> tape_recordings(const std::vector<uint8_t>& bytes);

// Where in the tape each byte of a tape image starts, in T-states at 3 MHz, as the ROM
// would record them (the pause after each recording's header included); one more entry
// for the end.
std::vector<uint64_t> tape_image_times(const std::vector<uint8_t>& bytes);
// A WAV file of the signal the ROM would record for these bytes: mono PCM of `bits`
// (8, 16, 24 or 32) at `rate` Hz, the levels as the machine's own recordings have them.
std::string tape_encode(const std::vector<uint8_t>& bytes, uint32_t rate, int bits);

// A recording on a tape, as `zilvart-tape list` shows it.
struct TapeEntry {
    std::string name;
    uint16_t start = 0;
    uint16_t length = 0;
    bool sum_ok = false;  // read whole, with the right sum
    double seconds = 0;   // where its leader begins
    uint64_t place = 0;   // there: a WAV tape's sample, a tape image's byte
};
// The recordings of a tape image file (at most 16 MB is read), with where each leader
// begins: a byte and the seconds of signal before it.
std::vector<TapeEntry> tape_entries_of_image(const std::string& path);
// The same for the bytes decoded from a WAV tape's levels.
std::vector<TapeEntry> tape_entries_of_levels(const TapeLevels& levels);
