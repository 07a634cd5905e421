// Characters per emulated second that the typing engine puts into BASIC at its prompt:
// a line without its Enter (the keyboard alone), then a program of lines (with what
// BASIC does on each Enter). Prints figures; never fails on time.
//   typing_speed [LINES]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_machine.h"
#include "typing.h"

namespace {

constexpr double kFramesPerSecond = 50.0;

// Frames from queueing the text until the engine has let go of its last key.
long frames_to_type(const std::string& text) {
    if (!typing_begin(text, nullptr)) return -1;
    long frames = 0;
    for (; typing_busy(); ++frames) bench_frame();
    return frames;
}

void report(const char* what, const std::string& text) {
    const long frames = frames_to_type(text);
    if (frames <= 0) {
        std::printf("%s: not typed\n", what);
        return;
    }
    std::printf("%s: %zu characters in %ld frames, %.1f characters per emulated second\n", what,
                text.size(), frames, text.size() * kFramesPerSecond / frames);
}

}  // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 40;
    if (lines <= 0 || lines > 900) {
        std::fprintf(stderr, "usage: typing_speed [LINES] (1 to 900)\n");
        return 2;
    }
    bench_power_on();
    bench_frames(50);  // to BASIC's prompt

    report("one line, no Enter", "PRINT \"ARVIZTURO TUKORFUROGEP\";A+B*C-D/E");
    bench_frames(20);
    std::string program = "\n";  // ends the line above, to an error message
    for (long n = 1; n <= lines; ++n)
        program += std::to_string(n * 10) + " LET A" + std::to_string(n % 10) + "=A+" +
                   std::to_string(n) + ":PRINT \"SOR\";A\n";
    report("program lines", program);
    return 0;
}
