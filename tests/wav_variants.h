// WAV tapes made from a recording as real cassettes and sound cards change it: other
// sample formats, filters, noise, speed, wow and flutter, dropouts. The tape tests load
// each one; the tape_sweep benchmark finds the strongest of each that still loads.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace wav_variants {

using Bytes = std::vector<uint8_t>;

// A mono signal in -1..1 at a sample rate.
struct Signal {
    std::vector<double> s;
    double rate = 44'100;
};

inline uint32_t le(const Bytes& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<size_t>(i)];
    return v;
}

// The machine's own recording: 8-bit mono with the 44-byte header.
inline Signal from_recording(const Bytes& wav) {
    Signal sig;
    sig.rate = le(wav, 24, 4);
    for (size_t i = 44; i < wav.size(); ++i) sig.s.push_back((wav[i] - 128.0) / 128.0);
    return sig;
}

inline void put(Bytes& b, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

enum class Encoding { Pcm = 1, Float = 3 };

struct Format {
    Encoding encoding = Encoding::Pcm;
    int bits = 8;
    int channels = 1;
    bool extensible = false;
    // Which channel carries the signal (-1: all of them); the others get `other`
    // times it.
    int signal_channel = -1;
    double other = 0.0;
    // Chunks before "fmt " and between it and "data", an odd-sized one among them.
    bool extra_chunks = false;
};

inline void put_sample(Bytes& b, const Format& f, double v) {
    v = std::fmax(-1.0, std::fmin(1.0, v));
    if (f.encoding == Encoding::Float) {
        if (f.bits == 32) {
            const float x = static_cast<float>(v);
            uint32_t u;
            std::memcpy(&u, &x, 4);
            put(b, u, 4);
        } else {
            uint64_t u;
            std::memcpy(&u, &v, 8);
            put(b, u, 8);
        }
        return;
    }
    if (f.bits == 8) {
        b.push_back(static_cast<uint8_t>(std::lround(128 + v * 127)));
        return;
    }
    const double full = std::ldexp(1.0, f.bits - 1) - 1;
    put(b, static_cast<uint64_t>(std::llround(v * full)), f.bits / 8);
}

inline void put_chunk(Bytes& b, const char* id, const Bytes& body) {
    b.insert(b.end(), id, id + 4);
    put(b, body.size(), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2) b.push_back(0);
}

inline Bytes to_wav(const Signal& sig, const Format& f) {
    const int bytes = f.bits / 8;
    Bytes fmt;
    put(fmt, f.extensible ? 0xFFFE : static_cast<int>(f.encoding), 2);
    put(fmt, static_cast<uint64_t>(f.channels), 2);
    const auto rate = static_cast<uint32_t>(std::lround(sig.rate));
    put(fmt, rate, 4);
    put(fmt, static_cast<uint64_t>(rate) * static_cast<uint64_t>(f.channels * bytes), 4);
    put(fmt, static_cast<uint64_t>(f.channels * bytes), 2);
    put(fmt, static_cast<uint64_t>(f.bits), 2);
    if (f.extensible) {
        put(fmt, 22, 2);
        put(fmt, static_cast<uint64_t>(f.bits), 2);      // valid bits
        put(fmt, f.channels == 1 ? 4 : 3, 4);            // speaker mask
        put(fmt, static_cast<uint64_t>(f.encoding), 2);  // the sub-format's tag
        const uint8_t guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), guid_tail, guid_tail + 14);
    }
    Bytes data;
    for (const double v : sig.s)
        for (int c = 0; c < f.channels; ++c)
            put_sample(data, f, f.signal_channel < 0 || c == f.signal_channel ? v : v * f.other);
    Bytes body = {'W', 'A', 'V', 'E'};
    if (f.extra_chunks) put_chunk(body, "LIST", Bytes{'I', 'N', 'F', 'O', 'x'});
    put_chunk(body, "fmt ", fmt);
    if (f.extra_chunks) put_chunk(body, "fact", Bytes{1, 2, 3});
    put_chunk(body, "data", data);
    Bytes out = {'R', 'I', 'F', 'F'};
    put(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// --- degradations --------------------------------------------------------------

inline void biquad(Signal& sig, double b0, double b1, double b2, double a1, double a2) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& x : sig.s) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        x = y;
    }
}

