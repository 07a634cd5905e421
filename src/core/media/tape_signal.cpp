// The main comparator's threshold is the middle of the signal's recent peaks, which
// decay toward each other (slower than any pulse, faster than a change of volume); its
// hysteresis is a fraction of their distance. A high-pass in the recording makes each
// stretch droop toward the middle, but it does not cross to the other side, so the
// hysteresis keeps the level until the next real edge. No one band suits every tape:
// a dull recording's short pulses swing less than the droop of an AC-coupled one. So
// other comparators listen too (narrower ones, and one that follows the slope), and
// the loader's own rule, run on their levels, says where they read what the main one
// missed.
#include "tape_signal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "file_io.h"

namespace {

// A comparator on the sound, and what its threshold follows.
enum class Threshold {
    Peaks,  // the middle of the recent peaks; `band` a fraction of their distance
    Zero,   // zero; `band` a level either side
    Slope,  // none: `band` a fraction of the steepest recent slope, up or down
};
struct Comparator {
    Threshold threshold;
    double band;
    double decay_seconds;  // how fast the peaks (or the steepest slope) are forgotten
    bool smoothed;
};

// Rides over the droop of an AC-coupled input and over noise.
constexpr Comparator kWide{Threshold::Peaks, 0.15, 0.5, true};
// Hears the small swings of the short pulses in a dull recording, and a worn patch
// where the signal sinks; takes a droop for an edge.
constexpr Comparator kNarrow{Threshold::Peaks, 0.02, 0.05, true};
// A fixed band around zero, as the simplest tape interface has it: a recording
// through a low-pass that is also worn.
constexpr Comparator kCentred{Threshold::Zero, 1.5 / 128, 0, false};
// An edge wherever the signal moves fast: an AC-coupled and dull recording, whose
// level wanders with the data while its short pulses never reach the peaks.
constexpr Comparator kSlopes{Threshold::Slope, 0.3, 0.05, true};
constexpr double kSlopeSeconds = 30e-6;  // the slope is taken over this

constexpr double kLeastBand = 0.0005;  // silence is no signal
constexpr double kSmoothingHz = 15'000;

// Where a recording's leader begins among the bytes: up to the 256 zeros the ROM
// records before the sync byte, after the recording before (which ended at `after`).
size_t leader_of(const TapeRecording& r, size_t after) {
    constexpr size_t kLeaderBytes = 256;
    return std::max(after, r.first >= kLeaderBytes ? r.first - kLeaderBytes : 0);
}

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

namespace {

// The ROM's reader counts a pulse in steps of this many T-states.
constexpr double kStepT = 35;
constexpr double kClockHz = 3'000'000;
constexpr int kFrameNominal = 44;
constexpr int kFrameLeast = 28;
constexpr int kFrameSeek = 12;
// A pulse of this many steps never ended for the loader: it gives up on the byte and
// starts again with the pulse after it.
constexpr int kTooLong = 256;

struct Pulse {
    uint64_t sample;
    int steps;
};

// The stretches of one level, in the loader's steps, one at a time: a noisy tape has
// nearly as many as samples.
class Pulses {
  public:
    Pulses(const TapeLevels& levels, bool level)
        : levels_(levels), level_(level), steps_per_sample_(kClockHz / kStepT / levels.rate) {
        skip();
    }
    bool done() const { return done_; }
    const Pulse& peek() const { return pulse_; }
    void skip() {
        while (at_ < levels_.count) {
            const uint64_t from = at_;
            at_ = levels_.next_change(from);
            if (levels_.at(from) != level_) continue;
            const double steps = static_cast<double>(at_ - from) * steps_per_sample_;
            pulse_ = {from, static_cast<int>(std::min(steps, static_cast<double>(kTooLong)))};
            return;
        }
        done_ = true;
    }

