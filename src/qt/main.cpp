// The Zilvart 4 emulator on the desktop.
#include <QApplication>

#include "desktop.h"
#include "stop_signal.h"

// Runs the desktop between startup and shutdown; stop_signal_reraise() must wait until the
// shutdown is done.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    stop_signals_install();
    if (!desktop_startup()) return 0;
    const int code = desktop_run();
    desktop_shutdown();
    stop_signal_reraise();
    return code;
}
