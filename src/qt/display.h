// The two ways the frame buffer reaches the window. The accelerated path keeps a back
// surface and stretches the visible columns of it over the client area; the plain path
// draws the picture at scale 1 in the client area's top-left corner. `g_bUseGDI`
// selects the plain path.
#pragma once

#include <cstdint>

#include "sizing.h"

class QPainter;
class QWidget;

extern WinRect g_rcScreen;    // destination of the stretch: the client area
extern WinRect g_rcViewport;  // source of the stretch inside the back surface
extern WinRect g_rcWindow;    // the window's outer rectangle at the last ResizeWindow

// The client-area widget that both paths paint.
void display_attach(QWidget* view);

// Sets up the accelerated path: 0 when ready, otherwise the failing step's code after
// an "Error" box with its message.
int InitSurfaces();
void ReleaseAllObjects();
bool display_accelerated_ready();
// Present a frame buffer through the accelerated or the plain path.
void UpdateFrameDX(const uint8_t* pixels);
void UpdateFrameGDI(const uint8_t* pixels);
// Applies the selected path's size limits and recomputes the stretch rectangles.
void ResizeWindow();
// The stretch rectangles alone, for the client area's present size.
void display_update_rects();

// Whole multiples of the picture's size only, centred with black borders; full screen
// always centres the picture in its 4 : 3 shape.
void display_set_integer_scale(bool on);
bool display_integer_scale();

// Paints the client area: the monitor view, or the last presented frame. A paint the
// window system asked for presents the frame buffer again and restarts the frame clock.
void display_paint(QPainter& painter);

// Test control: make set-up step 1-5 of the accelerated path fail (0: none).
void display_fail_at(int step);
