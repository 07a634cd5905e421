// The window's size rules as arithmetic: limits, the 4:3 drag rule, the edge read from
// a resize, the stretch rectangles cut to multiples of 4, and the fitted picture.
#include <gtest/gtest.h>

#include <string>

#include "sizing.h"

// Each test passes plain rectangles and flags to the sizing functions and compares the results
// with values worked out by hand, so no window is opened. Rectangles are given as left, top,
// right, bottom. The tests share no state and can run in any order.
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
    // The frame is added to a 700 x 500 client area, giving right 816 and bottom 660; the 4:3 rule
    // applies to the client area only.
    const WinRect r{100, 100, 100 + 700 + fw, 100 + 500 + fh};
    struct Case {
        SizingEdge edge;
        WinRect expected;
    };
    // Left and Right keep the width and derive the height, 700 * 384 / 512 = 525; the other edges
    // keep the height and derive the width, with the fraction dropped. The side opposite the
    // dragged one stays put: for Left the bottom remains 660 and the top moves to 75.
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
    // 640 and 480 convert into each other without a remainder, so neither direction of the rule
    // may shift a side.
    for (const Case& c : cases) EXPECT_EQ(aspect_adjust(c.edge, square, fw, fh), square);
}

TEST(Sizing, EdgeFromTheSidesThatMoved) {
    const WinRect before{100, 100, 600, 500};
    struct Case {
        WinRect after;
        SizingEdge edge;
    };
    // One side moved gives an edge, two adjoining sides give a corner.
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
    // Both sizes round down: 513 to 512 here, 519 to 516 below.
    EXPECT_EQ(screen_rect({0, 0, 513, 385}), (WinRect{0, 0, 512, 384}));
    EXPECT_EQ(screen_rect({0, 0, 519, 387}), (WinRect{0, 0, 516, 384}));
}

TEST(Sizing, FittedPictureKeeps4To3Centred) {
    struct Case {
        WinRect client;
        bool integer_scale;
        WinRect expected;
    };
    // Whole scales take the smaller of the two ratios: 1920 / 512 gives 3 but 1080 / 384 gives 2,
    // so 1024 x 768, centred at (1920 - 1024) / 2 = 448. At the minimum scale a small client gets
    // negative offsets, (500 - 512) / 2 = -6.
    const Case cases[] = {
        {{0, 0, 800, 600}, false, {0, 0, 800, 600}},
        {{0, 0, 800, 600}, true, {144, 108, 656, 492}},
        {{0, 0, 1920, 1080}, false, {240, 0, 1680, 1080}},  // borders left and right
        {{0, 0, 1920, 1080}, true, {448, 156, 1472, 924}},  // 2 x, the height decides
        {{0, 0, 1280, 1024}, false, {0, 32, 1280, 992}},    // borders above and below
        {{0, 0, 1280, 1024}, true, {128, 128, 1152, 896}},
        {{0, 0, 1366, 768}, true, {171, 0, 1195, 768}},
        {{0, 0, 1001, 751}, false, {0, 0, 1000, 750}},  // whole pixels at 4:3
        {{0, 0, 500, 300}, true, {-6, -42, 506, 342}},  // never below scale 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.client.width()) + "x" + std::to_string(c.client.height()) +
                     (c.integer_scale ? " whole" : ""));
        const WinRect r = fitted_rect(c.client, c.integer_scale);
        EXPECT_EQ(r, c.expected);
        // Cross-multiplying checks the ratio exactly in integers; a width of 1001 could never
        // pass.
        EXPECT_EQ(r.width() * 3, r.height() * 4);
    }
}
