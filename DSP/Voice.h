#pragma once

// Placeholder until the voice engine lands: the processor only needs these members to build.
struct Voice
{
    bool active = false;
    bool gate = false;
    int note = -1;

    void prepare (double newSampleRate) { sampleRate = newSampleRate; }

    double sampleRate = 44100.0;
};
