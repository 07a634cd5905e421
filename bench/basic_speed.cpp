// BASIC's speed: the eight Rugg/Feldman benchmarks of 1977 and the byte sieve (8191
// flags, one pass), each typed in at BASIC's prompt of the 64 KB machine and run on
// the headless host. Prints the emulated seconds of each run, from the release of the
// Enter that starts it to the prompt after it, and the host's seconds for it unpaced;
// never fails on them.
//
// `basic_speed --times N` runs each N times and prints the mean of the host's seconds.
// `basic_speed --profile NAME [LABEL]` runs one of them (BM1 ... Sieve) with every ROM
// instruction's T-states added to the ROM label it lies under, and prints the labels
// that took the most, with their share of the run, the places LABEL was called from,
// and the busiest instructions.
//
// BASIC's numbers are whole 16-bit ones, so BM8 (K^2, LOG(K), SIN(K) in the
// original) keeps only the power, as K*(K/32), which stays below 32768 for K up to
// 1000; BM3 and the others are as published.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench_machine.h"
#include "cpu.h"
#include "debugger.h"
#include "firmware.h"
#include "frame.h"
#include "headless.h"
#include "memory.h"
#include "symbols.h"
#include "typing.h"

namespace {

constexpr unsigned kEnterKey = 0x0D;
constexpr double kClockHz = 3'000'000.0;

struct Benchmark {
    const char* name;
    const char* program;
};

constexpr Benchmark kBenchmarks[] = {
    {"BM1", "100 PRINT \"S\"\n200 FOR K=1 TO 1000\n300 NEXT K\n400 PRINT \"E\"\n500 END\n"},
    {"BM2",
     "100 PRINT \"S\"\n200 K=0\n300 K=K+1\n500 IF K<1000 THEN 300\n600 PRINT \"E\"\n700 END\n"},
    {"BM3",
     "100 PRINT \"S\"\n200 K=0\n300 K=K+1\n400 A=K/K*K+K-K\n500 IF K<1000 THEN 300\n"
     "600 PRINT \"E\"\n700 END\n"},
    {"BM4",
     "100 PRINT \"S\"\n200 K=0\n300 K=K+1\n400 A=K/2*3+4-5\n500 IF K<1000 THEN 300\n"
     "600 PRINT \"E\"\n700 END\n"},
    {"BM5",
     "100 PRINT \"S\"\n200 K=0\n300 K=K+1\n400 A=K/2*3+4-5\n450 GOSUB 820\n"
     "500 IF K<1000 THEN 300\n600 PRINT \"E\"\n700 END\n820 RETURN\n"},
    {"BM6",
     "100 PRINT \"S\"\n200 K=0\n250 DIM M(5)\n300 K=K+1\n400 A=K/2*3+4-5\n450 GOSUB 820\n"
     "460 FOR L=1 TO 5\n480 NEXT L\n500 IF K<1000 THEN 300\n600 PRINT \"E\"\n700 END\n"
     "820 RETURN\n"},
    {"BM7",
     "100 PRINT \"S\"\n200 K=0\n250 DIM M(5)\n300 K=K+1\n400 A=K/2*3+4-5\n450 GOSUB 820\n"
     "460 FOR L=1 TO 5\n470 M(L)=A\n480 NEXT L\n500 IF K<1000 THEN 300\n600 PRINT \"E\"\n"
     "700 END\n820 RETURN\n"},
    {"BM8",
     "100 PRINT \"S\"\n200 K=0\n300 K=K+1\n400 A=K*(K/32)\n500 IF K<1000 THEN 300\n"
     "600 PRINT \"E\"\n700 END\n"},
    {"Sieve",
     "10 S=8190: DIM F(8191): C=0\n20 FOR I=0 TO S: F(I)=1: NEXT I\n30 FOR I=0 TO S\n"
     "40 IF F(I)=0 THEN 80\n50 P=I+I+3: K=I+P\n60 IF K<=S THEN F(K)=0: K=K+P: GOTO 60\n"
     "70 C=C+1\n80 NEXT I\n90 PRINT C\n"},
};

bool type(std::string_view text) {
    std::string error;
    if (bench_type(text, &error)) return true;
    std::fprintf(stderr, "basic_speed: %s\n", error.c_str());
    return false;
}

// The last row with text, as printed.
std::string last_output_row() {
    const uint8_t* vram = memory_get_video_ram();
    for (int row = 31; row > 0; --row) {
        if (vram[row * 64] == ']') {
            std::string text;
            for (int col = 0; col < 64; ++col) {
                const uint8_t c = vram[(row - 1) * 64 + col];
                text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
            }
            while (!text.empty() && text.back() == ' ') text.pop_back();
            return text;
        }
    }
    return {};
}

// T-states of the ROM's instructions, each charged to the label at or below it.
struct Profile {
    std::vector<Symbol> labels;  // code labels of the ROM, by address
    std::map<uint16_t, uint64_t> spent;
    std::map<uint16_t, uint64_t> entered;  // times each instruction began
    uint16_t callee = 0;                   // the label whose callers are counted, 0: none
    std::map<uint16_t, uint64_t> callers;  // return addresses seen on entering it
    uint16_t last_pc = 0;
    uint32_t last_t = 0;
    bool started = false;
};

Profile g_profile;
bool g_profiling = false;

void profile_begin() {
    std::vector<Symbol> all;
    std::string error;
    symbols_parse(ZV4labels, all, error);
    for (const Symbol& s : all)
        if (s.value < 0x4000 && std::any_of(s.name.begin(), s.name.end(), ::islower))
            g_profile.labels.push_back(s);
    std::sort(g_profile.labels.begin(), g_profile.labels.end(),
              [](const Symbol& a, const Symbol& b) { return a.value < b.value; });
    debugger_set_trace(0x0000, 0x3FFF, [](uint16_t pc) {
        // Time between two ROM instructions goes to the first; a stretch outside the ROM
        // (a CALL to RAM) is charged to the instruction that went there.
        if (g_profile.started)
            g_profile.spent[g_profile.last_pc] += machine.z80_state.t_states - g_profile.last_t;
        ++g_profile.entered[pc];
        if (pc == g_profile.callee && g_profile.callee)
            ++g_profile.callers[mem_read_word(machine.z80_state.sp)];
        g_profile.started = true;
        g_profile.last_pc = pc;
        g_profile.last_t = machine.z80_state.t_states;
    });
}

// The label an address lies under, "?" below the first.
std::string label_of(uint16_t pc);

// A return address as the label and offset of the call before it.
std::string call_site(uint16_t ret) {
    uint16_t at = 0;
    const std::string name = label_of(ret);
    symbol_value(name, at);
    char text[64];
    std::snprintf(text, sizeof text, "%s+%u", name.c_str(), unsigned(ret - at));
    return text;
}

std::string label_of(uint16_t pc) {
    auto it = std::upper_bound(g_profile.labels.begin(), g_profile.labels.end(), pc,
                               [](uint16_t v, const Symbol& s) { return v < s.value; });
    return it == g_profile.labels.begin() ? "?" : std::prev(it)->name;
}

void profile_print() {
    debugger_set_trace(0, 0, {});
    std::map<std::string, uint64_t> by_label;
    std::vector<std::pair<uint64_t, uint16_t>> by_pc;
    uint64_t total = 0;
    for (const auto& [pc, t] : g_profile.spent) {
        by_label[label_of(pc)] += t;
        by_pc.emplace_back(t, pc);
        total += t;
    }
    std::vector<std::pair<uint64_t, std::string>> sorted;
    for (const auto& [name, t] : by_label) sorted.emplace_back(t, name);
    std::sort(sorted.rbegin(), sorted.rend());
    // A label's entries: the times its first instruction began (calls and jumps to it).
    std::printf("%-20s %12s %7s %10s\n", "label", "T-states", "share", "entries");
    for (size_t i = 0; i < sorted.size() && i < 40; ++i) {
        uint16_t at = 0;
        symbol_value(sorted[i].second, at);
        std::printf("%-20s %12llu %6.1f%% %10llu\n", sorted[i].second.c_str(),
                    static_cast<unsigned long long>(sorted[i].first),
                    total ? 100.0 * sorted[i].first / total : 0.0,
                    static_cast<unsigned long long>(g_profile.entered[at]));
    }
    if (g_profile.callee) {
        std::vector<std::pair<uint64_t, uint16_t>> calls;
        for (const auto& [ret, n] : g_profile.callers) calls.emplace_back(n, ret);
        std::sort(calls.rbegin(), calls.rend());
        std::printf("\n%-28s %10s\n", "returns to", "entries");
        for (size_t i = 0; i < calls.size() && i < 30; ++i)
            std::printf("%04X %-23s %10llu\n", calls[i].second, call_site(calls[i].second).c_str(),
                        static_cast<unsigned long long>(calls[i].first));
    }
    // The busiest instructions (with LABEL, each of its own in address order), to be
    // found in the ROM's listing by address.
    if (g_profile.callee) {
        const std::string name = label_of(g_profile.callee);
        std::erase_if(by_pc, [&](const auto& e) { return label_of(e.second) != name; });
        std::sort(by_pc.begin(), by_pc.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
    } else {
        std::sort(by_pc.rbegin(), by_pc.rend());
        if (by_pc.size() > 40) by_pc.resize(40);
    }
    std::printf("\n%-6s %-20s %12s %7s %10s\n", "at", "under", "T-states", "share", "runs");
    for (size_t i = 0; i < by_pc.size(); ++i)
        std::printf("%04X   %-20s %12llu %6.1f%% %10llu\n", by_pc[i].second,
                    label_of(by_pc[i].second).c_str(),
                    static_cast<unsigned long long>(by_pc[i].first),
                    total ? 100.0 * by_pc[i].first / total : 0.0,
                    static_cast<unsigned long long>(g_profile.entered[by_pc[i].second]));
}

struct RunTime {
    double emulated = -1;  // negative: the run failed
    double wall = 0;       // the host's seconds for it, unpaced
};

// Seconds from the Enter of RUN to the prompt.
RunTime run_seconds(const Benchmark& b) {
    if (!type("NEW\n") || !bench_wait_prompt(100) || !type(b.program) || !bench_wait_prompt(100) ||
        !type("RUN"))
        return {};
    headless_key_press(kEnterKey);
    bench_frames(3);
    headless_key_release(kEnterKey);
    const uint32_t start = machine.z80_state.t_states;
    if (g_profiling) profile_begin();
    const auto wall_start = std::chrono::steady_clock::now();
    constexpr long kLongest = 600 * 50;
    for (long i = 0; i < kLongest && !typing_at_prompt(); ++i) frame_emulate();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;
    if (!typing_at_prompt()) return {};
    return {static_cast<uint32_t>(machine.z80_state.t_states - start) / kClockHz, wall.count()};
}

}  // namespace

int main(int argc, char** argv) {
    const char* profile_name =
        (argc == 3 || argc == 4) && std::strcmp(argv[1], "--profile") == 0 ? argv[2] : nullptr;
    const long times =
        argc == 3 && std::strcmp(argv[1], "--times") == 0 ? std::strtol(argv[2], nullptr, 10) : 1;
    if ((argc > 1 && !profile_name && times == 1) || times < 1 ||
        (argc == 4 && !symbol_value(argv[3], g_profile.callee))) {
        std::fprintf(stderr, "usage: basic_speed [--times N | --profile BM1|...|Sieve [LABEL]]\n");
        return 2;
    }
    g_profiling = profile_name != nullptr;
    bench_power_on();
    if (!bench_wait_prompt(200)) {
        std::fprintf(stderr, "basic_speed: no BASIC prompt after start-up\n");
        return 1;
    }
    std::printf("%-6s %10s %10s  %s\n", "", "seconds", "wall", "last line printed");
    for (const Benchmark& b : kBenchmarks) {
        if (profile_name && std::strcmp(profile_name, b.name) != 0) continue;
        RunTime run;
        double wall = 0;
        for (long i = 0; i < times; ++i) {
            run = run_seconds(b);
            if (run.emulated < 0) break;
            wall += run.wall;
        }
        if (run.emulated < 0)
            std::printf("%-6s %10s\n", b.name, "failed");
        else
            std::printf("%-6s %10.2f %10.4f  %s\n", b.name, run.emulated, wall / times,
                        last_output_row().c_str());
        std::fflush(stdout);
    }
    if (profile_name) profile_print();
    return 0;
}
