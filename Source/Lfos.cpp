#include "PluginProcessor.h"
#include "LfoShape.h"
#include "TempoDivisions.h"

#include <cmath>

namespace
{
struct LfoSettings
{
    float increment = 0.0f; // phase per sample
    int shape = vant::lfoSine;
    float depth = 0.0f;
};

LfoSettings readLfo (float rateHz, float shapeValue, float amount, bool wheelLinked, float modWheel, bool sync,
                     float divisionValue, double bpm, double sampleRate)
{
    LfoSettings lfo;

    if (sync)
        rateHz = (float) (1.0 / vant::divisionToSeconds (vant::tempoDivisionName (divisionValue), bpm));

    // Whatever value arrives, the increment stays finite and below half a cycle, so the phase never leaves 0..1
    // and nothing divides by the sample rate of 0 that precedes the first preparation.
    if (sampleRate > 0.0 && std::isfinite (rateHz) && rateHz > 0.0f)
        lfo.increment = juce::jmin (rateHz / (float) sampleRate, 0.5f);

    // Range-checked before truncating; any value outside the table gives the sine.
    lfo.shape = shapeValue > -1.0f && shapeValue < 4.0f ? choiceIndex (shapeValue) : vant::lfoSine;

    lfo.depth = amount / 10.0f * (wheelLinked ? modWheel : 1.0f);
    if (! std::isfinite (lfo.depth))
        lfo.depth = 0.0f;

    return lfo;
}
} // namespace

void VantaroAudioProcessor::renderLfos (int numSamples)
{
    numSamples = juce::jmax (0, numSamples);

    // Grows only for a block longer than any prepared one.
    for (auto& buffer : lfoBuffers)
        if ((int) buffer.size() < numSamples)
            buffer.resize ((size_t) numSamples);

    const bool sync = isOn (loadParam (lfoParams.modSync));
    const float modWheel = loadParam (lfoParams.modWheel);
    const double bpm = loadParam (arpParams.bpm);
    const double sampleRate = preparedSampleRate;

    const LfoSettings lfo[2] = {
        readLfo (loadParam (lfoParams.lfo1Rate), loadParam (lfoParams.lfo1Shape), loadParam (lfoParams.lfo1Amount),
                 isOn (loadParam (lfoParams.lfo1ModWheelLink)), modWheel, sync, loadParam (lfoParams.lfo1Division),
                 bpm, sampleRate),
        readLfo (loadParam (lfoParams.lfo2Rate), loadParam (lfoParams.lfo2Shape), loadParam (lfoParams.lfo2Amount),
                 isOn (loadParam (lfoParams.lfo2ModWheelLink)), modWheel, sync, loadParam (lfoParams.lfo2Division),
                 bpm, sampleRate),
    };

    for (auto& phase : lfoPhase)
        if (! std::isfinite (phase) || phase < 0.0f || phase >= 1.0f)
            phase = 0.0f;

    float* const out[2] = { lfoBuffers[0].data(), lfoBuffers[1].data() };

    for (int i = 0; i < numSamples; ++i)
    {
        // Both values are taken before either phase moves; on a shared wrap LFO 1 draws first.
        out[0][i] = lfo[0].depth * vant::lfoShapeValue (lfoPhase[0], lfo[0].shape, lfoHeld[0]);
        out[1][i] = lfo[1].depth * vant::lfoShapeValue (lfoPhase[1], lfo[1].shape, lfoHeld[1]);

        for (int k = 0; k < 2; ++k)
        {
            lfoPhase[k] += lfo[k].increment;
            if (lfoPhase[k] >= 1.0f)
            {
                lfoPhase[k] -= 1.0f;
                // Redrawn at every wrap whatever the shape, so switching to Random shows the last draw.
                lfoHeld[k] = 2.0f * lfoRandom.nextFloat() - 1.0f;
            }
        }
    }
}
