// The main window on the offscreen platform: start-up, the menu, the commands, pause
// and monitor states, accelerators, reserved keys, the display paths and size rules.
#include <QAbstractButton>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWheelEvent>
#include <csignal>
#include <functional>
#include <map>

#include "commands.h"
#include "controls.h"
#include "firmware.h"
#include "history.h"
#include "keyboard.h"
#include "machine.h"
#include "memory.h"
#include "menu.h"
#include "monitor.h"
#include "pacer.h"
#include "qt_fixture.h"
#include "stop_signal.h"
#include "tape.h"
#include "typing.h"
#include "video.h"

namespace {

// The set-up steps log these lines in this order. The fallback test cuts the text after a number
// of newlines, so a reordered line or a missing line end breaks it as well as the start-up test.
constexpr const char* kAcceleratedLog =
    "DirectDrawCreate initialised.\n"
    "CreateSurface (primary) success!\n"
    "CreateClipper success!\n"
    "CreateSurface (back) success!\n";

// The menu as its table in the design gives it, with the program's own items beside:
// popups in brackets, items with their identifier, then whether they are checked,
// grayed or hidden.
constexpr const char* kExpectedMenu = R"([&File]
  40006 &ROM/BIN betöltése
  40010 &ROM/BIN kimentése
  ----
  [&Karakterkészlet]
    40008 &Saját betöltése ...
    40009 &Eredeti visszaállítása
  [&Pillanatfelvétel]
    141 ZVS mentése
    140 ZVS betöltése
  112 &Kép mentése	F2
  129 Kép &mentése másként...
  40035 Képek &mappája...
  [&Felvétel]
    40080 &Videó felvétele...
    40081 &Hang felvétele...
    40082 Visszajátszás f&elvétele...
    40083 Visszajátszás &lejátszása...
  ----
  [&Legutóbbi fájlok]
    40040  grayed hidden
    40041  grayed hidden
    40042  grayed hidden
    40043  grayed hidden
    40044  grayed hidden
  ----
  102 E&xit
[&Gép]
  104 &Szünet	Pause
  105 &Reset	F1
  109 R&estart	ALT+F1
  131 &Hideg Restart
  ----
  108 &Monitor	Esc
  40050 &Vissza 1 másodpercet	ALT+BACKSPACE
  40051 &Töréspontok...
  40052 &Címkefájl betöltése...
  40053 &Hibakereső szerver
  ----
  [Memória]
    134 &16 kb RAM
    136 &64 kb RAM checked
[&Magnó]
  40011 &ZTP csatolása	ALT+D
  40012 Z&TP lezárása
  ----
  40003 WAV &csatolása	ALT+C
  120 &WAV készítés
  121 WAV l&ezárása
  122 &Play/Record	F5
  ----
  130 &Visszacsévélés	Home
  [Fel&vételek a kazettán]
    40060  grayed hidden
    40061  grayed hidden
    40062  grayed hidden
    40063  grayed hidden
    40064  grayed hidden
    40065  grayed hidden
    40066  grayed hidden
    40067  grayed hidden
    40068  grayed hidden
    40069  grayed hidden
    40070  grayed hidden
    40071  grayed hidden
  ----
  40033 &Felvétel a csatolt ZTP-re
[&Opciók]
  106 &50 Hz timer checked
  118 &Hang checked
  40034 &Gyors betöltés checked
  132 &DDraw ki
  40004 &32 oszlopos mód
  40020 &Billentyűk helyük szerint
  40036 &Futás a háttérben
  40037 &Kérdés, mielőtt a program elveszne
  ----
  40030 &Teljes képernyő	F11
  40031 &Egész számú nagyítás
  40032 &Állapotsor
[&Segítség]
  40002 &Tasztatúra
  103 &A programról
)";

// Writes one menu level and calls itself for each popup, two spaces deeper each time. Separators
// are tested first, as they carry no identifier. The states follow in a fixed order that the
// expected text must keep. A hidden slot with an empty text gives "40040  grayed hidden", with two
// spaces: one after the number, one before the first state.
void dump_menu(const QMenu* menu, int depth, std::string& out) {
    const std::string indent(2 * depth, ' ');
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out += indent + "----\n";
        } else if (a->menu()) {
            out += indent + "[" + a->text().toStdString() + "]\n";
            dump_menu(a->menu(), depth + 1, out);
        } else {
            out += indent + std::to_string(a->data().toInt()) + " " + a->text().toStdString();
            if (a->isChecked()) out += " checked";
            if (!a->isEnabled()) out += " grayed";
            if (!a->isVisible()) out += " hidden";
            out += "\n";
        }
    }
}

// Each action of the menu bar must have a popup, since its menu is passed on unchecked. Items
// under it start at depth 1, which is two spaces.
std::string menu_dump() {
    std::string out;
    for (const QAction* top : window_widget()->menuBar()->actions()) {
        out += "[" + top->text().toStdString() + "]\n";
        dump_menu(top->menu(), 1, out);
    }
    return out;
}

// The view's size without the menu bar, which is what the display paths and the 4:3 rule work on.
QSize client() {
    return window_view()->size();
}
// The height the window has beyond its view. It is worked out from the live window because it
// depends on the platform's font and style, so tests add it to a client height to get a window
// height.
int menu_height() {
    return window_widget()->height() - window_view()->height();
}

// The log starts with this line only on a host without an audio output, so log checks put it in
// front and pass on both kinds of host.
std::string sound_open_line() {
    return QMediaDevices::defaultAudioOutput().isNull() ? "waveOutOpen returned 2\n" : "";
}

// Row `row` of the machine's key matrix as the ROM reads it.
uint8_t matrix_row(int row) {
    // A pressed key reads as a 0 bit and an idle row as 0xFF, so a row with only bit 1 down reads
    // 0xFD.
    return keyboard_read(static_cast<uint16_t>(0xE800 + row));
}

// Whether the view shows the frame buffer: each source pixel sampled at the centre of
// the area the stretch gives it.
::testing::AssertionResult view_matches_frame_buffer(int columns, int width, int height) {
    // The picture is taken from the widget itself, so it has been through the display path in use
    // and not just the frame buffer.
    const QImage shot = window_view()->grab().toImage();
    int lit = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < columns; ++x) {
            // Sampling centres avoids the edges, where stretching may round either way. With 256
            // rows shown on 384, rows 0, 1 and 2 are read at 0, 2 and 3: for row 1, 3 * 384 / 512
            // is 2.25, cut to 2.
            const int sx = (2 * x + 1) * width / (2 * columns);
            const int sy = (2 * y + 1) * height / (2 * kScreenHeight);
            // A line is 64 bytes whatever the number of columns, and the top bit is the leftmost
            // pixel: x = 9 is byte 1, mask 0x40.
            const bool on = machine.screenptr[y * 64 + x / 8] & (0x80 >> (x % 8));
            const bool shown = qGray(shot.pixel(sx, sy)) > 128;
            lit += on;
            if (on != shown)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
        }
    }
    // A machine that has drawn nothing would match a black view, so a blank buffer counts as a
    // failure.
    if (lit == 0) return ::testing::AssertionFailure() << "the frame buffer is blank";
    return ::testing::AssertionSuccess();
}

}  // namespace

