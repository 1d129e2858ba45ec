/*
 * Turns a block's settings into a list of second-order sections and runs the audio through them in
 * place. prepare comes first, since the coefficients depend on the sample rate; after that,
 * setParameters stores the settings and rebuilds the list if needed, and process applies it. The
 * list holds 4 to 10 sections in the order low band, two peaks, high band, and both channels share
 * its coefficients while keeping separate states.
 */
#include "Equaliser.h"

#include <cmath>

namespace
{
constexpr float kPlainButterworthQ = 0.70711f;
constexpr float kMinQ = 0.05f;
constexpr float kMaxQ = 40.0f;
} // namespace

// Amplitude gain from decibels, so -6 dB gives about 0.501. A non-finite value counts as 0 dB, and
// -60 dB or less becomes exactly 0.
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
    // Staying below half the sample rate keeps the tangent in the cascade design finite and
    // positive: at 44100 Hz the top is 19845 Hz.
    const double top = 0.45 * sampleRate;

    if (! std::isfinite (f))
        return (float) juce::jmin (1000.0, top);
    if (f < 20.0f)
        return 20.0f;
    return (float) juce::jmin ((double) f, top);
}

void WetEQ::addButterworthSections (SectionList& list, bool highPass, float f, float q, int slope) const
{
    // The limit keeps the table row within 0 to 3: a slope of 0 builds one section, a slope of 7
    // builds four.
    const int n = slope < 1 ? 1 : juce::jmin (slope, kMaxCascadeSections);
    const float* rowQ = kButterworthQ[n - 1];

    const double fc = clampFrequency (f);
    // The bilinear transform's prewarped frequency, which puts the digital corner exactly at fc.
    const double K = std::tan (juce::MathConstants<double>::pi * fc / sampleRate);

    for (int i = 0; i < n; ++i)
    {
        float Qi = rowQ[i];

        // The user's Q shapes only the corner section, so the plain Butterworth Q leaves the response flat.
        if (i == n - 1)
            Qi *= clampQ (q) / kPlainButterworthQ;

        // Limited again because the scaling can leave the range: four sections with a Q of 40
        // would give the last one about 145.
        const double Q = juce::jlimit (kMinQ, kMaxQ, Qi);

        if (highPass)
        {
            const double norm = 1.0 / (1.0 + K / Q + K * K);
            list.add ({ norm, -2.0 * norm, norm, 1.0, 2.0 * (K * K - 1.0) * norm, (1.0 - K / Q + K * K) * norm });
        }
        else
        {
            // Same poles as the high-pass, written with 1 / K; the numerator gives unity gain at
            // DC, where the high-pass has it at half the sample rate.
            const double m = 1.0 / K;
            const double norm = 1.0 / (1.0 + m / Q + m * m);
            list.add ({ norm, 2.0 * norm, norm, 1.0, 2.0 * (1.0 - m * m) * norm, (1.0 - m / Q + m * m) * norm });
        }
    }
}

void WetEQ::updateCoefficients()
{
    using Maker = juce::dsp::IIR::ArrayCoefficients<double>;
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
            // Going from 4 to 6 sections, for example, clears positions 4 and 5 only.
            if (i >= activeSections)
                row[i].reset();
            row[i].setCoefficients (list.sections[i]);
        }

    lastApplied = current;
    activeSections = list.size;
    lastAppliedValid = true;
}

void WetEQ::setParameters (const Parameters& p)
{
    const auto& o = lastApplied;
    // Compared with the settings last built, not the last received, so tiny changes add up until
    // they trigger a rebuild. The enabled flag is left out because no coefficient depends on it.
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

    // Must precede the rebuild, which reads current.
    current = p;

    if (! same)
        updateCoefficients();
}

void WetEQ::process (float* left, float* right, int numSamples)
{
    if (! current.enabled || numSamples <= 0)
        return;

    if (left != nullptr && right != nullptr)
        return processStereo (left, right, numSamples);

    // Section by section over the whole block.
    float* mono = left != nullptr ? left : right;
    // Row 0 holds the left channel's states and row 1 the right's; the absent channel's row stays
    // untouched.
    if (mono != nullptr)
        for (int j = 0; j < activeSections; ++j)
            filters[left != nullptr ? 0 : 1][j].process (mono, numSamples);
}

void WetEQ::reset()
{
    for (auto& row : filters)
        for (auto& section : row)
            section.reset();
}

void WetEQ::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
    // setParameters doesn't compare sample rates, so a new rate has to force the rebuild here.
    lastAppliedValid = false;
    activeSections = 0;
    updateCoefficients();
    reset();
}
