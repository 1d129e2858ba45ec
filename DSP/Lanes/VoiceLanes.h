#pragma once

#include "OscillatorLanes.h"
#include "VoicePass.h"

// The loops over a chunk of samples of the voices up to the filter, built for the baseline and for AVX2
// (LaneBuilds.h).
namespace voicerender
{
// Voices that take the same steps in the same order at each sample go side by side, one per lane: each bank's
// sub-voices and the sub as eight-lane oscillators, the noise colours, then the patch sums, the mixer, the cutoff
// and the amplitude as rows. Glide, the pitch envelope's ratio and the white noise's generator stay voice by voice. Each lane does the float operations of
// the voice-by-voice path. Without a patch route every voice can go in lanes; with one, the voices that read all
// of their voice-derived sources from another's published buffers can, once that one has rendered the chunk. The
// banks' states are taken from the passes before a block and handed back after it.
struct VoiceLanes
{
    // Whether the pass can go in lanes beside the first one taken (null for none): without a route any can; with
    // one, those that read all their voice-derived sources from the same buffers. The others render voice by
    // voice, first.
    static bool takes (const VoicePass& pass, const VoicePass* first) noexcept
    {
        if (! pass.block.patch.anyRouted)
            return true;
        if (! pass.readsAllShared())
            return false;
        return first == nullptr || std::equal (std::begin (pass.sharedBuffers), std::end (pass.sharedBuffers), first->sharedBuffers);
    }

    // Whether lanes pay for the given number of voices: a bank wider than two sub-voices costs a vector step per
    // sub-voice in lanes, where voice by voice it costs one for every eight of each voice's sub-voices.
    static bool pays (const BlockSettings& block, int numVoices) noexcept
    {
        const int widest = std::max (block.count1, block.count2);
        return numVoices > 0 && (widest <= 2 || 4 * numVoices >= widest);
    }

    VoiceLanes (VoicePass* const* lanePasses, int numLanePasses, const BlockSettings& settings) noexcept
        : block (settings), passes (lanePasses), numPasses (numLanePasses)
    {
        for (int j = 0; j < kMaxUnison; ++j)
        {
            ratio1[j] = Float8 {} + block.detune1[j];
            ratio2[j] = Float8 {} + block.detune2[j];
        }
        for (int p = 0; p < numPasses; ++p)
        {
            const auto& pass = *passes[p];
            const int l = pass.lane;
            active[l] = -1;
            rate[l] = pass.bank1.sampleRate;
            cutoffCeiling[l] = pass.cutoffCeiling;
            take (osc1, safe1, pass.bank1, l);
            take (osc2, safe2, pass.bank2, l);

            const auto& v = pass.voice;
            sub.phase[l] = v.subOsc.phase;
            sub.increment[l] = v.subOsc.increment;
            sub.triangle[l] = v.subOsc.triangleState;
            sub.wrapped[l] = v.subOsc.wrapped ? 1.0f : 0.0f;
            subSafe[l] = 0.25f * pass.bank1.sampleRate; // as a bank of one sub-voice at ratio 1
            lastSub[l] = v.lastSubOut;
            lastNoise[l] = v.lastNoiseOut;
            for (int k = 0; k < 7; ++k)
                pink[k][l] = v.pinkState[k];
            red[l] = v.redState;
            blueLastWhite[l] = v.blueLastWhite;
        }
    }

    ~VoiceLanes()
    {
        for (int p = 0; p < numPasses; ++p)
        {
            auto& pass = *passes[p];
            const int l = pass.lane;
            give (osc1, pass.bank1, l);
            give (osc2, pass.bank2, l);

            auto& v = pass.voice;
            v.subOsc.phase = sub.phase[l];
            v.subOsc.increment = sub.increment[l];
            v.subOsc.triangleState = sub.triangle[l];
            v.subOsc.wrapped = sub.wrapped[l] > 0.5f;
            v.lastSubOut = lastSub[l];
            v.lastNoiseOut = lastNoise[l];
            for (int k = 0; k < 7; ++k)
                v.pinkState[k] = pink[k][l];
            v.redState = red[l];
            v.blueLastWhite = blueLastWhite[l];
        }
    }

    const BlockSettings& block;
    VoicePass* const* passes; // the voices in lanes, each in the lane its pass names
    int numPasses;
    oscillatorlanes::Lanes osc1[kMaxUnison], osc2[kMaxUnison]; // each bank's sub-voices
    Float8 ratio1[kMaxUnison], ratio2[kMaxUnison];             // their detune ratios
    Float8 safe1 {}, safe2 {};                                 // each bank's safe frequency (UnisonBank::takeRatios)
    oscillatorlanes::Lanes sub;                                // the sub oscillators
    Float8 subSafe {};
    Float8 lastSub {}, lastNoise {};                           // the sub's and the noise's last samples
    Float8 pink[7] {}, red {}, blueLastWhite {};               // the noise colours' states
    Float8 rate = Float8 {} + 44100.0f;
    Float8 cutoffCeiling = Float8 {} + 20000.0f;
    Int32x8 active {};                                         // -1 in the lanes of the voices rendered

private:
    static void take (oscillatorlanes::Lanes (&lanes)[kMaxUnison], Float8& safe, const UnisonBank& bank, int l) noexcept
    {
        for (int j = 0; j < bank.count; ++j)
        {
            lanes[j].phase[l] = bank.phase[j];
            lanes[j].increment[l] = bank.increment[j];
            lanes[j].triangle[l] = bank.triangle[j];
            lanes[j].wrapped[l] = bank.wrapped[j];
        }
        safe[l] = bank.safeHz;
    }

    static void give (const oscillatorlanes::Lanes (&lanes)[kMaxUnison], UnisonBank& bank, int l) noexcept
    {
        for (int j = 0; j < bank.count; ++j)
        {
            bank.phase[j] = lanes[j].phase[l];
            bank.increment[j] = lanes[j].increment[l];
            bank.triangle[j] = lanes[j].triangle[l];
            bank.wrapped[j] = lanes[j].wrapped[l];
        }
    }
};

// Samples start .. start + n - 1 of the voices in lanes up to the filter (see VoiceLanes): the mixer's signal, the
// cutoff and the amplitude into their lanes of rows of eight, one row per sample; the other lanes keep what they
// hold.
void renderChunkInLanes (VoiceLanes& lanes, const float* lfo1, const float* lfo2, int start, int n, float* mixed,
                         float* cutoffs, float* amplitudes) noexcept;

// The same for any patch, sample by sample and voice by voice, into each pass's lane of the rows.
void renderChunkSources (VoicePass* const* passes, int numPasses, const float* lfo1, const float* lfo2, int start, int n,
                         float* mixed, float* cutoffs, float* amplitudes) noexcept;
} // namespace voicerender
