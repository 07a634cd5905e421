// zilvart-tape: the tape tool for people who digitise their cassettes.
//
//   zilvart-tape list TAPE               the recordings of a .ztp or WAV tape
//   zilvart-tape decode IN.wav OUT.ztp   a WAV recording made into a tape image
//   zilvart-tape encode IN.ztp OUT.wav [--rate HZ] [--bits 8|16|24|32]
//
// A WAV tape is read as the emulator reads it (the same reader, input stage and the
// loader's timing rule), so what it lists is what LOAD finds. Exit status 0 is
// success, 1 a tape with recordings that could not be read, 2 a bad argument or file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"
#include "tape_signal.h"
#include "wav_file.h"

namespace {

constexpr uint32_t kDefaultRate = 44'100;
// Bounds what is loaded for a tape image: 16 << 20 is 16,777,216 bytes, the "16 MB" of the
// messages. A WAV is read without it.
constexpr size_t kImageLimit = size_t{16} << 20;
// Turns the counts from tape_image_times into seconds: a count of 1,500,000 becomes 0.5 s.
constexpr double kClockHz = 3'000'000;

const char* const kUsage =
    "usage: zilvart-tape list TAPE.(ztp|wav)\n"
    "       zilvart-tape decode IN.wav OUT.ztp\n"
    "       zilvart-tape encode IN.ztp OUT.wav [--rate HZ] [--bits 8|16|24|32]\n";

// Gives back 2 so that a caller can print the reason and end with the bad-argument status in one
// return statement.
int bad(const std::string& why) {
    std::fprintf(stderr, "zilvart-tape: %s\n", why.c_str());
    return 2;
}

// Goes by the last extension alone, in either letter case, without opening the file: "Side.A.WAV"
// is a WAV. The cast to unsigned char is needed because tolower is undefined for most negative
// values.
bool is_wav(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".wav";
}

// The bytes of a tape, with where each starts in seconds.
struct Tape {
    std::vector<uint8_t> bytes;
    std::vector<double> seconds;
};

// Appends to `tape`, so callers pass an empty one, and they put the path in front of `why`. A name
// that does not end in .wav is taken as a tape image.
bool read_tape(const std::string& path, Tape& tape, std::string& why) {
    if (is_wav(path)) {
        WavSound sound;
        if (!wav_read(path, sound, why)) return false;
        for (const TapeByte& b : tape_decode(tape_condition(sound))) {
            tape.bytes.push_back(b.value);
            // The cast makes this a floating-point division: sample 66,150 at 44,100 Hz is at 1.5
            // s.
            tape.seconds.push_back(static_cast<double>(b.sample) / sound.format.rate);
        }
        return true;
    }
    std::string bytes;
    if (read_whole_file(path, kImageLimit, bytes) != ReadResult::Done) {
        why = "cannot read it (at most 16 MB)";
        return false;
    }
    tape.bytes.assign(bytes.begin(), bytes.end());
    for (const uint64_t t : tape_image_times(tape.bytes)) tape.seconds.push_back(t / kClockHz);
    return true;
}

// Keeps a name from upsetting the terminal or the table: bytes outside 0x20 to 0x7E become \x and
// two hex digits, so a line feed prints as \x0A.
std::string shown_name(const std::string& name) {
    std::string out;
    for (const char c : name) {
        // Where char is signed, byte 0xE9 would otherwise be negative and print as FFFFFFE9, too
        // long for `hex`.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

// An index past the last known time gives that last time, and a tape with no times gives 0, so
// callers need not check r.first.
double seconds_at(const Tape& tape, size_t i) {
    return i < tape.seconds.size() ? tape.seconds[i]
                                   : (tape.seconds.empty() ? 0 : tape.seconds.back());
}

// "sum right", "sum WRONG" or "cut short".
const char* state_of(const TapeRecording& r) {
    return !r.complete ? "cut short" : r.sum_ok ? "sum right" : "sum WRONG";
}

int list(const std::string& path) {
    Tape tape;
    std::string why;
    if (!read_tape(path, tape, why)) return bad(path + ": " + why);
    const std::vector<TapeRecording> recs = tape_recordings(tape.bytes);
    // Stays true when there are no recordings, so an empty tape ends with status 0 here, while
    // decode ends with 2.
    bool all_good = true;
    std::printf("%-18s %6s %6s  %-10s %9s\n", "name", "start", "length", "state", "seconds");
    for (const TapeRecording& r : recs) {
        std::printf("%-18s  %04X  %5u  %-10s %9.2f\n", ("\"" + shown_name(r.name) + "\"").c_str(),
                    r.start, r.length, state_of(r), seconds_at(tape, r.first));
        all_good = all_good && r.sum_ok;
    }
    if (recs.empty()) std::printf("no recording found (%zu bytes read)\n", tape.bytes.size());
    return all_good ? 0 : 1;
}

// The steps run in this order and stop at the first that fails, so a partly written file is not
// committed. The failure is printed here, and callers only choose the exit status.
bool write_file(const std::string& path, const std::string& bytes) {
    Saving s;
    if (!save_begin(s, path) || !save_write(s, bytes.data(), bytes.size()) || !save_commit(s)) {
        std::fprintf(stderr, "zilvart-tape: %s\n", save_failure_line(s.failure).c_str());
        return false;
    }
    return true;
}

// Builds the whole image in memory first, so no output is begun when nothing complete was found.
// `lost` counts both kinds of trouble: of three recordings, one cut short and one with a wrong
// sum, two are written and the status is 1.
int decode(const std::string& in, const std::string& out) {
    if (!is_wav(in)) return bad(in + ": decode reads a WAV recording");
    Tape tape;
    std::string why;
    if (!read_tape(in, tape, why)) return bad(in + ": " + why);
    std::string image;
    int lost = 0;
    for (const TapeRecording& r : tape_recordings(tape.bytes)) {
        const double at = seconds_at(tape, r.first);
        if (!r.complete) {
            std::printf("\"%s\" at %.2f s: cut short, left out\n", shown_name(r.name).c_str(), at);
            ++lost;
            continue;
        }
        // The recording as the machine writes it: its leader, then what the tape held.
        image.append(256, '\0');
        image.append(tape.bytes.begin() + static_cast<long>(r.first),
                     tape.bytes.begin() + static_cast<long>(r.end));
        image.append(2, '\0');
        if (!r.sum_ok) {
            std::printf("\"%s\" at %.2f s: wrong sum, kept as read\n", shown_name(r.name).c_str(),
                        at);
            ++lost;
        } else {
            std::printf("\"%s\" at %.2f s: %u bytes\n", shown_name(r.name).c_str(), at, r.length);
        }
    }
    if (image.empty()) return bad(in + ": no recording found");
    if (!write_file(out, image)) return 2;
    return lost ? 1 : 0;
}

int encode(const std::string& in, const std::string& out, uint32_t rate, int bits) {
    std::string bytes;
    if (read_whole_file(in, kImageLimit, bytes) != ReadResult::Done)
        return bad(in + ": cannot read it (at most 16 MB)");
    const std::vector<uint8_t> image(bytes.begin(), bytes.end());
    return write_file(out, tape_encode(image, rate, bits)) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "list" && args.size() == 2) return list(args[1]);
    if (args[0] == "decode" && args.size() == 3) return decode(args[1], args[2]);
    if (args[0] == "encode" && args.size() >= 3) {
        uint32_t rate = kDefaultRate;
        int bits = 8;
        // Options come in pairs after the two paths; when one is repeated, the last value wins.
        for (size_t i = 3; i < args.size(); i += 2) {
            if (i + 1 >= args.size()) return bad(args[i] + " needs a value");
            char* end = nullptr;
            const unsigned long v = std::strtoul(args[i + 1].c_str(), &end, 10);
            // strtoul stops at the first character it cannot use, so "44100Hz" is refused here. An
            // empty value passes as 0 and is refused by the ranges below, as is an unknown option.
            if (*end != 0) return bad(args[i] + ": not a number: " + args[i + 1]);
            if (args[i] == "--rate" && v >= 8'000 && v <= 384'000)
                rate = static_cast<uint32_t>(v);
            else if (args[i] == "--bits" && (v == 8 || v == 16 || v == 24 || v == 32))
                bits = static_cast<int>(v);
            else
                return bad(args[i] + " " + args[i + 1] +
                           ": --rate 8000-384000, --bits 8, 16, 24 or 32");
        }
        return encode(args[1], args[2], rate, bits);
    }
    std::fputs(kUsage, stderr);
    return 2;
}
