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
    float time = 0.0f;
    float attack = 0.003f;
    float decay = 0.01f;
    float sustain = 1.0f;
    float release = 0.01f;
    float peak = 1.0f;

    // Knob values 0..10 as the parameters deliver them; the sustain knob is used unclamped.
    void noteOn (float newPeak, float attackKnob, float decayKnob, float sustainKnob, float releaseKnob) noexcept;
    void noteOff() noexcept;

    // Advances one sample and returns the level. The steady stages (idle, sustain) are stepped here, inline, since
    // a held note spends most of its samples in them; the moving stages in Envelope.cpp. (Time in a steady stage
    // is never read: every way out of one starts its segment at 0, so a time step from before a rate change does
    // no harm there.)
    float getNextSample() noexcept
    {
        if (stage == Stage::idle || stage == Stage::sustain)
        {
            time += timeStep;
            level = stage == Stage::sustain ? peak * sustain : 0.0f;
            return level;
        }
        return advance();
    }

    // A hard stop: at rest at 0, so the next note's attack starts from silence rather than from the old level.
    void stop() noexcept
    {
        stage = Stage::idle;
        level = startLevel = time = 0.0f;
    }

    bool isIdle() const noexcept { return stage == Stage::idle; }

    // Knob-to-seconds laws: each knob step multiplies the time by the same factor.
    static float attackSeconds (float knob) noexcept;
    static float decaySeconds (float knob) noexcept;
    static float releaseSeconds (float knob) noexcept;

private:
    float advance() noexcept;

    // 1 / sampleRate as a float, worked out again only when the rate changes (a double division per sample
    // otherwise).
    double stepRate = 0.0;
    float timeStep = 0.0f;
};
