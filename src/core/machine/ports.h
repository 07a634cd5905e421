// The two ports, which the processor reaches through z80_in and z80_out (cpu.h), and
// what it asks of the machine as every run starts (z80_run_starts).
#pragma once

#include <cstdint>

// Told of every IN and OUT while set; the debugger sets it while ports are watched.
using PortWatchHook = void (*)(uint8_t port, uint8_t value, bool write);
void ports_set_hook(PortWatchHook hook);
