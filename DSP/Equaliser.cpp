#include "Equaliser.h"

#include <cmath>

// The per-section flush relies on the dsp module's snap-to-zero.
static_assert (JUCE_DSP_ENABLE_SNAP_TO_ZERO, "the equaliser's state flush needs JUCE_DSP_ENABLE_SNAP_TO_ZERO");

namespace
{
constexpr float kPlainButterworthQ = 0.70711f;
constexpr float kMinQ = 0.05f;
constexpr float kMaxQ = 40.0f;
constexpr float kFlushThreshold = 1.0e-8f;
} // namespace

WetEQ::WetEQ()
{
    // Every section gets second-order coefficients and state now, so later rebuilds only copy six values
    // into existing storage and never allocate on the audio thread.
    for (auto& row : filters)
        for (auto& filter : row)
        {
            filter.coefficients = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
            filter.reset();
        }
}

float WetEQ::toGain (float dB) noexcept
{
    if (! std::isfinite (dB))
        return 1.0f;
    if (dB <= -60.0f)
        return 0.0f;
    return std::pow (10.0f, dB * 0.05f);
}

float WetEQ::clampQ (float q) noexcept
{
    if (! std::isfinite (q))
        return 0.707f;
    return juce::jlimit (kMinQ, kMaxQ, q);
}

float WetEQ::clampFrequency (float f) const noexcept
{
    const double top = 0.45 * sampleRate;

    if (! std::isfinite (f))
        return (float) juce::jmin (1000.0, top);
    if (f < 20.0f)
        return 20.0f;
    return (float) juce::jmin ((double) f, top);
}

void WetEQ::addButterworthSections (SectionList& list, bool highPass, float f, float q, int slope) const
{
    const int n = slope < 1 ? 1 : juce::jmin (slope, kMaxCascadeSections);
    const float* rowQ = kButterworthQ[n - 1];

    const float fc = clampFrequency (f);
    const float K = std::tan (juce::MathConstants<float>::pi * fc / (float) sampleRate);

    for (int i = 0; i < n; ++i)
    {
        float Qi = rowQ[i];

        // The user's Q shapes only the corner section, so the plain Butterworth Q leaves the response flat.
        if (i == n - 1)
            Qi *= clampQ (q) / kPlainButterworthQ;

        Qi = juce::jlimit (kMinQ, kMaxQ, Qi);

        if (highPass)
        {
            const float norm = 1.0f / (1.0f + K / Qi + K * K);
            list.add ({ norm, -2.0f * norm, norm, 1.0f, 2.0f * (K * K - 1.0f) * norm, (1.0f - K / Qi + K * K) * norm });
        }
        else
        {
            const float m = 1.0f / K;
            const float norm = 1.0f / (1.0f + m / Qi + m * m);
            list.add ({ norm, 2.0f * norm, norm, 1.0f, 2.0f * (1.0f - m * m) * norm, (1.0f - m / Qi + m * m) * norm });
        }
    }
}

void WetEQ::updateCoefficients()
{
    using Maker = juce::dsp::IIR::ArrayCoefficients<float>;
    SectionList list;
    const auto& p = current;

    if (p.lowType == 1)
        addButterworthSections (list, true, p.lowFreq, p.lowQ, p.lowSlope);
    else
        list.add (Maker::makeLowShelf (sampleRate, clampFrequency (p.lowFreq), clampQ (p.lowQ), toGain (p.lowGain)));

    list.add (Maker::makePeakFilter (sampleRate, clampFrequency (p.lowMidFreq), clampQ (p.lowMidQ), toGain (p.lowMidGain)));
    list.add (Maker::makePeakFilter (sampleRate, clampFrequency (p.hiMidFreq), clampQ (p.hiMidQ), toGain (p.hiMidGain)));

    if (p.highType == 1)
        addButterworthSections (list, false, p.highFreq, p.highQ, p.highSlope);
    else
        list.add (Maker::makeHighShelf (sampleRate, clampFrequency (p.highFreq), clampQ (p.highQ), toGain (p.highGain)));

    // State belongs to the section position: a position that was idle starts from silence, one that keeps
    // running keeps its state even when its band or type changed.
    for (auto& row : filters)
        for (int i = 0; i < list.size; ++i)
        {
            if (i >= activeSections)
                row[i].reset();
            *row[i].coefficients = list.sections[i];
        }

    lastApplied = current;
    activeSections = list.size;
    lastAppliedValid = true;
}

void WetEQ::setParameters (const Parameters& p)
{
    const auto& o = lastApplied;
    const bool same = lastAppliedValid
                      && p.lowType == o.lowType && p.lowSlope == o.lowSlope
                      && p.highType == o.highType && p.highSlope == o.highSlope
                      && juce::approximatelyEqual (p.lowFreq, o.lowFreq)
                      && juce::approximatelyEqual (p.lowGain, o.lowGain)
                      && juce::approximatelyEqual (p.lowQ, o.lowQ)
                      && juce::approximatelyEqual (p.lowMidFreq, o.lowMidFreq)
                      && juce::approximatelyEqual (p.lowMidGain, o.lowMidGain)
                      && juce::approximatelyEqual (p.lowMidQ, o.lowMidQ)
                      && juce::approximatelyEqual (p.hiMidFreq, o.hiMidFreq)
                      && juce::approximatelyEqual (p.hiMidGain, o.hiMidGain)
                      && juce::approximatelyEqual (p.hiMidQ, o.hiMidQ)
                      && juce::approximatelyEqual (p.highFreq, o.highFreq)
                      && juce::approximatelyEqual (p.highGain, o.highGain)
                      && juce::approximatelyEqual (p.highQ, o.highQ);

    current = p;

    if (! same)
        updateCoefficients();
}

void WetEQ::process (float* left, float* right, int numSamples)
{
    if (! current.enabled || numSamples <= 0)
        return;

    float* channels[2] = { left, right };

    for (int ch = 0; ch < 2; ++ch)
    {
        if (channels[ch] == nullptr)
            continue;

        float* data[1] = { channels[ch] };
        juce::dsp::AudioBlock<float> block (data, 1, (size_t) numSamples);
        juce::dsp::ProcessContextReplacing<float> context (block);

        // Section by section over the whole block; flushing after each lets a tail end in exact zeros
        // and clears a state that is not a number.
        for (int j = 0; j < activeSections; ++j)
        {
            auto& filter = filters[ch][j];
            filter.process (context);
            filter.snapToZero();
        }
    }
}

void WetEQ::reset()
{
    for (auto& row : filters)
        for (auto& filter : row)
            filter.reset();
}

void WetEQ::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
    lastAppliedValid = false;
    activeSections = 0;
    updateCoefficients();
    reset();
}
