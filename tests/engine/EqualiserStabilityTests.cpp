// The equaliser stays stable at every supported rate: each band type at its lowest frequency, with the
// catalogue's extreme gains and Qs, stays bounded while it is fed and then decays to exact silence. A pole
// this close to 1 (20 Hz at 192 kHz) is what single-precision sections cannot hold.
#include <gtest/gtest.h>

#include "EffectsRig.h"
#include "Equaliser.h"
#include "ParameterCatalogue.h"

namespace
{
const vant::ParameterSpec& entry (const char* id) { return *vant::findParameterSpec (id); }

struct Extreme
{
    juce::String what;
    WetEQ::Parameters settings;
};

// Every band on its own (the others flat), at its catalogue's lowest frequency, with each end of its Q
// range and, for the shelves and peaks, each end of its gain range. The cascades use all four sections.
std::vector<Extreme> extremes()
{
    std::vector<Extreme> cases;
    const auto add = [&cases] (const juce::String& band, const char* qId, bool hasGain, const char* gainId, auto&& set)
    {
        for (float q : { entry (qId).minimum, entry (qId).maximum })
            for (float gain : hasGain ? std::vector<float> { entry (gainId).minimum, entry (gainId).maximum } : std::vector<float> { 0.0f })
            {
                WetEQ::Parameters p;
                set (p, q, gain);
                cases.push_back ({ band + " Q " + juce::String (q) + (hasGain ? " gain " + juce::String (gain) + " dB" : ""), p });
            }
    };

    add ("low shelf", "eqLowQ", true, "eqLowGain", [] (WetEQ::Parameters& p, float q, float gain)
         { p.lowFreq = entry ("eqLowFreq").minimum; p.lowQ = q; p.lowGain = gain; });
    add ("high-pass cascade", "eqLowQ", false, "", [] (WetEQ::Parameters& p, float q, float)
         { p.lowType = 1; p.lowSlope = 4; p.lowFreq = entry ("eqLowFreq").minimum; p.lowQ = q; });
    add ("low-mid peak", "eqLowMidQ", true, "eqLowMidGain", [] (WetEQ::Parameters& p, float q, float gain)
         { p.lowMidFreq = entry ("eqLowMidFreq").minimum; p.lowMidQ = q; p.lowMidGain = gain; });
    add ("high-mid peak", "eqHiMidQ", true, "eqHiMidGain", [] (WetEQ::Parameters& p, float q, float gain)
         { p.hiMidFreq = entry ("eqHiMidFreq").minimum; p.hiMidQ = q; p.hiMidGain = gain; });
    add ("high shelf", "eqHighQ", true, "eqHighGain", [] (WetEQ::Parameters& p, float q, float gain)
         { p.highFreq = entry ("eqHighFreq").minimum; p.highQ = q; p.highGain = gain; });
    add ("low-pass cascade", "eqHighQ", false, "", [] (WetEQ::Parameters& p, float q, float)
         { p.highType = 1; p.highSlope = 4; p.highFreq = entry ("eqHighFreq").minimum; p.highQ = q; });
    return cases;
}
} // namespace

TEST (EqualiserStability, EveryBandAtItsLowestFrequencyStaysBoundedAndDecaysToSilenceAtEveryRate)
{
    constexpr int kBlock = 512;
    // +24 dB is a factor of 16; a corner's resonance adds to it, but a section that runs away leaves it
    // behind by many orders of magnitude.
    constexpr float kBound = 200.0f;
    constexpr double kFedSeconds = 0.25, kLongestTailSeconds = 30.0;

    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (const auto& c : extremes())
        {
            SCOPED_TRACE (c.what + " at " + juce::String (rate) + " Hz");
            WetEQ eq;
            eq.prepare (rate);
            eq.setParameters (c.settings);

            const auto fed = noise ((int) (kFedSeconds * rate), 0.5f, 7);
            std::vector<float> left (kBlock), right (kBlock);
            float loudest = 0.0f;
            bool silent = false, ranAway = false;

            for (int start = 0; start < (int) ((kFedSeconds + kLongestTailSeconds) * rate) && ! silent; start += kBlock)
            {
                for (int i = 0; i < kBlock; ++i)
                    left[(size_t) i] = right[(size_t) i] = start + i < (int) fed.size() ? fed[(size_t) (start + i)] : 0.0f;

                eq.process (left.data(), right.data(), kBlock);

                const float blockPeak = std::max (measure::peak (left), measure::peak (right));
                if (! (blockPeak < kBound))
                {
                    ADD_FAILURE() << "reached " << blockPeak << " at " << start / rate << " s";
                    ranAway = true;
                    break;
                }
                loudest = std::max (loudest, blockPeak);
                silent = start >= (int) fed.size() && ! (blockPeak > 0.0f);
            }

            EXPECT_GT (loudest, 0.01f);
            EXPECT_TRUE (silent || ranAway) << "still sounding " << kLongestTailSeconds << " s after the input stopped";
        }
}
