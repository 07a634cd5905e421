/*
 * Computes window limits, the outer rectangle during a drag and the picture's rectangles, all in
 * whole pixels. sizing_edge() can supply the edge that aspect_adjust() needs where only the
 * rectangles before and after are known. No state is kept between calls.
 */
#include "sizing.h"

#include <algorithm>

namespace {

constexpr int kPictureWidth = 512;
constexpr int kPictureHeight = 256;
constexpr int kMinClientHeight = 384;

constexpr int down_to_4(int v) {
    // Clearing the two low bits rounds downwards for negative values too: 515 gives 512, -3 gives
    // -4.
    return v & ~3;
}

WinRect rounded(WinRect r) {
    return {down_to_4(r.left), down_to_4(r.top), down_to_4(r.right), down_to_4(r.bottom)};
}

}  // namespace

ClientLimits client_limits(bool use_plain, int single_dotclk) {
    if (use_plain) return {{kPictureWidth >> (single_dotclk ? 1 : 0), kPictureHeight}, true};
    return {{kPictureWidth, kMinClientHeight}, false};
}

WinRect aspect_adjust(SizingEdge edge, WinRect r, int fw, int fh) {
    const int cw = r.right - r.left - fw;
    const int ch = r.bottom - r.top - fh;
    switch (edge) {
        // A dragged side sets the height from the width: 800 gives 600. Multiplying comes first,
        // as 384 / 512 alone is 0 in integers.
        case SizingEdge::Left: r.top = r.bottom - cw * 384 / 512 - fh; break;
        case SizingEdge::Right: r.bottom = r.top + cw * 384 / 512 + fh; break;
        case SizingEdge::Top:
        case SizingEdge::TopLeft:
        // For the top, the bottom and the corners the height leads: 600 gives a width of 800.
        case SizingEdge::BottomLeft: r.left = r.right - ch * 512 / 384 - fw; break;
        case SizingEdge::TopRight:
        case SizingEdge::Bottom:
        case SizingEdge::BottomRight: r.right = r.left + ch * 512 / 384 + fw; break;
    }
    return r;
}

SizingEdge sizing_edge(const WinRect& before, const WinRect& after) {
    const bool width_changed = before.width() != after.width();
    const bool height_changed = before.height() != after.height();
    // An edge counts as moved only if the opposite one stayed, so a rectangle that also shifted
    // falls to the right or bottom case.
    const bool left_moved = before.left != after.left && before.right == after.right;
    const bool top_moved = before.top != after.top && before.bottom == after.bottom;
    if (width_changed && !height_changed) return left_moved ? SizingEdge::Left : SizingEdge::Right;
    if (height_changed && !width_changed) return top_moved ? SizingEdge::Top : SizingEdge::Bottom;
    if (top_moved) return left_moved ? SizingEdge::TopLeft : SizingEdge::TopRight;
    return left_moved ? SizingEdge::BottomLeft : SizingEdge::BottomRight;
}

WinRect viewport_rect(int single_dotclk) {
    return rounded({0, 0, kPictureWidth >> (single_dotclk ? 1 : 0), kPictureHeight});
}

WinRect screen_rect(const WinRect& client) {
    return rounded(client);
}

WinRect fitted_rect(const WinRect& client, bool integer_scale) {
    const int cw = client.width(), ch = client.height();
    int w = 0, h = 0;
    if (integer_scale) {
        // A 1920 x 1080 client gives min(3, 2) = 2, so 1024 x 768. Below 512 x 384 the factor
        // stays 1 and the picture overhangs the client.
        const int n = std::max(1, std::min(cw / kPictureWidth, ch / kMinClientHeight));
        w = n * kPictureWidth;
        h = n * kMinClientHeight;
    } else {
        // A width of a multiple of 4 keeps 4 : 3 exact in whole pixels.
        w = down_to_4(std::min(cw, ch * kPictureWidth / kMinClientHeight));
        // For 1920 x 1080 the width is 1440 and this gives 1080, with borders of 240 at the sides.
        h = w * kMinClientHeight / kPictureWidth;
    }
    const int left = client.left + (cw - w) / 2, top = client.top + (ch - h) / 2;
    return {left, top, left + w, top + h};
}
