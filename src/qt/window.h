// The main window: the menu bar over the client area that shows the machine's screen
// or the monitor. The window turns Qt's events into the commands, reserved keys and
// state changes of commands.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sizing.h"

class QMainWindow;
class QWidget;
class QAction;

// The window system's class name of the main window.
inline constexpr const char* kWindowClassName = "ZilvartWindow";

// Creates the main window with its menu and client area (not yet shown).
bool window_create();
void window_destroy();
QMainWindow* window_widget();
QWidget* window_view();
QAction* window_action(int id);

void window_set_title(std::string_view title);
std::string window_title();
void window_check(int id, bool on);
// The check mark the commands last set.
bool window_checked(int id);
void window_gray(int id);
// Asks for a repaint of the whole client area; with `erase` the background first.
void window_invalidate(bool erase);
void window_post_close();

WinRect window_outer_rect();
void window_move(const WinRect& r);
// Holds the window to the size limits of the selected display path.
void window_apply_size_limits();
// The frame's extra width and height around a client area `client_width` wide.
WinSize window_frame_extra(int client_width);
// Places the window at start-up: the smallest size the limits allow.
void window_place();
// The outer rectangle the window has when it is neither full screen nor maximised.
WinRect window_normal_rect();

// Full screen: the client area alone, without the menu bar and the status line.
void window_set_full_screen(bool on);
bool window_full_screen();

void window_show_status_line(bool on);
bool window_status_line_shown();
// Reads the status line's text from the program's state now.
void window_refresh_status();
std::string window_status_text();

// The recent files' items, newest first; items beyond `labels` are hidden.
void window_set_recent(const std::vector<std::string>& labels);
// The items first .. first + count - 1 named &1 label, &2 label, ...; those without a
// label hidden, and their popup grayed when none has one.
void window_set_items(int first, int count, const std::vector<std::string>& labels);