  private:
    const TapeLevels& levels_;
    bool level_;
    double steps_per_sample_;
    uint64_t at_ = 0;
    Pulse pulse_{};
    bool done_ = false;
};

// The loader's rule (firmware/tape.asm, tape_byte_in), on whole pulses.
std::vector<TapeByte> bytes_of(Pulses pulses) {
    std::vector<TapeByte> out;
    int r = kFrameNominal;
    const auto too_long = [&pulses] { return pulses.peek().steps >= kTooLong; };
    while (!pulses.done()) {
        r &= ~1;  // the ROM keeps it even
        const int half = r / 2;
        const int h = half + (half >> 1) + (half >> 2);  // 7/8 R, as the shifts give it
        int longest = 0;
        int seen = 0;
        while (!pulses.done() && seen < kFrameSeek && pulses.peek().steps < h) {
            longest = std::max(longest, pulses.peek().steps);
            pulses.skip();
            ++seen;
        }
        if (pulses.done()) break;
        if (too_long()) {
            pulses.skip();
            continue;
        }
        if (pulses.peek().steps < h) {
            r = longest >= kFrameLeast ? longest : kFrameNominal;
            continue;
        }
        const Pulse frame = pulses.peek();
        pulses.skip();
        uint8_t value = 0;
        int b = 0;
        for (; b < 8 && !pulses.done() && !too_long(); ++b) {
            value = static_cast<uint8_t>(value << 1 | (pulses.peek().steps >= half));
            pulses.skip();
        }
        if (b < 8) {
            if (pulses.done()) break;
            pulses.skip();
            continue;
        }
        if (value == 0 || value == 0xFF) r = frame.steps / 2 + half;
        out.push_back({value, frame.sample});
    }
    return out;
}

std::vector<uint8_t> values(const std::vector<TapeByte>& bytes) {
    std::vector<uint8_t> v;
    v.reserve(bytes.size());
    for (const TapeByte& b : bytes) v.push_back(b.value);
    return v;
}

}  // namespace

std::vector<TapeByte> tape_decode(const TapeLevels& levels) {
    if (levels.rate == 0) return {};
    // The machine's own recordings carry the pulses as the low level; a deck may turn
    // them over.
    std::vector<TapeByte> low = bytes_of(Pulses(levels, false));
    std::vector<TapeByte> high = bytes_of(Pulses(levels, true));
    return tape_recordings(values(high)).size() > tape_recordings(values(low)).size() ? high : low;
}

std::vector<TapeRecording> tape_recordings(const std::vector<uint8_t>& bytes) {
    constexpr size_t kLeaderSeen = 128;
    constexpr uint8_t kSync = 0xA5;
    std::vector<TapeRecording> out;
    size_t zeros = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (zeros < kLeaderSeen) {
            zeros = bytes[i] == 0 ? zeros + 1 : 0;
            continue;
        }
        if (bytes[i] != kSync) continue;
        TapeRecording rec;
        rec.first = i;
        size_t at = i + 1;
        while (at < bytes.size() && bytes[at] != 0 && rec.name.size() < 255)
            rec.name += static_cast<char>(bytes[at++]);
        zeros = 0;
        if (at >= bytes.size() || bytes[at] != 0) continue;  // no header: search on
        ++at;
        if (at + 4 > bytes.size()) {
            rec.end = bytes.size();
            out.push_back(rec);
            break;
        }
        rec.start = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        rec.length = static_cast<uint16_t>(bytes[at + 2] | bytes[at + 3] << 8);
        at += 4;
        uint8_t sum = 0;
        size_t n = 0;
        for (; n < rec.length && at < bytes.size(); ++n)
            sum = static_cast<uint8_t>(sum + bytes[at++]);
        rec.complete = n == rec.length && at < bytes.size();
        rec.sum_ok = rec.complete && bytes[at] == sum;
        rec.end = rec.complete ? at + 1 : at;
        out.push_back(rec);
        i = rec.end - 1;
    }
    return out;
}

namespace {

// One comparator's state as the sound goes by.
class Listener {
  public:
    Listener(const Comparator& c, double rate, double first)
        : c_(c),
          decay_(c.decay_seconds > 0 ? 1.0 / (rate * c.decay_seconds) : 0),
          hi_(first),
          lo_(first),
          past_(c.threshold == Threshold::Slope ? samples_in(rate, kSlopeSeconds) : 0) {}

    static uint64_t samples_in(double rate, double seconds) {
        return static_cast<uint64_t>(std::max(1L, std::lround(rate * seconds)));
    }
    bool smoothed() const { return c_.smoothed; }

    // The level after the sample `x`.
    bool hear(double x) {
        double mid = 0, band = c_.band;
        switch (c_.threshold) {
            case Threshold::Peaks: {
                const double span = hi_ - lo_;
                hi_ = std::max(x, hi_ - span * decay_);
                lo_ = std::min(x, lo_ + span * decay_);
                mid = (hi_ + lo_) / 2;
                band = std::max((hi_ - lo_) * c_.band, kLeastBand);
                break;
            }
            case Threshold::Zero: break;
            case Threshold::Slope: {
                double& then = past_[at_];
                const double y = x;
                x = heard_ >= past_.size() ? y - then : 0;
                then = y;
                if (++at_ == past_.size()) at_ = 0;
                ++heard_;
                steepest_ = std::max(std::fabs(x), steepest_ - steepest_ * decay_);
                band = std::max(steepest_ * c_.band, kLeastBand);
                break;
            }
        }
        if (x > mid + band)
            level_ = true;
        else if (x < mid - band)
            level_ = false;
        return level_;
    }

