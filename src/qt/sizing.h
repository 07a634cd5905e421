// Window size rules: the size limits of each back end, the 512 : 384 shape kept while
// an edge is dragged, and the rectangles of the stretched picture. Plain arithmetic in
// window pixels, so the rules can be checked without a window.
#pragma once

struct WinRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const WinRect&) const = default;
};

struct WinSize {
    int width = 0, height = 0;
    bool operator==(const WinSize&) const = default;
};

// The edge or corner being dragged.
enum class SizingEdge { Left, Right, Top, TopLeft, TopRight, Bottom, BottomLeft, BottomRight };

// Client-area limits: the accelerated path may grow but not shrink below 512 x 384;
// the plain path holds the picture's natural size. `fixed` says whether the maximum
// equals the minimum.
struct ClientLimits {
    WinSize minimum;
    bool fixed = false;
};
ClientLimits client_limits(bool use_plain, int single_dotclk);

// Adjusts a proposed outer rectangle so that its client area keeps 512 : 384. fw and fh
// are the frame's extra width and height around a 512 x 384 client area.
WinRect aspect_adjust(SizingEdge edge, WinRect proposed, int fw, int fh);

// Infers the edge being dragged from the outer rectangle before and after a resize.
SizingEdge sizing_edge(const WinRect& before, const WinRect& after);

// Source of the stretch (the visible columns of the frame buffer) and its destination
// (the client area), each coordinate cut to a multiple of 4.
WinRect viewport_rect(int single_dotclk);
WinRect screen_rect(const WinRect& client);
// The picture centred in a client area that does not keep its shape (full screen), with
// black borders around it: the largest 512 : 384 rectangle that fits, or with
// `integer_scale` the largest whole multiple of 512 x 384 (at least 1).
WinRect fitted_rect(const WinRect& client, bool integer_scale);
