// The Zilvart 4 emulator on the desktop.
#include <QApplication>
#include <cstdio>

#include "arguments.h"
#include "desktop.h"
#include "gdb_remote.h"
#include "gdb_server.h"
#include "recording.h"
#include "stop_signal.h"
#include "transfer.h"

// Bad arguments end the run with status 2 before any window is up, while a startup that declines
// ends it with status 0.
int main(int argc, char** argv) {
    // --help and --version need no window system.
    if (const int status = desktop_answer_alone({argv + 1, argv + argc}); status >= 0)
        return status;
    // So does a debugging server's place that is none.
    if (const std::string gdb = desktop_arguments({argv + 1, argv + argc}).gdb; !gdb.empty()) {
        // The place is parsed here only to be checked. Host and port are dropped, and the text
        // itself goes to the server further down.
        std::string host, why;
        uint16_t port = 0;
        if (!gdb_parse_place(gdb, host, port, why)) {
            std::fprintf(stderr, "zilvart: %s\n", why.c_str());
            return 2;
        }
    }
    QApplication app(argc, argv);
    // Read again because QApplication takes the options it knows itself out of argc and argv.
    const DesktopArguments given = desktop_arguments({argv + 1, argv + argc});
    if (!given.error.empty()) {
        std::fprintf(stderr, "zilvart: %s\n", given.error.c_str());
        return 2;
    }
    stop_signals_install();
    if (!desktop_startup()) return 0;
    // A server that cannot start is told on standard error, and the emulator runs on without it.
    if (!given.gdb.empty()) {
        gdb_server_set_place(given.gdb);
        if (std::string why; !gdb_server_start(given.gdb, why))
            std::fprintf(stderr, "zilvart: --gdb: %s\n", why.c_str());
    }
    if (!given.files.empty()) drop_files(given.files);
    if (!given.play.empty()) play_replay_file(given.play);
    const int code = desktop_run();
    desktop_shutdown();
    // Kept after desktop_shutdown, so that it cannot cut the shutdown short.
    stop_signal_reraise();
    return code;
}
