// The real program under Xvfb: it starts, boots the ROM, and its window shows the
// machine's frame buffer stretched over the client area. The reference picture comes
// from the same machine run here; pixels that change while the machine idles (the
// cursor) are left out of the comparison.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../sound/desktop_session.h"
#include "../sound/screen_grab.h"
#include "frame.h"
#include "machine.h"
#include "video.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Gives an empty string when the program is not on the PATH, which the test turns into a skip
// instead of a failure.
std::string tool(const char* name) {
    return QStandardPaths::findExecutable(name).toStdString();
}

// Blocks for at most 20 seconds and ignores the exit code. A program that cannot start or takes
// too long yields an empty string, so callers that poll just find nothing and try again.
std::string run(const std::string& program, const QStringList& args, const QString& display) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(program), args);
    if (!p.waitForFinished(20'000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return p.readAllStandardOutput().toStdString();
}

// The booted screen of the same machine.
Reference booted_screen() {
    machine_power_on();
    frame_startup();
    g_Timer = 0;
    // 150 frames are three seconds of machine time at 50 frames a second, run here without pacing.
    for (int i = 0; i < 150; ++i) frame_emulate();
    Reference r = screen_reference(150);
    // The machine is global state, so it is left freshly powered on once the reference has been
    // taken.
    machine_power_on();
    return r;
}

// wm_class holds the instance and class names as xwininfo prints them, both still in their quotes.
struct WindowInfo {
    std::string id, title, wm_class;
    int width = 0, height = 0;
};

std::optional<WindowInfo> find_window(const std::string& xwininfo, const QString& display) {
    const std::string tree = run(xwininfo, {"-root", "-tree"}, display);
    // A line such as 0x200007 "Demo": ("a" "ZilvartWindow") 512x384+0+0 gives the id, the title
    // Demo, the quoted pair, 512 and 384. The raw string needs its own delimiter because the
    // pattern itself contains a parenthesis followed by a quote.
    static const std::regex line(
        R"re((0x[0-9a-f]+) "([^"]*)": \(("[^"]*" "[^"]*")\)\s+(\d+)x(\d+))re");
    for (std::sregex_iterator it(tree.begin(), tree.end(), line), end; it != end; ++it) {
        const std::smatch& m = *it;
        if (m[3].str().find("ZilvartWindow") == std::string::npos) continue;
        return WindowInfo{m[1], m[2], m[3], std::stoi(m[4]), std::stoi(m[5])};
    }
    return std::nullopt;
}

// User plus system time of the process so far, or 0 when its stat file cannot be read.
double cpu_seconds(qint64 pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s{std::istreambuf_iterator<char>(f), {}};
    // The second field is the command name in parentheses and may itself hold spaces or
    // parentheses, so counting starts after the last closing one.
    const size_t close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // The first word read is field 3, the state; utime and stime are fields 14 and 15, in clock
    // ticks. At 100 ticks a second, 150 + 50 ticks make 2.0 seconds.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

}  // namespace

TEST(RealProgram, BootsAndShowsTheFrameBufferUnderXvfb) {
    const std::string xvfb = tool("Xvfb"), xwd = tool("xwd"), xwininfo = tool("xwininfo");
    if (xvfb.empty() || xwd.empty() || xwininfo.empty())
        GTEST_SKIP() << "needs Xvfb (Debian xvfb), xwd (x11-apps) and xwininfo (x11-utils)";
    ASSERT_TRUE(std::filesystem::exists(ZILVART_PROGRAM)) << ZILVART_PROGRAM;

    const Reference ref = booted_screen();
    const auto dir =
        std::filesystem::temp_directory_path() / ("zilvart_xvfb_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Declared before the QProcess, so on an early return the program is destroyed first and the X
    // server after it.
    desktop_session::Child server;
    const auto started_on = desktop_session::start_xvfb(server, xvfb, dir);
    ASSERT_TRUE(started_on) << "Xvfb did not start";
    const QString display = QString::fromStdString(*started_on);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ZILVART_SETTINGS", QString::fromStdString((dir / "settings.ini").string()));
    env.insert("XDG_STATE_HOME", QString::fromStdString(dir.string()));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(dir.string()));
    const auto started = Clock::now();
    program.start(ZILVART_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(30'000));

    std::optional<WindowInfo> win;
    for (auto until = Clock::now() + 60s; !win && Clock::now() < until;) {
        // The 100 ms wait is also the pause between two looks at the window tree.
        if (program.waitForFinished(100)) break;  // it ended before showing a window
        win = find_window(xwininfo, display);
    }
    if (!win && program.state() == QProcess::NotRunning &&
        program.readAllStandardError().contains("platform plugin"))
        GTEST_SKIP() << "Qt's xcb platform plugin is not installed (Debian qt6-qpa-plugins)";
    ASSERT_TRUE(win) << "no window of class ZilvartWindow";
    const double shown_after = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_NE(win->wm_class.find("\"ZilvartWindow\""), std::string::npos) << win->wm_class;
    EXPECT_EQ(win->width, 512);
    EXPECT_GE(win->height, 384);

    // Grab until the booted screen is there (the program boots in real time).
    const auto shot = dir / "window.xwd";
    // Stays -1 until a grab of usable size has been compared, so the check for 0 below also fails
    // if no picture was ever read.
    int bad = -1;
    for (auto until = Clock::now() + 60s; Clock::now() < until;) {
        std::this_thread::sleep_for(500ms);
        run(xwd,
            {"-id", QString::fromStdString(win->id), "-silent", "-out",
             QString::fromStdString(shot.string())},
            display);
        const auto img = read_xwd(shot);
        if (!img || img->width != 512 || img->height < 384) continue;
        bad = mismatches(*img, ref);
        if (bad == 0) break;
    }
    // Guards against a blank reference, which a blank window could match.
    EXPECT_GT(ref.lit, 200) << "the ROM's banner is on the reference screen";
    EXPECT_EQ(bad, 0) << "pixels of the booted screen that the window shows otherwise";

    // Paced at 50 frames a second: the title's percentage and the host's CPU time.
    const double cpu0 = cpu_seconds(program.processId());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(5s);
    // CPU time over measured wall time: 0.5 s in 5.0 s prints as 10 %. The figure is only
    // reported, not checked.
    const double cpu = cpu_seconds(program.processId()) - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    // The title is a copy from the earlier lookup, so the window is looked up again to see the
    // current one.
    win = find_window(xwininfo, display);
    ASSERT_TRUE(win);
    std::cout << "[ figures  ] window shown " << shown_after
              << " s after start; paced: " << 100.0 * cpu / wall << " % of one core; title \""
              << win->title << "\"\n";
    EXPECT_NE(win->title.find("Zilvart - 3.0 Mhz ("), std::string::npos) << win->title;

    program.terminate();
    if (!program.waitForFinished(10'000)) {
        program.kill();
        program.waitForFinished();
    }
    // Read only after the program has ended, when nothing more is being written to it.
    std::ifstream log(dir / "zilvart" / "log.txt");
    const std::string text{std::istreambuf_iterator<char>(log), {}};
    EXPECT_NE(text.find("CreateSurface (back) success!\n"), std::string::npos) << text;
    // An assertion or skip after the folder is made returns before this line and leaves the folder
    // with its logs behind.
    std::filesystem::remove_all(dir);
}
