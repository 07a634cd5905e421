// The cassette: ROM traps with tape image files (.ztp), and WAV tapes.
#pragma once

#include <cstdint>
#include <string>

#include "cpu.h"  // tape_load_byte, tape_save_byte, tape_save_header, tape_load_wav

extern uint8_t tape_read_in;  // cassette input level, 0 or 1

// Program-start state: no tape image, no WAV tape, transport stopped.
void tape_power_on();
void tape_place_traps();
void tape_remove_traps();
void tape_attach_ztp(const std::string& path);
void tape_detach_ztp();
// Back to the image's first byte (part of tape_rewind).
void tape_rewind_ztp();

void tape_open_wav(const std::string& path);
void tape_create_wav(const std::string& path, uint32_t sample_rate);
void tape_close_wav();
int tape_press_play();
void tape_rewind();
void tape_save_wav(uint32_t now, int bit);
