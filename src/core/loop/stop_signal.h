// SIGINT, SIGTERM and SIGHUP end the program in order, with its files closed (a WAV
// recording gets its sizes and takes its file's place), instead of at once.
#pragma once

// Also makes a write past a file-size limit fail, to be reported, rather than kill.
void stop_signals_install();
// The signal that asked the program to stop; 0 while none came.
int stop_signal_caught();
// Becomes readable when a stop signal comes, for an event loop to wait on; -1 if none.
int stop_signal_fd();
// After the files are closed: ends the program as the signal would have.
void stop_signal_reraise();
