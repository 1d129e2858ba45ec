// Where the standalone window opens: all of it, frame included, on the user area of its display.
#include <gtest/gtest.h>

#include "StandaloneWindowPlacement.h"

TEST (StandaloneWindowPlacement, TheWholeWindowWithItsFrameLiesOnTheUserArea)
{
    using R = juce::Rectangle<int>;
    using B = juce::BorderSize<int>;
    // Rectangles are x, y, width, height, and frame is top, left, bottom, right. Both window and
    // expected leave the frame out.
    struct Case { const char* what; R window; B frame; R userArea; R expected; };
    // With the 30, 4, 4, 4 frame, the outer bounds start as 6, -20, 1608 x 1234. Fitted to the
    // 1200 high area they become 6, 0, 1608 x 1200, and taking the frame off again leaves 10, 30,
    // 1600 x 1166.
    const Case cases[] = {
        { "fits: stays where it is",              { 100, 100, 800, 600 },   {},                { 0, 0, 1920, 1200 },    { 100, 100, 800, 600 } },
        { "taller than the screen, centred",      { 156, -17, 1608, 1234 }, {},                { 0, 0, 1920, 1200 },    { 156, 0, 1608, 1200 } },
        { "a panel above the user area",          { 0, 0, 1608, 1234 },     {},                { 0, 40, 1920, 1160 },   { 0, 40, 1608, 1160 } },
        { "wider than the screen",                { -50, 10, 2000, 500 },   {},                { 0, 0, 1920, 1200 },    { 0, 10, 1920, 500 } },
        { "a frame around it counts",             { 10, 10, 1600, 1200 },   { 30, 4, 4, 4 },   { 0, 0, 1920, 1200 },    { 10, 30, 1600, 1166 } },
        { "a second display's area",              { 100, 100, 1000, 800 },  {},                { 1920, 0, 1280, 1024 }, { 1920, 100, 1000, 800 } },
        { "past the bottom right corner",         { 1500, 1000, 600, 400 }, {},                { 0, 0, 1920, 1200 },    { 1320, 800, 600, 400 } },
    };

    for (const auto& c : cases)
    {
        const auto placed = vant::standalone::placedWithin (c.window, c.frame, c.userArea);
        EXPECT_EQ (placed, c.expected) << c.what << ": " << placed.toString();
        // Puts the frame back on, since a placed rectangle inside the area could still have its
        // title bar or borders outside it.
        EXPECT_TRUE (c.userArea.contains (c.frame.addedTo (placed))) << c.what;
    }
}