// Sound cards and decks block the DC: a second-order Butterworth high-pass at `hz`
// (what sox's highpass gives), harder on the long stretches than one coupling stage.
inline Signal high_pass(Signal sig, double hz) {
    const double w = std::tan(std::numbers::pi * hz / sig.rate);
    const double q = std::numbers::sqrt2 / 2;
    const double n = 1 / (1 + w / q + w * w);
    biquad(sig, n, -2 * n, n, 2 * (w * w - 1) * n, (1 - w / q + w * w) * n);
    return sig;
}

// Worn heads and cheap decks: a second-order Butterworth low-pass at `hz`.
inline Signal low_pass(Signal sig, double hz) {
    const double w = std::tan(std::numbers::pi * hz / sig.rate);
    const double q = std::numbers::sqrt2 / 2;
    const double n = 1 / (1 + w / q + w * w);
    biquad(sig, w * w * n, 2 * w * w * n, w * w * n, 2 * (w * w - 1) * n, (1 - w / q + w * w) * n);
    return sig;
}

// Gaussian white noise with a standard deviation of `level` times the signal's peak,
// from a fixed seed, so that every run makes the same file.
inline Signal noise(Signal sig, double level) {
    double peak = 0;
    for (const double x : sig.s) peak = std::fmax(peak, std::fabs(x));
    uint64_t state = 0x9E3779B97F4A7C15u;
    auto uniform = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    };
    for (double& x : sig.s) {
        const double g =
            std::sqrt(-2 * std::log(uniform())) * std::cos(2 * std::numbers::pi * uniform());
        x += g * level * peak;
    }
    return sig;
}

inline Signal volume(Signal sig, double gain) {
    for (double& x : sig.s) x *= gain;
    return sig;
}

inline Signal dc(Signal sig, double offset) {
    for (double& x : sig.s) x += offset;
    return sig;
}

inline Signal turned_over(Signal sig) {
    return volume(std::move(sig), -1);
}

// Played back at `speed` times the recording's: the rate stays, the time shrinks.
// `wow` and `flutter` modulate the speed by that fraction at 0.5 Hz and 12 Hz.
inline Signal played_at(const Signal& sig, double speed, double wow = 0, double flutter = 0) {
    Signal out;
    out.rate = sig.rate;
    double pos = 0;
    for (size_t n = 0; pos + 1 < static_cast<double>(sig.s.size()); ++n) {
        const auto i = static_cast<size_t>(pos);
        const double f = pos - static_cast<double>(i);
        out.s.push_back(sig.s[i] * (1 - f) + sig.s[i + 1] * f);
        const double t = static_cast<double>(n) / sig.rate;
        pos += speed * (1 + wow * std::sin(2 * std::numbers::pi * 0.5 * t) +
                        flutter * std::sin(2 * std::numbers::pi * 12 * t));
    }
    return out;
}

// The same signal at another sample rate (each new sample takes the nearest old one
// before it, as the signal is a square wave).
inline Signal resampled(const Signal& sig, double rate) {
    Signal out;
    out.rate = rate;
    const auto n = static_cast<size_t>(static_cast<double>(sig.s.size()) * rate / sig.rate);
    for (size_t i = 0; i < n; ++i)
        out.s.push_back(sig.s[static_cast<size_t>(static_cast<double>(i) * sig.rate / rate)]);
    return out;
}

// The signal falls to `left` of itself for `ms` milliseconds from `at` seconds on.
inline Signal dropout(Signal sig, double at, double ms, double left) {
    const auto from = static_cast<size_t>(at * sig.rate);
    const auto to = from + static_cast<size_t>(ms / 1000 * sig.rate);
    for (size_t i = from; i < to && i < sig.s.size(); ++i) sig.s[i] *= left;
    return sig;
}

// Silence before the recording, as a tape has before the first program.
inline Signal lead_in(Signal sig, double seconds) {
    sig.s.insert(sig.s.begin(), static_cast<size_t>(seconds * sig.rate), 0.0);
    return sig;
}

}  // namespace wav_variants