  private:
    Comparator c_;
    double decay_;
    double hi_, lo_;
    double steepest_ = 0;
    std::vector<double> past_;  // the last samples, for the slope
    size_t at_ = 0;
    uint64_t heard_ = 0;
    bool level_ = false;
};

// Every comparator's levels, in one pass over the sound.
template <size_t N>
std::array<TapeLevels, N> compare(const WavSound& sound, const std::array<Comparator, N>& cs) {
    std::array<TapeLevels, N> out;
    for (TapeLevels& l : out) {
        l.rate = sound.format.rate;
        l.count = sound.frames;
        l.bits.assign(static_cast<size_t>((sound.frames + 63) / 64), 0);
    }
    if (sound.frames == 0) return out;

    const auto rate = static_cast<double>(sound.format.rate);
    std::vector<Listener> listeners;
    for (const Comparator& c : cs) listeners.emplace_back(c, rate, sound.sample(0));
    // A moving average over a fraction of the shortest pulse: it moves both edges of
    // a pulse alike, so the pulse keeps its length.
    std::vector<double> window(Listener::samples_in(rate, 1 / kSmoothingHz), 0.0);
    const uint64_t width = window.size();
    size_t oldest = 0;
    double sum = 0;
    for (uint64_t i = 0; i < sound.frames; ++i) {
        const double raw = sound.sample(i);
        sum += raw;
        if (i >= width) sum -= window[oldest];
        window[oldest] = raw;
        if (++oldest == width) oldest = 0;
        const double smooth = sum / static_cast<double>(std::min(i + 1, width));
        for (size_t k = 0; k < N; ++k)
            if (listeners[k].hear(listeners[k].smoothed() ? smooth : raw))
                out[k].bits[i >> 6] |= uint64_t{1} << (i & 63);
    }
    return out;
}

void copy_levels(const TapeLevels& from, uint64_t first, uint64_t end, TapeLevels& to) {
    for (uint64_t i = first; i < end; ++i) {
        const uint64_t bit = uint64_t{1} << (i & 63);
        if (from.at(i))
            to.bits[i >> 6] |= bit;
        else
            to.bits[i >> 6] &= ~bit;
    }
}

// Where each recording that reads whole and right lies in the sound: from its leader
// to the byte after its sum.
using Stretch = std::pair<uint64_t, uint64_t>;  // samples [first, second)
std::vector<Stretch> good_stretches(const TapeLevels& levels) {
    const std::vector<TapeByte> bytes = tape_decode(levels);
    std::vector<Stretch> out;
    size_t after = 0;
    for (const TapeRecording& r : tape_recordings(values(bytes))) {
        const size_t lead = leader_of(r, after);
        after = r.end;
        if (!r.sum_ok) continue;
        out.push_back(
            {bytes[lead].sample, r.end < bytes.size() ? bytes[r.end].sample : levels.count});
    }
    return out;
}

}  // namespace

TapeLevels tape_condition(const WavSound& sound) {
    std::array<TapeLevels, 4> heard = compare(sound, std::array{kWide, kNarrow, kCentred, kSlopes});
    TapeLevels levels = std::move(heard[0]);
    if (sound.frames == 0) return levels;
    // Where another comparator reads a recording whole and right that the ones before
    // did not, that stretch is taken from it.
    std::vector<Stretch> read = good_stretches(levels);
    for (size_t k = 1; k < heard.size(); ++k) {
        const TapeLevels& other = heard[k];
        bool taken = false;
        uint64_t taken_to = 0;
        for (const Stretch& s : good_stretches(other)) {
            const bool overlaps = std::any_of(read.begin(), read.end(), [&s](const Stretch& r) {
                return r.first < s.second && s.first < r.second;
            });
            if (overlaps) continue;
            // From the end of the good stretch before it: what the loader makes of the
            // other comparators' noise before a leader may keep it from finding it.
            uint64_t from = taken_to;
            for (const Stretch& r : read)
                if (r.second <= s.first) from = std::max(from, r.second);
            copy_levels(other, from, s.second, levels);
            taken = true;
            taken_to = s.second;
        }
        if (taken) read = good_stretches(levels);
    }
    return levels;
}

