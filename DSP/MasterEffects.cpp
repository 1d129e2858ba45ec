#include "MasterEffects.h"

#include "Lanes/ShaperLanes.h"
#include "SupportedSampleRates.h"

#include "TempoDivisions.h"
#include "Waveshaper.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;

// The sample stages run over the block in runs of this many samples, each stage over a whole run before the next.
constexpr int kRun = 64;

// Filters driven by a frequency in Hz stay below this fraction of the rate, so no rate makes them unstable.
constexpr double kMaxFilterFraction = 0.49;

enum PreFilterType { preLowPass = 0, preBandPass = 1, preHighPass = 2 };

float load (const std::atomic<float>* slot, float fallback) noexcept
{
    return slot != nullptr ? slot->load() : fallback;
}

bool switchOn (const std::atomic<float>* slot) noexcept
{
    return slot != nullptr && isOn (slot->load());
}

// A choice index from its raw value; a value that no int can hold (or not a number) gives -1, which every
// reader treats as outside its table.
int choiceOf (float raw) noexcept
{
    return (raw > -2147483648.0f && raw < 2147483520.0f) ? static_cast<int> (raw) : -1;
}

bool allFinite (const float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (! std::isfinite (samples[i]))
            return false;
    return true;
}
} // namespace

struct MasterEffects::BlockSettings
{
    bool distOn, delayOn, chorusOn, flangerOn, reverbOn;

    int distType;
    float drive[2];
    float distMix;
    bool oversample;
    bool preFilterOn;
    float preFilterGain;

    float delaySamples, delayFeedback, delayMix;

    float chorusIncrement, chorusDepth, chorusMix;
    float flangerIncrement, flangerDepth, flangerFeedback, flangerMix;

    float preDelaySamples, reverbMix;
};

// The chorus and flanger tap delays for a run of samples, from the LFO phases that both channels share.
struct MasterEffects::SweepTaps
{
    float chorusA[kRun], chorusB[kRun], flanger[kRun];
};

MasterEffects::MasterEffects()
{
    // A chain that is run before the host prepares it works at the default rate instead of failing.
    prepare (sampleRate, 0);
}

void MasterEffects::prepare (double newSampleRate, int maximumBlockSize)
{
    newSampleRate = playableSampleRate (newSampleRate);
    maximumBlockSize = juce::jmax (0, maximumBlockSize);

    sampleRate = newSampleRate;
    eq.prepare (sampleRate);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, 1 };

    const auto prepareLine = [&] (DelayLine& line, double seconds)
    {
        line.setMaximumDelayInSamples (4 + (int) (seconds * sampleRate));
    };

    for (int ch = 0; ch < 2; ++ch)
    {
        distToneFilter[ch].reset();
        distPreFilter[ch].prepare (sampleRate);
        prepareLine (delayLine[ch], 2.0);
        prepareLine (chorusLineA[ch], 0.05);
        prepareLine (chorusLineB[ch], 0.05);
        prepareLine (flangerLine[ch], 0.02);
        prepareLine (preDelayLine[ch], 0.25);
        reverbLowCut[ch].reset();
        reverbHighCut[ch].reset();
    }

    if (dryBuffer.getNumChannels() != 2 || dryBuffer.getNumSamples() != maximumBlockSize)
        dryBuffer.setSize (2, maximumBlockSize, false, false, true);

    // The chain mixes dry and wet itself, so the reverb returns wet only from its first sample: its gains
    // are set before preparing, which starts them at their targets instead of gliding from JUCE's defaults.
    auto reverbParameters = reverb.getParameters();
    reverbParameters.wetLevel = 1.0f;
    reverbParameters.dryLevel = 0.0f;
    reverb.setParameters (reverbParameters);
    reverb.prepare (spec);
}

