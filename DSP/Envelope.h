#pragma once

// Attack-decay-sustain-release envelope: linear attack from wherever it stands, exponential decay and release
// that snap to their end value once their set time has elapsed.

inline constexpr float kEnvCurve = 6.907755f;        // ln 1000: the curve covers all but 1/1000 in its set time
inline constexpr float kMinSegmentSeconds = 0.0001f;

struct Envelope
{
    enum class Stage : int { idle = 0, attack = 1, decay = 2, sustain = 3, release = 4 };

    Stage stage = Stage::idle;
    double sampleRate = 44100.0;
    float level = 0.0f;
    float startLevel = 0.0f;
    float time = 0.0f;        // seconds into the moving stage, the sum of one 1 / rate step per sample
    float attack = 0.003f;
    float decay = 0.01f;
    float sustain = 1.0f;
    float release = 0.01f;
    float peak = 1.0f;

    // Knob values 0..10 as the parameters deliver them; the sustain knob is used unclamped.
    void noteOn (float newPeak, float attackKnob, float decayKnob, float sustainKnob, float releaseKnob) noexcept;
    void noteOff() noexcept;

    // How render takes a decay's or release's samples: each from the curve's formula, start + (end - start) x
    // (1 - e^(-kEnvCurve x time / length)), or from the formula's value at the start of the call, stepped by one
    // multiply per sample. The stepped levels differ from the formula's by float roundings; a level whose every
    // bit matters (one that reaches the oscillators' pitch, where a difference adds up in the phase and grows
    // through FM and sync) takes the formula.
    enum class Curve : int { formula, stepped };

    // Writes the levels of the next n samples into levels and leaves `level` at the last of them. The segment clock
    // and every change of stage run sample by sample in both curves, so each stage ends on the same sample.
    void render (float* levels, int n, Curve curve) noexcept;

    // A hard stop: at rest at 0, so the next note's attack starts from silence rather than from the old level.
    void stop() noexcept
    {
        stage = Stage::idle;
        level = startLevel = time = 0.0f;
        curveKnown = false;
    }

    bool isIdle() const noexcept { return stage == Stage::idle; }

    // Knob-to-seconds laws: each knob step multiplies the time by the same factor.
    static float attackSeconds (float knob) noexcept;
    static float decaySeconds (float knob) noexcept;
    static float releaseSeconds (float knob) noexcept;

private:
    int renderAttack (float* levels, int i, int n) noexcept;
    template <Curve C>
    int renderCurve (float* levels, int i, int n, float end, float seconds, Stage next) noexcept;

    // 1 / sampleRate as a float, worked out again only when the rate changes.
    double stepRate = 0.0;
    float timeStep = 0.0f;

    // The stepped curve between calls: the distance to the segment's end, and the factor for a clock step of
    // curveFactorStep. Known from the first stepped call of a segment on; anything else that moves the segment
    // forgets it.
    double curveDistance = 0.0, curveFactor = 1.0;
    float curveFactorStep = 0.0f;
    bool curveKnown = false;
};
