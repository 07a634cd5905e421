// The desktop program's start-up, its one loop and its shutdown.
#pragma once

// The loop's state, set by the commands and the window's activation; each start-up
// begins from these values.
extern int g_bActive;  // frames are emulated (else the loop only waits for events)
extern int g_bPaused;  // the user paused the machine
extern int g_bDebug;   // the monitor is shown instead of the machine's screen
extern int g_bUseGDI;  // frames go the plain way, at scale 1 (else stretched)

// Start-up in order: window, log, machine, frame buffer description, placement,
// display path, rectangles. Returns false when the window can't be made.
bool desktop_startup();
// One pass of the loop. Running: handle the pending events, then emulate a frame.
// Idle (in the background, paused, in the monitor or in a menu): wait for an event and
// restart the frame clock. False once the window has been closed.
bool desktop_pass();
int desktop_run();
void desktop_shutdown();

void desktop_request_quit();
bool desktop_quit_requested();
