/*
 * Turns a note's knob settings into segment times and steps the moving stages of the envelope one
 * sample at a time. noteOn and noteOff only choose a stage, store the level it starts from and
 * zero the clock. Each later sample computes the level from that start and the elapsed fraction of
 * the segment, so both must be set together whenever a stage begins.
 */
#include "Envelope.h"

#include <algorithm>
#include <cmath>

namespace
{
float knobFraction (float knob) noexcept { return std::clamp (knob, 0.0f, 10.0f) / 10.0f; }
} // namespace

// Knob 0 gives 3 ms, 5 about 78 ms and 10 about 2 s.
float Envelope::attackSeconds (float knob) noexcept { return 0.003f * std::pow (667.6667f, knobFraction (knob)); }
float Envelope::decaySeconds (float knob) noexcept { return 0.01f * std::pow (301.0f, knobFraction (knob)); }
float Envelope::releaseSeconds (float knob) noexcept { return 0.01f * std::pow (401.00003f, knobFraction (knob)); }

void Envelope::noteOn (float newPeak, float attackKnob, float decayKnob, float sustainKnob, float releaseKnob) noexcept
{
    attack = attackSeconds (attackKnob);
    decay = decaySeconds (decayKnob);
    sustain = sustainKnob / 10.0f;
    release = releaseSeconds (releaseKnob);

    stage = Stage::attack;
    peak = newPeak;
    startLevel = level; // a retrigger starts from where the envelope stands, so it does not click
    time = 0.0f;
}

// A repeated call restarts the release from the current level, which prolongs the tail.
void Envelope::noteOff() noexcept
{
    startLevel = level;
    stage = Stage::release;
    time = 0.0f;
}

float Envelope::advance() noexcept
{
    if (stepRate < sampleRate || stepRate > sampleRate) // changed, or never taken
    {
        stepRate = sampleRate;
        timeStep = (float) (1.0 / sampleRate);
    }
    time += timeStep;

    const auto progress = [this] (float segmentSeconds) noexcept
    {
        // The floor keeps a zero segment time from dividing by zero.
        return std::min (1.0f, time / std::max (segmentSeconds, kMinSegmentSeconds));
    };

    switch (stage)
    {
        case Stage::idle:
            level = 0.0f;
            break;

        case Stage::attack:
        {
            const float p = progress (attack);
            level = startLevel + (peak - startLevel) * p;
            if (p >= 1.0f)
            {
                startLevel = level;
                stage = Stage::decay;
                time = 0.0f;
            }
            break;
        }

        case Stage::decay:
        {
            const float p = progress (decay);
            const float target = peak * sustain;
            // At p = 1 a thousandth of the distance remains: falling from 1 to 0.5 reaches 0.5005,
            // hence the snap below.
            level = target + (startLevel - target) * std::exp (-kEnvCurve * p);
            if (p >= 1.0f)
            {
                level = target;
                stage = Stage::sustain;
            }
            break;
        }

        case Stage::sustain:
            level = peak * sustain;
            break;

        case Stage::release:
        {
            const float p = progress (release);
            level = startLevel * std::exp (-kEnvCurve * p);
            if (p >= 1.0f)
            {
                stage = Stage::idle;
                level = 0.0f;
            }
            break;
        }

        default:
            break;
    }

    return level;
}
