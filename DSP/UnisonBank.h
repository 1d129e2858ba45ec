#pragma once

#include "Oscillator.h"

// The sixteen sub-voices of one oscillator bank laid out lane by lane, so that one sample of the bank is a
// fixed-size loop the compiler turns into vector code. Only the lanes the unison count needs are stepped, in a
// width of 1, 4, 8 or 16 (one scalar, one SSE vector, one AVX2 vector, all sixteen), so the cost follows the count.
// Each lane does exactly the float operations of Oscillator::step; lanes of the width at or above the count are
// computed but not committed, so they keep their state. A voice rendered on its own loads its Oscillator array
// into a bank at the start of a block and stores it back at the end.
inline constexpr int kMaxUnison = 16;

struct UnisonBank
{
    static constexpr int Lanes = kMaxUnison;

    alignas (32) float phase[Lanes] {};
    alignas (32) float increment[Lanes] {};
    alignas (32) float triangle[Lanes] {};
    alignas (32) float wrapped[Lanes] {}; // 1 when the lane's phase passed 1 on its last step
    alignas (32) float ratio[Lanes] {};   // unison detune ratio per lane
    alignas (32) float live[Lanes] {};    // 1 for the stepped lanes 0 .. count - 1, else 0
    int count = 1;                        // lanes 0 .. count - 1 are stepped
    int width = 1;                        // lanes 0 .. width - 1 are computed
    int widthIndex = 0;                   // 0 .. 3 for a width of 1, 4, 8, 16
    float sampleRate = 44100.0f;
    float safeHz = 0.0f;                  // up to this frequency no increment reaches 1 (see takeRatios)

    static int widthFor (int count) noexcept { return count <= 1 ? 1 : count <= 4 ? 4 : count <= 8 ? 8 : Lanes; }

    // Sets the count for a block, and the sample rate of the bank's oscillators.
    void setCount (const Oscillator (&oscillators)[Lanes], int newCount) noexcept
    {
        count = newCount;
        width = widthFor (newCount);
        widthIndex = width == 1 ? 0 : width == 4 ? 1 : width == 8 ? 2 : 3;
        for (int i = 0; i < Lanes; ++i)
            live[i] = i < newCount ? 1.0f : 0.0f;
        sampleRate = (float) oscillators[0].sampleRate;
    }

    // Takes the oscillators' states, to step them here for a block (store() gives them back).
    void load (const Oscillator (&oscillators)[Lanes]) noexcept
    {
        for (int i = 0; i < Lanes; ++i)
        {
            phase[i] = oscillators[i].phase;
            increment[i] = oscillators[i].increment;
            triangle[i] = oscillators[i].triangleState;
            wrapped[i] = oscillators[i].wrapped ? 1.0f : 0.0f;
        }
    }

    void store (Oscillator (&oscillators)[Lanes]) const noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            oscillators[i].phase = phase[i];
            oscillators[i].increment = increment[i];
            oscillators[i].triangleState = triangle[i];
            oscillators[i].wrapped = wrapped[i] > 0.5f;
        }
    }

    // Sets the detune ratios, and the frequency up to which every computed lane's increment stays below 1: a
    // quarter of the rate over the largest ratio, which leaves room for the roundings of ratio x hz / rate.
    void takeRatios (const float (&ratios)[Lanes]) noexcept
    {
        float largest = 0.0f;
        for (int i = 0; i < Lanes; ++i)
        {
            ratio[i] = ratios[i];
            if (i < width)
                largest = ratios[i] > largest ? ratios[i] : largest;
        }
        safeHz = largest > 0.0f ? 0.25f * sampleRate / largest : 0.0f;
    }

    bool firstWrapped() const noexcept { return wrapped[0] > 0.5f; }

    // Steps the stepped lanes once at base frequency hz (each lane times its ratio); with sync, each stepped lane
    // restarts from phase 0 first. Returns the unscaled sum over the stepped lanes and the value of lane 0. Its loops,
    // built per target, are in Lanes/UnisonBankLanes.cpp.
    float step (float hz, Waveform wave, bool sync, float& firstValue) noexcept;
};
