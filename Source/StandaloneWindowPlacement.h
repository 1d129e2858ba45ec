#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vant::standalone
{
    // Where a window of the given bounds goes so that all of it, with the frame around it, lies on the
    // user area: its outer size is reduced to the area's size where larger, and it is moved inside.
    juce::Rectangle<int> placedWithin (juce::Rectangle<int> windowBounds, juce::BorderSize<int> frame,
                                       juce::Rectangle<int> userArea);
}
