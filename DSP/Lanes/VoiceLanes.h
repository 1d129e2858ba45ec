#pragma once

#include "OscillatorLanes.h"
#include "VoicePass.h"

#include <algorithm>
#include <iterator>

// The loops over a chunk of samples of the voices up to the filter, built for the baseline and for AVX2
// (LaneBuilds.h).
namespace voicerender
{
// What the voices in lanes carry from sample to sample, one voice per lane: each bank's sub-voices and the sub as
// eight-lane oscillators, the last outputs, and the noise colours' states.
struct LaneState
{
    oscillatorlanes::Lanes osc1[kMaxUnison], osc2[kMaxUnison], sub;
    Float8 lastOut1 {}, lastOut2 {}, lastSub {}, lastNoise {};
    Float8 pink[7] {}, red {}, blueLastWhite {};

    // Puts back the lanes set in `lanes` from `saved` (the first count1 / count2 sub-voices of the banks).
    void restore (const LaneState& saved, const Int32x8& lanes, int count1, int count2) noexcept
    {
        const auto back = [&lanes] (Float8& now, const Float8& then) VANTARO_LANES_INLINE_LAMBDA { now = lanes ? then : now; };
        const auto backOscillator = [&back] (oscillatorlanes::Lanes& now, const oscillatorlanes::Lanes& then) VANTARO_LANES_INLINE_LAMBDA
        {
            back (now.phase, then.phase);
            back (now.increment, then.increment);
            back (now.triangle, then.triangle);
            back (now.wrapped, then.wrapped);
        };
        for (int j = 0; j < count1; ++j)
            backOscillator (osc1[j], saved.osc1[j]);
        for (int j = 0; j < count2; ++j)
            backOscillator (osc2[j], saved.osc2[j]);
        backOscillator (sub, saved.sub);
        back (lastOut1, saved.lastOut1);
        back (lastOut2, saved.lastOut2);
        back (lastSub, saved.lastSub);
        back (lastNoise, saved.lastNoise);
        for (int k = 0; k < 7; ++k)
            back (pink[k], saved.pink[k]);
        back (red, saved.red);
        back (blueLastWhite, saved.blueLastWhite);
    }
};

// Voices that take the same steps in the same order at each sample go side by side, one per lane (LaneState),
// with the patch sums, the mixer, the cutoff and the amplitude as rows; glide, the pitch envelope's ratio and the
// white noise's generator stay voice by voice. Each lane does the float operations of the voice-by-voice path.
// Without a patch route every voice can go in lanes. With one, the voices that read all their voice-derived
// sources from the same published buffers (the readers) can, and so can the voice that publishes them (the
// leader): it runs one sample ahead of the readers, so that at every step they read what it published at the step
// before. The states are taken from the passes before a block and handed back after it.
struct VoiceLanes
{
    // Whether the pass can go in lanes as a reader beside the first one taken (null for none).
    static bool takes (const VoicePass& pass, const VoicePass* first) noexcept
    {
        if (! pass.block.patch.anyRouted)
            return true;
        if (! pass.readsAllShared())
            return false;
        return first == nullptr || std::equal (std::begin (pass.sharedBuffers), std::end (pass.sharedBuffers), first->sharedBuffers);
    }

    // Whether the pass can lead the readers: it reads nothing shared and publishes every source they read.
    static bool leads (const VoicePass& pass, const VoicePass& reader) noexcept
    {
        if (pass.numShared != 0 || pass.sourcesOut == nullptr)
            return false;
        for (int b = 0; b < ModSourcePointers::kNumSources; ++b)
            if (pass.sourcesOut->buffers[b] == nullptr || pass.sourcesOut->buffers[b] != reader.sharedBuffers[b])
                return false;
        return true;
    }

    // Whether lanes pay for the given number of voices: a bank wider than two sub-voices costs a vector step per
    // sub-voice in lanes, where voice by voice it costs one for every eight of each voice's sub-voices.
    static bool pays (const BlockSettings& block, int numVoices) noexcept
    {
        const int widest = std::max (block.count1, block.count2);
        return numVoices > 0 && (widest <= 2 || 4 * numVoices >= widest);
    }

