// No NaN or infinity leaves a voice for parameter values within their ranges, at 22.05 to 192 kHz, and the
// filter cutoff stays below Nyquist at every rate.

#include <gtest/gtest.h>

#include "ProcessorDriver.h"

namespace
{
struct Extreme
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
    int note;
    int bend14;
};

// The part shared by both kinds of extreme patch. It holds switches and amounts only; pitch,
// cutoff, waves and filter mode are appended by extremes().
const std::vector<std::pair<const char*, float>> kEverythingOn = {
    { "osc1On", 1 }, { "osc2On", 1 }, { "subNoiseOn", 1 }, { "filterOn", 1 }, { "pitchEnvOn", 1 },
    { "mixOsc1", 10 }, { "mixOsc2", 10 }, { "mixSub", 10 }, { "mixNoise", 10 }, { "ringModMix", 10 },
    { "osc1Voices", 16 }, { "osc2Voices", 16 }, { "osc1Spread", 100 }, { "osc2Spread", 100 },
    { "masterVolume", 6 }, { "pitchBendRange", 24 }, { "envSustain", 10 }, { "filterEnvSustain", 10 },
    { "pitchEnvSustain", 10 }, { "fmAmount", 10 }, { "osc2Sync", 1 }, { "filterResonance", 10 },
};

// Builds 18 cases: a high and a low one for each of three filter modes and three waves. Noise
// colours run from 1 to 3 in the high cases and from 0 to 2 in the low ones, so together they
// cover 0 to 3.
std::vector<Extreme> extremes()
{
    std::vector<Extreme> cases;
    for (int mode = 0; mode < 3; ++mode)
    {
        for (int wave = 0; wave < 3; ++wave)
        {
            auto high = kEverythingOn;
            high.insert (high.end(), { { "osc1Octave", 2 }, { "osc2Octave", 2 }, { "osc1Tune", 12 }, { "osc2Tune", 12 },
                                       { "osc1Detune", 50 }, { "masterTune", 12 }, { "filterCutoff", 20000 },
                                       { "filterMode", (float) mode }, { "osc1Wave", (float) wave }, { "osc2Wave", (float) wave },
                                       { "subWave", (float) wave }, { "noiseColor", (float) (wave + 1) } });
            // For oscillator 1 the controls add 24 + 12 + 0.5 + 12 semitones and the bend 24 more:
            // 72.5 above note 127, nominally some 826 kHz before modulation, far above every
            // tested sample rate.
            cases.push_back ({ "all at the top", high, 127, 16383 });

            auto low = kEverythingOn;
            low.insert (low.end(), { { "osc1Octave", -2 }, { "osc2Octave", -2 }, { "osc1Tune", -12 }, { "osc2Tune", -12 },
                                     { "osc1Detune", -50 }, { "masterTune", -12 }, { "filterCutoff", 20 }, { "subOctave", -2 },
                                     { "filterMode", (float) mode }, { "osc1Wave", (float) wave }, { "osc2Wave", (float) wave },
                                     { "noiseColor", (float) wave } });
            cases.push_back ({ "all at the bottom", low, 0, 0 });
        }
    }
    return cases;
}
} // namespace

TEST (VoiceStability, OutputStaysFiniteForExtremePatchesAtEverySampleRate)
{
    const auto cases = extremes();
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto& c : cases)
        {
            // A new processor for each case, so that no state from an earlier patch or rate
            // carries over.
            ProcessorDriver d (512, rate);
            d.dryOutput();
            d.voiceMode (kPoly);
            for (const auto& [id, value] : c.values)
                d.set (id, value);
            d.processor.patchRoutingMask = (std::uint64_t { 1 } << kNumPatchBits) - 1; // every route
            d.pitchBend (c.bend14);
            // Steps of seven semitones towards the middle keep the notes within 0 to 127: 127,
            // 120, 113, 106 or 0, 7, 14, 21.
            for (int n = 0; n < 4; ++n)
                d.noteOn (c.note - n * (c.note > 60 ? 7 : -7));

            bool finite = true;
            for (int b = 0; b < 60 && finite; ++b)
            {
                d.block();
                // The peak limit also fails output that is running away but has not yet overflowed
                // to infinity.
                finite = d.outputIsFinite() && d.peak() < 1.0e4f;
            }
            EXPECT_TRUE (finite) << c.name << ", filter mode " << c.values.back().second << ", " << rate << " Hz";
            for (int v = 0; v < 4; ++v)
            {
                // At 22.05 kHz the limit is 10804.5 Hz, so the 20000 Hz setting has to be held
                // down there. The filters are read after the last block, with every route active.
                EXPECT_LE (d.voice (v).lowpassStage1.getCutoffFrequency(), 0.49f * (float) rate) << rate;
                EXPECT_LE (d.voice (v).modeFilter.getCutoffFrequency(), 0.49f * (float) rate) << rate;
                // Hard sync and full FM must still leave the phase in the half-open range from 0
                // to 1. A NaN phase fails too, since both comparisons are then false.
                for (const auto& osc : d.voice (v).osc2Unison)
                    EXPECT_TRUE (osc.phase >= 0.0f && osc.phase < 1.0f) << rate;
            }
        }
    }
}
