#include "VoiceLanes.h"

#include "LaneBuilds.h"

#include <cstring>

namespace voicerender
{
// Samples start .. start + n - 1 of the voices in lanes up to the filter (see VoiceLanes). Built for AVX2 too,
// which takes the same float operations (no FMA), picked at load time.
VANTARO_LANE_BUILDS
void renderChunkInLanes (VoiceLanes& lanes, VoicePass* const* passes, int numPasses, int start, int n, float* mixed,
                         float* cutoffs, float* amplitudes) noexcept
{
    const auto& block = lanes.block;
    for (int p = 0; p < numPasses; ++p)
        passes[p]->renderEnvelopes (n);

    const Float8 zero {}, one = zero + 1.0f;
    alignas (32) float base[kLanes] {}, sub[kLanes] {}, noise[kLanes] {}, filterLevel[kLanes] {}, ampLevel[kLanes] {};
    Float8 out1 {}, out2 {};

    for (int i = 0; i < n; ++i)
    {
        for (int p = 0; p < numPasses; ++p)
        {
            auto& pass = *passes[p];
            auto& v = pass.voice;
            const int l = pass.lane;
            base[l] = pass.baseFrequency (i);
            pass.stepSubAndNoise (base[l]);
            sub[l] = v.lastSubOut;
            noise[l] = v.lastNoiseOut;
            filterLevel[l] = pass.filterLevels[i + 1];
            ampLevel[l] = pass.ampLevels[i + 1];
        }

        Float8 baseRow, subRow, noiseRow, filterRow, ampRow;
        std::memcpy (&baseRow, base, sizeof baseRow);
        std::memcpy (&subRow, sub, sizeof subRow);
        std::memcpy (&noiseRow, noise, sizeof noiseRow);
        std::memcpy (&filterRow, filterLevel, sizeof filterRow);
        std::memcpy (&ampRow, ampLevel, sizeof ampRow);

        // 4.-7. Bank 1, then sync and FM from its first sub-voice, then bank 2; 10. their outputs.
        const Float8 hz1 = baseRow * block.ratio1;
        Float8 hz2 = baseRow * block.ratio2;
        Float8 fmSource, unusedFirst, sum1, sum2;
        oscillatorlanes::stepBank (lanes.osc1, lanes.ratio1, block.count1, block.wave1, hz1, lanes.rate, one, lanes.safe1, fmSource, sum1);
        const Float8 keep2 = block.sync ? (lanes.osc1[0].wrapped > 0.5f ? zero : one) : one;
        if (block.fmAmount > 0.0f)
            hz2 += block.fmAmount * fmSource * kFmHzPerUnit;
        oscillatorlanes::stepBank (lanes.osc2, lanes.ratio2, block.count2, block.wave2, hz2, lanes.rate, keep2, lanes.safe2, unusedFirst, sum2);
        // A bank's output gain (BankScale), lane by lane.
        out1 = block.bankScale1.exact ? sum1 * block.bankScale1.inverse : sum1 / block.bankScale1.root;
        out2 = block.bankScale2.exact ? sum2 * block.bankScale2.inverse : sum2 / block.bankScale2.root;

        // 11. Mixer; 12. cutoff; 14. the amplifier's level.
        Float8 x;
        mixSources (block, out1, out2, subRow, noiseRow, x);
        Float8 cutoff = filterRow * kFilterEnvDepth * block.cutoffReach + block.cutoffKnob;
        cutoff = cutoff < 20.0f ? zero + 20.0f : (20000.0f < cutoff ? zero + 20000.0f : cutoff); // std::clamp, lane by lane
        cutoff = lanes.cutoffCeiling < cutoff ? lanes.cutoffCeiling : cutoff;                    // std::min

        const Float8 mixedRow = lanes.active ? x : zero;
        const Float8 cutoffRow = lanes.active ? cutoff : zero + 1000.0f;
        std::memcpy (mixed + i * kLanes, &mixedRow, sizeof mixedRow);
        std::memcpy (cutoffs + i * kLanes, &cutoffRow, sizeof cutoffRow);
        std::memcpy (amplitudes + i * kLanes, &ampRow, sizeof ampRow);

        // 16.-17. Publish this sample's sources, then let the trigger pulse fall.
        for (int p = 0; p < numPasses; ++p)
        {
            const int l = passes[p]->lane;
            passes[p]->publishAndFall (start + i, out1[l], out2[l], sub[l], noise[l]);
        }
    }

    for (int p = 0; p < numPasses; ++p)
    {
        auto& v = passes[p]->voice;
        v.lastOsc1Out = out1[passes[p]->lane];
        v.lastOsc2Out = out2[passes[p]->lane];
    }
}

// Samples start .. start + n - 1 of every pass up to the filter, sample by sample and voice by voice: the voices'
// serial chains (oscillator to FM to oscillator, filter envelope to cutoff) are independent of one another, so
// the processor works on several at once. At every sample the voices that read voice 0's sources come after the
// others (voice 0 first), and take their patch sums together before any of them goes on: those sums are
// independent chains of additions that would otherwise wait one after another at the head of each voice. Built
// for AVX2 too, which takes the same float operations (no FMA), picked at load time.
VANTARO_LANE_BUILDS
void renderChunkSources (VoicePass* const* passes, int numPasses, const float* lfo1, const float* lfo2, int start, int n,
                         float* mixed, float* cutoffs, float* amplitudes) noexcept
{
    if (numPasses == 0)
        return;
    for (int p = 0; p < numPasses; ++p)
        passes[p]->renderEnvelopes (n);

    // Without a patch route there are no sums to take.
    if (! passes[0]->block.patch.anyRouted)
    {
        for (int i = 0; i < n; ++i)
            for (int p = 0; p < numPasses; ++p)
                passes[p]->renderSample (start + i, i, mixed, cutoffs, amplitudes);
        return;
    }

    VoicePass* ahead[kLanes];
    VoicePass* readers[kLanes];
    int numAhead = 0, numReaders = 0;
    for (int p = 0; p < numPasses; ++p)
        (passes[p]->readsAllShared() ? readers[numReaders++] : ahead[numAhead++]) = passes[p];

    for (int i = 0; i < n; ++i)
    {
        const int s = start + i;
        for (int p = 0; p < numAhead; ++p)
        {
            ahead[p]->sumSources (lfo1, lfo2, s, i);
            ahead[p]->renderSample (s, i, mixed, cutoffs, amplitudes);
        }
        for (int p = 0; p < numReaders; ++p)
            readers[p]->sumSources (lfo1, lfo2, s, i);
        for (int p = 0; p < numReaders; ++p)
            readers[p]->renderSample (s, i, mixed, cutoffs, amplitudes);
    }
}

} // namespace voicerender
