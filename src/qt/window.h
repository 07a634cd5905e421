// The main window: the menu bar over the client area that shows the machine's screen
// or the monitor. The window turns Qt's events into the commands, reserved keys and
// state changes of commands.h.
#pragma once

#include <string_view>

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
void window_check(int id, bool on);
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
