// Loading at full speed: while a tape moves under a program that reads it, or typed
// text waits to be typed, the hosts run the machine as fast as they can with the sound
// muted, and go back to real time once the ROM waits for a key again or the tape
// stops. The machine runs the same either way: only the host's pacing changes.
#pragma once

// On by default ("Gyors betöltés"); off, the hosts always keep real time.
void fast_load_set_enabled(bool on);
bool fast_load_enabled();

// Asked once after every frame: whether the next frames may run unpaced. The frame just
// run counts: typed keys wait (the last key of a text is typed in real time, as what it
// starts may be heard), or the tape moved and was read while the ROM scanned no key.
bool fast_load_wanted();

// Forgets what the frames before now did (a cold start, a tape put in).
void fast_load_power_on();
