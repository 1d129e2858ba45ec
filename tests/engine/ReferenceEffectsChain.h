/*
 * Runs up to two channels in place through distortion, delay, chorus, flanger, reverb and
 * equaliser, in that order, with the settings read once at the top of each process call. waveshape
 * is the stateless distortion curve, while EffectsChain holds what must last between blocks: delay
 * lines, filter memories, two modulation phases and the reverb. prepare has to run with the real
 * rate and block size before process, because it sizes the lines and the dry copy. A stage that is
 * switched off is skipped, so the sound held in its lines waits there until the stage runs again
 * or prepare clears it.
 */
#pragma once

// The master effects chain as it was written before its stages ran in runs over the block, kept as the reference
// that the faster form is held against: JUCE's own delay lines, IIR and state-variable filters, each channel
// through all four sample stages one sample at a time, the library's float tanh in the shaper, and the
// equaliser one channel after the other. Settings come from the same EffectParams table.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "Equaliser.h"
#include "ParameterTables.h"
#include "TempoDivisions.h"

#include <array>
#include <cmath>

namespace reference
{
// Drive from 0 to 10 becomes d from 0 to 1, which sets how hard the chosen curve bends. An
// unlisted distType takes the default curve, and the final limit holds the result within -1 to 1.
// No state is kept, so process can call this twice for one sample.
inline float waveshape (float x, int distType, float distDrive) noexcept
{
    constexpr float pi = 3.1415927f;
    const float d = distDrive / 10.0f;
    float y;
    switch (distType)
    {
        case 1:
        {
            // The clipping ceiling falls as the gain rises, and the division brings it back to
            // full level. At d = 1, t is 0.1 and the gain 10, so an input of 0.005 becomes 0.05 /
            // 0.1 = 0.5.
            const float t = 1.0f - 0.9f * d;
            y = juce::jlimit (-t, t, (9.0f * d + 1.0f) * x) / t;
            break;
        }
        case 2:
        {
            const float v = (25.0f * d + 1.0f) * x;
            y = v >= 0.0f ? std::tanh (1.3f * v) : std::tanh (0.75f * v);
            break;
        }
        case 3:
        {
            // Folds with a period of 4: fmod leaves a value between -4 and 4, the first two tests
            // wrap it into -2 to 2, and the last two mirror it at 1 and -1. So 1.5 folds to 0.5,
            // and 3.5 wraps to -0.5.
            float c = std::fmod ((12.0f * d + 1.0f) * x, 4.0f);
            if (c < -2.0f) c += 4.0f;
            if (c > 2.0f)  c -= 4.0f;
            if (c > 1.0f)       c = 2.0f - c;
            else if (c < -1.0f) c = -2.0f - c;
            y = c;
            break;
        }
        case 4:
        {
            const float v = (10.0f * d + 1.0f) * x;
            y = v >= 0.0f ? std::tanh (0.9f * v) : 0.92f * std::tanh (1.1f * v);
            break;
        }
        case 5:
        {
            // Rounds to steps of 1 / q. At d = 1, q is 8, so 0.3 becomes 2.4, rounds to 2 and
            // comes out as 0.25; at d = 0 there are 65536 steps per unit.
            const float q = std::exp2 (16.0f - 13.0f * d);
            y = std::round (q * x) / q;
            break;
        }
        default:
            // With d = 0 this is the identity. Full scale maps to full scale at each drive, but
            // larger inputs land above 1 (2 gives about 1.016 at d = 1) and depend on the limit
            // below.
            y = (100.0f * d + pi) * x / (100.0f * d * std::abs (x) + pi);
            break;
    }
    return juce::jlimit (-1.0f, 1.0f, y);
}

struct EffectsChain
{
    using DelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;
    using Filter = juce::dsp::IIR::Filter<float>;
    static constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
    static constexpr double kMaxFilterFraction = 0.49;

