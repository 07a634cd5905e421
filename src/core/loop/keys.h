// The host's keys as the machine meets them, the same for every host: the key-state
// table that host_key_is_down() reads, filled from the host's key events, which the
// hosts only translate into HostKey records.
//
// By default a key types the character it gives in the host's layout (Shift, AltGr and
// dead keys included), by pressing the machine keys that give that character, as the
// typing engine does; keys that give no character the machine has go by the layout's
// letters and digits, the rest by position. By position every key is the machine key
// at its place, for programs that read the key matrix.
//
// A tap shorter than the ROM's scan is held until the ROM has seen it: presses and
// releases wait in order while a key has not been taken (two scans), or a key pressed
// again has not been seen up; when the ROM reads no keys at all they wait a few frames
// at most. While the machine does not run nothing waits. With the 50 Hz timer off a
// press is one press, however fast the machine runs: a key the ROM has taken goes up
// (the host's own repeat presses it again), modifiers excepted.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

enum class KeyMode { Character, Position };

// A host key event, translated.
struct HostKey {
    uint32_t id = 0;         // the key itself (its scan code); its release names it again
    unsigned position = 0;   // the key code of its place on the keyboard
    unsigned layout = 0;     // the key code the layout's letter or digit gives it; 0: position
    char32_t character = 0;  // what it types with the modifiers held now; 0: nothing
    bool dead = false;       // a dead key: by character it only marks the next key
    bool repeat = false;     // the host's auto-repeat
};

void keys_set_mode(KeyMode mode);
KeyMode keys_mode();

// `machine_runs` false: the machine is paused, in the monitor or in a menu, and its ROM
// scans nothing; the key takes effect at once.
void keys_press(const HostKey& key, bool machine_runs = true);
void keys_release(const HostKey& key, bool machine_runs = true);
// Once a frame, before it runs: lets go what the ROM has seen.
void keys_frame();
inline constexpr int kKeysMaxWaitFrames = 4;
// Releases the host keys holding `code`, while the user may still hold them.
void keys_release_code(unsigned code);
// Releases every host key. Keys typed by the typing engine stay down: it releases them
// itself, and a menu or focus change must not cut a typed key short.
void keys_release_all();
// The typing engine's own holder of each code, beside the host keys.
void keys_type(unsigned code, bool down);
// Everything up, typed keys too, nothing waiting; the mode stays.
void keys_clear();
bool keys_down(unsigned code);

// The machine key that a layout's letter or digit names, as the ROM types it without
// ALT: A-Z and 0-9 in either case, and the machine's own Á, É, Ó, Ö, Ü; 0 otherwise.
unsigned keys_machine_letter(char32_t c);
bool keys_letter_or_digit(unsigned code);
// The keys of the PC keyboard's main block that carry a character rather than a function.
bool keys_character_key(unsigned code);

// A character key of the host keyboard, in the order of the PC's scan codes.
struct LayoutKey {
    unsigned own = 0;    // the key code of its place
    unsigned given = 0;  // keys_machine_letter() of its unshifted symbol in the layout
    bool known = true;   // the layout says what the key gives
};
// The key code each key gives while letters and digits follow the layout: a letter or
// digit of the machine where the layout prints one (an accented letter takes a digit's
// place only when the layout has that digit elsewhere); machine keys that the letters
// pushed off their places move to keys that give nothing of the machine's, the most
// needed first. `codes` has a place for each key.
void keys_layout(std::span<const LayoutKey> keys, std::span<unsigned> codes);
