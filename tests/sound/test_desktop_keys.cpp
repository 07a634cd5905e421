// The real program's keyboard on a desktop: under Xvfb with the openbox window manager
// and a keyboard layout set through XKB, keys pressed one by one as a user presses them
// (Shift and AltGr included) by their key codes in that layout. What the machine shows
// is compared with the same machine run here.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop_session.h"
#include "frame.h"
#include "headless.h"
#include "screen_grab.h"
#include "tape.h"
#include "typing.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace desktop_session;

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// X key codes of the modifiers on a pc105 keyboard: left Shift, and right Alt, which the
// layouts with a third level make AltGr.
constexpr int kShiftCode = 50, kAltGrCode = 108;

struct KeyPress {
    int code = 0;
    bool shift = false, altgr = false;
};

// Where a layout has each character: the key code and the level (1 plain, 2 Shift,
// 3 AltGr, 4 both), the lowest level first.
class XkbLayout {
  public:
    explicit XkbLayout(const char* name) {
        context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
        if (!context_) return;
        const xkb_rule_names names = {"evdev", "pc105", name, "", nullptr};
        keymap_.reset(
            xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    bool valid() const { return keymap_ != nullptr; }
    std::optional<KeyPress> find(char32_t c) const {
        const xkb_keysym_t want = xkb_utf32_to_keysym(c);
        for (xkb_level_index_t level = 0; level < 4; ++level) {
            for (xkb_keycode_t code = 9; code < 256; ++code) {
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(keymap_.get(), code, 0, level, &syms) == 1 &&
                    syms[0] == want)
                    return KeyPress{static_cast<int>(code), (level & 1) != 0, level >= 2};
            }
        }
        return std::nullopt;
    }

  private:
    struct Free {
        void operator()(xkb_context* c) const { xkb_context_unref(c); }
        void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
    };
    std::unique_ptr<xkb_context, Free> context_;
    std::unique_ptr<xkb_keymap, Free> keymap_;
};

// xdotool's commands for pressing the keys of `text` one after another, each held a
// little and let go before the next.
std::vector<std::string> key_by_key(const std::string& xdotool, const XkbLayout& layout,
                                    const std::u32string& text, std::string* missing) {
    std::vector<std::string> args{xdotool};
    const auto add = [&args](std::initializer_list<std::string> parts) {
        args.insert(args.end(), parts);
    };
    for (const char32_t c : text) {
        const auto k = c == U'\n' ? std::optional<KeyPress>{{36}} : layout.find(c);
        if (!k) {
            typing_append_utf8(*missing, c);
            continue;
        }
        const std::string code = std::to_string(k->code);
        if (k->shift) add({"keydown", std::to_string(kShiftCode)});
        if (k->altgr) add({"keydown", std::to_string(kAltGrCode)});
        add({"keydown", code, "sleep", "0.02", "keyup", code});
        if (k->altgr) add({"keyup", std::to_string(kAltGrCode)});
        if (k->shift) add({"keyup", std::to_string(kShiftCode)});
        add({"sleep", "0.03"});
    }
    return args;
}

// The machine here, at BASIC's prompt with `text` typed by the typing engine; a SAVE
// in it records into `tape`.
Reference typed_screen(const std::string& text, const std::string& tape = {}) {
    headless_reset();
    machine_power_on();
    frame_startup();
    g_Timer = 0;
    if (!tape.empty()) headless_answer_file(tape);
    for (int i = 0; i < 500 && !typing_at_prompt(); ++i) frame_emulate();
    typing_begin(text, nullptr);
    for (int i = 0; i < 5000 && typing_busy(); ++i) {
        typing_frame();
        frame_emulate();
    }
    for (int i = 0; i < 20; ++i) frame_emulate();
    Reference r = screen_reference(100);
    tape_shutdown();
    headless_reset();
    machine_power_on();
    return r;
}

}  // namespace

class XkbDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        xvfb = find_tool("Xvfb");
        xdotool = find_tool("xdotool");
        openbox = find_tool("openbox");
        setxkbmap = find_tool("setxkbmap");
        xwd = find_tool("xwd");
        if (xvfb.empty() || xdotool.empty() || openbox.empty() || setxkbmap.empty() || xwd.empty())
            GTEST_SKIP() << "needs Xvfb (Debian xvfb), xdotool, openbox, setxkbmap (x11-xkb-utils) "
                            "and xwd (x11-apps)";
        ASSERT_TRUE(fs::exists(ZILVART_PROGRAM)) << ZILVART_PROGRAM;
        static int serial = 0;
        p.root = fs::temp_directory_path() /
                 ("zilvart_keys_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        p.run = p.root / "run";
        p.home = p.root / "home";
        p.work = p.root / "work";
        fs::remove_all(p.root);
        for (const auto& d : {p.run, p.home, p.work}) fs::create_directories(d);
        fs::permissions(p.run, fs::perms::owner_all, fs::perm_options::replace);
        // Nothing reaches the user's session, sound server or bus.
        const std::vector<std::pair<const char*, std::string>> env = {
            {"HOME", p.home.string()},
            {"XDG_RUNTIME_DIR", p.run.string()},
            {"XDG_CONFIG_HOME", (p.home / ".config").string()},
            {"PULSE_SERVER", "unix:" + (p.run / "no-server").string()},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (p.run / "no-bus").string()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"ZILVART_SETTINGS", (p.root / "settings.ini").string()},
        };
        for (const auto& [name, value] : env) ::setenv(name, value.c_str(), 1);
        const auto display = start_xvfb(x, xvfb, p.root);
        ASSERT_TRUE(display) << "Xvfb did not start:\n" << read_text(p.root / "xvfb.err");
        ::setenv("DISPLAY", display->c_str(), 1);
        ASSERT_TRUE(wm.start({openbox}, p.root / "openbox.out", p.root / "openbox.err"));
        // The window manager is up once the root window names its check window: a window
        // mapped before that may be taken in half-way.
        const std::string xprop = find_tool("xprop");
        bool managed = xprop.empty();
        for (const auto until = Clock::now() + 20s; !managed && Clock::now() < until;) {
            managed = p.tool({xprop, "-root", "_NET_SUPPORTING_WM_CHECK"}, 5s)
                          .value_or("")
                          .find("window id") != std::string::npos;
            if (!managed) std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(managed) << "openbox did not take the display";
    }

    void TearDown() override {
        program.stop();
        if (p.root.empty()) return;
        if (!HasFailure() && !IsSkipped())
            fs::remove_all(p.root);
        else
            std::cout << "kept for inspection: " << p.root << "\n";
    }

    bool set_layout(const char* name) { return p.tool({setxkbmap, name}).has_value(); }

    // The program started with its window activated, once the machine has run two
    // seconds (the speed shows in the title).
    void start_program() {
        window.clear();
        ASSERT_TRUE(program.start({ZILVART_PROGRAM}, p.root / "zilvart.out", p.root / "zilvart.err",
                                  p.work));
        for (const auto until = Clock::now() + 30s; window.empty() && Clock::now() < until;) {
            if (!program.running()) break;
            window = first_line(
                p.tool({xdotool, "search", "--onlyvisible", "--class", "ZilvartWindow"}, 5s)
                    .value_or(""));
            if (window.empty()) std::this_thread::sleep_for(100ms);
        }
        if (window.empty() && !program.running() &&
            read_text(p.root / "zilvart.err").find("platform plugin") != std::string::npos)
            GTEST_SKIP() << "Qt's xcb platform plugin is not installed (Debian qt6-qpa-plugins)";
        ASSERT_FALSE(window.empty()) << "no window of class ZilvartWindow:\n"
                                     << read_text(p.root / "zilvart.err");
        bool active = false;
        for (const auto until = Clock::now() + 10s; !active && Clock::now() < until;) {
            p.tool({xdotool, "windowactivate", window}, 5s);
            active = first_line(p.tool({xdotool, "getactivewindow"}, 5s).value_or("")) == window;
            if (!active) std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(active) << "the window manager does not activate the window";
        std::string t;
        for (const auto until = Clock::now() + 30s;
             t.find("Mhz (") == std::string::npos && Clock::now() < until && program.running();) {
            std::this_thread::sleep_for(100ms);
            t = title();
        }
        ASSERT_NE(t.find("Mhz ("), std::string::npos) << "the machine does not run: " << t;
    }

    // The first visible window whose name matches, within the time.
    std::string wait_for_window(const std::string& name, std::chrono::seconds limit) {
        std::string id;
        for (const auto until = Clock::now() + limit; id.empty() && Clock::now() < until;) {
            id = first_line(
                p.tool({xdotool, "search", "--onlyvisible", "--name", name}, 5s).value_or(""));
            if (id.empty()) std::this_thread::sleep_for(100ms);
        }
        return id;
    }

    // The keys of `text` typed into the machine's window, key by key as in `layout`.
    void type(const XkbLayout& layout, const std::string& utf8) {
        std::u32string text;
        for (size_t i = 0; i < utf8.size();) {
            const auto b = static_cast<unsigned char>(utf8[i]);
            const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
            char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : (b & 0x0F);
            for (int k = 1; k < n; ++k)
                c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            text += c;
            i += static_cast<size_t>(n);
        }
        std::string missing;
        const std::vector<std::string> keys = key_by_key(xdotool, layout, text, &missing);
        ASSERT_EQ(missing, "");
        ASSERT_TRUE(p.tool(keys, 60s)) << "xdotool could not type";
    }

    std::string title() {
        return first_line(p.tool({xdotool, "getwindowname", window}, 5s).value_or(""));
    }

    // Stable pixels of `ref` that the window shows otherwise, once they agree or the time
    // is up.
    int differences(const Reference& ref, std::chrono::seconds limit) {
        const fs::path shot = p.root / "window.xwd";
        int bad = -1;
        for (const auto until = Clock::now() + limit; Clock::now() < until;) {
            std::this_thread::sleep_for(300ms);
            if (!p.tool({xwd, "-id", window, "-silent", "-out", shot.string()})) continue;
            const auto img = read_xwd(shot);
            if (!img) continue;
            bad = mismatches(*img, ref);
            if (bad == 0) break;
        }
        return bad;
    }

    std::string xvfb, xdotool, openbox, setxkbmap, xwd;
    Place p;
    std::string window;
    Child x, wm, program;
};

