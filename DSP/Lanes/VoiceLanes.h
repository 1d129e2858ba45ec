#pragma once

#include "OscillatorLanes.h"
#include "VoicePass.h"

// The loops over a chunk of samples of the voices up to the filter, built for the baseline and for AVX2
// (LaneBuilds.h).
namespace voicerender
{
// While neither oscillator bank plays more than two sub-voices and no patch route is set, every voice takes the
// same steps in the same order at each sample, so the voices go side by side, one per lane: the first two
// sub-voices of each bank as eight-lane oscillators, then the mixer, the cutoff and the amplitude as rows. Glide,
// the pitch envelope's ratio, the sub and the noise stay voice by voice. Each lane does the float operations of
// the voice-by-voice path. The banks' states are taken from the passes before a block and handed back after it.
struct VoiceLanes
{
    static bool suits (const BlockSettings& block) noexcept
    {
        return ! block.patch.anyRouted && block.count1 <= 2 && block.count2 <= 2;
    }

    VoiceLanes (VoicePass* const* passes, int numPasses, const BlockSettings& settings) noexcept : block (settings)
    {
        for (int p = 0; p < numPasses; ++p)
        {
            const auto& pass = *passes[p];
            const int l = pass.lane;
            active[l] = -1;
            rate[l] = pass.bank1.sampleRate;
            cutoffCeiling[l] = pass.cutoffCeiling;
            take (osc1, ratio1, safe1, pass.bank1, l);
            take (osc2, ratio2, safe2, pass.bank2, l);
        }
    }

    void giveBack (VoicePass* const* passes, int numPasses) const noexcept
    {
        for (int p = 0; p < numPasses; ++p)
        {
            auto& pass = *passes[p];
            give (osc1, pass.bank1, pass.lane);
            give (osc2, pass.bank2, pass.lane);
        }
    }

    const BlockSettings& block;
    oscillatorlanes::Lanes osc1[2], osc2[2]; // sub-voices 0 and 1 of each bank
    Float8 ratio1[2] {}, ratio2[2] {};       // their detune ratios
    Float8 safe1 {}, safe2 {};               // each bank's safe frequency (UnisonBank::takeRatios)
    Float8 rate = Float8 {} + 44100.0f;
    Float8 cutoffCeiling = Float8 {} + 20000.0f;
    Int32x8 active {};                       // -1 in the lanes of the voices rendered

private:
    static void take (oscillatorlanes::Lanes (&lanes)[2], Float8 (&ratios)[2], Float8& safe, const UnisonBank& bank, int l) noexcept
    {
        for (int j = 0; j < 2; ++j)
        {
            lanes[j].phase[l] = bank.phase[j];
            lanes[j].increment[l] = bank.increment[j];
            lanes[j].triangle[l] = bank.triangle[j];
            lanes[j].wrapped[l] = bank.wrapped[j];
            ratios[j][l] = bank.ratio[j];
        }
        safe[l] = bank.safeHz;
    }

    static void give (const oscillatorlanes::Lanes (&lanes)[2], UnisonBank& bank, int l) noexcept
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
// cutoff and the amplitude as rows of eight lanes, one row per sample.
void renderChunkInLanes (VoiceLanes& lanes, VoicePass* const* passes, int numPasses, int start, int n, float* mixed,
                         float* cutoffs, float* amplitudes) noexcept;

// The same for any patch, sample by sample and voice by voice, into each pass's lane of the rows.
void renderChunkSources (VoicePass* const* passes, int numPasses, const float* lfo1, const float* lfo2, int start, int n,
                         float* mixed, float* cutoffs, float* amplitudes) noexcept;
} // namespace voicerender