    // The readers (or, without a route, any voices), and the leader or null.
    VoiceLanes (VoicePass* const* readerPasses, int numReaderPasses, VoicePass* leaderPass, const BlockSettings& settings) noexcept
        : block (settings), readers (readerPasses), numReaders (numReaderPasses), leader (leaderPass)
    {
        for (int j = 0; j < kMaxUnison; ++j)
        {
            ratio1[j] = Float8 {} + block.detune1[j];
            ratio2[j] = Float8 {} + block.detune2[j];
        }
        for (int p = 0; p < numReaders; ++p)
        {
            take (*readers[p]);
            readerLanes[readers[p]->lane] = -1;
        }
        if (leader != nullptr)
        {
            take (*leader);
            leaderLane[leader->lane] = -1;
        }
        active = readerLanes | leaderLane;
    }

    ~VoiceLanes()
    {
        for (int p = 0; p < numReaders; ++p)
            give (*readers[p]);
        if (leader != nullptr)
            give (*leader);
    }

    const BlockSettings& block;
    VoicePass* const* readers;
    int numReaders;
    VoicePass* leader;
    LaneState state;
    Float8 ratio1[kMaxUnison], ratio2[kMaxUnison]; // the banks' detune ratios
    Float8 safe1 {}, safe2 {}, subSafe {};          // each bank's safe frequency (UnisonBank::takeRatios)
    Float8 rate = Float8 {} + 44100.0f;
    Float8 cutoffCeiling = Float8 {} + 20000.0f;
    Int32x8 readerLanes {}, leaderLane {}, active {}; // -1 in the lanes of the readers, the leader, either

private:
    void take (const VoicePass& pass) noexcept
    {
        const int l = pass.lane;
        const auto& v = pass.voice;
        rate[l] = pass.bank1.sampleRate;
        cutoffCeiling[l] = pass.cutoffCeiling;
        takeBank (state.osc1, safe1, v.osc1Unison, pass.bank1, l);
        takeBank (state.osc2, safe2, v.osc2Unison, pass.bank2, l);
        state.sub.phase[l] = v.subOsc.phase;
        state.sub.increment[l] = v.subOsc.increment;
        state.sub.triangle[l] = v.subOsc.triangleState;
        state.sub.wrapped[l] = v.subOsc.wrapped ? 1.0f : 0.0f;
        subSafe[l] = 0.25f * pass.bank1.sampleRate; // as a bank of one sub-voice at ratio 1
        state.lastOut1[l] = v.lastOsc1Out;
        state.lastOut2[l] = v.lastOsc2Out;
        state.lastSub[l] = v.lastSubOut;
        state.lastNoise[l] = v.lastNoiseOut;
        for (int k = 0; k < 7; ++k)
            state.pink[k][l] = v.pinkState[k];
        state.red[l] = v.redState;
        state.blueLastWhite[l] = v.blueLastWhite;
    }

    void give (VoicePass& pass) const noexcept
    {
        const int l = pass.lane;
        auto& v = pass.voice;
        giveBank (state.osc1, v.osc1Unison, pass.bank1.count, l);
        giveBank (state.osc2, v.osc2Unison, pass.bank2.count, l);
        v.subOsc.phase = state.sub.phase[l];
        v.subOsc.increment = state.sub.increment[l];
        v.subOsc.triangleState = state.sub.triangle[l];
        v.subOsc.wrapped = state.sub.wrapped[l] > 0.5f;
        v.lastOsc1Out = state.lastOut1[l];
        v.lastOsc2Out = state.lastOut2[l];
        v.lastSubOut = state.lastSub[l];
        v.lastNoiseOut = state.lastNoise[l];
        for (int k = 0; k < 7; ++k)
            v.pinkState[k] = state.pink[k][l];
        v.redState = state.red[l];
        v.blueLastWhite = state.blueLastWhite[l];
    }

    static void takeBank (oscillatorlanes::Lanes (&lanes)[kMaxUnison], Float8& safe, const Oscillator (&oscillators)[kMaxUnison],
                          const UnisonBank& bank, int l) noexcept
    {
        for (int j = 0; j < bank.count; ++j)
        {
            lanes[j].phase[l] = oscillators[j].phase;
            lanes[j].increment[l] = oscillators[j].increment;
            lanes[j].triangle[l] = oscillators[j].triangleState;
            lanes[j].wrapped[l] = oscillators[j].wrapped ? 1.0f : 0.0f;
        }
        safe[l] = bank.safeHz;
    }

    static void giveBank (const oscillatorlanes::Lanes (&lanes)[kMaxUnison], Oscillator (&oscillators)[kMaxUnison], int count,
                          int l) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            oscillators[j].phase = lanes[j].phase[l];
            oscillators[j].increment = lanes[j].increment[l];
            oscillators[j].triangleState = lanes[j].triangle[l];
            oscillators[j].wrapped = lanes[j].wrapped[l] > 0.5f;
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
