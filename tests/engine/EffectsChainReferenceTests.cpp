// The master effects chain against the sample-by-sample reference (ReferenceEffectsChain.h): over a table of
// settings that covers every stage and every distortion type, at 44.1 to 192 kHz, in blocks that do not fit the
// chain's runs, both channels come out the same to the bit. Bit for bit, not within rounding: the reverb's loops
// round every value to a fixed step (JUCE's guard against denormals), so a rounding-level change ahead of it
// comes out of the reverb only about 75 dB below the signal, which no tolerance for rounding would cover.

#include <gtest/gtest.h>

#include "EffectsRig.h"
#include "ReferenceEffectsChain.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One row of the table: the parameters to set and the shape of the buffers to run them in. The
// values are applied in list order, so when an id appears twice the later entry holds.
struct Setting
{
    std::string name;
    std::vector<std::pair<const char*, float>> values;
    int channels = 2;
    int block = 300; // not a multiple of the chain's runs
};

// Builds the rows from a common start with the six stages off, so a row hears only the stages it
// names. Stages are covered alone first, then all together, because a difference in a single-stage
// row points straight at its stage.
std::vector<Setting> settingTable()
{
    std::vector<Setting> table;
    // The returned reference lets a caller adjust the row just added. It must be used at once: the
    // next push_back may move the rows and leave it dangling.
    const auto add = [&table] (std::string name, std::vector<std::pair<const char*, float>> values) -> Setting&
    {
        // The switches go in front of the row's own values, so a row's { "distOn", 1.0f } comes
        // after the 0 here and wins. Appended at the end they would silence every row.
        values.insert (values.begin(), { { "eqOn", 0.0f }, { "distOn", 0.0f }, { "delayOn", 0.0f }, { "chorusOn", 0.0f },
                                         { "flangerOn", 0.0f }, { "reverbOn", 0.0f } });
        table.push_back ({ std::move (name), std::move (values) });
        return table.back();
    };

    // The order must match the values of distType, since the index is both the label and the
    // setting stored.
    const char* types[] = { "soft", "hard", "overdrive", "fold", "tube", "bitcrush" };
    for (int type = 0; type < 6; ++type)
        for (float drive : { 0.0f, 6.0f, 10.0f })
            add (std::string ("distortion ") + types[type] + ", drive " + std::to_string ((int) drive),
                 { { "distOn", 1.0f }, { "distType", (float) type }, { "distDrive", drive }, { "distMix", 0.8f },
                   { "distTone", 6.0f }, { "distOversample", drive > 5.0f ? 1.0f : 0.0f }, { "distStereo", drive > 5.0f ? 1.0f : 0.0f } });
    const char* filters[] = { "low-pass", "band-pass", "high-pass" };
    for (int filter = 0; filter < 3; ++filter)
        add (std::string ("distortion tube through a ") + filters[filter] + " pre-filter",
             { { "distOn", 1.0f }, { "distType", 4.0f }, { "distDrive", 7.0f }, { "distMix", 1.0f }, { "distFilterOn", 1.0f },
               { "distFilterType", (float) filter }, { "distFilterFreq", 900.0f }, { "distFilterRes", 6.0f }, { "distOversample", 1.0f } });

    add ("delay, free", { { "delayOn", 1.0f }, { "delayTime", 0.0123f }, { "delayFeedback", 0.7f }, { "delayMix", 0.5f } });
    add ("delay, in tempo", { { "delayOn", 1.0f }, { "delaySync", 1.0f }, { "delayDivision", 4.0f }, { "bpm", 180.0f },
                              { "delayFeedback", 0.4f }, { "delayMix", 0.6f } });
    add ("chorus", { { "chorusOn", 1.0f }, { "chorusRate", 3.3f }, { "chorusDepth", 0.9f }, { "chorusMix", 0.7f } });
    add ("flanger", { { "flangerOn", 1.0f }, { "flangerRate", 1.7f }, { "flangerDepth", 1.0f }, { "flangerFeedback", 0.8f },
                      { "flangerMix", 0.6f } });
    add ("reverb", { { "reverbOn", 1.0f }, { "reverbMix", 0.5f }, { "reverbDecay", 3.0f }, { "reverbSize", 7.0f },
                     { "reverbPreDelay", 35.0f }, { "reverbLowCut", 150.0f }, { "reverbHighCut", 7000.0f }, { "reverbWidth", 0.6f } });
    add ("reverb frozen, no pre-delay", { { "reverbOn", 1.0f }, { "reverbMix", 0.8f }, { "reverbFreeze", 1.0f }, { "reverbPreDelay", 0.0f } });
    add ("equaliser shelves and peaks", { { "eqOn", 1.0f }, { "eqLowGain", 6.0f }, { "eqLowMidGain", -4.0f }, { "eqHiMidGain", 5.0f },
                                          { "eqHighGain", -6.0f }, { "eqHighFreq", 6000.0f } });
    // The two ends run through the slopes in opposite directions, so unequal cascades meet: slope
    // 1 sets low index 1 and high index 2. The figure in the name is the low end's, here 12 * (1 +
    // 1) = 24.
    for (int slope = 0; slope < 4; ++slope)
        add ("equaliser cascades, " + std::to_string (12 * (slope + 1)) + " dB per octave",
             { { "eqOn", 1.0f }, { "eqLowType", 1.0f }, { "eqLowSlope", (float) slope }, { "eqLowFreq", 25.0f }, { "eqLowQ", 1.5f },
               { "eqHighType", 1.0f }, { "eqHighSlope", (float) (3 - slope) }, { "eqHighFreq", 12000.0f } });

    // Shared by the four rows below; add takes its list by value, so the switches it inserts never
    // end up in this one.
    const std::vector<std::pair<const char*, float>> everything {
        { "eqOn", 1.0f }, { "distOn", 1.0f }, { "distOversample", 1.0f }, { "distFilterOn", 1.0f }, { "distStereo", 1.0f },
        { "delayOn", 1.0f }, { "chorusOn", 1.0f }, { "flangerOn", 1.0f }, { "reverbOn", 1.0f }, { "distType", 2.0f },
        { "distDrive", 6.0f }, { "distMix", 0.7f }, { "distFilterType", 1.0f }, { "distFilterRes", 5.0f }, { "delayMix", 0.3f },
        { "delayFeedback", 0.5f }, { "chorusMix", 0.4f }, { "flangerMix", 0.3f }, { "reverbMix", 0.3f }, { "reverbPreDelay", 20.0f },
        { "reverbLowCut", 100.0f }, { "reverbHighCut", 9000.0f }, { "eqLowType", 1.0f }, { "eqLowSlope", 3.0f }, { "eqLowFreq", 40.0f },
        { "eqHighType", 1.0f }, { "eqHighSlope", 3.0f }, { "eqHighFreq", 16000.0f }, { "eqLowMidGain", 3.0f }, { "eqHiMidGain", -2.0f } };
    add ("every stage", everything);
    add ("every stage, blocks of 37", everything).block = 37;
    add ("every stage, blocks of 1024", everything).block = 1024;
    add ("every stage, one channel", everything).channels = 1;
    return table;
}
} // namespace