// An accelerated start: the log holds the success lines and nothing else, the view is the 256
// lines stretched to 384, and no dialog has come up.
TEST_F(DesktopTest, StartsWithTitleClassClientAreaAndLog) {
    EXPECT_EQ(title(), "Zilvart emulátor");
    EXPECT_EQ(window_widget()->objectName().toStdString(), "ZilvartWindow");
    EXPECT_EQ(client(), QSize(512, 384));
    EXPECT_EQ(log(), sound_open_line() + kAcceleratedLog);
    EXPECT_EQ(g_bUseGDI, 0);
    EXPECT_EQ(g_rcViewport, (WinRect{0, 0, 512, 256}));
    EXPECT_EQ(g_rcScreen, (WinRect{0, 0, 512, 384}));
    EXPECT_TRUE(seen.empty());
}

// Compares the whole tree as one text, so an added, moved or renamed item, or a changed start-up
// state, shows up as a difference. The expected text must change together with the menu.
TEST_F(DesktopTest, MenuTreeFollowsTheTable) {
    EXPECT_EQ(menu_dump(), kExpectedMenu);
}

// The key a menu text names, read as a user reads it, is the key that runs the item: an
// accelerator, or F1, F2, F11, Pause or Escape, which the window keeps for itself.
TEST_F(DesktopTest, EveryKeyHintNamesTheKeyThatRunsItsItem) {
    // Maps the spelling used in the menu texts to key codes. A new hint needs an entry here, or
    // the check below stops on it.
    const std::map<std::string, unsigned> names = {
        {"F1", vk::F1},       {"F2", vk::F2},     {"F5", vk::F5}, {"F11", vk::F11},
        {"Home", vk::Home},   {"C", 'C'},         {"D", 'D'},     {"BACKSPACE", vk::Back},
        {"Pause", vk::Pause}, {"Esc", vk::Escape}};
    // Counted so that a menu that lost all its hints doesn't pass with nothing checked.
    int hints = 0;
    // A std::function rather than auto, because the lambda calls itself for popups. The ASSERTs in
    // it leave only the current call, not the whole test.
    std::function<void(const QMenu*)> check = [&](const QMenu* menu) {
        for (const QAction* a : menu->actions()) {
            if (a->menu()) check(a->menu());
            const std::string text = a->text().toStdString();
            const size_t tab = text.find('\t');
            if (a->isSeparator() || a->menu() || tab == std::string::npos) continue;
            SCOPED_TRACE(text);
            std::string hint = text.substr(tab + 1);
            // "ALT+F1" becomes alt with the hint "F1". The modifier must be kept apart, because F1
            // alone is a reserved key while Alt+F1 is an accelerator.
            const bool alt = hint.rfind("ALT+", 0) == 0;
            if (alt) hint.erase(0, 4);
            ASSERT_TRUE(names.count(hint)) << "a key this test does not know";
            const unsigned key = names.at(hint);
            const bool reserved = !alt && (key == vk::F1 || key == vk::F2 || key == vk::F11 ||
                                           key == vk::Pause || key == vk::Escape);
            // The two roles are looked up separately, so a key registered under the wrong role
            // isn't found even if its item is right.
            const MenuEntry* runs =
                menu_item_for_key(reserved ? KeyRole::Reserved : KeyRole::Accelerator, key, alt);
            ASSERT_NE(runs, nullptr);
            EXPECT_EQ(runs->id, a->data().toInt());
            ++hints;
        }
    };
    for (const QAction* top : window_widget()->menuBar()->actions()) check(top->menu());
    EXPECT_GT(hints, 0);
    // Alt+F3 runs the timer item, whose text names no key.
    const MenuEntry* timer = menu_item_for_key(KeyRole::Accelerator, vk::F3, true);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->id, cmd::Timer);
}

// The same frame buffer is checked on three geometries: stretched to 4:3, one to one on the plain
// path, and the left 256 columns only in the 32 column mode. Two frames after each switch let the
// new path draw before the view is grabbed.
TEST_F(DesktopTest, FramesRunAndArePresentedOnBothPaths) {
    run_frames(150);  // the ROM has printed its banner by now
    EXPECT_TRUE(view_matches_frame_buffer(512, 512, 384));
    trigger(cmd::PlainDisplay);
    run_frames(2);
    EXPECT_TRUE(view_matches_frame_buffer(512, 512, 256));
    trigger(cmd::Columns32);
    run_frames(2);
    EXPECT_EQ(client(), QSize(256, 256));
    EXPECT_TRUE(view_matches_frame_buffer(256, 256, 256));
}

// Makes each set-up step fail in turn. Whichever fails, the user gets one message, the log keeps
// the lines of the steps that succeeded, and the window comes up at the plain path's fixed size
// with the switch grayed.
TEST_F(DesktopTest, AcceleratedPathFailureFallsBackToThePlainPath) {
    struct Case {
        int step;
        const char* message;
        int good_lines;  // success lines logged before the failure
    };
    // Step 2 logs nothing when it succeeds, so failures at steps 2 and 3 both leave one success
    // line.
    const Case cases[] = {
        {1, "DirectDrawCreate FAILED", 0},        {2, "SetCooperativeLevel FAILED", 1},
        {3, "CreateSurface (primary) FAILED", 1}, {4, "CreateClipper FAILED", 2},
        {5, "CreateSurface (back) FAILED", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The fixture has already started the desktop, so it is taken down and the machine powered
        // on afresh for each case. The failing step has to be set before the start-up that is to
        // meet it.
        desktop_shutdown();
        machine_power_on();
        seen.clear();
        display_fail_at(c.step);
        ASSERT_TRUE(desktop_startup());
        settle();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Error");
        EXPECT_EQ(seen[0].text, c.message);
        const std::string all = kAcceleratedLog;
        size_t at = 0;
        // Moves just past the newline of each success line. With 2 good lines it ends behind
        // "CreateSurface (primary) success!", and with 0 it stays at the start and the cut is
        // empty.
        for (int i = 0; i < c.good_lines; ++i) at = all.find('\n', at) + 1;
        // The closing line has no line end, so the comparison also shows that nothing is logged
        // after it.
        EXPECT_EQ(log(), sound_open_line() + all.substr(0, at) + "DirectDraw Init failed!");
        EXPECT_EQ(g_bUseGDI, 1);
        EXPECT_FALSE(window_action(cmd::PlainDisplay)->isEnabled());
        EXPECT_EQ(client(), QSize(512, 256));
        // Equal minimum and maximum sizes are how the plain path keeps the window from being
        // resized.
        EXPECT_EQ(window_widget()->minimumSize(), window_widget()->maximumSize());
    }
}

// Goes to the plain path and back. The size limits must change with the path: one fixed size on
// the plain one, only a lower bound on the accelerated one.
TEST_F(DesktopTest, DisplaySwitchChangesPathAndLimits) {
    trigger(cmd::PlainDisplay);
    EXPECT_EQ(g_bUseGDI, 1);
    EXPECT_TRUE(checked(cmd::PlainDisplay));
    EXPECT_EQ(client(), QSize(512, 256));
    EXPECT_EQ(window_widget()->minimumSize(), window_widget()->maximumSize());

    trigger(cmd::PlainDisplay);
    EXPECT_EQ(g_bUseGDI, 0);
    EXPECT_FALSE(checked(cmd::PlainDisplay));
    EXPECT_EQ(client(), QSize(512, 384));
    // The limit is set on the window, so it has to include the menu bar for the view to keep 384
    // lines.
    EXPECT_EQ(window_widget()->minimumSize(), QSize(512, 384 + menu_height()));

    // Back to the accelerated path when it can't be set up: the plain path stays.
    trigger(cmd::PlainDisplay);
    // Step 5 is the last one, so this failure comes after the earlier steps have succeeded. The
    // plain path must still be whole afterwards.
    display_fail_at(5);
    trigger(cmd::PlainDisplay);
    EXPECT_EQ(g_bUseGDI, 1);
    EXPECT_TRUE(checked(cmd::PlainDisplay));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "CreateSurface (back) FAILED");
}

