// The window's size rules as arithmetic: limits, the 4:3 drag rule, the edge read from
// a resize, and the stretch rectangles cut to multiples of 4.
#include <gtest/gtest.h>

#include "sizing.h"

TEST(Sizing, LimitsOfEachPath) {
    EXPECT_EQ(client_limits(false, 0).minimum, (WinSize{512, 384}));
    EXPECT_FALSE(client_limits(false, 1).fixed);
    EXPECT_EQ(client_limits(false, 1).minimum, (WinSize{512, 384}));
    EXPECT_EQ(client_limits(true, 0).minimum, (WinSize{512, 256}));
    EXPECT_EQ(client_limits(true, 1).minimum, (WinSize{256, 256}));
    EXPECT_TRUE(client_limits(true, 0).fixed);
}

TEST(Sizing, AspectRuleByEdge) {
    const int fw = 16, fh = 60;  // a frame with borders, caption and menu
    const WinRect r{100, 100, 100 + 700 + fw, 100 + 500 + fh};
    struct Case {
        SizingEdge edge;
        WinRect expected;
    };
    const Case cases[] = {
        {SizingEdge::Left, {100, 100 + 500 - 525, 816, 660}},  // top from the width
        {SizingEdge::Right, {100, 100, 816, 100 + 525 + fh}},  // bottom from the width
        {SizingEdge::Top, {816 - 666 - fw, 100, 816, 660}},    // 500 * 512 / 384 = 666
        {SizingEdge::TopLeft, {816 - 666 - fw, 100, 816, 660}},
        {SizingEdge::BottomLeft, {816 - 666 - fw, 100, 816, 660}},
        {SizingEdge::TopRight, {100, 100, 100 + 666 + fw, 660}},
        {SizingEdge::Bottom, {100, 100, 100 + 666 + fw, 660}},
        {SizingEdge::BottomRight, {100, 100, 100 + 666 + fw, 660}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        EXPECT_EQ(aspect_adjust(c.edge, r, fw, fh), c.expected);
    }
    // A rectangle already at 4:3 stays as it is from any edge.
    const WinRect square{0, 0, 640 + fw, 480 + fh};
    for (const Case& c : cases) EXPECT_EQ(aspect_adjust(c.edge, square, fw, fh), square);
}

TEST(Sizing, EdgeFromTheSidesThatMoved) {
    const WinRect before{100, 100, 600, 500};
    struct Case {
        WinRect after;
        SizingEdge edge;
    };
    const Case cases[] = {
        {{100, 100, 650, 500}, SizingEdge::Right},
        {{50, 100, 600, 500}, SizingEdge::Left},
        {{100, 100, 600, 540}, SizingEdge::Bottom},
        {{100, 60, 600, 500}, SizingEdge::Top},
        {{50, 60, 600, 500}, SizingEdge::TopLeft},
        {{100, 60, 650, 500}, SizingEdge::TopRight},
        {{50, 100, 600, 540}, SizingEdge::BottomLeft},
        {{100, 100, 650, 540}, SizingEdge::BottomRight},
    };
    for (const Case& c : cases) EXPECT_EQ(sizing_edge(before, c.after), c.edge);
}

TEST(Sizing, StretchRectanglesAreMultiplesOf4) {
    EXPECT_EQ(viewport_rect(0), (WinRect{0, 0, 512, 256}));
    EXPECT_EQ(viewport_rect(1), (WinRect{0, 0, 256, 256}));
    EXPECT_EQ(screen_rect({0, 0, 513, 385}), (WinRect{0, 0, 512, 384}));
    EXPECT_EQ(screen_rect({0, 0, 519, 387}), (WinRect{0, 0, 516, 384}));
}
