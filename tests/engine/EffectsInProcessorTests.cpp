// The effects chain as the processor runs it: after the voices, on the processor's own parameters.
#include <gtest/gtest.h>

#include "EffectsRig.h"
#include "ProcessorDriver.h"

#include <vector>

// With the delay fully wet and no feedback, the output is the voices' sound 0.25 s later.
TEST (EffectsInProcessor, TheDelayEchoesTheVoices)
{
    ProcessorDriver dry, delayed;
    dry.dryOutput();
    delayed.dryOutput();
    delayed.set ("delayOn", 1.0f);
    delayed.set ("delayMix", 1.0f);
    delayed.set ("delayFeedback", 0.0f);
    delayed.set ("delayTime", 0.25f);

    dry.noteOn (57);
    delayed.noteOn (57);
    const auto voices = dry.renderBlocks ((int) ProcessorDriver::kRate);
    const auto echo = delayed.renderBlocks ((int) ProcessorDriver::kRate);

    const int lag = (int) (0.25 * ProcessorDriver::kRate);
    const float level = measure::peak (voices);
    ASSERT_GT (level, 0.01f);
    EXPECT_EQ (measure::peak (echo, 0, lag), 0.0f);
    for (size_t i = (size_t) lag; i < echo.size(); ++i)
        ASSERT_NEAR (echo[i], voices[i - (size_t) lag], 2.0e-3f * level) << i;
}

// The reverb keeps sounding after the voices have gone quiet.
TEST (EffectsInProcessor, TheReverbTailOutlastsTheNote)
{
    ProcessorDriver dry, wet;
    dry.dryOutput();
    wet.dryOutput();
    wet.set ("reverbOn", 1.0f);
    wet.set ("reverbMix", 0.5f);
    wet.set ("reverbDecay", 4.0f);
    for (auto* d : { &dry, &wet })
    {
        d->set ("envRelease", 0.0f);
        d->noteOn (60);
        d->run (0.3);
        d->noteOff (60);
    }

    dry.run (0.6);
    wet.run (0.6);
    EXPECT_EQ (dry.peak(), 0.0f);
    EXPECT_GT (wet.peak(), 1.0e-3f);
    EXPECT_TRUE (wet.outputIsFinite());
}