// Asks for sizes outside the limits and looks at what the view ends up with: the accelerated path
// stops at its minimum, while the plain path follows only the column mode.
TEST_F(DesktopTest, SizeLimitsOfEachPath) {
    QMainWindow* w = window_widget();
    w->resize(100, 100);
    settle();
    EXPECT_EQ(client(), QSize(512, 384));  // not smaller than the start-up size

    trigger(cmd::PlainDisplay);
    w->resize(900, 700);
    settle();
    EXPECT_EQ(client(), QSize(512, 256));  // fixed
    trigger(cmd::Columns32);
    EXPECT_EQ(client(), QSize(256, 256));
    EXPECT_EQ(g_rcViewport, (WinRect{0, 0, 256, 256}));
    trigger(cmd::Columns32);
    EXPECT_EQ(client(), QSize(512, 256));
}

// Changes the outer rectangle as a drag would. The window must work out which side moved, derive
// the other dimension at 4:3 and keep the opposite sides in place.
TEST_F(DesktopTest, DraggingKeepsTheClientAreaAt4To3) {
    QMainWindow* w = window_widget();
    const int mb = menu_height();
    // Outer height changes count one to one for the view, as the menu bar's height stays. A top
    // edge dragged up by 48 gives 432 lines, and 432 * 4 / 3 is a width of 576.
    struct Case {
        const char* what;
        int dx, dy, dw, dh;  // change of the outer rectangle
        QSize expected;
        bool keeps_left, keeps_top;  // else the right side, the bottom stay put
    };
    // Each case starts from a 512 x 384 client area, and stays on the offscreen
    // platform's 800 x 600 screen.
    const Case cases[] = {
        {"right edge: height from width", 0, 0, 128, 0, QSize(640, 480), true, true},
        {"bottom edge: width from height", 0, 0, 0, 96, QSize(640, 480), true, true},
        {"left edge moves the top", -128, 0, 128, 0, QSize(640, 480), false, false},
        {"top edge moves the left side", 0, -48, 0, 48, QSize(576, 432), false, false},
        {"bottom-right corner, width from height", 0, 0, 100, 48, QSize(576, 432), true, true},
        {"top-left corner", -100, -48, 100, 48, QSize(576, 432), false, false},
        {"right edge, height rounded down", 0, 0, 1, 0, QSize(513, 384), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the same start for each case, so that the result of one drag isn't the start of
        // the next.
        w->setGeometry(200, 120, 512, 384 + mb);
        settle();
        ASSERT_EQ(client(), QSize(512, 384));
        // Read back from the window instead of using the numbers asked for, since the changes and
        // the fixed sides are measured from where the window really is.
        const QRect before = w->geometry();
        w->setGeometry(before.x() + c.dx, before.y() + c.dy, before.width() + c.dw,
                       before.height() + c.dh);
        settle();
        EXPECT_EQ(client(), c.expected);
        const QRect after = w->geometry();
        // Only the side that was not dragged is compared. For a drag on the left, the right side
        // must stay, which means x has to move by the corrected width and not by the width asked
        // for.
        EXPECT_EQ(c.keeps_left ? after.left() : after.right(),
                  c.keeps_left ? before.left() : before.right());
        EXPECT_EQ(c.keeps_top ? after.top() : after.bottom(),
                  c.keeps_top ? before.top() : before.bottom());
        // The screen rectangle is cut down to multiples of 4 while the view is not: a 513 x 384
        // view gives a 512 x 384 rectangle.
        EXPECT_EQ(g_rcScreen, (WinRect{0, 0, c.expected.width() & ~3, c.expected.height() & ~3}));
    }
}

// Walks through pause and monitor as two separate states. The machine is active only when neither
// holds, and the monitor's title covers the pause's until the monitor is left.
TEST_F(DesktopTest, PauseAndMonitorStates) {
    struct Step {
        const char* what;
        unsigned key;  // the reserved key that does it (Qt key)
        const char* title;
        bool pause_checked, monitor_checked;
        int active;
    };
    // One continuous walk: each step starts from the state the one before it left, so steps can't
    // be reordered or dropped alone. The last step leaves the machine paused, which the menu part
    // below relies on.
    const Step steps[] = {
        {"pause", Qt::Key_Pause, "Zilvart - (Felfüggesztve)", true, false, 0},
        {"lift the pause", Qt::Key_Pause, "Zilvart - (Újraindítva)", false, false, 1},
        {"pause again", Qt::Key_Pause, "Zilvart - (Felfüggesztve)", true, false, 0},
        {"monitor while paused", Qt::Key_Escape, "Zilvart - (Monitor)", true, true, 0},
        {"leave it, still paused", Qt::Key_Escape, "Zilvart - (Felfüggesztve)", true, false, 0},
        {"lift the pause", Qt::Key_Pause, "Zilvart - (Újraindítva)", false, false, 1},
        {"monitor while running", Qt::Key_Escape, "Zilvart - (Monitor)", false, true, 0},
        {"pause inside the monitor changes nothing shown", Qt::Key_Pause, "Zilvart - (Monitor)",
         false, true, 0},
        {"leaving the monitor shows the pause", Qt::Key_Escape, "Zilvart - (Felfüggesztve)", true,
         false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        tap(static_cast<int>(s.key));
        settle();
        EXPECT_EQ(title(), s.title);
        EXPECT_EQ(checked(cmd::Pause), s.pause_checked);
        EXPECT_EQ(checked(cmd::Monitor), s.monitor_checked);
        EXPECT_EQ(g_bActive, s.active);
    }
    // The menu items do the same as the keys.
    trigger(cmd::Pause);
    // The walk ended in a pause, so this first use of the menu item lifts it.
    EXPECT_EQ(title(), "Zilvart - (Újraindítva)");
    trigger(cmd::Monitor);
    EXPECT_EQ(title(), "Zilvart - (Monitor)");
    EXPECT_TRUE(checked(cmd::Monitor));
}

// Entering the monitor must take effect in the same pass that handles the key, or the machine
// would run on past the address the monitor shows.
TEST_F(DesktopTest, NoFrameRunsWhilePausedOrAfterEnteringTheMonitor) {
    run_frames(1);
    const int32_t t = machine.z80_state.t_states;
    tap(Qt::Key_Escape);  // handled inside the next pass, which then runs no frame
    // A timer that is due at once gives the pass an event to handle, so it has no reason to wait
    // for one while the machine stands still.
    QTimer::singleShot(0, [] {});
    desktop_pass();
    EXPECT_EQ(machine.z80_state.t_states, t);
    EXPECT_EQ(monitor_addr, machine.z80_state.pc);
}

// Coming to the front makes the machine active again only if nothing else holds it: a pause
// outlasts a trip to the background.
TEST_F(DesktopTest, ActivationFollowsPauseAndMonitor) {
    app_activated(false);
    EXPECT_EQ(g_bActive, 0);
    app_activated(true);
    EXPECT_EQ(g_bActive, 1);
    trigger(cmd::Pause);
    app_activated(false);
    app_activated(true);
    EXPECT_EQ(g_bActive, 0);
}

// Whether the machine runs depends on three things at once: the window's activation, the
// background option and the pause. Each is changed here with the others held.
TEST_F(DesktopTest, TheMachineStopsInTheBackgroundUnlessTheOptionLetsItRun) {
    const std::string speed = "Zilvart - 3.0 Mhz (  100%)";
    // A recognisable title, so that the checks below can tell the old title being put back from a
    // new one being written.
    window_set_title(speed);
    app_activated(false);
    EXPECT_EQ(g_bActive, 0);
    EXPECT_EQ(title(), "Zilvart - (Háttérben megállítva)");
    app_activated(true);
    EXPECT_EQ(g_bActive, 1);
    EXPECT_EQ(title(), speed) << "back at the front the machine goes on: nothing restarted";

    trigger(cmd::RunInBackground);
    EXPECT_TRUE(checked(cmd::RunInBackground));
    app_activated(false);
    EXPECT_EQ(g_bActive, 1);
    EXPECT_EQ(title(), speed);
    // Taken while the window is behind, so any difference comes from frames run there.
    const int32_t t = machine.z80_state.t_states;
    run_frames(2);
    EXPECT_NE(machine.z80_state.t_states, t) << "frames run behind another program";
    // A pause still holds it.
    trigger(cmd::Pause);
    EXPECT_EQ(g_bActive, 0);
    trigger(cmd::Pause);
    EXPECT_EQ(g_bActive, 1);
    // Switched off while behind, the machine stops there and then.
    trigger(cmd::RunInBackground);
    // No activation event comes between the option and this check, so the option itself has to
    // work out the state again.
    EXPECT_EQ(g_bActive, 0);
    EXPECT_EQ(title(), "Zilvart - (Háttérben megállítva)");
    app_activated(true);
    EXPECT_EQ(g_bActive, 1);
}

// Quitting, the cold restart and another RAM each lose BASIC's program; with the option
// on, the user is asked first, and only when there is a program to lose.
TEST_F(DesktopTest, WithTheOptionOnLosingTheProgramIsAskedFirst) {
    // The action to try, and a test of whether it has really happened. That test must be false
    // after No and true after Yes.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<bool()> done;
    };
    // The order matters. The machine starts with 64 KB, so 16 KB is tried first, and the 64 KB
    // case is then a real change whose test is false to begin with.
    const Case cases[] = {
        {"cold restart", [this] { trigger(cmd::ColdRestart); },
         [] { return !controls_program_in_memory(); }},
        {"16 KB RAM", [this] { trigger(cmd::Ram16); },
         [] { return machine.ram_mask == kRamMask16K; }},
        {"64 KB RAM", [this] { trigger(cmd::Ram64); },
         [] { return machine.ram_mask == kRamMask64K; }},
        // Last: it ends the run.
        {"quit",
         [] {
             window_widget()->close();
             settle();
         },
         [] { return desktop_quit_requested(); }},
    };
    // Typing takes machine time, so frames are run until it is finished, with a limit of 3000 so
    // that a stuck machine fails instead of hanging. The extra 5 frames let the machine take in
    // the last line.
    const auto type_a_program = [] {
        ASSERT_TRUE(typing_begin("10 PRINT 1\n", nullptr));
        for (int i = 0; i < 3000 && typing_busy(); ++i) run_frames(1);
        run_frames(5);
        ASSERT_TRUE(controls_program_in_memory());
    };
    // Builds an answer for the next dialog. It is handed over before the action, because the box
    // is modal and the action doesn't return until it is answered.
    const auto answer = [](QMessageBox::StandardButton b) {
        return [b](QDialog& d) { qobject_cast<QMessageBox*>(&d)->button(b)->click(); };
    };
    trigger(cmd::AskBeforeLosing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the counts 1 after No and 2 after Yes are that case's own. The
        // program is typed again because the previous case ended by losing it.
        seen.clear();
        type_a_program();
        then(answer(QMessageBox::No));
        c.act();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Zilvart");
        EXPECT_NE(seen[0].text.find("program"), std::string::npos) << seen[0].text;
        // Checked together with the program itself: a No must stop the action and not just close
        // the box.
        EXPECT_FALSE(c.done()) << "kept after Nem";
        EXPECT_TRUE(controls_program_in_memory());
        // The time the box was up is neither caught up nor counted in the speed.
        EXPECT_EQ(pacer.g_Ticks, 0u) << "the frame clock starts again after the box";
        then(answer(QMessageBox::Yes));
        c.act();
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_TRUE(c.done()) << "done after Igen";
    }
}

// The two ways in which no question comes up: the option is on but there is no program, then there
// is a program but the option is off. The command is a toggle, so the second use switches it off.
TEST_F(DesktopTest, WithoutAProgramOrWithTheOptionOffNothingIsAsked) {
    trigger(cmd::AskBeforeLosing);
    trigger(cmd::ColdRestart);
    EXPECT_TRUE(seen.empty()) << "no program yet";
    trigger(cmd::AskBeforeLosing);
    ASSERT_TRUE(typing_begin("10 PRINT 1\n", nullptr));
    for (int i = 0; i < 3000 && typing_busy(); ++i) run_frames(1);
    run_frames(5);
    ASSERT_TRUE(controls_program_in_memory());
    trigger(cmd::ColdRestart);
    EXPECT_TRUE(seen.empty()) << "the option is off";
    EXPECT_FALSE(controls_program_in_memory());
}

// Accelerators are held back while the machine is paused or in the monitor, but the same commands
// stay open through the menu.
TEST_F(DesktopTest, AcceleratorsOnlyWhileRunningMenuItemsAlways) {
    struct Accel {
        const char* what;
        int qt_key;
        Qt::KeyboardModifiers mods;
        std::function<int()> state;
    };
    // Both commands are toggles whose state can be read back, so a press that was ignored shows as
    // an unchanged value.
    const Accel accels[] = {
        {"F5 play/record", Qt::Key_F5, Qt::NoModifier, [] { return machine.loading; }},
        {"Alt+F3 timer", Qt::Key_F3, Qt::AltModifier, [] { return g_Timer; }},
    };
    for (const Accel& a : accels) {
        SCOPED_TRACE(a.what);
        const int before = a.state();
        // Two presses bring the state back to where it was, which shows that the key works here
        // and gives the paused checks a known value.
        tap(a.qt_key, 0, a.mods);
        EXPECT_NE(a.state(), before);
        tap(a.qt_key, 0, a.mods);
        EXPECT_EQ(a.state(), before);

        tap(Qt::Key_Pause);
        tap(a.qt_key, 0, a.mods);
        EXPECT_EQ(a.state(), before) << "paused";
        // Enters the monitor with the pause still on. Escape then leaves it and Pause lifts the
        // pause, in that order, so the next accelerator starts with a running machine.
        tap(Qt::Key_Escape);
        tap(a.qt_key, 0, a.mods);
        EXPECT_EQ(a.state(), before) << "monitor";
        tap(Qt::Key_Escape);
        tap(Qt::Key_Pause);
        ASSERT_EQ(g_bActive, 1);
    }
    // The menu works while paused.
    tap(Qt::Key_Pause);
    trigger(cmd::PlayRecord);
    EXPECT_EQ(machine.loading, 1);
    EXPECT_TRUE(checked(cmd::PlayRecord));

    // Alt+D asks for a tape image only while running.
    tap(Qt::Key_D, 0, Qt::AltModifier);
    EXPECT_TRUE(seen.empty());
    // Lifts the pause set before the menu check. The same Alt+D now opens the dialog it didn't
    // open a moment ago.
    tap(Qt::Key_Pause);
    tap(Qt::Key_D, 0, Qt::AltModifier);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "ZTP kazettaállomány csatolása...");
    // Alt+F1 restarts the processor; it is no F1 reset.
    machine.z80_state.pc = 0x1234;
    tap(Qt::Key_F1, 0, Qt::AltModifier);
    // A restart sets the program counter to 0 at once. A reset would leave it alone and raise the
    // NMI request, so the two checks tell the commands apart.
    EXPECT_EQ(machine.z80_state.pc, 0);
    EXPECT_EQ(machine.z80_state.nmi_request, 0);
}

