// The amplifier's master volume law, heard through the processor: VEL (1) patched into MIX_IN with every mixer
// level at 0 makes the output the amplifier level times the master gain.

#include <gtest/gtest.h>

#include "ProcessorDriver.h"

TEST (Amplifier, MasterVolumeIsDecibelsWithSilenceAtTheFloor)
{
    struct Case { float decibels; float gain; };
    for (const auto& c : { Case { -24.0f, 0.0f }, Case { -23.9f, 0.0638263f }, Case { -6.0f, 0.501187f },
                           Case { 0.0f, 1.0f }, Case { 6.0f, 1.99526f } })
    {
        ProcessorDriver d;
        d.amplifierLevelIsTheOutput();
        d.set ("envSustain", 10.0f);
        d.set ("masterVolume", c.decibels);
        d.noteOn (60, 127);
        d.block();
        d.block();
        EXPECT_NEAR (d.buffer.getSample (0, 100), c.gain, 1.0e-5f) << c.decibels << " dB";
        EXPECT_EQ (d.buffer.getSample (1, 100), d.buffer.getSample (0, 100)) << "both channels";
    }
}
