// The device page (0xE000-0xEFFF) and the output level it drives (machine.sound_bit).
// The ports are in ports.cpp.
#pragma once

#include <cstdint>

// Device page read, called by mem_read for the addresses the map sends to devices.
uint8_t device_read(uint16_t address);
// The same value with nothing changed: no output level follows the address. For those
// who look at the machine without being part of it (the monitor, the debugger).
uint8_t device_peek(uint16_t address);