void MasterEffects::clearState()
{
    eq.reset();
    for (int ch = 0; ch < 2; ++ch)
    {
        distToneFilter[ch].reset();
        distPreFilter[ch].reset();
        distPrevInput[ch] = 0.0f;
        delayLine[ch].reset();
        chorusLineA[ch].reset();
        chorusLineB[ch].reset();
        flangerLine[ch].reset();
        preDelayLine[ch].reset();
        reverbLowCut[ch].reset();
        reverbHighCut[ch].reset();
    }
    reverb.reset();
}

void MasterEffects::process (juce::AudioBuffer<float>& buffer, const EffectParams& params)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto rate = (float) sampleRate;
    const double filterTop = kMaxFilterFraction * sampleRate;

    // Equaliser snapshot; the equaliser itself rebuilds only on change.
    {
        WetEQ::Parameters e;
        e.enabled = isOn (loadParam (params.eqOn));
        e.lowType = choiceOf (loadParam (params.eqLowType)) == 1 ? 1 : 0;
        e.lowFreq = loadParam (params.eqLowFreq);
        e.lowGain = loadParam (params.eqLowGain);
        e.lowQ = loadParam (params.eqLowQ);
        e.lowSlope = choiceOf (loadParam (params.eqLowSlope)) + 1;
        e.lowMidFreq = loadParam (params.eqLowMidFreq);
        e.lowMidGain = loadParam (params.eqLowMidGain);
        e.lowMidQ = loadParam (params.eqLowMidQ);
        e.hiMidFreq = loadParam (params.eqHiMidFreq);
        e.hiMidGain = loadParam (params.eqHiMidGain);
        e.hiMidQ = loadParam (params.eqHiMidQ);
        e.highType = choiceOf (loadParam (params.eqHighType)) == 1 ? 1 : 0;
        e.highFreq = loadParam (params.eqHighFreq);
        e.highGain = loadParam (params.eqHighGain);
        e.highQ = loadParam (params.eqHighQ);
        e.highSlope = choiceOf (loadParam (params.eqHighSlope)) + 1;
        eq.setParameters (e);
    }

    BlockSettings s;

    // Distortion filters. Resonance 0 ... 10 maps onto Q 0.5 ... 10.
    s.preFilterOn = switchOn (params.distFilterOn);
    const int preType = params.distFilterType != nullptr ? choiceOf (params.distFilterType->load()) : preLowPass;
    const float preFreq = load (params.distFilterFreq, 2000.0f);
    const float preQ = params.distFilterRes != nullptr ? 0.5f + params.distFilterRes->load() * 9.5f / 10.0f : 0.7071f;
    const auto svfType = preType == preBandPass ? TptFilter::Type::bandpass
                       : preType == preHighPass ? TptFilter::Type::highpass
                                                : TptFilter::Type::lowpass;

    const float toneFreq = (float) juce::jmin ((double) (loadParam (params.distTone) / 10.0f * 11600.0f + 400.0f), filterTop);
    const auto toneCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, toneFreq);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        distToneFilter[ch].setCoefficients (toneCoefficients);

        if (s.preFilterOn)
        {
            distPreFilter[ch].setType (svfType);
            distPreFilter[ch].setCutoffFrequency ((float) juce::jlimit (20.0, juce::jmin (20000.0, filterTop), (double) preFreq));
            distPreFilter[ch].setResonance (preQ);
        }
    }

    // The band output of the state-variable filter peaks at Q; this brings its centre to unity gain.
    s.preFilterGain = svfType == TptFilter::Type::bandpass ? 1.0f / preQ : 1.0f;

    s.distOn = isOn (loadParam (params.distOn));
    s.delayOn = isOn (loadParam (params.delayOn));
    s.chorusOn = isOn (loadParam (params.chorusOn));
    s.flangerOn = isOn (loadParam (params.flangerOn));
    s.reverbOn = isOn (loadParam (params.reverbOn));

    s.distType = choiceOf (loadParam (params.distType));
    s.drive[0] = loadParam (params.distDrive);
    s.drive[1] = switchOn (params.distStereo) ? juce::jmin (s.drive[0] * 1.08f, 10.0f) : s.drive[0];
    s.distMix = loadParam (params.distMix);
    s.oversample = switchOn (params.distOversample);

    const double delaySeconds = switchOn (params.delaySync)
        ? vant::divisionToSeconds (vant::tempoDivisionName (loadParam (params.delayDivision)), (double) loadParam (params.bpm))
        : (double) loadParam (params.delayTime);
    s.delaySamples = (float) (juce::jlimit (0.001, 1.99, delaySeconds) * sampleRate);
    s.delayFeedback = loadParam (params.delayFeedback);
    s.delayMix = loadParam (params.delayMix);

    s.chorusIncrement = loadParam (params.chorusRate) * kTwoPi / rate;
    s.chorusDepth = loadParam (params.chorusDepth) * 0.005f;
    s.chorusMix = loadParam (params.chorusMix);
    s.flangerIncrement = loadParam (params.flangerRate) * kTwoPi / rate;
    s.flangerDepth = loadParam (params.flangerDepth) * 0.003f;
    s.flangerFeedback = loadParam (params.flangerFeedback);
    s.flangerMix = loadParam (params.flangerMix);

    s.preDelaySamples = juce::jlimit (0.0f, 200.0f, load (params.reverbPreDelay, 0.0f)) * 0.001f * rate;
    s.reverbMix = loadParam (params.reverbMix);

    // Reverb parameters, every block whether the reverb runs or not. Each comb loops back
    // 0.7 + 0.28 * roomSize, so a 29.7 ms loop falls by 60 dB in `decay` seconds.
    {
        const float decay = juce::jlimit (0.6f, 8.0f, loadParam (params.reverbDecay));
        juce::Reverb::Parameters r;
        r.roomSize = juce::jlimit (0.0f, 1.0f, (std::pow (0.001f, 0.0297f / decay) - 0.7f) / 0.28f);
        r.damping = juce::jlimit (0.0f, 1.0f, 1.0f - loadParam (params.reverbSize) / 10.0f);
        r.wetLevel = 1.0f;
        r.dryLevel = 0.0f;
        r.width = juce::jlimit (0.0f, 1.0f, load (params.reverbWidth, 1.0f));
        r.freezeMode = switchOn (params.reverbFreeze) ? 1.0f : 0.0f;
        reverb.setParameters (r);
    }

    if (numSamples <= 0 || numChannels <= 0)
        return;

    const bool anySampleStage = s.distOn || s.delayOn || s.chorusOn || s.flangerOn;

    // A sample that is not a number would stay in every delay line and filter it reaches; it is dropped
    // before any stage sees it. With every stage off the block passes untouched.
    if (anySampleStage || s.reverbOn || eq.current.enabled)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (x[i]))
                    x[i] = 0.0f;
        }

    // A rate that was not a number for a block must not stop the sweeps for good, nor leave the
    // oversampler's memory unusable while it is off.
    if (! std::isfinite (chorusPhase))
        chorusPhase = 0.0f;
    if (! std::isfinite (flangerPhase))
        flangerPhase = 0.0f;
    for (auto& previous : distPrevInput)
        if (! std::isfinite (previous))
            previous = 0.0f;

    processSampleStages (buffer, numSamples, numChannels, s);

    if (s.reverbOn)
    {
        const float lowCut = (float) juce::jmin ((double) juce::jlimit (20.0f, 1000.0f, load (params.reverbLowCut, 20.0f)), filterTop);
        const float highCutRaw = load (params.reverbHighCut, (float) (0.45 * sampleRate));
        const float highCut = (float) juce::jmin (highCutRaw < 1000.0f ? 1000.0 : juce::jmin ((double) highCutRaw, 0.45 * sampleRate),
                                                  filterTop);

        const float K = std::tan (juce::MathConstants<float>::pi * lowCut / rate);
        const float norm = 1.0f / (1.0f + juce::MathConstants<float>::sqrt2 * K + K * K);
        const std::array<float, 6> lowCutCoefficients { norm, -2.0f * norm, norm, 1.0f, 2.0f * norm * (K * K - 1.0f),
                                                        (1.0f - juce::MathConstants<float>::sqrt2 * K + K * K) * norm };
        const auto highCutCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, highCut);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            reverbLowCut[ch].setCoefficients (lowCutCoefficients);
            reverbHighCut[ch].setCoefficients (highCutCoefficients);
            preDelayLine[ch].setDelay (s.preDelaySamples);
        }

        // The dry copy is sized by prepare; a longer block runs through it in pieces instead of allocating.
        if (dryBuffer.getNumSamples() <= 0 || dryBuffer.getNumChannels() < numChannels)
            dryBuffer.setSize (2, numSamples, false, false, true);

        const int chunk = dryBuffer.getNumSamples();
        for (int start = 0; start < numSamples; start += chunk)
            processReverbStage (buffer, start, juce::jmin (chunk, numSamples - start), numChannels, s);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            reverbLowCut[ch].snapToZero();
            reverbHighCut[ch].snapToZero();
        }
    }

    eq.process (buffer.getWritePointer (0), numChannels == 2 ? buffer.getWritePointer (1) : nullptr, numSamples);

    // Last line of defence: should anything still overflow, the chain starts again from silence instead of
    // keeping a value that is not a number in its loops for good.
    for (int ch = 0; ch < numChannels; ++ch)
        if (! allFinite (buffer.getReadPointer (ch), numSamples))
        {
            clearState();
            for (int c = 0; c < numChannels; ++c)
                buffer.clear (c, 0, numSamples);
            break;
        }
}

