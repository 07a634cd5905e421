// The tape traps planted in the ROM copy (ED 00 to ED 03), which the processor hands to
// the tape image's routines (cpu.h).
#pragma once

// Patches the ROM copy's cassette routines: the ROM's loads and saves go to the tape image.
void tape_place_traps();
// The ROM copy as built in (any other change to it goes too): the ROM times the bits itself,
// as a WAV tape needs.
void tape_remove_traps();
