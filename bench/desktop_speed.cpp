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

#include "cpu.h"
#include "desktop.h"
#include "frame.h"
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
    desktop_shutdown();
    return 0;
}
