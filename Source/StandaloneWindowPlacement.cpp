/*
 * Fits a window into the user area by working on its outer rectangle.
 */
#include "StandaloneWindowPlacement.h"

namespace vant::standalone
{
    juce::Rectangle<int> placedWithin (juce::Rectangle<int> windowBounds, juce::BorderSize<int> frame,
                                       juce::Rectangle<int> userArea)
    {
        auto outer = frame.addedTo (windowBounds);
        outer.setSize (juce::jmin (outer.getWidth(), userArea.getWidth()), juce::jmin (outer.getHeight(), userArea.getHeight()));
        // With a 30-pixel top frame, y 0 becomes 30.
        return frame.subtractedFrom (outer.constrainedWithin (userArea));
    }
}