    EffectsChain()
    {
        for (int ch = 0; ch < 2; ++ch)
            for (auto* filter : { &distToneFilter[ch], &reverbLowCut[ch], &reverbHighCut[ch] })
            {
                // A second-order pass-through, one object per filter. process later writes through
                // this pointer, so a shared object would tie the filters together, and reset sizes
                // the filter memory for the second order.
                filter->coefficients = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
                filter->reset();
            }
        // Makes the lines and filters usable at the default rate. The dry copy has no samples yet,
        // so a block with the reverb on still needs a prepare with the real block size.
        prepare (sampleRate, 0);
    }

    void prepare (double rate, int maximumBlockSize)
    {
        sampleRate = rate;
        eq.prepare (sampleRate);
        const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, 1 };
        const auto prepareLine = [&] (DelayLine& line, double seconds)
        {
            // The few extra samples leave room for interpolation beyond the longest delay asked
            // for. At 48 kHz the 2 second line holds 96004 samples, while process asks for at most
            // 1.99 seconds, or 95520.
            line.setMaximumDelayInSamples (4 + (int) (seconds * sampleRate));
            line.prepare (spec);
        };
        for (int ch = 0; ch < 2; ++ch)
        {
            distToneFilter[ch].reset();
            distPreFilter[ch].prepare (spec);
            prepareLine (delayLine[ch], 2.0);
            prepareLine (chorusLineA[ch], 0.05);
            prepareLine (chorusLineB[ch], 0.05);
            prepareLine (flangerLine[ch], 0.02);
            prepareLine (preDelayLine[ch], 0.25);
            reverbLowCut[ch].reset();
            reverbHighCut[ch].reset();
        }
        // Old contents need not be kept or cleared, since the reverb stage overwrites the range it
        // reads. Memory is reused when the new size fits.
        dryBuffer.setSize (2, maximumBlockSize, false, false, true);
        // The reverb gives only its wet signal, because process does the dry/wet mix itself. These
        // levels are set before reverb.prepare, which restarts the library's smoothing at the
        // current targets; in the other order the levels would glide in from the defaults.
        auto reverbParameters = reverb.getParameters();
        reverbParameters.wetLevel = 1.0f;
        reverbParameters.dryLevel = 0.0f;
        reverb.setParameters (reverbParameters);
        reverb.prepare (spec);
    }

