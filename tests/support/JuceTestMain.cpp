// GoogleTest entry point for test programs that use JUCE: the message manager and JUCE's GUI/event
// singletons exist for the whole run, as they do in a host.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
