// The desktop program's own window and loop, paced and unpaced: host CPU time per
// emulated second, the title's speed percentage, and the time from start-up to the
// first presented frame. Prints figures; never fails on time. Runs on the platform Qt
// picks (under Xvfb: DISPLAY=:N), or offscreen with QT_QPA_PLATFORM=offscreen.
//   desktop_speed [SECONDS]
#include <sys/resource.h>

#include <QApplication>
#include <QMainWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "controls.h"
#include "cpu.h"
#include "desktop.h"
#include "fast_load.h"
#include "frame.h"
#include "machine.h"
#include "tape.h"
#include "typing.h"
#include "window.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void measure(const char* what, double seconds) {
    const double cpu0 = cpu_seconds();
    const auto start = Clock::now();
    // The title shows the speed of each two-second interval; the last one counts. The
    // T-states are added up a pass at a time, since the count wraps every 2^32.
    uint64_t t_states = 0;
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        const auto before = static_cast<uint32_t>(machine.z80_state.t_states);
        desktop_pass();
        t_states += static_cast<uint32_t>(machine.z80_state.t_states) - before;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpu_seconds() - cpu0;
    const double emulated = static_cast<double>(t_states) / 3e6;
    std::printf(
        "%s: %.2f s emulated in %.2f s; host CPU %.3f s per emulated second (%.1f %% of one core); "
        "title \"%s\"\n",
        what, emulated, wall, cpu / emulated, 100.0 * cpu / wall,
        window_widget()->windowTitle().toStdString().c_str());
}

// Passes until `done`, at most `limit` seconds; the wall time.
template <typename F>
double wall_until(F done, double limit) {
    const auto start = Clock::now();
    while (!done() && std::chrono::duration<double>(Clock::now() - start).count() < limit)
        desktop_pass();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double emulated_since(int32_t t0) {
    return double(static_cast<uint32_t>(machine.z80_state.t_states - t0)) / 3e6;
}

// Loading at full speed: a long WAV recording made by the monitor's RÖGZÍT and loaded
// back with TÖLT, then a 200-line paste, with "Gyors betöltés" on (and the paste off).
void measure_fast_loading(const std::filesystem::path& dir) {
    g_Timer = 1;
    frame_clock_reset();
    const std::string wav = (dir / "long.wav").string();
    typing_begin("MON\n", nullptr);
    wall_until([] { return !typing_busy(); }, 10);
    tape_create_wav(wav, 44'100);
    tape_press_play();
    int32_t t0 = machine.z80_state.t_states;
    typing_begin("RÖGZÍT \"X\" 4200 E000\n", nullptr);
    double wall = wall_until([] { return !typing_busy() && !fast_load_wanted(); }, 600);
    wall += wall_until([] { return false; }, 0.2);
    std::printf("saving %.0f s of WAV through the signal: %.2f s\n", emulated_since(t0), wall);
    tape_press_play();
    tape_close_wav();

    controls_cold_restart();
    wall_until([] { return false; }, 0.5);
    const auto attach = Clock::now();
    tape_open_wav(wav);
    std::printf("attaching that WAV (read, conditioned, its recordings listed): %.2f s\n",
                std::chrono::duration<double>(Clock::now() - attach).count());
    typing_begin("MON\n", nullptr);
    wall_until([] { return !typing_busy(); }, 10);
    typing_begin("TÖLT \"X\"\n", nullptr);
    wall_until([] { return !typing_busy(); }, 10);
    tape_press_play();
    t0 = machine.z80_state.t_states;
    const auto start = Clock::now();
    wall = wall_until([] { return tape_status().at_end; }, 600);
    wall_until([] { return !fast_load_wanted(); }, 5);
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("loading that WAV (%.0f s of tape): %.2f s to its end, %.2f s to the prompt\n",
                emulated_since(t0), wall, total);
    const std::string screen = typing_screen_text();
    std::printf("  the machine says: %s\n",
                screen.find("Hibás") != std::string::npos      ? "Hibás ellenőrző összeg"
                : screen.find("Betöltés") != std::string::npos ? "Betöltés (loaded)"
                                                               : "nothing yet");
    tape_press_play();
    tape_close_wav();

    controls_cold_restart();
    wall_until([] { return false; }, 0.5);
    typing_begin("VISSZA\n", nullptr);
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += std::to_string(i * 10) + " PRINT \"SOR " + std::to_string(i) + "\";I*" +
                std::to_string(i) + "\n";
    t0 = machine.z80_state.t_states;
    typing_begin(text, nullptr);
    wall = wall_until([] { return !typing_busy(); }, 600);
    std::printf("pasting 200 lines (%zu characters, %.0f s emulated): %.2f s\n", text.size(),
                emulated_since(t0), wall);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 10.0;
    const auto launched = Clock::now();
    QApplication app(argc, argv);
    // The program's log and files out of the user's way.
    const auto dir = std::filesystem::temp_directory_path() / "zilvart_desktop_speed";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
    if (!desktop_startup()) return 1;
    desktop_pass();  // the first frame is emulated and presented in this pass
    const double first = std::chrono::duration<double>(Clock::now() - launched).count();
    std::printf("platform %s: first frame presented %.3f s after start\n",
                QGuiApplication::platformName().toStdString().c_str(), first);
    measure("paced", seconds);
    g_Timer = 0;
    measure("unpaced", seconds);
    measure_fast_loading(dir);
    desktop_shutdown();
    return 0;
}