// Every printable ASCII character, and on the Hungarian keyboard its ő ű í, typed key
// by key: the line on the machine's screen is exactly the line typed.
TEST_F(XkbDesktop, EverySymbolTypedKeyByKeyArrivesExactlyOnAHungarianAndAUsKeyboard) {
    std::u32string ascii;
    for (char32_t c = 0x21; c < 0x7F; ++c) ascii += c;
    struct Case {
        const char* layout;
        std::u32string text;
    };
    const Case cases[] = {{"hu", ascii + U" őűí ŐŰÍ"}, {"us", ascii}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const XkbLayout layout(c.layout);
        if (!layout.valid()) GTEST_SKIP() << "no XKB layout " << c.layout << " (Debian xkb-data)";
        std::string text, missing;
        for (const char32_t ch : c.text) typing_append_utf8(text, ch);
        const std::vector<std::string> keys = key_by_key(xdotool, layout, c.text, &missing);
        ASSERT_EQ(missing, "") << "the layout has no key for these";
        const Reference ref = typed_screen(text);
        ASSERT_TRUE(set_layout(c.layout));
        start_program();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(p.tool(keys, 60s)) << "xdotool could not type";
        EXPECT_EQ(differences(ref, 10s), 0)
            << "pixels of the typed line the window shows otherwise";
        program.stop();
    }
}

// SAVE to a new tape image, answered in the file dialog, then LOAD from the same tape:
// the program comes back without the tape being put in again.
TEST_F(XkbDesktop, AProgramSavedToANewTapeLoadsBack) {
    const XkbLayout layout("hu");
    if (!layout.valid()) GTEST_SKIP() << "no XKB layout hu (Debian xkb-data)";
    const std::string before = "10 PRINT 321\nSAVE \"P\"\n";
    const std::string after = "NEW\nLOAD \"P\"\nLIST\n";
    const Reference ref = typed_screen(before + after, (p.root / "reference.ztp").string());
    ASSERT_TRUE(set_layout("hu"));
    start_program();
    if (IsSkipped() || HasFatalFailure()) return;
    type(layout, before);
    const std::string dialog = wait_for_window("ZTP kazettaállomány mentése", 20s);
    ASSERT_FALSE(dialog.empty()) << "the SAVE asked for no file";
    ASSERT_TRUE(p.tool({xdotool, "type", "--delay", "50", "p"}));
    ASSERT_TRUE(p.tool({xdotool, "key", "Return"}));
    for (const auto until = Clock::now() + 10s;
         !fs::exists(p.work / "p.ztp") && Clock::now() < until;)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(fs::exists(p.work / "p.ztp")) << "no tape image was saved";
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(p.tool({xdotool, "windowactivate", "--sync", window}));
    type(layout, after);
    EXPECT_EQ(differences(ref, 15s), 0) << "the screen after LOAD and LIST differs";
}

// A click on File and Escape close the menu; the keys typed next reach the machine, not
// the menu bar.
TEST_F(XkbDesktop, AfterAMenuIsClosedWithEscapeKeysGoToTheMachine) {
    const XkbLayout layout("us");
    if (!layout.valid()) GTEST_SKIP() << "no XKB layout us (Debian xkb-data)";
    const std::string text = "PRINT 77\n";
    const Reference ref = typed_screen(text);
    ASSERT_TRUE(set_layout("us"));
    start_program();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(p.tool({xdotool, "mousemove", "--window", window, "15", "8", "click", "1"}));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(p.tool({xdotool, "key", "Escape"}));
    std::this_thread::sleep_for(500ms);
    type(layout, text);
    EXPECT_EQ(differences(ref, 10s), 0) << "the typed line did not reach the machine";
    EXPECT_TRUE(wait_for_window("^Pillanatfelvétel$|^&File$", 1s).empty());
}

