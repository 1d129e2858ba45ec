// The block frame around the voices: buffer sizes, the sources voice 0 publishes, LFO delivery, odd block lengths.

#include "ProcessorDriver.h"

namespace
{
std::uint64_t everyRoute()
{
    return (std::uint64_t { 1 } << kNumPatchBits) - 1;
}

bool allEqual (const std::vector<float>& v, int n, float value)
{
    for (int i = 0; i < n; ++i)
        if (! juce::exactlyEqual (v[(size_t) i], value))
            return false;
    return true;
}
} // namespace

TEST (BlockFrame, ABlockLongerThanPreparedGrowsTheBuffersAndRendersEverySample)
{
    ProcessorDriver d (128);
    d.dryOutput();
    d.voiceMode (kPoly);
    d.processor.patchRoutingMask.store (everyRoute());
    d.noteOn (48);
    d.noteOn (55);
    d.block();

    constexpr int longBlock = 4096;
    d.block (longBlock);
    EXPECT_TRUE (d.outputIsFinite());
    EXPECT_GT (d.buffer.getMagnitude (0, longBlock - 128, 128), kAudible);
    EXPECT_GE (d.processor.lfoBuffers[0].size(), (size_t) longBlock);
    EXPECT_GE (d.processor.lfoBuffers[1].size(), (size_t) longBlock);
    for (auto& source : d.processor.modSourceBuffers)
        EXPECT_EQ (source.size(), (size_t) longBlock);

    // GATE and KYBD of voice 0 cover the whole long block.
    EXPECT_TRUE (allEqual (d.processor.modSourceBuffers[4], longBlock, 1.0f));
    EXPECT_TRUE (allEqual (d.processor.modSourceBuffers[7], longBlock, (48.0f - 60.0f) / 24.0f));

    // Back to the prepared size: the sources shrink to the block, the output keeps going.
    EXPECT_GT (d.block (128), kAudible);
    EXPECT_EQ (d.processor.modSourceBuffers[0].size(), 128u);
}

TEST (BlockFrame, AnEmptyBlockStillHandlesItsMidiAndKeepsThePagesNotesForTheNext)
{
    ProcessorDriver d;
    d.voiceMode (kPoly);
    d.noteOn (60);
    d.processor.keyboardState.noteOn (1, 64, 1.0f);
    d.block (0);
    EXPECT_TRUE (d.voice (0).active);
    EXPECT_EQ (d.voice (0).note, 60);
    EXPECT_FALSE (d.voice (1).active);

    EXPECT_GT (d.block(), kAudible);
    EXPECT_EQ (d.voice (1).note, 64);
}

TEST (BlockFrame, VoiceZeroPublishesItsSourcesEveryBlockAlsoWhileIdle)
{
    ProcessorDriver d;
    d.voiceMode (kPoly);
    auto& sources = d.processor.modSourceBuffers;
    const int n = d.blockSize;

    d.noteOn (72, 127);
    d.block();
    EXPECT_TRUE (allEqual (sources[4], n, 1.0f));                    // GATE
    EXPECT_EQ (sources[5][0], 1.0f);                                 // TRIG starts at 1 ...
    EXPECT_LT (sources[5][(size_t) n - 1], sources[5][0]);           // ... and falls
    EXPECT_TRUE (allEqual (sources[6], n, 1.0f));                    // VEL
    EXPECT_TRUE (allEqual (sources[7], n, 0.5f));                    // KYBD: (72 - 60) / 24
    EXPECT_GT (juce::FloatVectorOperations::findMaximum (sources[0].data(), n), 0.5f); // OSC1 runs

    // Stopped: zeros for the signals, the last velocity and the keyboard value of note -1.
    d.controller (120, 0);
    d.block();
    for (int s = 0; s < 6; ++s)
        EXPECT_TRUE (allEqual (sources[(size_t) s], n, 0.0f)) << s;
    EXPECT_TRUE (allEqual (sources[6], n, 1.0f));
    EXPECT_TRUE (allEqual (sources[7], n, -61.0f / 24.0f));
}

TEST (BlockFrame, TheOtherVoicesFollowVoiceZerosKeyboardSource)
{
    // KYBD routed to PITCH1: a note on voice 1 is shifted by voice 0's keyboard value, not its own.
    auto renderVoice1 = [] (int voice0Note)
    {
        ProcessorDriver d;
        d.dryOutput();
        d.voiceMode (kPoly);
        d.set ("osc2On", 0.0f);
        d.processor.patchRoutingMask.store (patchBit (kPatchKybd, kPatchPitch1));
        d.noteOn (voice0Note);
        d.noteOn (60);
        d.block();
        // Voice 0 falls idle so only voice 1 sounds; idle, it still publishes the keyboard value of its note.
        d.voice (0).active = false;
        juce::AudioBuffer<float> out (2, 4096);
        out.clear();
        for (int i = 0; i < 8; ++i)
        {
            d.block();
            out.copyFrom (0, i * 512, d.buffer, 0, 0, 512);
        }
        return out;
    };

    const auto a = renderVoice1 (48);
    const auto b = renderVoice1 (84);
    float difference = 0.0f;
    for (int i = 0; i < 4096; ++i)
        difference = juce::jmax (difference, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    EXPECT_GT (difference, 0.01f);
}

TEST (BlockFrame, WithModulationOffTheVoicesGetNoLfoWhileTheLfosRunOn)
{
    auto render = [] (bool modOn, std::uint64_t mask, float* lfoPhaseOut)
    {
        ProcessorDriver d;
        d.dryOutput();
        d.voiceMode (kMono);
        d.set ("modOn", modOn ? 1.0f : 0.0f);
        d.set ("lfo1Rate", 5.0f);
        d.set ("lfo1Amount", 20.0f);
        d.processor.patchRoutingMask.store (mask);
        d.noteOn (57);
        const auto out = d.renderBlocks (20 * d.blockSize);
        *lfoPhaseOut = d.processor.lfoPhase[0];
        return out;
    };

    float phaseOn = 0, phaseOff = 0, phasePlain = 0;
    const auto routed = patchBit (kPatchLfo1Out, kPatchPitch1);
    const auto plain = render (true, 0, &phasePlain);
    const auto off = render (false, routed, &phaseOff);
    const auto on = render (true, routed, &phaseOn);

    EXPECT_EQ (off, plain);
    EXPECT_NE (on, plain);
    EXPECT_FLOAT_EQ (phaseOff, phaseOn);
    EXPECT_GT (phaseOff, 0.0f);
}