void MasterEffects::processSampleStages (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels,
                                         const BlockSettings& s)
{
    const auto advanceSweeps = [this, &s] () noexcept
    {
        chorusPhase += s.chorusIncrement;
        if (chorusPhase >= kTwoPi)
            chorusPhase -= kTwoPi;
        flangerPhase += s.flangerIncrement;
        if (flangerPhase >= kTwoPi)
            flangerPhase -= kTwoPi;
    };

    if (! (s.distOn || s.delayOn || s.chorusOn || s.flangerOn))
    {
        // The LFOs keep running while their stages are off.
        for (int i = 0; i < numSamples; ++i)
            advanceSweeps();
        return;
    }

    const auto rate = (float) sampleRate;
    if (s.delayOn)
        for (int ch = 0; ch < numChannels; ++ch)
            delayLine[ch].setDelay (s.delaySamples);

    // Each channel's stages depend only on its own samples and state, and the sweeps only on time, so a run of
    // samples goes through one stage after another; every sample meets the same operations in the same order.
    SweepTaps taps;
    for (int start = 0; start < numSamples; start += kRun)
    {
        const int n = juce::jmin (kRun, numSamples - start);

        // Both channels run through the same LFO phases, which advance once per sample.
        for (int i = 0; i < n; ++i)
        {
            if (s.chorusOn)
            {
                taps.chorusA[i] = juce::jmax ((std::sin (chorusPhase) * s.chorusDepth + 0.012f) * rate, 1.0f);
                taps.chorusB[i] = juce::jmax ((std::cos (chorusPhase) * s.chorusDepth + 0.018f) * rate, 1.0f);
            }
            if (s.flangerOn)
                taps.flanger[i] = juce::jmax ((std::sin (flangerPhase) * s.flangerDepth + 0.003f) * rate, 1.0f);
            advanceSweeps();
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* x = buffer.getWritePointer (ch, start);

            if (s.distOn)
                processDistortion (x, n, ch, s);

            if (s.delayOn)
            {
                auto line = delayLine[ch].take();
                for (int i = 0; i < n; ++i)
                {
                    const float d = line.popSample();
                    line.pushSample (x[i] + d * s.delayFeedback);
                    x[i] = (1.0f - s.delayMix) * x[i] + s.delayMix * d;
                }
                delayLine[ch].putBack (line);
            }

            if (s.chorusOn)
            {
                auto lineA = chorusLineA[ch].take();
                auto lineB = chorusLineB[ch].take();
                for (int i = 0; i < n; ++i)
                {
                    lineA.pushSample (x[i]);
                    lineB.pushSample (x[i]);
                    const float a = lineA.popSample (taps.chorusA[i]);
                    const float b = lineB.popSample (taps.chorusB[i]);
                    x[i] = (1.0f - s.chorusMix) * x[i] + (a + b) * 0.5f * s.chorusMix;
                }
                chorusLineA[ch].putBack (lineA);
                chorusLineB[ch].putBack (lineB);
            }

            if (s.flangerOn)
            {
                auto line = flangerLine[ch].take();
                for (int i = 0; i < n; ++i)
                {
                    const float f = line.popSample (taps.flanger[i]);
                    line.pushSample (x[i] + f * s.flangerFeedback);
                    x[i] = (1.0f - s.flangerMix) * x[i] + f * s.flangerMix;
                }
                flangerLine[ch].putBack (line);
            }
        }
    }

    if (s.distOn)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            distToneFilter[ch].snapToZero();
            distPreFilter[ch].snapToZero();
        }
}

