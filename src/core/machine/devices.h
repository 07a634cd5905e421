// The device page (0xE000-0xEFFF) and the output level it drives; the ports are the
// processor's z80_in and z80_out (cpu.h). All of it lives in devices.cpp.
#pragma once

#include <cstdint>

extern uint8_t sound_bit;  // output level of the last device page read, 0x00 or 0x80

// Device page read, called by mem_read for the addresses the map sends to devices.
uint8_t device_read(uint16_t address);