// With the monitor closed, the navigation keys leave its address alone, F1 is the machine's reset
// and F2 saves a picture.
TEST_F(DesktopTest, ReservedKeysOutsideTheMonitor) {
    // An address set by hand, so that a key that reached the monitor would show as a change.
    monitor_addr = 0x4000;
    for (int k : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return})
        tap(k);
    EXPECT_EQ(monitor_addr, 0x4000);  // the monitor keys do nothing here

    // Set beforehand because a reset has to clear it as well as raise the request. At its usual 0
    // the second check would prove nothing.
    machine.z80_state.nmi_taken = 1;
    tap(Qt::Key_F1);
    EXPECT_EQ(machine.z80_state.nmi_request, 1);
    EXPECT_EQ(machine.z80_state.nmi_taken, 0);

    // F2 keeps the picture as the window shows it, 4:3, not the frame buffer's 512 x 256.
    tap(Qt::Key_F2);
    ASSERT_TRUE(std::filesystem::exists(file("zilvart0000.png")));
    std::ifstream png(file("zilvart0000.png"), std::ios::binary);
    // 24 bytes reach to the end of a PNG's width and height: 8 of signature, 8 of chunk length and
    // type, then two big-endian numbers at 16 and 20.
    std::array<unsigned char, 24> head{};
    png.read(reinterpret_cast<char*>(head.data()), head.size());
    const auto be32 = [&head](int at) {
        return uint32_t{head[at]} << 24 | uint32_t{head[at + 1]} << 16 |
               uint32_t{head[at + 2]} << 8 | head[at + 3];
    };
    // Checks the ratio without fixing a size: 512 x 384 gives 1536 on both sides, while 512 x 256
    // would give 1536 against 1024.
    EXPECT_EQ(be32(16) * 3, be32(20) * 4) << be32(16) << " x " << be32(20);
    tap(Qt::Key_F2);
    EXPECT_TRUE(std::filesystem::exists(file("zilvart0001.png"))) << "the next number";
}