void MasterEffects::processDistortion (float* x, int numSamples, int ch, const BlockSettings& s)
{
    float shaperIn[kRun], shaped[kRun];

    std::copy (x, x + numSamples, shaperIn);
    if (s.preFilterOn)
    {
        distPreFilter[ch].process (shaperIn, numSamples);
        for (int i = 0; i < numSamples; ++i)
            shaperIn[i] = s.preFilterGain * shaperIn[i];
    }

    const float drive = s.drive[ch];
    waveshapeRun (shaperIn, shaped, numSamples, s.distType, drive);

    // Averages the curve at each sample and at the midpoint to the previous shaper input.
    if (s.oversample)
    {
        float midpoints[kRun], shapedMidpoints[kRun];
        float previous = distPrevInput[ch];
        for (int i = 0; i < numSamples; ++i)
        {
            midpoints[i] = (shaperIn[i] + previous) * 0.5f;
            previous = shaperIn[i];
        }
        waveshapeRun (midpoints, shapedMidpoints, numSamples, s.distType, drive);
        for (int i = 0; i < numSamples; ++i)
            shaped[i] = (shaped[i] + shapedMidpoints[i]) * 0.5f;
    }
    if (numSamples > 0)
        distPrevInput[ch] = shaperIn[numSamples - 1];
    distToneFilter[ch].process (shaped, numSamples);

    for (int i = 0; i < numSamples; ++i)
        x[i] = (1.0f - s.distMix) * x[i] + s.distMix * shaped[i];
}

void MasterEffects::processReverbStage (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels,
                                        const BlockSettings& s)
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        dryBuffer.copyFrom (ch, 0, buffer, ch, start, numSamples);

        auto* x = buffer.getWritePointer (ch, start);
        auto line = preDelayLine[ch].take();
        for (int i = 0; i < numSamples; ++i)
        {
            line.pushSample (x[i]);
            x[i] = line.popSample();
        }
        preDelayLine[ch].putBack (line);
    }

    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels)
                                                      .getSubBlock ((size_t) start, (size_t) numSamples);
    reverb.process (juce::dsp::ProcessContextReplacing<float> (block));

    // Only the wet signal goes through the cut filters; the dry part is the signal that entered the stage.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch, start);
        const auto* dry = dryBuffer.getReadPointer (ch);
        reverbLowCut[ch].process (x, numSamples);
        reverbHighCut[ch].process (x, numSamples);
        for (int i = 0; i < numSamples; ++i)
            x[i] = (1.0f - s.reverbMix) * dry[i] + s.reverbMix * x[i];
    }
}
