#include "desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QTranslator>
#include <chrono>
#include <cstdio>

#include "recording.h"
#if defined(_WIN32)
#include <io.h>
#define dup _dup
#define write _write
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include "commands.h"
#include "debugger.h"
#include "display.h"
#include "fast_load.h"
#include "frame.h"
#include "gdb_server.h"
#include "host.h"
#include "icon.h"
#include "keymap.h"
#include "layout.h"
#include "logfile.h"
#include "menu.h"
#include "settings.h"
#include "sound.h"
#include "stop_signal.h"
#include "tape.h"
#include "transfer.h"
#include "typing.h"
#include "window.h"

int g_bActive = 1;
int g_bPaused = 0;
int g_bDebug = 0;
int g_bUseGDI = 0;

namespace {

bool quit = false;
int console_fd = -1;  // the standard error the program was started with

// Qt's own warnings stay on the console: the log holds the program's lines only.
void to_console(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (console_fd < 0) return;
    const QByteArray line = message.toLocal8Bit() + '\n';
    [[maybe_unused]] const auto written =
        ::write(console_fd, line.constData(), static_cast<unsigned>(line.size()));
}

// Qt's own texts (file dialogs, standard buttons) in the program's language, whatever
// the user's locale; without the catalogue they stay English.
void speak_hungarian() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    auto* qt = new QTranslator(qApp);
    if (qt->load(QStringLiteral("qtbase_hu"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}

bool running() {
    return g_bActive && !in_menu_loop();
}

// A tape loading or typed text waiting: frames back to back, unpaced and silent, for
// this long before the window's events are looked at again.
constexpr auto kFastBurst = std::chrono::milliseconds(15);
bool fast_loading = false;

void run_frame() {
    keys_frame();
    typing_frame();
    report_typing_failure();
    recording_before_frame();
    frame_emulate();
}

// The frames of a burst: the pacing and the sound are off only around them, so every
// command and setting sees them as the user left them.
void run_fast_frames() {
    const int timer = g_Timer, sound = g_bSound;
    g_Timer = 0;
    g_bSound = 0;
    const auto until = std::chrono::steady_clock::now() + kFastBurst;
    do {
        run_frame();
        fast_loading = fast_load_wanted();
    } while (fast_loading && running() && !debugger_active() &&
             std::chrono::steady_clock::now() < until);
    g_Timer = timer;
    g_bSound = sound;
    if (!fast_loading) {
        // Back to real time: a fresh deadline, and no sound queued from before.
        sound_reset();
        frame_clock_reset();
    }
}

// A stop signal (once main has installed them) closes whatever dialog is up and ends
// the loop, so the shutdown closes the files.
void watch_stop_signals() {
    if (stop_signal_fd() < 0) return;
    auto* notifier = new QSocketNotifier(stop_signal_fd(), QSocketNotifier::Read, window_widget());
    QObject::connect(notifier, &QSocketNotifier::activated, window_widget(), [] {
        char drained[16];
        while (::read(stop_signal_fd(), drained, sizeof drained) > 0) {
        }
        desktop_request_quit();
        while (QWidget* modal = QApplication::activeModalWidget()) {
            if (!modal->close()) break;
        }
    });
}

}  // namespace

bool desktop_startup() {
    quit = false;
    g_bActive = 1;
    g_bPaused = 0;
    g_bDebug = 0;
    g_bUseGDI = 0;
    // The window system's class: its name (the second half of the X11 WM_CLASS), the
    // desktop entry it belongs to, and its icon.
    QCoreApplication::setApplicationName(QString::fromLatin1(kWindowClassName));
    QGuiApplication::setDesktopFileName(QStringLiteral("zilvart"));
    QApplication::setWindowIcon(zilvart_icon());
    speak_hungarian();
    commands_startup();
    if (!window_create()) return false;
    app_activated(true);  // as the machine starts: running
    drops_reset();

    std::fflush(stderr);
    if (console_fd < 0) console_fd = ::dup(STDERR_FILENO);
    qInstallMessageHandler(to_console);
    log_open();
    frame_startup();
    window_place();
    // The native window exists before it is shown, for the display's set-up: the window
    // is shown once the size it had last is applied. A window shown first and sized
    // after could be put back to its first size when the window manager answered late.
    window_widget()->winId();
    if (InitSurfaces() != 0) {
        host_log("DirectDraw Init failed!");
        g_bUseGDI = 1;
        window_gray(cmd::PlainDisplay);
    }

    // The layout is read again whenever the program comes to the front: it may have
    // been changed meanwhile.
    layout_refresh();
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, window_widget(),
                     [](Qt::ApplicationState s) {
                         if (s == Qt::ApplicationActive) layout_refresh();
                         app_activated(s == Qt::ApplicationActive);
                     });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window_widget(), [] { quit = true; });
    watch_stop_signals();
    show_recent_files();
    show_tape_contents();
    settings_restore();
    window_widget()->show();
    ResizeWindow();
    settings_restore_placed();
    return true;
}

bool desktop_pass() {
    log_tick();
    if (!running()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (quit) return false;
        frame_clock_reset();
        return true;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (quit) return false;
    // An event may have paused the machine or shown the monitor: then no frame, so the
    // monitor shows the state it was entered with.
    if (running()) {
        if (fast_loading) {
            run_fast_frames();
        } else {
            run_frame();
            fast_loading = fast_load_wanted();
        }
        // A breakpoint or watchpoint stopped the machine: the monitor shows where.
        if (debugger_take_halt()) {
            gdb_server_machine_stopped();  // a debugging client's continue is over
            window_command(cmd::Monitor);
        }
        report_failed_saves();
        drops_frame();
    }
    return true;
}

int desktop_run() {
    while (desktop_pass()) {
    }
    return 0;
}

void desktop_shutdown() {
    gdb_server_stop();
    settings_store();
    ReleaseAllObjects();
    // A recording still open gets its size fields and takes its file's place.
    recording_shutdown();
    tape_shutdown();
    sound_close();
    window_destroy();
    log_finish();
}

void desktop_request_quit() {
    quit = true;
}
bool desktop_quit_requested() {
    return quit;
}
