// zilvart-run: the machine without a window, driven from the command line.
#include "runner.h"
#include "stop_signal.h"

int main(int argc, char** argv) {
    stop_signals_install();
    const int status = runner_main({argv + 1, argv + argc});
    stop_signal_reraise();
    return status;
}
