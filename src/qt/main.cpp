// The Zilvart 4 emulator on the desktop.
#include <QApplication>

#include "desktop.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!desktop_startup()) return 0;
    const int code = desktop_run();
    desktop_shutdown();
    return code;
}
