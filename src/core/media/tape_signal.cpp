// The comparator's threshold is the middle of the signal's recent peaks, which decay
// toward each other within a few milliseconds (longer than any pulse, shorter than a
// change of volume); its hysteresis is a fraction of their distance. A high-pass in the
// recording makes each stretch droop toward the middle, but it does not cross to the
// other side, so the hysteresis keeps the level until the next real edge.
#include "tape_signal.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr double kPeakDecaySeconds = 0.5;
constexpr double kHysteresis = 0.15;   // of the distance between the peaks
constexpr double kLeastBand = 0.0005;  // silence is no signal
constexpr double kSmoothingHz = 15'000;

}  // namespace

uint64_t TapeLevels::next_change(uint64_t i) const {
    if (i >= count) return count;
    const bool level = at(i);
    uint64_t word = i >> 6;
    // Bits after i that differ from the level, in this word.
    uint64_t diff = (level ? ~bits[word] : bits[word]) & (~uint64_t{0} << (i & 63) << 1);
    while (diff == 0) {
        if (++word >= bits.size()) return count;
        diff = level ? ~bits[word] : bits[word];
    }
    return std::min<uint64_t>(word * 64 + static_cast<uint64_t>(std::countr_zero(diff)), count);
}

TapeLevels tape_condition(const WavSound& sound) {
    TapeLevels out;
    out.rate = sound.format.rate;
    out.count = sound.frames;
    out.bits.assign(static_cast<size_t>((sound.frames + 63) / 64), 0);
    if (sound.frames == 0) return out;

    // A moving average over a fraction of the shortest pulse: it moves both edges of
    // a pulse alike, so the pulse keeps its length.
    const auto width = static_cast<uint64_t>(
        std::max(1L, std::lround(static_cast<double>(sound.format.rate) / kSmoothingHz)));
    const double decay = 1.0 / (static_cast<double>(sound.format.rate) * kPeakDecaySeconds);
    double sum = 0;
    double hi = sound.sample(0), lo = hi;
    bool level = false;
    for (uint64_t i = 0; i < sound.frames; ++i) {
        sum += sound.sample(i);
        if (i >= width) sum -= sound.sample(i - width);
        const double y = sum / static_cast<double>(std::min(i + 1, width));
        const double span = hi - lo;
        hi = std::max(y, hi - span * decay);
        lo = std::min(y, lo + span * decay);
        const double mid = (hi + lo) / 2;
        const double band = std::max((hi - lo) * kHysteresis, kLeastBand);
        if (y > mid + band)
            level = true;
        else if (y < mid - band)
            level = false;
        if (level) out.bits[i >> 6] |= uint64_t{1} << (i & 63);
    }
    return out;
}