// In the monitor the same keys move and step through the code. F1 and F2 choose a page there
// instead of resetting and saving.
TEST_F(DesktopTest, ReservedKeysInTheMonitor) {
    // An instruction of one byte and 4 T-states makes the expected numbers plain: a step down
    // moves by 1, as a step up by one byte does.
    for (int a = 0x4000; a < 0x4100; ++a) machine.memory[a] = 0x00;  // nop
    machine.z80_state.pc = 0x4000;
    tap(Qt::Key_Escape);
    ASSERT_EQ(g_bDebug, 1);
    EXPECT_EQ(monitor_addr, 0x4000);
    const int rows = monitor_rows();
    // With more than two rows, a page can't be mistaken for a single line or for no move.
    ASSERT_GT(rows, 2);

    struct Case {
        const char* what;
        int qt_key;
        int move;
    };
    const Case cases[] = {
        {"Down: one instruction", Qt::Key_Down, 1},
        {"Up: one byte", Qt::Key_Up, -1},
        {"Page Down: a byte per row", Qt::Key_PageDown, rows},
        {"Page Up", Qt::Key_PageUp, -rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = monitor_addr;
        tap(c.qt_key);
        // Addresses are 16 bits wide, so a move past either end wraps around.
        EXPECT_EQ(monitor_addr, (before + c.move) & 0xFFFF);
    }

    // Enter steps one instruction and follows the program counter.
    const int32_t t = machine.z80_state.t_states;
    tap(Qt::Key_Return);
    EXPECT_EQ(machine.z80_state.pc, 0x4001);
    // The cost of one NOP, so exactly one instruction ran and no frame with it.
    EXPECT_EQ(machine.z80_state.t_states - t, 4);
    EXPECT_EQ(monitor_addr, 0x4001);

    // F2 shows the dump page, F1 the disassembly again; neither resets or saves.
    tap(Qt::Key_F2);
    EXPECT_EQ(monitor_page, 1);
    tap(Qt::Key_F1);
    EXPECT_EQ(monitor_page, 0);
    EXPECT_EQ(machine.z80_state.nmi_request, 0);
    EXPECT_FALSE(std::filesystem::exists(file("zilvart0000.png")));

    // The wheel: a notch towards the user is 30 lines forward; outside, nothing.
    const auto wheel = [](int delta, int sideways = 0) {
        // The amount goes in as an angle, vertical in y and sideways in x. The pixel distance is
        // left empty, so the view has only the angle to go by.
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(sideways, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window_view(), &e);
    };
    // A notch is 120 units and moves 30 lines, so 4 units are one line. The NOPs make each line
    // one byte.
    wheel(-120);
    EXPECT_EQ(monitor_addr, 0x4001 + 30);
    // A sideways scroll does not page; steps short of a line add up to lines.
    wheel(0, 120);
    EXPECT_EQ(monitor_addr, 0x4001 + 30);
    wheel(-2);
    EXPECT_EQ(monitor_addr, 0x4001 + 30);
    wheel(-2);
    // -2 and -2 add up to -4, which is one line. The remainder has to be kept between events, or a
    // slow scroll would never move.
    EXPECT_EQ(monitor_addr, 0x4001 + 31);
    wheel(1);
    wheel(3);
    // 1 and 3 make one line in the other direction.
    EXPECT_EQ(monitor_addr, 0x4001 + 30);
    wheel(240);
    // 240 units are 60 lines back, one byte each, which leads to 0x3FE3, below the NOPs.
    EXPECT_EQ(monitor_addr, 0x4001 + 30 - 60);
    tap(Qt::Key_Escape);
    const int here = monitor_addr;
    wheel(-120);
    EXPECT_EQ(monitor_addr, here);
}

// Backspace in the monitor goes back an instruction and Enter forward again through the
// past; the Gép menu's item goes back a second while running; with nothing kept the
// title says so and nothing changes.
TEST_F(DesktopTest, GoingBackInTheMonitorAndWhileRunning) {
    // Gives the history something to keep before the monitor is entered.
    run_frames(60);
    tap(Qt::Key_Escape);
    ASSERT_EQ(g_bDebug, 1);
    // A full copy, because going back must restore the memory as well as the processor.
    const Machine entered = machine;
    for (int i = 0; i < 3; ++i) tap(Qt::Key_Return);
    EXPECT_NE(machine.z80_state.t_states, entered.z80_state.t_states);
    for (int i = 0; i < 3; ++i) tap(Qt::Key_Backspace);
    EXPECT_EQ(machine.z80_state.t_states, entered.z80_state.t_states);
    EXPECT_EQ(machine.z80_state.pc, entered.z80_state.pc);
    EXPECT_EQ(monitor_addr, entered.z80_state.pc) << "the view follows";
    EXPECT_TRUE(machine.memory == entered.memory);
    // One step more than was taken forward, so it has to come from the frames run before the
    // monitor was entered.
    tap(Qt::Key_Backspace);
    EXPECT_TRUE(t_before(machine.z80_state.t_states, entered.z80_state.t_states))
        << "into the last frame";
    // Forward from there must lead to the very state the monitor was entered in, not to a new run
    // that only resembles it.
    tap(Qt::Key_Return);
    EXPECT_EQ(machine.z80_state.t_states, entered.z80_state.t_states);
    EXPECT_TRUE(machine.memory == entered.memory);

    tap(Qt::Key_Escape);
    ASSERT_EQ(g_bDebug, 0);
    run_frames(60);
    // Unsigned, so the difference below is right even if the counter has wrapped in between.
    const auto before = static_cast<uint32_t>(machine.z80_state.t_states);
    trigger(cmd::StepBack);
    // A second is 3,000,000 T-states at 3 MHz, and a 50 Hz frame is 60,000 of them. The 60 frames
    // run above are 3,600,000, enough to go back through. The upper limit allows the landing point
    // to be a frame or so early.
    EXPECT_GE(before - static_cast<uint32_t>(machine.z80_state.t_states), 3'000'000u);
    EXPECT_LT(before - static_cast<uint32_t>(machine.z80_state.t_states), 3'100'000u);

    history_set_enabled(false);
    trigger(cmd::StepBack);
    EXPECT_EQ(title(), "Zilvart - (Nincs korábbi állapot)");
    tap(Qt::Key_Escape);
    const int32_t t = machine.z80_state.t_states;
    tap(Qt::Key_Backspace);
    EXPECT_EQ(machine.z80_state.t_states, t);
    EXPECT_EQ(title(), "Zilvart - (Nincs korábbi állapot)");
    // Switched on again, as it was when the test began, so that the setting doesn't carry over.
    history_set_enabled(true);
}

// Reset (F1) marks the past as every other change from outside does: going back across
// it, also after a run the monitor stepped out of, replays the past as it went.
TEST_F(DesktopTest, GoingBackAcrossAStepOutAndAResetReplaysThePast) {
    run_frames(120);
    // An endless loop that prints without line ends keeps the ROM busy, so the monitor breaks in
    // somewhere inside running code.
    typing_begin("10 PRINT 1;\n20 GOTO 10\nRUN\n", nullptr);
    for (int i = 0; i < 500 && typing_busy(); ++i) run_frames(1);
    run_frames(20);
    tap(Qt::Key_Escape);
    ASSERT_EQ(g_bDebug, 1);
    tap(Qt::Key_F8);
    // The step out lets the machine run until it returns, which may take several frames or not
    // happen within 50. The next line therefore leaves the monitor only if it has come back.
    for (int i = 0; i < 50 && !g_bDebug; ++i) run_frames(1);
    if (g_bDebug) tap(Qt::Key_Escape);
    ASSERT_EQ(g_bDebug, 0);
    run_frames(20);
    tap(Qt::Key_F1);  // Break
    run_frames(5);
    // A step back replays from the state kept last: at the Reset, not before it.
    tap(Qt::Key_Escape);
    const auto before = static_cast<uint32_t>(machine.z80_state.t_states);
    tap(Qt::Key_Backspace);
    // Going back sets another title when it fails, so the plain monitor title means that the
    // replay worked.
    EXPECT_EQ(title(), "Zilvart - (Monitor)");
    EXPECT_NE(static_cast<uint32_t>(machine.z80_state.t_states), before);
    tap(Qt::Key_Escape);
    run_frames(60);
    trigger(cmd::StepBack);
    // This is the title for a past that doesn't replay to the state it should, which is the
    // failure this test is after.
    EXPECT_NE(title(), "Zilvart - (A múlt nem játszható vissza)");
}

// The monitor must take its colours from the widget's palette, so that it can be read under any
// desktop theme.
TEST_F(DesktopTest, MonitorIsDrawnInTheWindowColours) {
    machine.z80_state.pc = 0x4000;
    tap(Qt::Key_Escape);
    const QImage shot = window_view()->grab().toImage();
    const QRgb base = window_view()->palette().color(QPalette::Base).rgb();
    const QRgb text = window_view()->palette().color(QPalette::Text).rgb();
    const int h = host_monitor_font().height;
    int text_pixels = 0;
    // Any pixel that isn't background counts, because smoothed glyph edges have colours between
    // the two.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 200; ++x) text_pixels += shot.pixel(x, y) != base;
    EXPECT_GT(text_pixels, 50) << "the register row";
    // The rule is the last pixel line of the second text row, so its place follows the font's
    // height.
    EXPECT_EQ(shot.pixel(300, 2 * h - 1), text) << "the rule under the registers";
}

// The monitor counts how many bytes fit on a line from the font's cell width. If glyphs were wider
// than that, the end of each line would run over the edge.
TEST_F(DesktopTest, DumpLinesFitTheCellsTheyAreMeasuredIn) {
    for (int a = 0x4000; a < 0x4400; ++a) machine.memory[a] = 'W';  // the widest character
    tap(Qt::Key_Escape);
    // Set after Escape, because entering the monitor moves the address to the program counter.
    monitor_addr = 0x4000;
    tap(Qt::Key_F2);
    const QImage shot = window_view()->grab().toImage();
    const QRgb base = window_view()->palette().color(QPalette::Base).rgb();
    const HostFontMetrics font = host_monitor_font();
    const int columns = (shot.width() - 8) / font.width;
    // Repeats the layout's own sum: 4 bytes for every 16 columns, 8 cells in front and 4 for each
    // byte. For a 512 pixel view with an 8 pixel cell that is 63 columns, 12 bytes and 56 cells,
    // so the line ends at 448.
    const int line_end = (8 + 4 * (4 * (columns / 16))) * font.width;  // past the last cell
    ASSERT_LE(line_end, shot.width());
    int rightmost = -1;
    for (int y = 0; y < font.height; ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != base) rightmost = std::max(rightmost, x);
    // The glyphs may be narrower than their cells, never wider: the line ends inside
    // the cells counted for it, not cut off at the window's edge.
    EXPECT_GT(rightmost, line_end * 3 / 4) << "the line is drawn";
    // An upper bound from the cells, together with the lower bound above, so that an empty or
    // shortened line doesn't pass as one that fits.
    EXPECT_LT(rightmost, line_end) << "cell " << font.width << ", view " << shot.width();
}

// The blocks run in order on one machine and some use what an earlier one left. The exit comes
// last because it ends the run.
TEST_F(DesktopTest, MachineCommands) {
    {
        SCOPED_TRACE("105 reset raises the NMI only");
        machine.z80_state.nmi_taken = 1;
        machine.z80_state.pc = 0x1234;
        trigger(cmd::Reset);
        EXPECT_EQ(machine.z80_state.nmi_request, 1);
        EXPECT_EQ(machine.z80_state.nmi_taken, 0);
        // The command only makes the request; the jump waits until the processor runs and takes
        // it.
        EXPECT_EQ(machine.z80_state.pc, 0x1234);
    }
    {
        SCOPED_TRACE("109 restart resets the processor, keeps memory");
        // A mark in RAM that a restart must keep. The cold restart in the next block must then
        // clear it.
        machine.memory[0x5000] = 0xA5;
        trigger(cmd::Restart);
        EXPECT_EQ(machine.z80_state.pc, 0);
        EXPECT_EQ(machine.memory[0x5000], 0xA5);
    }
    {
        SCOPED_TRACE("131 cold restart also clears RAM and restores the character set");
        machine.own_charset = true;
        machine.z80_state.pc = 0x1234;
        trigger(cmd::ColdRestart);
        EXPECT_EQ(machine.z80_state.pc, 0);
        EXPECT_EQ(machine.memory[0x5000], 0);
        // Looks at which table the video uses, so the flag set above must have been undone too.
        EXPECT_EQ(video_charset(), ZV4chrg.data());
    }
    {
        SCOPED_TRACE("134 and 136 RAM size");
        // The cold restart cleared the mark, so it is written again to show that a change of RAM
        // size clears memory as well.
        machine.memory[0x5000] = 0xA5;
        trigger(cmd::Ram16);
        EXPECT_EQ(machine.ram_mask, kRamMask16K);
        EXPECT_TRUE(checked(cmd::Ram16));
        EXPECT_FALSE(checked(cmd::Ram64));
        EXPECT_EQ(machine.memory[0x5000], 0);
        trigger(cmd::Ram64);
        EXPECT_EQ(machine.ram_mask, kRamMask64K);
        EXPECT_FALSE(checked(cmd::Ram16));
        EXPECT_TRUE(checked(cmd::Ram64));
    }
    {
        SCOPED_TRACE("options");
        // Each option toggles, and both the variable and the check mark are looked at, since
        // either could be left behind.
        trigger(cmd::Timer);
        EXPECT_EQ(g_Timer, 0);
        EXPECT_FALSE(checked(cmd::Timer));
        trigger(cmd::Sound);
        EXPECT_EQ(g_bSound, 0);
        EXPECT_FALSE(checked(cmd::Sound));
        trigger(cmd::Sound);
        EXPECT_EQ(g_bSound, 1);
        EXPECT_TRUE(checked(cmd::Sound));
        trigger(cmd::Columns32);
        EXPECT_EQ(machine.single_dotclk, 1);
        EXPECT_TRUE(checked(cmd::Columns32));
        EXPECT_EQ(g_rcViewport, (WinRect{0, 0, 256, 256}));
    }
    {
        SCOPED_TRACE("112 saves the picture, also from the monitor");
        trigger(cmd::Monitor);
        trigger(cmd::SavePicture);
        EXPECT_TRUE(std::filesystem::exists(file("zilvart0000.png")));
        trigger(cmd::Monitor);
    }
    {
        SCOPED_TRACE("102 closes the window");
        EXPECT_FALSE(desktop_quit_requested());
        trigger(cmd::Exit);
        EXPECT_TRUE(desktop_quit_requested());
        // Once the quit is requested a pass returns false, which is what ends the main loop.
        EXPECT_FALSE(desktop_pass());
    }
}

// Follows a tape image and a WAV recording from opening to closing. The file is chosen before each
// command, since the command itself waits for its dialog.
TEST_F(DesktopTest, TapeCommands) {
    write_file("t.ztp", {0x5A, 0xC3});
    then_choose(file("t.ztp"));
    trigger(cmd::AttachZtp);
    EXPECT_EQ(tape_load_byte(), 0x5A);
    trigger(cmd::Rewind);
    // The first byte again, not the 0xC3 that would come next, so the rewind went back to the
    // start.
    EXPECT_EQ(tape_load_byte(), 0x5A);
    // Closing the tape image detaches it; later reads find no tape.
    trigger(cmd::DetachZtp);
    EXPECT_EQ(tape_load_byte(), 0);

    then_choose(file("rec"));
    trigger(cmd::CreateWav);
    // The recording is written under a .part name and gets its own name only on closing. The
    // extension is added to the name the user typed.
    EXPECT_TRUE(std::filesystem::exists(file("rec.wav.part")));
    // A leftover value that closing must clear, or the next recording would start from this one's
    // time.
    machine.z80_state.wav_next_sample = 5;
    trigger(cmd::CloseWav);
    EXPECT_EQ(machine.z80_state.wav_next_sample, 0);
    // No signal was recorded, so the file is just the 44 byte header.
    EXPECT_EQ(std::filesystem::file_size(file("rec.wav")), 44u);
}

// Leaving the program with a recording open must do what closing it does: write the sizes that are
// known only at the end and give the file its name.
TEST_F(DesktopTest, RecordingOpenAtExitIsClosedWithItsSizes) {
    then_choose(file("open"));
    trigger(cmd::CreateWav);
    trigger(cmd::PlayRecord);
    // The first call gives the starting time and level; the second, at a later time, marks how
    // long that level lasted.
    tape_save_wav(0, 0);
    tape_save_wav(300'000, 1);  // 0.1 s of signal at 3 MHz
    desktop_shutdown();
    std::ifstream f(file("open.wav"), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
    ASSERT_GT(bytes.size(), 44u);
    const auto le32 = [&](size_t at) {
        return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
               uint32_t{bytes[at + 3]} << 24;
    };
    // The RIFF size at 4 leaves out the first 8 bytes of the file, and the data size at 40 leaves
    // out the whole header of 44.
    EXPECT_EQ(le32(4), bytes.size() - 8);
    EXPECT_EQ(le32(40), bytes.size() - 44);
    ASSERT_TRUE(desktop_startup());  // for TearDown
}

// The machine's SAVE asks for a file; cancelled, the machine says nothing was recorded.
TEST_F(DesktopTest, ATapeSaveWhoseDialogIsCancelledIsNotRecorded) {
    run_frames(100);
    ASSERT_TRUE(typing_begin("SAVE \"X\"\n", nullptr));
    bool asked = false;
    then([&](QDialog& d) {
        asked = true;
        d.reject();
    });
    // Both outcomes end in "tve", so the wait stops at either message and the checks below decide
    // which one it was. The limit of 300 frames ends it if neither comes.
    for (int i = 0; i < 300 && typing_screen_text().find("tve") == std::string::npos; ++i)
        run_frames(1);
    EXPECT_TRUE(asked);
    EXPECT_NE(typing_screen_text().find("Nincs rögzítve"), std::string::npos)
        << typing_screen_text();
    // The capital letter and the colon belong to the success message only, so this can't match the
    // text found just above.
    EXPECT_EQ(typing_screen_text().find("Rögzítve:"), std::string::npos);
}

// SIGTERM (as SIGINT and SIGHUP) with a dialog up: the dialog closes, the loop ends,
// and the shutdown puts the recording in place with its sizes.
class StopSignalTest : public DesktopTest {
  protected:
    // The handlers have to be in place before the desktop starts, so the usual set-up comes
    // second.
    void SetUp() override {
        stop_signals_install();  // as main does before start-up
        DesktopTest::SetUp();
    }
};

// The signal arrives while a modal dialog runs its own event loop, so closing the dialog is part
// of stopping. The file must come out as it does on a normal exit.
TEST_F(StopSignalTest, ASignalEndsTheProgramWithTheRecordingClosed) {
    then_choose(file("sig"));
    trigger(cmd::CreateWav);
    trigger(cmd::PlayRecord);
    tape_save_wav(0, 0);
    tape_save_wav(300'000, 1);
    bool left_open = false;
    then([&](QDialog& d) {
        ::raise(SIGTERM);
        // The timer belongs to the dialog and goes away with it. It fires only if the signal left
        // the box open, and then frees the test and records the failure.
        QTimer::singleShot(2000, &d, [&] {  // should the signal not close it
            left_open = true;
            d.reject();
        });
    });
    // Returns only when the dialog is closed, so the checks after it see the state the signal
    // left.
    trigger(cmd::About);
    EXPECT_FALSE(left_open);
    EXPECT_EQ(stop_signal_caught(), SIGTERM);
    EXPECT_TRUE(desktop_quit_requested());
    EXPECT_FALSE(desktop_pass());
    desktop_shutdown();
    std::ifstream f(file("sig.wav"), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
    ASSERT_GT(bytes.size(), 44u);
    // Three of the four size bytes are enough for a recording this short, and keep the sum within
    // an int.
    EXPECT_EQ(bytes[40] | bytes[41] << 8 | bytes[42] << 16, static_cast<int>(bytes.size()) - 44);
    EXPECT_FALSE(std::filesystem::exists(file("sig.wav.part")));
    ASSERT_TRUE(desktop_startup());  // for TearDown
}

// While a menu is open the key releases go to the menu and not to the machine. The machine
// therefore stands still, and the keys held before are let go so that none stays stuck.
TEST_F(DesktopTest, MenuLoopStopsTheMachineAndReleasesKeys) {
    run_frames(1);
    key(true, Qt::Key_A, 38 + 0);  // X key code of A
    // Row 8 with bit 1 clear is A held down, the state the menu has to end.
    ASSERT_EQ(matrix_row(8), 0xFD);

    QMenu* file_menu = window_widget()->menuBar()->actions().front()->menu();
    // popup returns at once, unlike exec, so the test can look at the machine while the menu is
    // open.
    file_menu->popup(QPoint(0, 0));
    settle();
    ASSERT_TRUE(in_menu_loop());
    const int32_t t = machine.z80_state.t_states;
    QTimer::singleShot(0, [] {});
    desktop_pass();
    EXPECT_EQ(machine.z80_state.t_states, t) << "no frame while the menu is open";

    file_menu->hide();
    settle();
    EXPECT_FALSE(in_menu_loop());
    // No release of A was ever sent, so it is the menu that let the key go.
    EXPECT_EQ(matrix_row(8), 0xFF) << "keys read as up after the menu";
    run_frames(1);
    EXPECT_NE(machine.z80_state.t_states, t);
}