// Each row gets a fresh rig and a fresh reference at every rate, so no tail or filter state
// carries over from the row before. Both chains get the same input and read the same parameter
// object, which leaves the processing as the only source of a difference.
TEST (EffectsChain, MatchesTheSampleBySampleReferenceBitForBit)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& setting : settingTable())
        {
            const std::string what = setting.name + " at " + std::to_string ((int) rate) + " Hz";
            EffectsRig rig (rate, setting.block);
            for (const auto& [id, v] : setting.values)
                rig.set (id, v);
            reference::EffectsChain slow;
            slow.prepare (rate, setting.block);

            // A quarter of a second, which need not be a whole number of blocks: at 44.1 kHz it is
            // 11025 samples, or 36 blocks of 300 and a last one of 225.
            const int length = (int) (0.25 * rate);
            std::vector<std::vector<float>> in;
            for (int ch = 0; ch < setting.channels; ++ch)
            {
                // Seed and pitch differ per channel (110 Hz and 220 Hz), so swapped or wrongly
                // mixed channels cannot pass as equal.
                auto x = noise (length, 0.4f, 10 + ch);
                const auto tone = sine (length, 110.0 * (ch + 1), rate, 0.5f);
                for (int i = 0; i < length; ++i)
                    x[(size_t) i] = i < length / 2 ? x[(size_t) i] + tone[(size_t) i] : 0.0f; // then the tails
                in.push_back (std::move (x));
            }

            const auto fast = rig.runChannels (in);
            // Copied only for its shape; the loop below overwrites every sample.
            auto expected = in;
            juce::AudioBuffer<float> buffer (setting.channels, setting.block);
            for (int start = 0; start < length; start += setting.block)
            {
                const int n = std::min (setting.block, length - start);
                // The last block may be shorter. The final argument keeps the existing allocation,
                // and the old contents need no saving because copyFrom fills all n samples.
                buffer.setSize (setting.channels, n, false, false, true);
                for (int ch = 0; ch < setting.channels; ++ch)
                    buffer.copyFrom (ch, 0, in[(size_t) ch].data() + start, n);
                slow.process (buffer, rig.params);
                for (int ch = 0; ch < setting.channels; ++ch)
                    std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, expected[(size_t) ch].begin() + start);
            }

            for (int ch = 0; ch < setting.channels; ++ch)
            {
                const auto& a = fast[(size_t) ch];
                const auto& b = expected[(size_t) ch];
                // Two silent outputs would match without proving anything. Being an ASSERT, it
                // ends the whole test, while the EXPECT below lets the other channels and rows
                // still report.
                ASSERT_GT (measure::rms (b), 1.0e-3) << what << ": the setting must sound";
                // With no difference, mismatch stops at a.end(), so the index equals the length;
                // otherwise the failure message shows where the chains part. The three-iterator
                // form needs b to be at least as long as a. A NaN never equals itself, so it
                // counts as a difference even when both chains produce it.
                const auto firstDifference = std::mismatch (a.begin(), a.end(), b.begin()).first - a.begin();
                EXPECT_EQ (firstDifference, (long) a.size()) << what << ", channel " << ch << ": the first sample that differs";
            }
        }
}
