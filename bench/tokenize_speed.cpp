// How long BASIC is busy with a typed line: T-states from the ROM seeing the Enter that
// ends it let go to the ROM looking at the keys again (waiting for the next key, or
// waiting for every key to be let go, which forgets a key held then), for the
// 250-character lines that cost it most.
// A frame is 60 000 T-states; a key pressed one frame after the Enter is safe only
// when the figure is below that. Prints figures; never fails on them.
//   tokenize_speed [--profile [N]]   (where the worst line's time goes, or line N's, by label)
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench_machine.h"
#include "cpu.h"
#include "firmware.h"
#include "frame.h"
#include "headless.h"
#include "key_codes.h"
#include "memory.h"
#include "symbols.h"
#include "typing.h"

namespace {

constexpr size_t kLineMax = 250;
constexpr int kProgramLines = 200;

// `piece` repeated after `head` up to the longest line BASIC takes.
std::string fill(const std::string& head, std::string_view piece) {
    std::string line = head;
    while (line.size() + piece.size() <= kLineMax) line += piece;
    return line;
}

uint16_t rom_label(const char* name) {
    uint16_t value = 0;
    if (!symbol_value(name, value)) std::fprintf(stderr, "tokenize_speed: no label %s\n", name);
    return value;
}

using Profile = std::array<uint32_t, 0x10000>;

// Types `line` at the prompt, then presses Enter on the keyboard itself, lets it go
// once the ROM has taken it and runs one instruction at a time: the T-states from the
// ROM's look at the keys that finds Enter up to its next. -1 when it never looked.
long busy_after_enter(const std::string& line, Profile* profile) {
    static const uint16_t tokenize_at = rom_label("tokenize");
    static const uint16_t look_at = rom_label("any_key");
    static const uint16_t wait_key_at = rom_label("getkey");
    static const uint16_t scans_at = rom_label("KEY_SCANS");
    if (!bench_type(line)) return -1;
    bench_frames(5);
    headless_key_press(machine_key::Enter);
    const uint8_t pressed_at = machine.memory[scans_at];
    long now = 0, last_look = 0, start = -1;
    for (int frames = 0; frames < 50; ++frames) {
        if (static_cast<uint8_t>(machine.memory[scans_at] - pressed_at) >= 2)
            headless_key_release(machine_key::Enter);
        FrameStepper stepper;
        for (;;) {
            const uint16_t pc = machine.z80_state.pc;
            if (pc == look_at || (start >= 0 && pc == wait_key_at)) {
                if (start >= 0) {
                    for (int i = 0; i < 50 && !typing_at_prompt(); ++i) bench_frame();
                    return now - start;
                }
                last_look = now;
            }
            if (start < 0 && pc == tokenize_at) start = last_look;
            const auto before = static_cast<uint32_t>(machine.z80_state.t_states);
            if (!frame_step(stepper)) break;
            const auto spent = static_cast<uint32_t>(machine.z80_state.t_states) - before;
            if (profile && start >= 0) (*profile)[pc] += spent;
            now += spent;
        }
    }
    headless_key_release(machine_key::Enter);
    return -1;
}

// The T-states of the profile by the ROM label each address comes under.
void print_profile(const Profile& profile) {
    std::vector<Symbol> labels;
    std::string error;
    symbols_parse(ZV4labels, labels, error);
    std::erase_if(labels, [](const Symbol& s) { return s.value >= 0x4000; });
    std::sort(labels.begin(), labels.end(),
              [](const Symbol& a, const Symbol& b) { return a.value < b.value; });
    std::vector<std::pair<uint64_t, std::string>> by_label;
    uint64_t total = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        const uint32_t end = i + 1 < labels.size() ? labels[i + 1].value : 0x4000;
        uint64_t sum = 0;
        for (uint32_t a = labels[i].value; a < end; ++a) sum += profile[a];
        if (sum) by_label.emplace_back(sum, labels[i].name);
        total += sum;
    }
    std::sort(by_label.rbegin(), by_label.rend());
    for (const auto& [sum, name] : by_label)
        if (sum * 200 >= total)
            std::printf("  %-16s %7llu  %4.1f %%\n", name.c_str(),
                        static_cast<unsigned long long>(sum), 100.0 * sum / total);
}

struct Case {
    const char* what;
    std::string line;
    bool in_program;  // typed after the program of kProgramLines lines
};

}  // namespace

int main(int argc, char** argv) {
    const bool profiling = argc > 1 && std::strcmp(argv[1], "--profile") == 0;
    const long profiled = argc > 2 ? std::strtol(argv[2], nullptr, 10) : -1;
    bench_power_on();
    if (!bench_wait_prompt(100)) {
        std::fprintf(stderr, "tokenize_speed: no prompt\n");
        return 1;
    }

    const std::string names = fill("10 A=", "RE+");  // tried against RANDOMIZE, READ
    std::string replace_last = names;
    replace_last.replace(0, 2, std::to_string(10 * kProgramLines));
    const std::vector<Case> cases = {
        {"names that are no keyword", names, false},
        {"keywords found last in their list", fill("10 ", "RETURN:"), false},
        {"one-digit numbers", fill("10 A=", "9+"), false},
        {"five-digit numbers", fill("10 A=", "32767+"), false},
        {"replacing the first of 200 lines", names, true},
        {"replacing the last of 200 lines", replace_last, true},
        {"inserted before 200 lines", "5" + names.substr(2), true},
    };
    std::string program;
    for (int n = 1; n <= kProgramLines; ++n)
        program += std::to_string(10 * n) + " LET A" + std::to_string(n % 10) + "=A+" +
                   std::to_string(n) + ":PRINT \"SOR\";A\n";

    long worst = 0;
    const Case* worst_case = nullptr;
    bool program_typed = false;
    for (const Case& c : cases) {
        if (c.in_program && !program_typed) {
            bench_type(program);
            bench_wait_prompt(50);
            program_typed = true;
        }
        const long t = busy_after_enter(c.line, nullptr);
        std::printf("%-36s %3zu characters: %6ld T-states (%.2f frames)\n", c.what, c.line.size(),
                    t, t / 60000.0);
        if (t < 0 || t > worst) {
            worst = t < 0 ? 1L << 30 : t;
            worst_case = &c;
        }
        if (!c.in_program) {
            bench_type("NEW\n");
            bench_wait_prompt(50);
        }
    }
    std::printf("worst: %ld T-states (%s)\n", worst, worst_case ? worst_case->what : "none");
    if (profiled >= 0 && profiled < static_cast<long>(cases.size())) worst_case = &cases[profiled];
    if (profiling && worst_case) {
        static Profile profile{};
        bench_type("NEW\n");
        bench_wait_prompt(50);
        if (worst_case->in_program) {
            bench_type(program);
            bench_wait_prompt(50);
        }
        busy_after_enter(worst_case->line, &profile);
        std::printf("where the T-states of \"%s\" go:\n", worst_case->what);
        print_profile(profile);
    }
    return 0;
}
