// The four noise colours as heard through the processor: their spectral tilt per octave, and red's bound.

#include <gtest/gtest.h>

#include "ProcessorDriver.h"
#include "VoiceRig.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
// Plays one held note with the noise as the sole mixer source: both oscillator paths and the sub
// are silenced, the filter is bypassed and the sustain is full, so neither a cutoff nor a falling
// envelope tints the spectrum being measured.
std::vector<float> noiseOutput (int colour, int samples)
{
    ProcessorDriver d;
    d.dryOutput();
    d.voiceMode (kPoly);
    d.set ("osc2On", 0.0f);
    d.set ("mixOsc1", 0.0f);
    d.set ("mixSub", 0.0f);
    d.set ("mixNoise", 10.0f);
    d.set ("noiseColor", (float) colour);
    d.set ("filterOn", 0.0f);
    d.set ("envSustain", 10.0f);
    d.noteOn (60, 127);
    return d.renderBlocks (samples);
}

// Average power density (Hann-windowed 4096-point frames) in [lo, hi) Hz.
double bandPower (const std::vector<float>& x, double lo, double hi)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    // JUCE transforms in place and needs twice the frame size as workspace. Each frame clears the
    // buffer first, because the previous frame's magnitudes are still in it.
    std::vector<float> data (2 * size);
    double sum = 0.0;
    int count = 0;
    // Starting at 1024 leaves out the note's onset. Frames do not overlap and a partial last one
    // is dropped, so 2^18 samples give 63 frames. Input shorter than 5120 samples would give none,
    // and the mean would be 0/0.
    for (size_t start = 1024; start + size <= x.size(); start += size)
    {
        std::fill (data.begin(), data.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            data[(size_t) i] = x[start + (size_t) i] * (0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) size));
        fft.performFrequencyOnlyForwardTransform (data.data());
        for (int bin = (int) (lo * size / 48000.0); bin < (int) (hi * size / 48000.0); ++bin)
        {
            sum += (double) data[(size_t) bin] * data[(size_t) bin];
            ++count;
        }
    }
    // Dividing by the bin count gives a density, so a wide band does not look louder: 150-300 Hz
    // covers 13 bins per frame, 4800-9600 Hz covers 410.
    return sum / count;
}
} // namespace

TEST (NoiseColours, EachColourHasItsSpectralTilt)
{
    // Tilt between the octaves 150-300 Hz and 4800-9600 Hz, five octaves apart, in dB per octave.
    struct Case { int colour; double lo, hi; const char* name; };
    const Case cases[] = {
        { 0, -1.0, 1.0, "white (flat)" },
        { 1, -4.0, -2.0, "pink (-3 dB/octave)" },
        { 2, -7.0, -4.5, "red (-6 dB/octave above its corner)" },
        { 3, 4.5, 7.0, "blue (+6 dB/octave)" },
    };
    for (const auto& c : cases)
    {
        const auto out = noiseOutput (c.colour, 1 << 18);
        // These are power ratios, hence 10 log10. Pink, for example, falls to 1/32 over the five
        // octaves: -15 dB, or -3 per octave.
        const double tilt = 10.0 * std::log10 (bandPower (out, 4800.0, 9600.0) / bandPower (out, 150.0, 300.0)) / 5.0;
        EXPECT_GE (tilt, c.lo) << c.name;
        EXPECT_LE (tilt, c.hi) << c.name;
        EXPECT_GT (measure::rms (out), 0.05) << c.name;
    }
}

TEST (NoiseColours, WhiteRedAndBlueStayWithinOne)
{
    for (int colour : { 0, 2, 3 })
    {
        const auto out = noiseOutput (colour, 1 << 17);
        EXPECT_LE (measure::peak (out), 1.0f) << colour;
    }
}

// Calls the generator on a bare Voice, with no note and no parameters, so a changed state can come
// from nothing but the colour number passed in.
TEST (NoiseColours, OnlyTheChosenColoursStateAdvances)
{
    Voice voice;
    for (int i = 0; i < 100; ++i)
        voice.nextNoiseSample (2);
    EXPECT_NE (voice.redState, 0.0f);
    EXPECT_EQ (voice.pinkState[0], 0.0f);
    EXPECT_EQ (voice.blueLastWhite, 0.0f);
    for (int i = 0; i < 100; ++i)
        voice.nextNoiseSample (1);
    const float red = voice.redState;
    voice.nextNoiseSample (3);
    EXPECT_EQ (voice.redState, red);
    EXPECT_NE (voice.blueLastWhite, 0.0f);
}