namespace {

// The signal's timing as the ROM's writer makes it, in T-states.
constexpr uint64_t kFrameHigh = 1'538;
constexpr uint64_t kOneHigh = 1'028;
constexpr uint64_t kZeroHigh = 518;
constexpr uint64_t kBitGap = 541;
constexpr uint64_t kByteGap = 1'350;
constexpr uint64_t kHeaderPause = 300'000;  // 0.1 s between a header and its data

uint64_t byte_time(uint8_t b) {
    uint64_t t = kByteGap + kFrameHigh;
    for (int i = 0; i < 8; ++i) t += kBitGap + ((b >> i) & 1 ? kOneHigh : kZeroHigh);
    return t;
}

// Indexes of the bytes that follow a header's length: the pause comes before them.
std::vector<bool> pauses_before(const std::vector<uint8_t>& bytes) {
    std::vector<bool> pause(bytes.size() + 1, false);
    for (const TapeRecording& r : tape_recordings(bytes)) {
        const size_t data = r.first + 1 + r.name.size() + 1 + 4;
        if (data <= bytes.size()) pause[data] = true;
    }
    return pause;
}

}  // namespace

std::vector<uint64_t> tape_image_times(const std::vector<uint8_t>& bytes) {
    const std::vector<bool> pause = pauses_before(bytes);
    std::vector<uint64_t> times;
    uint64_t t = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (pause[i]) t += kHeaderPause;
        times.push_back(t);
        t += byte_time(bytes[i]);
    }
    times.push_back(t);
    return times;
}

std::string tape_encode(const std::vector<uint8_t>& bytes, uint32_t rate, int bits) {
    const std::vector<bool> pause = pauses_before(bytes);
    // The output level's stretches: a low one (the gap) then a high one (the pulse).
    std::vector<std::pair<bool, uint64_t>> stretches;
    for (size_t i = 0; i < bytes.size(); ++i) {
        stretches.push_back({false, kByteGap + (pause[i] ? kHeaderPause : 0)});
        stretches.push_back({true, kFrameHigh});
        for (int b = 7; b >= 0; --b) {
            stretches.push_back({false, kBitGap});
            stretches.push_back({true, (bytes[i] >> b) & 1 ? kOneHigh : kZeroHigh});
        }
    }
    stretches.push_back({false, kByteGap});
    const int width = bits / 8;
    std::string data;
    uint64_t t = 0, written = 0;
    for (const auto& [high, length] : stretches) {
        t += length;
        const uint64_t until = t * rate / static_cast<uint64_t>(kClockHz);
        // As the machine records it: a high output is a low sample.
        const double v = high ? -0.9375 : 0.9375;
        for (; written < until; ++written) {
            if (width == 1) {
                data += static_cast<char>(high ? 0x08 : 0xF8);
                continue;
            }
            const auto full = static_cast<int64_t>((uint64_t{1} << (bits - 1)) - 1);
            const auto s =
                static_cast<uint32_t>(static_cast<int64_t>(v * static_cast<double>(full)));
            for (int k = 0; k < width; ++k) data += static_cast<char>(s >> (8 * k));
        }
    }
    std::string out = "RIFF";
    const auto put = [&out](uint32_t v, int n) {
        for (int k = 0; k < n; ++k) out += static_cast<char>(v >> (8 * k));
    };
    put(static_cast<uint32_t>(36 + data.size()), 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(width), 2);
    put(static_cast<uint32_t>(bits), 2);
    out += "data";
    put(static_cast<uint32_t>(data.size()), 4);
    return out + data;
}

namespace {

constexpr size_t kImageLimit = size_t{16} << 20;

// Each recording's entry; `place_of(i)` and `seconds_of(i)` say where byte i lies.
template <typename Place, typename Seconds>
std::vector<TapeEntry> entries(const std::vector<uint8_t>& bytes, Place place_of,
                               Seconds seconds_of) {
    std::vector<TapeEntry> out;
    size_t after = 0;
    for (const TapeRecording& r : tape_recordings(bytes)) {
        const size_t lead = leader_of(r, after);
        out.push_back({r.name, r.start, r.length, r.sum_ok, seconds_of(lead), place_of(lead)});
        after = r.end;
    }
    return out;
}

}  // namespace

std::vector<TapeEntry> tape_entries_of_image(const std::string& path) {
    std::string file;
    if (read_whole_file(path, kImageLimit, file) != ReadResult::Done) return {};
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    const std::vector<uint64_t> times = tape_image_times(bytes);
    return entries(
        bytes, [](size_t i) { return uint64_t{i}; },
        [&times](size_t i) { return static_cast<double>(times[i]) / kClockHz; });
}

std::vector<TapeEntry> tape_entries_of_levels(const TapeLevels& levels) {
    const std::vector<TapeByte> decoded = tape_decode(levels);
    const std::vector<uint8_t> bytes = values(decoded);
    return entries(
        bytes, [&decoded](size_t i) { return decoded[i].sample; },
        [&decoded, &levels](size_t i) {
            return static_cast<double>(decoded[i].sample) / levels.rate;
        });
}
