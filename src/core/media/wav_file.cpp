// The chunks are walked from the first after "WAVE" to the end of the file, each
// padded to an even size; "fmt " and "data" are taken wherever they stand. A size
// field that runs past the end (0 or 0xFFFFFFFF from a recorder that stopped, or a
// file cut short) ends at the end.
#include "wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "file_io.h"

namespace {

constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;
constexpr size_t kFmtSize = 16;
constexpr size_t kExtensibleSize = 40;
constexpr size_t kSubFormatAt = 24;  // in the fmt chunk: the sub-format GUID

uint32_t le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

bool refuse(std::string& why, const char* text) {
    why = text;
    return false;
}

bool read_format(const uint8_t* fmt, size_t size, WavFormat& f, std::string& why) {
    if (size < kFmtSize) return refuse(why, "a formátumleírás (fmt) csonka");
    uint16_t tag = static_cast<uint16_t>(le(fmt, 2));
    if (tag == kExtensible) {
        if (size < kExtensibleSize) return refuse(why, "a formátumleírás (fmt) csonka");
        tag = static_cast<uint16_t>(le(fmt + kSubFormatAt, 2));
    }
    f.channels = static_cast<uint16_t>(le(fmt + 2, 2));
    f.rate = le(fmt + 4, 4);
    f.block_align = static_cast<uint16_t>(le(fmt + 12, 2));
    f.bits = static_cast<uint16_t>(le(fmt + 14, 2));
    if (tag != kPcm && tag != kFloat) {
        why = "tömörített hang (" + std::to_string(tag) +
              ". kódolás): csak PCM és lebegőpontos minták olvashatók";
        return false;
    }
    f.floating = tag == kFloat;
    const bool known = f.floating ? (f.bits == 32 || f.bits == 64)
                                  : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    if (!known) {
        why = std::to_string(f.bits) + " bites minták nem olvashatók";
        return false;
    }
    if (f.channels == 0) return refuse(why, "a fájlban nincs hangcsatorna");
    if (f.rate == 0) return refuse(why, "a mintavételi frekvencia 0");
    if (f.block_align < f.channels * (f.bits / 8))
        return refuse(why, "a mintakeret (block align) kisebb a mintáknál");
    return true;
}

float sample_at(const uint8_t* p, const WavFormat& f) {
    if (f.floating) {
        if (f.bits == 32) {
            const uint32_t u = le(p, 4);
            float x;
            std::memcpy(&x, &u, 4);
            return std::isfinite(x) ? x : 0.0f;
        }
        const uint64_t u = le(p, 4) | static_cast<uint64_t>(le(p + 4, 4)) << 32;
        double x;
        std::memcpy(&x, &u, 8);
        return std::isfinite(x) ? static_cast<float>(x) : 0.0f;
    }
    if (f.bits == 8) return (p[0] - 128) / 128.0f;
    const int bytes = f.bits / 8;
    // The sample's top byte lands in bit 31: the sign comes with it.
    const auto v = static_cast<int32_t>(le(p, bytes) << (32 - f.bits));
    return static_cast<float>(v / 2147483648.0);
}

// The channel that carries the most signal: the one whose samples stray furthest
// from their own mean (a silent or DC-only channel beside the tape loses).
uint16_t strongest_channel(const uint8_t* data, uint64_t frames, const WavFormat& f) {
    uint16_t best = 0;
    double best_spread = -1;
    if (f.channels == 1) return 0;
    const int bytes = f.bits / 8;
    for (uint16_t c = 0; c < f.channels; ++c) {
        double sum = 0, sum2 = 0;
        for (uint64_t i = 0; i < frames; ++i) {
            const double x = sample_at(data + i * f.block_align + c * bytes, f);
            sum += x;
            sum2 += x * x;
        }
        const double n = frames ? static_cast<double>(frames) : 1;
        const double spread = sum2 / n - (sum / n) * (sum / n);
        if (spread > best_spread) {
            best_spread = spread;
            best = c;
        }
    }
    return best;
}

}  // namespace

float WavSound::sample(uint64_t frame) const {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + data;
    return sample_at(p + frame * format.block_align + channel * (format.bits / 8), format);
}

bool wav_parse(std::string file, WavSound& out, std::string& why) {
    out = WavSound{};
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    const size_t size = file.size();
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return refuse(why, "nem WAV fájl (nincs RIFF/WAVE fejléc)");
    const uint8_t* data = nullptr;
    uint64_t data_size = 0;
    bool have_format = false;
    for (size_t at = 12; at + 8 <= size;) {
        const uint8_t* id = bytes + at;
        const uint64_t chunk = std::min<uint64_t>(le(bytes + at + 4, 4), size - at - 8);
        const uint8_t* body = bytes + at + 8;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (!read_format(body, static_cast<size_t>(chunk), out.format, why)) return false;
            have_format = true;
        } else if (std::memcmp(id, "data", 4) == 0 && !data) {
            data = body;
            data_size = chunk;
            // A recorder that never closed its file leaves 0 here: the rest is data,
            // and no chunk follows.
            if (le(bytes + at + 4, 4) == 0) {
                data_size = size - at - 8;
                if (have_format) break;
            }
        }
        at += 8 + static_cast<size_t>(chunk) + (chunk & 1);
    }
    if (!have_format) return refuse(why, "a fejléc csonka: nincs formátumleírás (fmt)");
    if (!data) return refuse(why, "nincsenek benne minták (nincs data blokk)");
    out.frames = data_size / out.format.block_align;
    out.channel = strongest_channel(data, out.frames, out.format);
    out.data = static_cast<size_t>(data - bytes);
    out.bytes = std::move(file);
    return true;
}

bool wav_read(const std::string& path, WavSound& out, std::string& why) {
    std::string bytes;
    switch (read_whole_file(path, kWavFileLimit, bytes)) {
        case ReadResult::Done: break;
        case ReadResult::TooLarge: return refuse(why, "túl nagy (legfeljebb 256 MB)");
        case ReadResult::NotRegular:
        case ReadResult::Failed: return refuse(why, "nem olvasható");
    }
    return wav_parse(std::move(bytes), out, why);
}
