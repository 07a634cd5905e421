// The real program on a desktop: under Xvfb with the openbox window manager, playing
// through Qt Multimedia into a private PulseAudio server with a null sink, whose
// monitor is recorded. A BASIC BEEP must arrive as the square wave that the same
// machine produces without a window, also after the 50 Hz timer was switched off and
// on, and a tape dragged from another program must load and play without a click.
// Everything runs in a temporary directory with its own runtime paths, so no user's
// sound server or display is touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop_session.h"
#include "frame.h"
#include "headless.h"
#include "tape.h"
#include "typing.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using namespace desktop_session;

constexpr int kRate = 44'100;
constexpr int kPitch = 500;         // Hz
constexpr int kLengthFrames = 100;  // two seconds
constexpr int kPeriods = kPitch * kLengthFrames / 50;
constexpr int16_t kHighSample = 8192;  // level 0x80

// What a recording holds of the tone: the first stretch of pulses of about half the
// tone's period, up to a second of silence. The key clicks are far shorter pulses.
struct Tone {
    int pulses = 0;
    size_t first = 0;          // sample of the first rising edge
    double frequency = 0;      // from the regular periods
    int irregular = 0;         // periods longer or shorter than the regular ones
    double high = 0, low = 0;  // mean levels inside and between the pulses
    double flat = 0;           // share of samples within 1 % of full scale of their level
    double duty = 0;           // high time per period
};

Tone find_tone(const std::vector<int16_t>& s) {
    Tone t;
    const int16_t peak = s.empty() ? 0 : *std::max_element(s.begin(), s.end());
    if (peak < kHighSample / 10) return t;
    const int16_t threshold = peak / 2;
    const double half = double(kRate) / (2 * kPitch);
    std::vector<std::pair<size_t, size_t>> pulses;  // rise, fall
    for (size_t i = 1; i < s.size(); ++i) {
        if (!(s[i - 1] < threshold && s[i] >= threshold)) continue;
        size_t fall = i;
        while (fall < s.size() && s[fall] >= threshold) ++fall;
        if (fall == s.size()) break;  // cut off by the end of the recording
        const double length = double(fall - i);
        if (length < 0.6 * half || length > 1.4 * half) continue;
        if (!pulses.empty() && i - pulses.back().first > size_t{kRate}) break;
        pulses.emplace_back(i, fall);
        i = fall;
    }
    t.pulses = static_cast<int>(pulses.size());
    if (pulses.size() < 3) return t;
    t.first = pulses.front().first;

    std::vector<size_t> periods;
    for (size_t k = 1; k < pulses.size(); ++k)
        periods.push_back(pulses[k].first - pulses[k - 1].first);
    std::vector<size_t> sorted = periods;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = double(sorted[sorted.size() / 2]);

    double regular = 0, high_time = 0, high_sum = 0, low_sum = 0;
    size_t counted = 0, high_n = 0, low_n = 0;
    for (size_t k = 0; k < periods.size(); ++k) {
        if (periods[k] < 0.9 * median || periods[k] > 1.1 * median) {
            ++t.irregular;
            continue;
        }
        regular += double(periods[k]);
        ++counted;
        high_time += double(pulses[k].second - pulses[k].first);
        for (size_t i = pulses[k].first; i < pulses[k].second; ++i, ++high_n) high_sum += s[i];
        for (size_t i = pulses[k].second; i < pulses[k + 1].first; ++i, ++low_n) low_sum += s[i];
    }
    if (counted == 0) return t;
    t.frequency = kRate * double(counted) / regular;
    t.duty = high_time / regular;
    t.high = high_sum / double(high_n);
    t.low = low_sum / double(low_n);
    size_t flat = 0;
    for (size_t k = 0; k < periods.size(); ++k) {
        if (periods[k] < 0.9 * median || periods[k] > 1.1 * median) continue;
        for (size_t i = pulses[k].first; i < pulses[k + 1].first; ++i) {
            const double level = i < pulses[k].second ? t.high : t.low;
            flat += std::abs(s[i] - level) <= 0.01 * kHighSample;
        }
    }
    t.flat = double(flat) / double(high_n + low_n);
    return t;
}

