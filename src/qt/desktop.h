// The desktop program's start-up, its one loop and its shutdown.
#pragma once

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
