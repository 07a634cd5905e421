// The device page (0xE000-0xEFFF) and the output level it drives; the ports are the
// processor's z80_in and z80_out (cpu.h). All of it lives in devices.cpp.
#pragma once

#include <cstdint>

extern uint8_t sound_bit;  // output level of the last device page read, 0x00 or 0x80

// Device page read, called by mem_read for the addresses the map sends to devices.
uint8_t device_read(uint16_t address);
// The same value with nothing changed: no output level follows the address. For those
// who look at the machine without being part of it (the monitor, the debugger).
uint8_t device_peek(uint16_t address);

// Told of every IN and OUT while set; the debugger sets it while ports are watched.
using PortWatchHook = void (*)(uint8_t port, uint8_t value, bool write);
void devices_set_port_hook(PortWatchHook hook);
