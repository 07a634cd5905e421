// How much harm a WAV tape takes before it no longer loads: a BASIC program saved
// through the cassette signal, changed as cassettes and sound cards change it, at
// growing strengths, each loaded into a freshly started machine. Prints, for each
// change, the result at every strength and the strongest that loaded; then a table of
// some changes at several sample rates.
//
//   tape_sweep [16]    (16: the changed tapes as 16-bit samples; 8-bit otherwise)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "headless.h"
#include "machine.h"
#include "memory.h"
#include "tape.h"
#include "wav_variants.h"

namespace fs = std::filesystem;
using namespace wav_variants;

namespace {

// Typed at the prompt with each newline standing for the Enter that stores a line. The reference
// bytes and the recording's length both come from this text, so changing it also moves the point
// where the dropouts fall.
const char* const kProgram =
    "10 REM EZ EGY PROGRAM A SZALAGON\n"
    "20 FOR I=1 TO 10\n"
    "30 PRINT \"SOR \";I;\" \";I*I\n"
    "40 NEXT I\n"
    "50 A$=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\n"
    "60 PRINT A$\n"
    "70 GOSUB 100\n"
    "80 END\n"
    "100 PRINT \"VEGE\": RETURN\n";

Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
// The unnamed stream closes at the end of the statement, so the file is complete before load opens
// it. Opening also truncates, which lets one name serve for variant after variant.
void write_file(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Both saving and loading begin here: after a fresh power-on, no program from an earlier load can
// pass for one just read.
void boot() {
    bench_power_on();
    bench_wait_prompt(500);
}

// What a load is judged against: wav is the source of the changed tapes, while start and data say
// which bytes must stand where in the machine's memory.
struct Saved {
    Bytes wav;
    uint16_t start = 0;
    Bytes data;
};

// The program saved once through the traps (its bytes) and once as a WAV recording.
Saved save_program(const fs::path& dir) {
    boot();
    bench_type(kProgram);
    bench_wait_prompt(500);
    Saved s;
    const fs::path ztp = dir / "p.ztp";
    // The answer to the save dialog has to be in place before SAVE is typed, as the command asks
    // for its file while it runs.
    headless_answer_file(ztp.string());
    bench_type("SAVE \"P\"\n");
    bench_wait_prompt(500);
    const Bytes image = read_file(ztp);
    // The scan stops at the zero that ends the name. Two bytes of start address and two of length
    // follow, low byte first, then the data: with the zero at 258, the start is in 259 and 260,
    // the length in 261 and 262, and the data begins at 263.
    size_t at = 257;
    while (image[at] != 0) ++at;
    s.start = static_cast<uint16_t>(image[at + 1] | image[at + 2] << 8);
    const size_t len = image[at + 3] | image[at + 4] << 8;
    s.data.assign(image.begin() + static_cast<long>(at) + 5,
                  image.begin() + static_cast<long>(at + 5 + len));
    const fs::path wav = dir / "p.wav";
    // With a WAV open and the transport running, the same SAVE goes out as a signal instead of
    // through the trap. The program in memory has not changed, so both copies hold the same bytes;
    // the signal takes longer, hence the larger limit on the wait.
    tape_create_wav(wav.string(), 44'100);
    tape_press_play();
    bench_type("SAVE \"P\"\n");
    bench_wait_prompt(3000);
    tape_press_play();
    tape_close_wav();
    s.wav = read_file(wav);
    return s;
}

// "ok", or what the machine said instead.
std::string load(const fs::path& wav, const Saved& s, double seconds) {
    boot();
    tape_open_wav(wav.string());
    bench_type("LOAD \"P\"\n");
    // The button toggles and returns whether the tape now runs, so a press that stopped it is
    // followed by one that starts it.
    if (!tape_press_play()) tape_press_play();
    // Fifty frames a second plus five seconds to spare. A 12 s recording is passed in as 12 / 0.6
    // = 20 s, which gives 1250 frames.
    const long limit = static_cast<long>(seconds * 50) + 250;
    long n = 0;
    for (; n < limit && !typing_at_prompt(); ++n) {
        bench_frame();
        if (std::getenv("TAPE_SWEEP_TRACE") && n % 5 == 0)
            std::printf("[%ld pol %02X pc %04X] ", n, machine.memory[0x402F], machine.z80_state.pc);
    }
    // Stopped and closed ahead of all the returns below, so that whatever the result, the next
    // load does not find this tape still running.
    tape_press_play();
    tape_close_wav();
    const std::string screen = typing_screen_text();
    if (n == limit && std::getenv("TAPE_SWEEP_SCREEN")) std::printf("\n%s\n", screen.c_str());
    // Reaching the limit means LOAD never came back to the prompt. The screen then tells a tape
    // whose recording was passed over from one where nothing was recognised.
    if (n == limit)
        return screen.find("Átugorva") != std::string::npos ? "skipped, waits" : "waits";
    // Looked for before the bytes are compared, since a load that failed its checksum may also
    // have left wrong bytes and would otherwise be reported as those.
    if (screen.find("Hibás ellenőrző") != std::string::npos) return "checksum";
    for (size_t i = 0; i < s.data.size(); ++i)
        if (machine.memory[s.start + i] != s.data[i]) {
            if (std::getenv("TAPE_SWEEP_SCREEN")) std::printf("\n%s\n", screen.c_str());
            return "wrong bytes";
        }
    return "ok";
}

// Strengths are tried in the order given and the last one that loads is reported, so they must run
// from the mildest harm to the strongest.
struct Sweep {
    const char* name;
    std::vector<double> strengths;
    std::function<Signal(const Signal&, double)> make;
};

// The signal shifted by a fraction of a sample: where the edges fall between samples
// decides some loads at the edge of what reads.
Signal sub_sample(const Signal& sig, double fraction) {
    // Linear interpolation between neighbours: at 0.25, samples 0 and 100 give 25. The result is
    // one sample shorter, and writing the test as i + 1 < size keeps an empty signal from wrapping
    // round.
    Signal out;
    out.rate = sig.rate;
    for (size_t i = 0; i + 1 < sig.s.size(); ++i)
        out.s.push_back(sig.s[i] * (1 - fraction) + sig.s[i + 1] * fraction);
    return out;
}

// Some harm at each of several rates, each at four sample phases: one mark each,
// "." loaded, "C" checksum, "W" waits, "S" skipped, "X" wrong bytes.
void rate_table(const Signal& base, const Saved& saved, const fs::path& dir, const Format& format) {
    const double seconds = static_cast<double>(base.s.size()) / base.rate;
    // Counted back from the end, so that the dropout falls in the program's data and not in the
    // leader.
    const double worn_at = seconds - 0.6;
    const std::vector<std::pair<const char*, std::function<Signal(const Signal&)>>> harms = {
        {"unchanged", [](const Signal& s) { return s; }},
        {"low-pass 1500 Hz", [](const Signal& s) { return low_pass(s, 1500); }},
        {"  turned over", [](const Signal& s) { return turned_over(low_pass(s, 1500)); }},
        {"  + 20 ms at 10 %",
         [worn_at](const Signal& s) { return dropout(low_pass(s, 1500), worn_at, 20, 0.1); }},
        {"high-pass 400 Hz", [](const Signal& s) { return high_pass(s, 400); }},
        {"hp 100 + lp 2000", [](const Signal& s) { return low_pass(high_pass(s, 100), 2000); }},
        {"hp 200 + lp 2500", [](const Signal& s) { return low_pass(high_pass(s, 200), 2500); }},
        {"hp 50 + lp 1500", [](const Signal& s) { return low_pass(high_pass(s, 50), 1500); }},
        {"hp 200 + noise 0.2", [](const Signal& s) { return noise(high_pass(s, 200), 0.2); }},
        {"noise 0.3", [](const Signal& s) { return noise(s, 0.3); }},
        {"DC 0.4 at half", [](const Signal& s) { return dc(volume(s, 0.5), 0.4); }},
        {"speed 1.30", [](const Signal& s) { return played_at(s, 1.3); }},
        {"wow 6 %", [](const Signal& s) { return played_at(s, 1, 0.06); }},
        {"50 ms at 10 %", [worn_at](const Signal& s) { return dropout(s, worn_at, 50, 0.1); }},
        {"200 ms at 10 %", [worn_at](const Signal& s) { return dropout(s, worn_at, 200, 0.1); }},
    };
    const double rates[] = {22'050, 32'000, 44'100, 48'000, 96'000};
    std::printf("\n%-20s", "at rates (4 phases)");
    for (const double rate : rates) std::printf(" %-8g", rate);
    std::printf("\n");
    for (const auto& [name, harm] : harms) {
        std::printf("%-20s", name);
        for (const double rate : rates) {
            std::printf(" ");
            // At the recording's own rate the signal is used as it is. Elsewhere the order is
            // resample, shift, harm, then round to the sample format, so the filters work at the
            // rate of the finished tape.
            const Signal at_rate = rate == base.rate ? base : resampled(base, rate);
            for (int phase = 0; phase < 4; ++phase) {
                const fs::path wav = dir / "v.wav";
                write_file(wav, to_wav(harm(sub_sample(at_rate, phase * 0.25)), format));
                const std::string r = load(wav, saved, seconds / 0.6);
                // The strings must match those load returns; one that is not listed here shows as
                // X.
                std::printf("%c", r == "ok"               ? '.'
                                  : r == "checksum"       ? 'C'
                                  : r == "waits"          ? 'W'
                                  : r == "skipped, waits" ? 'S'
                                                          : 'X');
                std::fflush(stdout);
            }
            // A space, four marks and four spaces make nine columns, the width of a rate in the
            // heading.
            std::printf("    ");
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool wide = argc > 1 && std::string(argv[1]) == "16";
    const fs::path dir = fs::temp_directory_path() / ("tape_sweep." + std::to_string(getpid()));
    fs::create_directories(dir);
    const Saved saved = save_program(dir);
    const char* lead = std::getenv("TAPE_SWEEP_LEAD_IN");
    // The lead-in is added before the length is measured, so the time limits and the dropout
    // positions already include it.
    const Signal base = lead_in(from_recording(saved.wav), lead ? std::atof(lead) : 0.2);
    const double seconds = static_cast<double>(base.s.size()) / base.rate;
    std::printf("program: %zu bytes, recording %.2f s, tapes as %d-bit samples\n",
                saved.data.size(), seconds, wide ? 16 : 8);

    // Each make starts from the untouched base, so harms do not add up from one strength to the
    // next.
    const std::vector<Sweep> sweeps = {
        {"high-pass Hz",
         {50, 100, 150, 200, 300, 400, 600, 800},
         [](const Signal& s, double v) { return high_pass(s, v); }},
        {"low-pass Hz",
         {4000, 2500, 2000, 1500, 1200, 1000, 800, 600},
         [](const Signal& s, double v) { return low_pass(s, v); }},
        {"noise (sd/peak)",
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8, 1.0},
         [](const Signal& s, double v) { return noise(s, v); }},
        {"volume",
         {0.5, 0.3, 0.1, 0.03, 0.01, 0.003},
         [](const Signal& s, double v) { return volume(s, v); }},
        {"DC offset",
         {0.2, 0.4, 0.6, 0.8, 0.9},
         [](const Signal& s, double v) { return dc(volume(s, 0.5), v); }},
        {"speed (fast)",
         {1.02, 1.05, 1.08, 1.10, 1.15, 1.20, 1.25, 1.30, 1.35, 1.40},
         [](const Signal& s, double v) { return played_at(s, v); }},
        {"speed (slow)",
         {0.95, 0.90, 0.80, 0.75, 0.70, 0.65, 0.60, 0.50},
         [](const Signal& s, double v) { return played_at(s, v); }},
        {"wow 0.5 Hz",
         {0.01, 0.02, 0.04, 0.06, 0.08, 0.10, 0.15},
         [](const Signal& s, double v) { return played_at(s, 1, v); }},
        {"flutter 12 Hz",
         {0.005, 0.01, 0.02, 0.03, 0.05, 0.08},
         [](const Signal& s, double v) { return played_at(s, 1, 0, v); }},
        {"dropout in data, ms",
         {0.2, 0.5, 1, 2, 5, 20},
         [seconds](const Signal& s, double v) { return dropout(s, seconds - 0.6, v, 0.0); }},
        {"dropout to 10 % in data, ms",
         {1, 5, 20, 50},
         [seconds](const Signal& s, double v) { return dropout(s, seconds - 0.6, v, 0.1); }},
        {"high-pass 200 Hz + noise",
         {0.1, 0.2, 0.3, 0.4, 0.5},
         [](const Signal& s, double v) { return noise(high_pass(s, 200), v); }},
        {"rate Hz (nearest)",
         {8000, 11025, 16000, 22050, 32000, 48000, 96000},
         [](const Signal& s, double v) { return resampled(s, v); }},
    };

    Format format;
    format.bits = wide ? 16 : 8;
    const auto t0 = std::chrono::steady_clock::now();
    for (const Sweep& sweep : sweeps) {
        std::printf("%-30s", sweep.name);
        std::string best = "none";
        for (const double v : sweep.strengths) {
            const fs::path wav = dir / "v.wav";
            write_file(wav, to_wav(sweep.make(base, v), format));
            const std::string result = load(wav, saved, seconds / 0.6);
            std::printf(" %g:%s", v, result.c_str());
            // A failure in between does not end the row: if 1.05 and 1.10 load but 1.08 does not,
            // 1.10 is reported. In the row of sample rates this is simply the highest rate that
            // loaded.
            if (result == "ok") best = std::to_string(v);
            std::fflush(stdout);
        }
        std::printf("\n%30s  strongest that loaded: %s\n", "", best.c_str());
    }
    rate_table(base, saved, dir, format);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("sweep took %.1f s\n", wall);
    // When kept, the directory holds the two saved originals and only the last changed tape, as
    // v.wav is overwritten for each load.
    if (!std::getenv("TAPE_SWEEP_KEEP")) fs::remove_all(dir);
    return 0;
}
