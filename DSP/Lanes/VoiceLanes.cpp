#include "VoiceLanes.h"

#include "LaneBuilds.h"

#include <cstring>

namespace voicerender
{
// The patch sums of the voices in lanes at one sample: the sources in index order, each times its 0/1 weight, into
// every routed slot, as PatchWeights::sum adds them voice by voice. All but the envelopes' levels are the same in
// every lane: the LFOs, and the voice-derived sources read from the shared buffers.
VANTARO_LANES_INLINE void sumSourcesInLanes (const PatchWeights& patch, const float* const* shared,
                                             float lfo1, float lfo2, const Float8& ampBefore, const Float8& filterBefore,
                                             int s, Float8 (&sums)[kNumPatchDestinations]) noexcept
{
    const Float8 zero {};
    Float8 values[kNumPatchSources];
    values[kPatchLfo1Out] = zero + lfo1;
    values[kPatchLfo2Out] = zero + lfo2;
    values[kPatchEnvOut] = ampBefore;
    values[kPatchEgOut] = filterBefore;
    for (int b = 0; b < ModSourcePointers::kNumSources; ++b)
        values[ModSourcePointers::kFirstSource + b] = zero + shared[b][s];

    for (int d = 0; d < kNumPatchDestinations; ++d)
    {
        if (! patch.routed[d])
            continue;
        Float8 total {};
        for (int source = 0; source < kNumPatchSources; ++source)
            total += values[source] * patch.weights[source][d];
        sums[d] = total;
    }
}

// Samples start .. start + n - 1 of the voices in lanes up to the filter (see VoiceLanes). Built for AVX2 too,
// which takes the same float operations (no FMA), picked at load time.
VANTARO_LANE_BUILDS
void renderChunkInLanes (VoiceLanes& lanes, const float* lfo1, const float* lfo2, int start, int n, float* mixed,
                         float* cutoffs, float* amplitudes) noexcept
{
    const auto& block = lanes.block;
    const auto& patch = block.patch;
    VoicePass* const* passes = lanes.passes;
    const int numPasses = lanes.numPasses;
    for (int p = 0; p < numPasses; ++p)
        passes[p]->renderEnvelopes (n);

    // With a route, every voice in lanes reads all its voice-derived sources from the same buffers
    // (VoiceLanes::takes).
    const float* const* shared = passes[0]->sharedBuffers;

    const Float8 zero {}, one = zero + 1.0f;
    alignas (32) float base[kLanes] {}, white[kLanes] {}, filterLevel[kLanes] {}, ampLevel[kLanes] {};
    alignas (32) float filterBefore[kLanes] {}, ampBefore[kLanes] {};
    Float8 out1 {}, out2 {};
    Float8& subRow = lanes.lastSub;
    Float8& noiseRow = lanes.lastNoise;

    for (int i = 0; i < n; ++i)
    {
        const int s = start + i;
        for (int p = 0; p < numPasses; ++p)
        {
            auto& pass = *passes[p];
            const int l = pass.lane;
            base[l] = pass.baseFrequency (i);
            if (block.runNoise)
                white[l] = 2.0f * nextUniform (pass.noiseSeed) - 1.0f;
            filterLevel[l] = pass.filterLevels[i + 1];
            ampLevel[l] = pass.ampLevels[i + 1];
            filterBefore[l] = pass.filterLevels[i];
            ampBefore[l] = pass.ampLevels[i];
        }

        Float8 baseRow, filterRow, ampRow;
        std::memcpy (&baseRow, base, sizeof baseRow);
        std::memcpy (&filterRow, filterLevel, sizeof filterRow);
        std::memcpy (&ampRow, ampLevel, sizeof ampRow);

        // 8.-9. The sub and the noise, each only when heard (else they hold their last samples).
        if (block.runSub)
        {
            const Float8 subHz = baseRow * block.ratio1 * block.subRatio;
            const Float8 unity = one;
            Float8 unusedSum;
            oscillatorlanes::stepBank (&lanes.sub, &unity, 1, block.subWave, subHz, lanes.rate, one, lanes.subSafe,
                                       lanes.active, subRow, unusedSum);
        }
        if (block.runNoise)
        {
            Float8 whiteRow;
            std::memcpy (&whiteRow, white, sizeof whiteRow);
            noiseRow = colourNoiseOf<Float8> (whiteRow, block.noiseColour, { lanes.pink, lanes.red, lanes.blueLastWhite });
        }

        // 1. The patch sums, from the sources as they stood before this sample.
        Float8 sums[kNumPatchDestinations];
        if (patch.anyRouted)
        {
            Float8 filterBeforeRow, ampBeforeRow;
            std::memcpy (&filterBeforeRow, filterBefore, sizeof filterBeforeRow);
            std::memcpy (&ampBeforeRow, ampBefore, sizeof ampBeforeRow);
            sumSourcesInLanes (patch, shared, lfo1 != nullptr ? lfo1[s] : 0.0f, lfo2 != nullptr ? lfo2[s] : 0.0f,
                               ampBeforeRow, filterBeforeRow, s, sums);
        }

        // 2.-7. Frequencies; bank 1, then sync and FM from its first sub-voice, then bank 2; 10. their outputs.
        Float8 hz1 = baseRow * block.ratio1;
        if (patch.routed[kPatchPitch1])
            hz1 += 8.0f * sums[kPatchPitch1];
        Float8 hz2 = baseRow * block.ratio2;
        if (patch.routed[kPatchPitch2])
            hz2 += 8.0f * sums[kPatchPitch2];
        Float8 fmSource, unusedFirst, sum1, sum2;
        oscillatorlanes::stepBank (lanes.osc1, lanes.ratio1, block.count1, block.wave1, hz1, lanes.rate, one, lanes.safe1, lanes.active, fmSource, sum1);
        const Float8 keep2 = block.sync ? (lanes.osc1[0].wrapped > 0.5f ? zero : one) : one;
        if (block.fmAmount > 0.0f)
            hz2 += block.fmAmount * fmSource * kFmHzPerUnit;
        oscillatorlanes::stepBank (lanes.osc2, lanes.ratio2, block.count2, block.wave2, hz2, lanes.rate, keep2, lanes.safe2, lanes.active, unusedFirst, sum2);
        // A bank's output gain (BankScale), lane by lane.
        out1 = block.bankScale1.exact ? sum1 * block.bankScale1.inverse : sum1 / block.bankScale1.root;
        out2 = block.bankScale2.exact ? sum2 * block.bankScale2.inverse : sum2 / block.bankScale2.root;

        // 11. Mixer; 12. cutoff; 14. the amplifier's level.
        Float8 x;
        mixSources (block, out1, out2, subRow, noiseRow, x);
        if (patch.routed[kPatchMixIn])
            x += sums[kPatchMixIn];
        Float8 cutoff = filterRow * kFilterEnvDepth * block.cutoffReach + block.cutoffKnob;
        if (patch.routed[kPatchMod3])
            cutoff += 3000.0f * sums[kPatchMod3];
        cutoff = cutoff < 20.0f ? zero + 20.0f : (20000.0f < cutoff ? zero + 20000.0f : cutoff); // std::clamp, lane by lane
        cutoff = lanes.cutoffCeiling < cutoff ? lanes.cutoffCeiling : cutoff;                    // std::min
        Float8 amplitude = ampRow;
        if (patch.routed[kPatchMod4])
        {
            const Float8 moved = amplitude + 0.3f * sums[kPatchMod4];
            amplitude = zero < moved ? moved : zero; // std::max (0, moved)
        }

        // Into the lanes of the voices rendered here; the other lanes keep what they hold.
        const auto blendInto = [&lanes] (float* row, const Float8& value)
        {
            Float8 held;
            std::memcpy (&held, row, sizeof held);
            held = lanes.active ? value : held;
            std::memcpy (row, &held, sizeof held);
        };
        blendInto (mixed + i * kLanes, x);
        blendInto (cutoffs + i * kLanes, cutoff);
        blendInto (amplitudes + i * kLanes, amplitude);

        // 16.-17. Publish this sample's sources, then let the trigger pulse fall.
        for (int p = 0; p < numPasses; ++p)
        {
            const int l = passes[p]->lane;
            passes[p]->publishAndFall (s, out1[l], out2[l], subRow[l], noiseRow[l]);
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