std::vector<int16_t> read_recording(const fs::path& path) {
    const std::string bytes = read_text(path);
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    return s;
}

const std::string kCommand = "BEEP " + std::to_string(kPitch) + "," + std::to_string(kLengthFrames);

// The same command on the machine without a window: the wave it must give, and how
// many frames the ROM needs to reach BASIC's prompt.
struct Reference {
    Tone tone;
    int boot_frames = 0;
};

Reference headless_reference() {
    headless_reset();
    machine_power_on();
    frame_startup();
    g_Timer = 0;
    Reference r;
    while (!typing_at_prompt() && r.boot_frames < 500) {
        frame_emulate();
        ++r.boot_frames;
    }
    headless_wave_record(true);
    typing_begin(kCommand + "\n", nullptr);
    for (int i = 0; i < 200 + kLengthFrames; ++i) {
        typing_frame();
        frame_emulate();
    }
    std::vector<int16_t> all;
    for (const auto& block : headless_wave_blocks())
        all.insert(all.end(), block.begin(), block.end());
    r.tone = find_tone(all);
    headless_reset();
    machine_power_on();
    return r;
}

// The keys of `text`, each held and released long enough for the ROM's scan, which
// takes a key when two scans one frame apart agree. Lower-case key names: the keys
// unshifted give the machine's capitals; '\n' is Return.
std::vector<std::string> typing(const std::string& xdotool, const std::string& text) {
    std::vector<std::string> args{xdotool};
    for (char c : text) {
        const std::string key =
            c == ' '   ? "space"
            : c == ',' ? "comma"
            : c == '\n'
                ? "Return"
                : std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        for (const char* part :
             {"keydown", key.c_str(), "sleep", "0.1", "keyup", key.c_str(), "sleep", "0.1"})
            args.emplace_back(part);
    }
    return args;
}