    // Blocks no longer than the prepared maximum, with finite samples and settings in their ranges.
    void process (juce::AudioBuffer<float>& buffer, const EffectParams& p)
    {
        juce::ScopedNoDenormals noDenormals;
        // Only slots read through on or value may be null: a missing switch counts as off and a
        // missing setting takes its fallback. The slots loaded directly below must exist.
        const auto on = [] (const std::atomic<float>* slot) { return slot != nullptr && isOn (slot->load()); };
        const auto value = [] (const std::atomic<float>* slot, float fallback) { return slot != nullptr ? slot->load() : fallback; };
        const int numSamples = buffer.getNumSamples();
        const int numChannels = juce::jmin (2, buffer.getNumChannels());
        const auto rate = (float) sampleRate;
        const double filterTop = kMaxFilterFraction * sampleRate;

        WetEQ::Parameters e;
        e.enabled = on (p.eqOn);
        e.lowType = (int) p.eqLowType->load() == 1 ? 1 : 0;
        e.lowFreq = p.eqLowFreq->load();
        e.lowGain = p.eqLowGain->load();
        e.lowQ = p.eqLowQ->load();
        // The stored choice counts from 0 and the equaliser's slope from 1, hence the added 1 here
        // and for the high band.
        e.lowSlope = (int) p.eqLowSlope->load() + 1;
        e.lowMidFreq = p.eqLowMidFreq->load();
        e.lowMidGain = p.eqLowMidGain->load();
        e.lowMidQ = p.eqLowMidQ->load();
        e.hiMidFreq = p.eqHiMidFreq->load();
        e.hiMidGain = p.eqHiMidGain->load();
        e.hiMidQ = p.eqHiMidQ->load();
        e.highType = (int) p.eqHighType->load() == 1 ? 1 : 0;
        e.highFreq = p.eqHighFreq->load();
        e.highGain = p.eqHighGain->load();
        e.highQ = p.eqHighQ->load();
        e.highSlope = (int) p.eqHighSlope->load() + 1;
        eq.setParameters (e);

        const bool preFilterOn = on (p.distFilterOn);
        const int preType = (int) value (p.distFilterType, 0.0f);
        const float preFreq = value (p.distFilterFreq, 2000.0f);
        // Resonance 0 to 10 maps to a Q of 0.5 to 10, so 5 gives 5.25.
        const float preQ = p.distFilterRes != nullptr ? 0.5f + p.distFilterRes->load() * 9.5f / 10.0f : 0.7071f;
        using SvfType = juce::dsp::StateVariableTPTFilterType;
        const auto svfType = preType == 1 ? SvfType::bandpass : preType == 2 ? SvfType::highpass : SvfType::lowpass;
        // Tone 0 to 10 maps to 400 to 12000 Hz. The cap matters at low rates: at 22050 Hz the
        // cutoff stops near 10804 Hz, below half the rate, where the low-pass design still holds.
        const float toneFreq = (float) juce::jmin ((double) (p.distTone->load() / 10.0f * 11600.0f + 400.0f), filterTop);
        const auto toneCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, toneFreq);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            *distToneFilter[ch].coefficients = toneCoefficients;
            if (preFilterOn)
            {
                distPreFilter[ch].setType (svfType);
                distPreFilter[ch].setCutoffFrequency ((float) juce::jlimit (20.0, juce::jmin (20000.0, filterTop), (double) preFreq));
                distPreFilter[ch].setResonance (preQ);
            }
        }
        // The state-variable band-pass peaks at a gain of Q, so dividing by Q keeps the centre
        // frequency at unity however narrow the band is.
        const float preFilterGain = svfType == SvfType::bandpass ? 1.0f / preQ : 1.0f;

        const bool distOn = on (p.distOn), delayOn = on (p.delayOn), chorusOn = on (p.chorusOn), flangerOn = on (p.flangerOn),
                   reverbOn = on (p.reverbOn);
        const int distType = (int) p.distType->load();
        // In stereo mode the second channel is driven 8 % harder, up to the top of the range: 5
        // becomes 5.4, while 9.5 would be 10.26 and stops at 10.
        const float drive[2] = { p.distDrive->load(), on (p.distStereo) ? juce::jmin (p.distDrive->load() * 1.08f, 10.0f) : p.distDrive->load() };
        const float distMix = p.distMix->load();
        const bool oversample = on (p.distOversample);
        const double delaySeconds = on (p.delaySync)
            ? vant::divisionToSeconds (vant::tempoDivisionName (p.delayDivision->load()), (double) p.bpm->load())
            : (double) p.delayTime->load();
        // The upper limit keeps the read inside the 2 second line, and the lower one keeps it well
        // above one sample, which the pop-before-push order below needs.
        const float delaySamples = (float) (juce::jlimit (0.001, 1.99, delaySeconds) * sampleRate);
        const float delayFeedback = p.delayFeedback->load(), delayMix = p.delayMix->load();
        const float chorusIncrement = p.chorusRate->load() * kTwoPi / rate, chorusDepth = p.chorusDepth->load() * 0.005f,
                    chorusMix = p.chorusMix->load();
        const float flangerIncrement = p.flangerRate->load() * kTwoPi / rate, flangerDepth = p.flangerDepth->load() * 0.003f,
                    flangerFeedback = p.flangerFeedback->load(), flangerMix = p.flangerMix->load();
        const float preDelaySamples = juce::jlimit (0.0f, 200.0f, value (p.reverbPreDelay, 0.0f)) * 0.001f * rate;
        const float reverbMix = p.reverbMix->load();
        {
            const float decay = juce::jlimit (0.6f, 8.0f, p.reverbDecay->load());
            juce::Reverb::Parameters r;
            // Works back from decay time to room size. A comb loop of 29.7 ms must have a gain of
            // 0.001^(0.0297 / decay) to fall 60 dB in that time, and JUCE builds its feedback as
            // 0.28 * roomSize + 0.7. For 2 seconds the gain is about 0.9025 and roomSize about
            // 0.723.
            r.roomSize = juce::jlimit (0.0f, 1.0f, (std::pow (0.001f, 0.0297f / decay) - 0.7f) / 0.28f);
            r.damping = juce::jlimit (0.0f, 1.0f, 1.0f - p.reverbSize->load() / 10.0f);
            r.wetLevel = 1.0f;
            r.dryLevel = 0.0f;
            r.width = juce::jlimit (0.0f, 1.0f, value (p.reverbWidth, 1.0f));
            r.freezeMode = on (p.reverbFreeze) ? 1.0f : 0.0f;
            reverb.setParameters (r);
        }

        // The return comes after the settings are handed over, so an empty block still updates the
        // equaliser, filters and reverb but moves no phase or delay line.
        if (numSamples <= 0 || numChannels <= 0)
            return;

        // Both channels must hear the same modulation, so each starts from the saved phase.
        // Without this the second channel would begin where the first one ended.
        const float chorusStart = chorusPhase, flangerStart = flangerPhase;
        float chorusEnd = chorusStart, flangerEnd = flangerStart;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            chorusPhase = chorusStart;
            flangerPhase = flangerStart;
            auto* x = buffer.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
            {
                float v = x[i];
                if (distOn)
                {
                    const float shaperIn = preFilterOn ? preFilterGain * distPreFilter[ch].processSample (0, v) : v;
                    float y = waveshape (shaperIn, distType, drive[ch]);
                    // A cheap two-point average: the curve is also taken halfway between the
                    // previous and the current input, so 0.4 followed by 0.8 shapes both 0.8 and
                    // 0.6.
                    if (oversample)
                        y = (y + waveshape ((shaperIn + distPrevInput[ch]) * 0.5f, distType, drive[ch])) * 0.5f;
                    // Stored even with oversampling off, so that switching it on mid-sound finds
                    // the true previous input.
                    distPrevInput[ch] = shaperIn;
                    const float t = distToneFilter[ch].processSample (y);
                    v = (1.0f - distMix) * v + distMix * t;
                }
                if (delayOn)
                {
                    // Reading before writing lets the delayed sample feed back into what is
                    // stored. One pop and one push per sample keep the line's read and write
                    // positions in step.
                    const float d = delayLine[ch].popSample (0, delaySamples);
                    delayLine[ch].pushSample (0, v + d * delayFeedback);
                    v = (1.0f - delayMix) * v + delayMix * d;
                }
                if (chorusOn)
                {
                    chorusLineA[ch].pushSample (0, v);
                    chorusLineB[ch].pushSample (0, v);
                    // At depth 1 the taps swing 5 ms around 12 and 18 ms, which is 336 to 816 and
                    // 624 to 1104 samples at 48 kHz. Sine and cosine keep them a quarter cycle
                    // apart.
                    const float a = chorusLineA[ch].popSample (0, juce::jmax ((std::sin (chorusPhase) * chorusDepth + 0.012f) * rate, 1.0f));
                    const float b = chorusLineB[ch].popSample (0, juce::jmax ((std::cos (chorusPhase) * chorusDepth + 0.018f) * rate, 1.0f));
                    v = (1.0f - chorusMix) * v + (a + b) * 0.5f * chorusMix;
                }
                // The phase advances with the chorus off too, so switching it on joins a running
                // cycle. One subtraction is enough to wrap, as long as an increment stays below a
                // full turn.
                chorusPhase += chorusIncrement;
                if (chorusPhase >= kTwoPi)
                    chorusPhase -= kTwoPi;
                if (flangerOn)
                {
                    // At depth 1 the delay swings from 0 to 6 ms. The floor of one sample is
                    // essential, because the current sample is not in the line until the push
                    // below.
                    const float f = flangerLine[ch].popSample (0, juce::jmax ((std::sin (flangerPhase) * flangerDepth + 0.003f) * rate, 1.0f));
                    flangerLine[ch].pushSample (0, v + f * flangerFeedback);
                    v = (1.0f - flangerMix) * v + f * flangerMix;
                }
                flangerPhase += flangerIncrement;
                if (flangerPhase >= kTwoPi)
                    flangerPhase -= kTwoPi;
                x[i] = v;
            }
            if (distOn)
            {
                // processSample does not flush tiny leftovers from the filter memories as JUCE's
                // block calls do, so it is done once per block here.
                distToneFilter[ch].snapToZero();
                distPreFilter[ch].snapToZero();
            }
            if (ch == 0)
            {
                chorusEnd = chorusPhase;
                flangerEnd = flangerPhase;
            }
        }
        chorusPhase = chorusEnd;
        flangerPhase = flangerEnd;

        if (reverbOn)
        {
            const float lowCut = (float) juce::jmin ((double) juce::jlimit (20.0f, 1000.0f, value (p.reverbLowCut, 20.0f)), filterTop);
            const float highCutRaw = value (p.reverbHighCut, (float) (0.45 * sampleRate));
            const float highCut = (float) juce::jmin (highCutRaw < 1000.0f ? 1000.0 : juce::jmin ((double) highCutRaw, 0.45 * sampleRate), filterTop);
            // A second-order Butterworth high-pass by the bilinear transform, in the order b0, b1,
            // b2, a0, a1, a2. The numerator 1, -2, 1 sums to zero, which removes any constant
            // offset, and norm makes a0 equal 1.
            const float K = std::tan (juce::MathConstants<float>::pi * lowCut / rate);
            const float norm = 1.0f / (1.0f + juce::MathConstants<float>::sqrt2 * K + K * K);
            const std::array<float, 6> lowCutCoefficients { norm, -2.0f * norm, norm, 1.0f, 2.0f * norm * (K * K - 1.0f),
                                                            (1.0f - juce::MathConstants<float>::sqrt2 * K + K * K) * norm };
            const auto highCutCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, highCut);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                *reverbLowCut[ch].coefficients = lowCutCoefficients;
                *reverbHighCut[ch].coefficients = highCutCoefficients;
                // The dry copy is taken before the pre-delay overwrites the buffer, so the
                // pre-delay moves only the wet part.
                dryBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);
                auto* x = buffer.getWritePointer (ch);
                for (int i = 0; i < numSamples; ++i)
                {
                    // Here the push comes first, so a pre-delay of 0 returns the current sample.
                    preDelayLine[ch].pushSample (0, x[i]);
                    x[i] = preDelayLine[ch].popSample (0, preDelaySamples);
                }
            }

            // JUCE's reverb takes one or two channels, so further channels are cut off here and
            // stay untouched.
            auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels);
            reverb.process (juce::dsp::ProcessContextReplacing<float> (block));

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* x = buffer.getWritePointer (ch);
                const auto* dry = dryBuffer.getReadPointer (ch);
                for (int i = 0; i < numSamples; ++i)
                {
                    const float wet = reverbHighCut[ch].processSample (reverbLowCut[ch].processSample (x[i]));
                    x[i] = (1.0f - reverbMix) * dry[i] + reverbMix * wet;
                }
                reverbLowCut[ch].snapToZero();
                reverbHighCut[ch].snapToZero();
            }
        }

        // The equaliser's sections, the left row over the whole block and then the right row.
        if (eq.current.enabled)
            for (int ch = 0; ch < numChannels; ++ch)
                for (int j = 0; j < eq.activeSections; ++j)
                    eq.filters[ch][j].process (buffer.getWritePointer (ch), numSamples);
    }

    double sampleRate = 44100.0;
    WetEQ eq;
    Filter distToneFilter[2];
    juce::dsp::StateVariableTPTFilter<float> distPreFilter[2];
    float distPrevInput[2] { 0.0f, 0.0f };
    // These lengths are only starting sizes; the constructor's prepare call replaces them at once.
    DelayLine delayLine[2] { DelayLine (96000), DelayLine (96000) };
    DelayLine chorusLineA[2] { DelayLine (4800), DelayLine (4800) };
    DelayLine chorusLineB[2] { DelayLine (4800), DelayLine (4800) };
    // In radians, from 0 up to a full turn, and shared by both channels.
    float chorusPhase = 0.0f;
    DelayLine flangerLine[2] { DelayLine (2400), DelayLine (2400) };
    float flangerPhase = 0.0f;
    juce::dsp::Reverb reverb;
    DelayLine preDelayLine[2] { DelayLine (48000), DelayLine (48000) };
    Filter reverbLowCut[2];
    Filter reverbHighCut[2];
    juce::AudioBuffer<float> dryBuffer;
};
} // namespace reference
