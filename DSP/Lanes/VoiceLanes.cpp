#include "VoiceLanes.h"

#include "LaneBuilds.h"

#include <cstring>

namespace voicerender
{
// The patch sums of the voices in lanes at one step: each routed slot's sources added in index order from +0, as
// PatchWeights::sum adds them voice by voice (see PatchWeights::sourcesOf).
VANTARO_LANES_INLINE void sumSourcesInLanes (const PatchWeights& patch, const Float8 (&values)[kNumPatchSources],
                                             Float8 (&sums)[kNumPatchDestinations]) noexcept
{
    for (int d = 0; d < kNumPatchDestinations; ++d)
    {
        Float8 total {};
        for (int k = 0; k < patch.numSourcesOf[d]; ++k)
            total += values[patch.sourcesOf[d][k]];
        sums[d] = total;
    }
}

// Samples start .. start + n - 1 of the voices in lanes up to the filter (see VoiceLanes). With a leader there
// are n + 1 steps: at step i the leader renders sample i and the readers sample i - 1, from what the leader
// published at step i - 1; at the first step the readers wait and at the last the leader does (their lanes are
// put back as they were before the step). Built for AVX2 too, which takes the same float operations (no FMA),
// picked at load time.
VANTARO_LANE_BUILDS
void renderChunkInLanes (VoiceLanes& lanes, const float* lfo1, const float* lfo2, int start, int n, float* mixed,
                         float* cutoffs, float* amplitudes) noexcept
{
    const auto& block = lanes.block;
    const auto& patch = block.patch;
    auto& state = lanes.state;
    VoicePass* const* readers = lanes.readers;
    const int numReaders = lanes.numReaders;
    VoicePass* const leader = lanes.leader;
    const int lag = leader != nullptr ? 1 : 0;
    for (int p = 0; p < numReaders; ++p)
        readers[p]->renderEnvelopes (n);
    if (leader != nullptr)
        leader->renderEnvelopes (n);

    // With a route, every reader reads all its voice-derived sources from the same buffers (VoiceLanes::takes).
    const float* const* shared = numReaders > 0 ? readers[0]->sharedBuffers : nullptr;

    const Float8 zero {}, one = zero + 1.0f;
    LaneState saved;

    // What each pass brings to its lane at every step, worked out ahead of the steps (each pass's glide, pitch
    // ratio and noise generator depend on nothing else), one row per step: the readers' rows start one step later
    // than the leader's. Rows are written a lane at a time and read whole only afterwards.
    constexpr int kSteps = kChunk + 1;
    alignas (32) float base[kSteps * kLanes] {}, white[kSteps * kLanes] {};
    alignas (32) float filterLevel[kSteps * kLanes] {}, ampLevel[kSteps * kLanes] {};
    alignas (32) float filterBefore[kSteps * kLanes] {}, ampBefore[kSteps * kLanes] {};
    const auto gather = [&] (VoicePass& pass, int firstStep) VANTARO_LANES_INLINE_LAMBDA
    {
        const int l = pass.lane;
        for (int r = 0; r < n; ++r)
        {
            const int k = (firstStep + r) * kLanes + l;
            base[k] = pass.baseFrequency (r);
            if (block.runNoise)
                white[k] = 2.0f * nextUniform (pass.noiseSeed) - 1.0f;
            filterLevel[k] = pass.filterLevels[r + 1];
            ampLevel[k] = pass.ampLevels[r + 1];
            filterBefore[k] = pass.filterLevels[r];
            ampBefore[k] = pass.ampLevels[r];
        }
    };
    for (int p = 0; p < numReaders; ++p)
        gather (*readers[p], lag);
    if (leader != nullptr)
        gather (*leader, 0);

    const auto load = [] (Float8& r, const float* values) VANTARO_LANES_INLINE_LAMBDA { std::memcpy (&r, values, sizeof r); };
    // Writes the lanes set in `into` of a row; the other lanes keep what they hold.
    const auto blendInto = [] (float* rowStart, const Int32x8& into, const Float8& value) VANTARO_LANES_INLINE_LAMBDA
    {
        Float8 held;
        std::memcpy (&held, rowStart, sizeof held);
        held = into ? value : held;
        std::memcpy (rowStart, &held, sizeof held);
    };

    for (int i = 0; i < n + lag; ++i)
    {
        const bool readersStep = i >= lag;
        const bool leaderSteps = leader != nullptr && i < n;
        const int readerRow = i - lag;
        const bool partial = ! (readersStep && (leaderSteps || leader == nullptr));
        if (partial)
            saved = state;

        const int at = i * kLanes;
        Float8 baseRow, filterRow, ampRow;
        load (baseRow, base + at);
        load (filterRow, filterLevel + at);
        load (ampRow, ampLevel + at);

        // 1. The patch sums, from the sources as they stood before this step: the readers' voice-derived ones from
        // the leader's buffers, the leader's its own.
        Float8 sums[kNumPatchDestinations];
        if (patch.anyRouted)
        {
            const int readerSample = start + readerRow;
            Float8 values[kNumPatchSources];
            values[kPatchLfo1Out] = zero + (readersStep && lfo1 != nullptr ? lfo1[readerSample] : 0.0f);
            values[kPatchLfo2Out] = zero + (readersStep && lfo2 != nullptr ? lfo2[readerSample] : 0.0f);
            load (values[kPatchEnvOut], ampBefore + at);
            load (values[kPatchEgOut], filterBefore + at);
            for (int b = 0; b < ModSourcePointers::kNumSources; ++b)
                values[ModSourcePointers::kFirstSource + b] = readersStep && shared != nullptr ? zero + shared[b][readerSample] : zero;
            if (leaderSteps)
            {
                // Blended in rather than stored into the lane, so that the vectors stay in registers.
                const int l = leader->lane;
                const auto& v = leader->voice;
                const auto own = [&lanes] (Float8& value, float leaders) VANTARO_LANES_INLINE_LAMBDA
                {
                    value = lanes.leaderLane ? Float8 {} + leaders : value;
                };
                own (values[kPatchLfo1Out], lfo1 != nullptr ? lfo1[start + i] : 0.0f);
                own (values[kPatchLfo2Out], lfo2 != nullptr ? lfo2[start + i] : 0.0f);
                own (values[kPatchOsc1], state.lastOut1[l]);
                own (values[kPatchOsc2], state.lastOut2[l]);
                own (values[kPatchSub], state.lastSub[l]);
                own (values[kPatchNoise], state.lastNoise[l]);
                own (values[kPatchGate], v.gate ? 1.0f : 0.0f);
                own (values[kPatchTrig], v.trigLevel);
                own (values[kPatchVel], v.velocity);
                own (values[kPatchKybd], leader->keyboard);
            }
            sumSourcesInLanes (patch, values, sums);
        }

        // 8.-9. The sub and the noise, each only when heard (else they hold their last samples).
        if (block.runSub)
        {
            const Float8 subHz = baseRow * block.ratio1 * block.subRatio;
            const Float8 unity = one;
            Float8 unusedSum;
            oscillatorlanes::stepBank (&state.sub, &unity, 1, block.subWave, subHz, lanes.rate, one, lanes.subSafe,
                                       lanes.active, state.lastSub, unusedSum);
        }
        if (block.runNoise)
        {
            Float8 whiteRow;
            load (whiteRow, white + at);
            colourNoiseOf<Float8> (whiteRow, block.noiseColour, { state.pink, state.red, state.blueLastWhite }, state.lastNoise);
        }

        // 2.-7. Frequencies; bank 1, then sync and FM from its first sub-voice, then bank 2; 10. their outputs.
        Float8 hz1 = baseRow * block.ratio1;
        if (patch.routed[kPatchPitch1])
            hz1 += 8.0f * sums[kPatchPitch1];
        Float8 hz2 = baseRow * block.ratio2;
        if (patch.routed[kPatchPitch2])
            hz2 += 8.0f * sums[kPatchPitch2];
        Float8 fmSource, unusedFirst, sum1, sum2;
        oscillatorlanes::stepBank (state.osc1, lanes.ratio1, block.count1, block.wave1, hz1, lanes.rate, one, lanes.safe1,
                                   lanes.active, fmSource, sum1);
        const Float8 keep2 = block.sync ? (state.osc1[0].wrapped > 0.5f ? zero : one) : one;
        if (block.fmAmount > 0.0f)
            hz2 += block.fmAmount * fmSource * kFmHzPerUnit;
        oscillatorlanes::stepBank (state.osc2, lanes.ratio2, block.count2, block.wave2, hz2, lanes.rate, keep2, lanes.safe2,
                                   lanes.active, unusedFirst, sum2);
        Float8 out1, out2;
        block.bankScale1.apply (sum1, out1);
        block.bankScale2.apply (sum2, out2);
        state.lastOut1 = out1;
        state.lastOut2 = out2;

        // 11. Mixer; 12. cutoff; 14. the amplifier's level.
        Float8 x;
        mixSources (block, out1, out2, state.lastSub, state.lastNoise, x);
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

        // Into the rows of the samples rendered; 16.-17. publish this sample's sources, then let the trigger pulse
        // fall.
        const auto finish = [&] (VoicePass& pass, int r) VANTARO_LANES_INLINE_LAMBDA
        {
            const int l = pass.lane;
            pass.publishAndFall (start + r, out1[l], out2[l], state.lastSub[l], state.lastNoise[l]);
        };
        if (readersStep)
        {
            blendInto (mixed + readerRow * kLanes, lanes.readerLanes, x);
            blendInto (cutoffs + readerRow * kLanes, lanes.readerLanes, cutoff);
            blendInto (amplitudes + readerRow * kLanes, lanes.readerLanes, amplitude);
            for (int p = 0; p < numReaders; ++p)
                finish (*readers[p], readerRow);
        }
        if (leaderSteps)
        {
            blendInto (mixed + i * kLanes, lanes.leaderLane, x);
            blendInto (cutoffs + i * kLanes, lanes.leaderLane, cutoff);
            blendInto (amplitudes + i * kLanes, lanes.leaderLane, amplitude);
            finish (*leader, i);
        }

        if (partial)
            state.restore (saved, readersStep ? lanes.leaderLane : lanes.readerLanes, block.count1, block.count2);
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