// A tape image with one program on it, saved by the machine itself.
bool make_tape(const fs::path& path, const std::string& program) {
    headless_reset();
    machine_power_on();
    frame_startup();
    g_Timer = 0;
    for (int i = 0; i < 500 && !typing_at_prompt(); ++i) frame_emulate();
    headless_answer_file(path.string());
    typing_begin(program + "SAVE \"HANG\"\n", nullptr);
    for (int i = 0; i < 5000 && typing_busy(); ++i) {
        typing_frame();
        frame_emulate();
    }
    for (int i = 0; i < 100; ++i) frame_emulate();
    tape_shutdown();
    headless_reset();
    machine_power_on();
    std::error_code ec;
    return fs::file_size(path, ec) > 16 && !ec;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// xdotool's "getwindowgeometry --shell" lines.
std::optional<Geometry> parse_geometry(const std::string& text) {
    Geometry g;
    int found = 0;
    for (const auto& [key, field] :
         {std::pair{"X=", &g.x}, std::pair{"Y=", &g.y}, std::pair{"WIDTH=", &g.width},
          std::pair{"HEIGHT=", &g.height}}) {
        const size_t at = text.find(std::string("\n") + key);
        if (at == std::string::npos) continue;
        *field = std::atoi(text.c_str() + at + 1 + std::strlen(key));
        ++found;
    }
    if (found != 4) return std::nullopt;
    return g;
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace

class PulseDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        pulseaudio = find_tool("pulseaudio");
        pactl = find_tool("pactl");
        parec = find_tool("parec");
        xvfb = find_tool("Xvfb");
        xdotool = find_tool("xdotool");
        openbox = find_tool("openbox");
        if (pulseaudio.empty() || pactl.empty() || parec.empty())
            GTEST_SKIP() << "needs pulseaudio (Debian pulseaudio) and pactl, parec "
                            "(pulseaudio-utils)";
        if (xvfb.empty() || xdotool.empty() || openbox.empty())
            GTEST_SKIP() << "needs Xvfb (Debian xvfb), xdotool (Debian xdotool) and openbox "
                            "(Debian openbox)";
        ASSERT_TRUE(fs::exists(ZILVART_PROGRAM)) << ZILVART_PROGRAM;

        static int serial = 0;
        p.root = fs::temp_directory_path() /
                 ("zilvart_pulse_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        p.run = p.root / "run";
        p.home = p.root / "home";
        p.work = p.root / "work";
        fs::remove_all(p.root);
        for (const auto& d : {p.run, p.home, p.work}) fs::create_directories(d);
        fs::permissions(p.run, fs::perms::owner_all, fs::perm_options::replace);
        const fs::path socket = p.run / "pulse.sock";
        {
            std::ofstream client(p.root / "client.conf");
            client << "autospawn = no\n";  // a client never starts a server of its own
        }
        // The children inherit these: nothing reaches the user's session, sound server or
        // bus.
        const std::vector<std::pair<const char*, std::string>> env = {
            {"HOME", p.home.string()},
            {"XDG_RUNTIME_DIR", p.run.string()},
            {"XDG_CONFIG_HOME", (p.home / ".config").string()},
            {"XDG_STATE_HOME", (p.home / ".local" / "state").string()},
            {"PULSE_RUNTIME_PATH", (p.run / "pulse").string()},
            {"PULSE_STATE_PATH", (p.home / "pulse").string()},
            {"PULSE_CLIENTCONFIG", (p.root / "client.conf").string()},
            {"PULSE_SERVER", "unix:" + socket.string()},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (p.run / "no-bus").string()},
            {"QT_QPA_PLATFORM", "xcb"},
        };
        for (const auto& [name, value] : env) ::setenv(name, value.c_str(), 1);

        // As root too: --system=false keeps the per-user mode, which only warns about root.
        ASSERT_TRUE(server.start(
            {pulseaudio, "--daemonize=no", "--system=false", "-n", "--exit-idle-time=-1",
             "--use-pid-file=false", "--disallow-module-loading=false", "--log-target=stderr",
             "--load=module-null-sink sink_name=zvtest rate=44100",
             "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket.string()},
            p.root / "pulse.out", p.root / "pulse.err"));
        bool ready = false;
        for (const auto until = Clock::now() + 20s;
             !ready && Clock::now() < until && server.running();) {
            ready = p.tool({pactl, "info"}, 5s).has_value();
            if (!ready) std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(ready) << "the PulseAudio server did not come up:\n"
                           << read_text(p.root / "pulse.err");
        ASSERT_TRUE(p.tool({pactl, "set-default-sink", "zvtest"})) << "no null sink";

        const auto display = start_xvfb(x, xvfb, p.root);
        ASSERT_TRUE(display) << "Xvfb did not start:\n" << read_text(p.root / "xvfb.err");
        ::setenv("DISPLAY", display->c_str(), 1);
        ASSERT_TRUE(wm.start({openbox}, p.root / "openbox.out", p.root / "openbox.err"));

        // The recorder comes first: an idle null sink renders in blocks of two seconds, and
        // a stream joining it then waits that long before any of its sound is taken, which
        // the program answers by dropping frames. The recorder's short latency shortens the
        // blocks.
        start_recorder();
    }

    // The monitor delivers silence from the start, so a growing file means it records.
    void start_recorder() {
        recorder.stop();
        recording = p.root / ("monitor" + std::to_string(++recordings) + ".raw");
        ASSERT_TRUE(recorder.start({parec, "--device=zvtest.monitor", "--format=s16le",
                                    "--rate=44100", "--channels=1", "--latency-msec=20", "--raw"},
                                   recording, p.root / "parec.err"));
        bool recording_runs = false;
        for (const auto until = Clock::now() + 10s;
             !recording_runs && Clock::now() < until && recorder.running();) {
            recording_runs = recorded_samples() >= kRate / 20;
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(recording_runs) << "parec records nothing:\n"
                                    << read_text(p.root / "parec.err");
    }

    void TearDown() override {
        program.stop();
        if (p.root.empty()) return;
        if (!HasFailure() && !IsSkipped())
            fs::remove_all(p.root);
        else
            std::cout << "kept for inspection: " << p.root << "\n";
    }

    // The program started with its window activated, once the machine has run two
    // seconds (the speed shows in the title).
    void start_program() {
        ASSERT_TRUE(program.start({ZILVART_PROGRAM}, p.root / "zilvart.out", p.root / "zilvart.err",
                                  p.work));
        for (const auto until = Clock::now() + 30s; window.empty() && Clock::now() < until;) {
            if (!program.running()) break;
            window = find_window({"--class", "ZilvartWindow"});
            if (window.empty()) std::this_thread::sleep_for(100ms);
        }
        if (window.empty() && !program.running() &&
            read_text(p.root / "zilvart.err").find("platform plugin") != std::string::npos)
            GTEST_SKIP() << "Qt's xcb platform plugin is not installed (Debian qt6-qpa-plugins)";
        ASSERT_FALSE(window.empty()) << "no window of class ZilvartWindow:\n"
                                     << read_text(p.root / "zilvart.err");
        ASSERT_TRUE(activate(window)) << "the window manager does not activate the window";
        std::string title;
        for (const auto until = Clock::now() + 30s; title.find("Mhz (") == std::string::npos &&
                                                    Clock::now() < until && program.running();) {
            std::this_thread::sleep_for(100ms);
            title = p.tool({xdotool, "getwindowname", window}, 5s).value_or("");
        }
        ASSERT_NE(title.find("Mhz ("), std::string::npos) << "the machine does not run: " << title;
    }

    std::string find_window(const std::vector<std::string>& what) {
        std::vector<std::string> args{xdotool, "search", "--onlyvisible"};
        args.insert(args.end(), what.begin(), what.end());
        return first_line(p.tool(args, 5s).value_or(""));
    }
    std::string active_window() {
        return first_line(p.tool({xdotool, "getactivewindow"}, 5s).value_or(""));
    }
    bool activate(const std::string& id) {
        for (const auto until = Clock::now() + 10s; Clock::now() < until;) {
            p.tool({xdotool, "windowactivate", id}, 5s);
            if (active_window() == id) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    std::optional<Geometry> geometry(const std::string& id) {
        return parse_geometry(
            "\n" + p.tool({xdotool, "getwindowgeometry", "--shell", id}, 5s).value_or(""));
    }

    size_t recorded_samples() const {
        std::error_code ec;
        const auto size = fs::file_size(recording, ec);
        return ec ? 0 : size_t(size / 2);
    }
    // The first tone recorded from sample `from` on, once it is whole and a tenth of a
    // second has followed it, or as far as it came within the time.
    Tone tone_after(size_t from, std::chrono::seconds limit) const {
        Tone tone;
        for (const auto until = Clock::now() + limit; Clock::now() < until;) {
            std::this_thread::sleep_for(250ms);
            auto s = read_recording(recording);
            s.erase(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(from, s.size())));
            tone = find_tone(s);
            if (tone.pulses >= kPeriods &&
                s.size() >
                    tone.first + size_t(double(kPeriods) * kRate / tone.frequency) + kRate / 10)
                break;
        }
        return tone;
    }
    std::string log() const {
        return read_text(p.home / ".local" / "state" / "zilvart" / "log.txt");
    }

    std::string pulseaudio, pactl, parec, xvfb, xdotool, openbox;
    Place p;
    fs::path recording;
    int recordings = 0;
    std::string window;
    // Ended in the reverse order: the program first, the sound server last.
    Child server, x, wm, recorder, program;
};

TEST_F(PulseDesktop, BeepArrivesAtTheNullSinkAsTheMachinesSquareWave) {
    const Reference ref = headless_reference();
    ASSERT_EQ(ref.tone.pulses, kPeriods) << "the machine itself does not give the tone";
    // The speed title first shows after two seconds of frames, which is when typing starts.
    ASSERT_LT(ref.boot_frames, 100) << "the ROM is not at its prompt by the first speed title";
    start_program();
    if (IsSkipped() || HasFatalFailure()) return;
    const size_t log_before = log().size();

    // Type the command; once more if no tone comes, then wait for the whole tone.
    Tone tone;
    int attempts = 0;
    for (; attempts < 2 && tone.pulses == 0; ++attempts) {
        // Return first ends whatever an earlier attempt left on the line.
        ASSERT_TRUE(p.tool(typing(xdotool, "\n" + kCommand + "\n"), 30s))
            << "xdotool could not type";
        for (const auto until = Clock::now() + 8s; tone.pulses == 0 && Clock::now() < until;) {
            std::this_thread::sleep_for(200ms);
            tone = find_tone(read_recording(recording));
        }
    }
    ASSERT_GT(tone.pulses, 0) << "no tone reached the null sink after " << attempts
                              << " attempts; log:\n"
                              << log();
    tone = tone_after(0, 20s);
    const std::string text = log();
    program.stop();

    std::cout << "[ figures  ] tone " << tone.frequency << " Hz (machine " << ref.tone.frequency
              << " Hz), " << tone.pulses << " periods, levels " << tone.low << " and " << tone.high
              << ", duty " << tone.duty << ", flat " << tone.flat << ", " << tone.irregular
              << " irregular periods, typed " << attempts << " time(s)\n";

    // Every period of the tone, none lost or added on the way.
    EXPECT_EQ(tone.pulses, ref.tone.pulses);
    // The pitch: the machine's to a fraction of a per cent, the command's to a few.
    EXPECT_NEAR(tone.frequency / ref.tone.frequency, 1.0, 0.005);
    EXPECT_NEAR(tone.frequency / kPitch, 1.0, 0.03);
    // The shape: a one-sided square wave from 0 to the level 0x80 sample, scaled at most
    // by the server's volume, with flat tops and bottoms and the machine's duty cycle.
    EXPECT_EQ(ref.tone.high, kHighSample);
    EXPECT_EQ(ref.tone.low, 0);
    EXPECT_GT(tone.high, 0.5 * kHighSample);
    EXPECT_LT(tone.high, 1.01 * kHighSample);
    EXPECT_LT(std::abs(tone.low), 0.01 * kHighSample);
    EXPECT_GT(tone.flat, 0.99);
    EXPECT_NEAR(tone.duty, ref.tone.duty, 0.02);

    // The device opened, and no frame was dropped or refused while the tone played.
    EXPECT_EQ(text.find("waveOutOpen"), std::string::npos) << text;
    const std::string during = text.size() > log_before ? text.substr(log_before) : std::string{};
    EXPECT_EQ(during.find("wave"), std::string::npos) << during;
}

// Unpaced for a moment the machine runs ahead of the sound and frames are dropped, as
// they must be; once the timer is back on, sound is on time again at once, however
// often the timer was switched or a menu opened.
TEST_F(PulseDesktop, AfterTheTimerIsSwitchedOffAndOnAndMenusABeepComesOnTime) {
    start_program();
    if (IsSkipped() || HasFatalFailure()) return;
    // The program alone on the sink, as on a user's desktop.
    recorder.stop();
    std::this_thread::sleep_for(500ms);
    // Each cycle used to start the sound stream again, and each such stream was taken up
    // later than the one before.
    for (int cycle = 0; cycle < 5; ++cycle) {
        ASSERT_TRUE(p.tool({xdotool, "key", "alt+F3"}));
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(p.tool({xdotool, "key", "alt+F3"}));
        std::this_thread::sleep_for(1s);
    }
    // A menu opened and closed again, twice: each close used to start a new stream too.
    for (int menu = 0; menu < 2; ++menu) {
        // Closed by a click beside it: Escape would leave the menu bar taking the keys.
        ASSERT_TRUE(p.tool({xdotool, "mousemove", "--window", window, "15", "8", "click", "1"}));
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(p.tool({xdotool, "mousemove", "--window", window, "400", "300", "click", "1"}));
        std::this_thread::sleep_for(500ms);
    }
    // Lines the log holds back to collapse them are out within a second.
    std::this_thread::sleep_for(2s);
    const std::string before = log();
    ASSERT_NE(before.find("is in use!"), std::string::npos)
        << "the unpaced stretch did not run ahead of the sound:\n"
        << before;

    start_recorder();
    ASSERT_TRUE(p.tool(typing(xdotool, "\n" + kCommand), 30s)) << "xdotool could not type";
    std::this_thread::sleep_for(300ms);
    const size_t typed_at = recorded_samples();
    ASSERT_TRUE(p.tool(typing(xdotool, "\n"), 10s));
    const Tone tone = tone_after(typed_at, 15s);
    const std::string after = log().substr(before.size());
    const double late = double(tone.first) / kRate;
    std::cout << "[ figures  ] the tone began " << late << " s after Return, " << tone.pulses
              << " periods\n";
    EXPECT_EQ(tone.pulses, kPeriods);
    // A key is taken in two frames; then the sink's own buffer, the frames queued in the
    // ring and the server's latency.
    EXPECT_LT(late, 0.8);
    EXPECT_EQ(after.find("wave"), std::string::npos) << after;
}

// The program the file is dragged from keeps the focus; the tape loads and its program
// runs all the same, and plays its tone.
TEST_F(PulseDesktop, ATapeDraggedFromAnotherProgramLoadsWithoutAClick) {
    const fs::path tape = p.work / "hang.ztp";
    ASSERT_TRUE(make_tape(tape, "10 " + kCommand + "\n"));
    ASSERT_TRUE(fs::exists(ZILVART_DRAG_SOURCE)) << ZILVART_DRAG_SOURCE;
    start_program();
    if (IsSkipped() || HasFatalFailure()) return;

    Child source;
    ASSERT_TRUE(source.start({ZILVART_DRAG_SOURCE, tape.string()}, p.root / "source.out",
                             p.root / "source.err"));
    std::string from;
    for (const auto until = Clock::now() + 20s; from.empty() && Clock::now() < until;) {
        from = find_window({"--name", "^zilvart-drag-source$"});
        if (from.empty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(from.empty()) << read_text(p.root / "source.err");
    ASSERT_TRUE(activate(from));
    const auto a = geometry(from), b = geometry(window);
    ASSERT_TRUE(a && b);

    // Pressed on the source, moved over the window in steps (each one a drag position
    // for the target), released there.
    const size_t dropped_at = recorded_samples();
    std::vector<std::string> drag{xdotool,
                                  "mousemove",
                                  std::to_string(a->x + a->width / 2),
                                  std::to_string(a->y + a->height / 2),
                                  "mousedown",
                                  "1"};
    const int tx = b->x + b->width / 2, ty = b->y + b->height / 2;
    for (int step = 1; step <= 10; ++step) {
        const int sx = a->x + a->width / 2 + (tx - a->x - a->width / 2) * step / 10;
        const int sy = a->y + a->height / 2 + (ty - a->y - a->height / 2) * step / 10;
        for (const std::string& part :
             {std::string("sleep"), std::string("0.1"), std::string("mousemove"),
              std::to_string(sx), std::to_string(sy)})
            drag.push_back(part);
    }
    for (const char* part : {"sleep", "0.3", "mouseup", "1"}) drag.emplace_back(part);
    ASSERT_TRUE(p.tool(drag, 20s)) << "xdotool could not drag";

    const Tone tone = tone_after(dropped_at, 30s);
    const std::string kept = active_window();
    std::cout << "[ figures  ] drop " << first_line(read_text(p.root / "source.out"))
              << "; the tone began " << double(tone.first) / kRate << " s after the drop; "
              << (kept == window ? "the window took the focus" : "the focus stayed elsewhere")
              << "\n";
    EXPECT_EQ(first_line(read_text(p.root / "source.out")), "copied");
    EXPECT_EQ(tone.pulses, kPeriods) << "the dropped tape's program did not play; log:\n" << log();
}