// With the 50 Hz timer off the machine runs many times faster than real time; a press of
// Enter held for 90 ms is still one Enter, not a screen full of them.
TEST_F(XkbDesktop, WithTheTimerOffAKeyPressIsOnePress) {
    const Reference ref = typed_screen("\n");
    ASSERT_TRUE(set_layout("us"));
    start_program();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(p.tool({xdotool, "key", "alt+F3"}));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(p.tool({xdotool, "keydown", "36", "sleep", "0.09", "keyup", "36"}));
    EXPECT_EQ(differences(ref, 10s), 0) << "not one Enter";
}

// Behind another program's window the machine stops, unless the option lets it run on: a
// program counting on the screen goes on counting there.
TEST_F(XkbDesktop, BehindAnotherWindowTheMachineRunsOnlyWithTheOption) {
    const XkbLayout layout("us");
    if (!layout.valid()) GTEST_SKIP() << "no XKB layout us (Debian xkb-data)";
    ASSERT_TRUE(fs::exists(ZILVART_OTHER_WINDOW)) << ZILVART_OTHER_WINDOW;
    ASSERT_TRUE(set_layout("us"));
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option ? "with the option" : "without it");
        std::ofstream(p.root / "settings.ini")
            << "[options]\nrun_in_background=" << (option ? "true" : "false") << "\n";
        start_program();
        if (IsSkipped() || HasFatalFailure()) return;
        type(layout, "10 I=I+1: PRINT I: GOTO 10\nRUN\n");
        Child other;
        ASSERT_TRUE(other.start({ZILVART_OTHER_WINDOW, (p.root / "none.ztp").string()},
                                p.root / "other.out", p.root / "other.err", p.work));
        const std::string id = wait_for_window("^zilvart-drag-source$", 20s);
        ASSERT_FALSE(id.empty()) << "the other window did not show";
        bool behind = false;
        for (const auto until = Clock::now() + 10s; !behind && Clock::now() < until;) {
            p.tool({xdotool, "windowactivate", id}, 5s);
            behind = first_line(p.tool({xdotool, "getactivewindow"}, 5s).value_or("")) == id;
            if (!behind) std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(behind) << "the other window did not take the focus";
        std::this_thread::sleep_for(500ms);
        // The window's pixels as xwd dumps them, after its header (which names the window).
        const auto grab = [this](const char* name) {
            const fs::path shot = p.root / name;
            p.tool({xwd, "-id", window, "-silent", "-out", shot.string()});
            std::ifstream f(shot, std::ios::binary);
            const std::vector<uint8_t> b{std::istreambuf_iterator<char>(f), {}};
            if (b.size() < 100) return std::vector<uint8_t>{};
            const size_t data = be32(b, 0) + size_t{be32(b, 76)} * 12;
            return std::vector<uint8_t>(
                b.begin() + static_cast<ptrdiff_t>(std::min(data, b.size())), b.end());
        };
        const std::vector<uint8_t> before = grab("before.xwd");
        std::this_thread::sleep_for(700ms);
        const std::vector<uint8_t> after = grab("after.xwd");
        ASSERT_FALSE(before.empty() || after.empty()) << "xwd gave no picture";
        EXPECT_EQ(before != after, option) << "the screen counts on";
        EXPECT_EQ(title() == "Zilvart - (Háttérben megállítva)", !option) << title();
        other.stop();
        program.stop();
    }
}

// With the status line on, the window comes back at the size it was left at: shown at its
// first size and sized after, the window manager's late answer put it back.
TEST_F(XkbDesktop, TheWindowComesBackAtItsSizeWithTheStatusLine) {
    {
        std::ofstream s(p.root / "settings.ini");
        s << "[options]\nstatus_line=true\n[window]\ngeometry=@Rect(0 0 749 600)\n";
    }
    ASSERT_TRUE(set_layout("us"));
    start_program();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string geometry = p.tool({xdotool, "getwindowgeometry", window}, 5s).value_or("");
    EXPECT_NE(geometry.find("Geometry: 749x600"), std::string::npos) << geometry;
    // Left at another size, it is kept so at the end.
    ASSERT_TRUE(p.tool({xdotool, "windowsize", "--sync", window, "668", "540"}));
    std::this_thread::sleep_for(300ms);
    const std::string resized = p.tool({xdotool, "getwindowgeometry", window}, 5s).value_or("");
    // The window may be gone before xdotool lets go of the keys: what counts is the end.
    p.tool({xdotool, "key", "--window", window, "alt+F4"});
    EXPECT_TRUE(program.wait(10s).has_value());
    const std::string kept = read_text(p.root / "settings.ini");
    const size_t at = resized.find("Geometry: ");
    ASSERT_NE(at, std::string::npos);
    const std::string size = resized.substr(at + 10, resized.find('\n', at) - at - 10);
    const std::string wanted =
        size.substr(0, size.find('x')) + " " + size.substr(size.find('x') + 1);
    EXPECT_NE(kept.find(wanted + ")"), std::string::npos) << "kept: " << kept << " shown: " << size;
}
