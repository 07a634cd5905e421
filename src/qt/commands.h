// What the main window does with its menu, accelerators, reserved keys, mouse wheel,
// activation and menu loop: the machine's side of the window procedure.
#pragma once

#include <cstdint>
#include <string>

#include "host.h"

// A menu or accelerator command; afterwards the frame clock restarts (except on Exit).
void window_command(int id);
// The command alone.
void command(int id);
// The accelerator table: true when the key with these modifiers is one, and its
// command has been carried out.
bool translate_accelerator(unsigned vk, bool alt, bool ctrl, bool shift);
// A key-down that the window claims, by virtual-key code.
void reserved_key(unsigned vk);
// A new window's start: the options off until the settings are applied.
void commands_startup();
void app_activated(bool active);
// With `on` the machine runs also while another program has the focus (not while
// paused or in the monitor).
void run_in_background(bool on);
// Closing the window: false when the user, asked as the option wants, keeps the program.
bool may_quit();
// The signed vertical wheel distance, 120 per notch; steps short of a line add up.
void mouse_wheel(int delta);
void menu_loop_entered();
void menu_loop_left();
bool in_menu_loop();

// Reads a range field as at most four hexadecimal digits; false when it holds none.
bool parse_range_field(const std::string& text, uint16_t& value);
// The range fields as the memory image commands first show them: the whole 64 KB.
RangeFields default_range();
// The memory image load with the range the fields give: the failure box, and the
// processor reset after a load into the ROM area. True when it loaded.
bool load_bin_in_range(const std::string& name, const RangeFields& range);
// The recent files' items after the remembered list.
void show_recent_files();
// The Magnó menu's list of the recordings on the attached tape.
void show_tape_contents();

// A "Hiba!" box for each save that failed or was refused since the last look, also
// those made by the machine itself (a tape save, a WAV recording).
void report_failed_saves();

// The snapshot, About and keyboard layout commands.
int ui_load_pss(uint8_t* ram);
int ui_save_pss(uint8_t* ram);
void ui_about_dialog();
void ui_show_keyboard();
