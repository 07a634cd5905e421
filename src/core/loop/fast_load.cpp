// The tape's motion and the ROM's key scans are counters; the rule looks at what
// changed since it was last asked, so a frame in which the ROM scanned the keyboard
// even once (BASIC's prompt, INPUT, a program polling the keys) is a frame of real time.
#include "fast_load.h"

#include <cstdint>

#include "keyboard.h"
#include "tape.h"
#include "typing.h"

namespace {

struct FastLoad {
    bool enabled = true;
    uint8_t scans = 0;
    uint32_t motion = 0;
};
FastLoad fast;

}  // namespace

void fast_load_set_enabled(bool on) {
    fast.enabled = on;
}

bool fast_load_enabled() {
    return fast.enabled;
}

bool fast_load_wanted() {
    const uint8_t scans = keyboard_scan_count();
    const uint32_t motion = tape_motion();
    const bool keys_scanned = scans != fast.scans;
    const bool tape_moved = motion != fast.motion;
    fast.scans = scans;
    fast.motion = motion;
    if (!fast.enabled) return false;
    // The last key of a text is typed in real time: what it starts (RUN) may play.
    return typing_waiting() || (tape_moved && !keys_scanned);
}

void fast_load_power_on() {
    const bool enabled = fast.enabled;
    fast = FastLoad{};
    fast.enabled = enabled;
    fast.scans = keyboard_scan_count();
    fast.motion = tape_motion();
}
