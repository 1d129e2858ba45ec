#include "Envelope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
float knobFraction (float knob) noexcept { return std::clamp (knob, 0.0f, 10.0f) / 10.0f; }

// Whether a clock at `from` (a positive float) that adds steps rounded by `rounding` stays below `until` within
// the power of two `from` lies in, and no step is a tie between two of its floats.
bool fitsInOnePowerOfTwo (float from, double until, float rounding) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &from, sizeof bits);
    const std::uint32_t exponentBits = bits & 0x7f800000u;
    const std::uint32_t topBits = exponentBits + 0x00800000u;        // the next power of two
    const std::uint32_t halfUnitBits = exponentBits - (24u << 23);   // half the spacing of the floats at `from`
    float top = 0.0f, halfUnit = 0.0f;
    std::memcpy (&top, &topBits, sizeof top);
    std::memcpy (&halfUnit, &halfUnitBits, sizeof halfUnit);
    const float offset = std::abs (rounding);
    const bool tie = ! (offset < halfUnit) && ! (offset > halfUnit);
    return ! tie && until < (double) top;
}

// Writes end + distance x factor^k for k = 1 .. n into levels and returns the last distance. Four chains of
// multiplies by factor^4 side by side, so that no sample waits for the one before it.
double stepDistances (double distance, double factor, float end, float* levels, int n) noexcept
{
    const double factor2 = factor * factor;
    const double factor4 = factor2 * factor2;
    double chains[4] = { distance * factor, distance * factor2, distance * factor2 * factor, distance * factor4 };
    double last = distance;
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        for (int j = 0; j < 4; ++j)
        {
            levels[k + j] = end + (float) chains[j];
            last = chains[j];
            chains[j] *= factor4;
        }
    }
    for (int j = 0; k < n; ++j, ++k)
    {
        levels[k] = end + (float) chains[j];
        last = chains[j];
    }
    return last;
}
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
    curveKnown = false;
    peak = newPeak;
    startLevel = level; // a retrigger starts from where the envelope stands, so it does not click
    time = 0.0f;
}

void Envelope::noteOff() noexcept
{
    startLevel = level;
    stage = Stage::release;
    curveKnown = false;
    time = 0.0f;
}

void Envelope::render (float* levels, int n, Curve curve) noexcept
{
    if (stepRate < sampleRate || stepRate > sampleRate) // changed, or never taken
    {
        stepRate = sampleRate;
        timeStep = (float) (1.0 / sampleRate);
    }

    int i = 0;
    while (i < n)
    {
        switch (stage)
        {
            case Stage::attack:
                i = renderAttack (levels, i, n);
                break;
            case Stage::decay:
                i = curve == Curve::stepped ? renderCurve<Curve::stepped> (levels, i, n, peak * sustain, decay, Stage::sustain)
                                            : renderCurve<Curve::formula> (levels, i, n, peak * sustain, decay, Stage::sustain);
                break;
            case Stage::release:
                i = curve == Curve::stepped ? renderCurve<Curve::stepped> (levels, i, n, 0.0f, release, Stage::idle)
                                            : renderCurve<Curve::formula> (levels, i, n, 0.0f, release, Stage::idle);
                break;
            case Stage::sustain:
            case Stage::idle:
            default:
                level = stage == Stage::sustain ? peak * sustain : 0.0f;
                std::fill (levels + i, levels + n, level);
                return;
        }
    }
}

int Envelope::renderAttack (float* levels, int i, int n) noexcept
{
    const float length = std::max (attack, kMinSegmentSeconds);
    for (; i < n; ++i)
    {
        time += timeStep;
        const float p = std::min (1.0f, time / length);
        level = startLevel + (peak - startLevel) * p;
        levels[i] = level;
        if (p >= 1.0f)
        {
            startLevel = level;
            stage = Stage::decay;
            curveKnown = false;
            time = 0.0f;
            return i + 1;
        }
    }
    return i;
}

// The exponential segments. time / length reaches 1 exactly when time reaches length (for positive floats the
// quotient of a smaller by a larger one rounds below 1), so the comparison ends the segment on the sample where
// the quotient does. The stepped curve keeps the distance to the segment's end in double and multiplies it by the
// factor of the step the float clock actually takes, so it follows the formula at the clock's own times.
template <Envelope::Curve C>
int Envelope::renderCurve (float* levels, int i, int n, float end, float seconds, Stage next) noexcept
{
    const float length = std::max (seconds, kMinSegmentSeconds);
    const float span = startLevel - end;
    if constexpr (C == Curve::stepped)
    {
        if (! curveKnown)
        {
            curveDistance = (double) span * std::exp (-(double) kEnvCurve * (double) time / (double) length);
            curveFactorStep = 0.0f;
            curveKnown = true;
        }
    }
    else
    {
        curveKnown = false;
    }

    while (i < n)
    {
        const float clock = time + timeStep;
        if (clock >= length)
        {
            time = clock;
            level = end;
            levels[i] = level;
            stage = next;
            curveKnown = false;
            return i + 1;
        }

        if constexpr (C == Curve::formula)
        {
            level = end + span * std::exp (-kEnvCurve * (clock / length));
            time = clock;
            levels[i++] = level;
        }
        else
        {
            const float step = clock - time; // exact: the two are within a factor of two of each other
            if (step < curveFactorStep || step > curveFactorStep)
            {
                curveFactorStep = step;
                curveFactor = std::exp (-(double) kEnvCurve * (double) step / (double) length);
            }

            // Within one power of two the clock's floats are the multiples of one unit u, so every 1 / rate it adds
            // rounds by the same amount and the clock after k samples is time + k x step, exactly, unless 1 / rate
            // lies halfway between two multiples of u. Such a run without the segment's end in it needs no clock
            // per sample.
            const int run = n - i;
            const double last = (double) time + (double) run * (double) step;
            if (time > 0.0f && last < (double) length && fitsInOnePowerOfTwo (time, last + (double) step, timeStep - step))
            {
                curveDistance = stepDistances (curveDistance, curveFactor, end, levels + i, run);
                time = (float) last;
                level = levels[n - 1];
                return n;
            }

            curveDistance *= curveFactor;
            level = end + (float) curveDistance;
            time = clock;
            levels[i++] = level;
        }
    }
    return i;
}
