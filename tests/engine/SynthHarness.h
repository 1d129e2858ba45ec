#pragma once

#include "PluginProcessor.h"

#include <memory>
#include <vector>

// Drives the real processor the way a host does: rate and block size announced, MIDI in, stereo out.
// Parameters are stored as raw (plain) values, exactly what the engine reads.
struct SynthHarness
{
    explicit SynthHarness (double sampleRate = 48000.0, int samplesPerBlock = 512) : blockSize (samplesPerBlock)
    {
        synth->setRateAndBufferSizeDetails (sampleRate, blockSize);
        synth->prepareToPlay (sampleRate, blockSize);
        output.setSize (2, blockSize);
    }

    void set (const char* id, float raw) { synth->parameters.getRawParameterValue (id)->store (raw); }

    void noteOn (int note, int velocity = 100) { midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0); }
    void noteOff (int note) { midi.addEvent (juce::MidiMessage::noteOff (1, note), 0); }
    void controller (int number, int value) { midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0); }

    // One block with the MIDI queued since the last one.
    void block (int numSamples = -1)
    {
        if (numSamples < 0)
            numSamples = blockSize;
        output.setSize (2, numSamples, false, false, true);
        synth->processBlock (output, midi);
        midi.clear();
    }

    float peak() const { return juce::jmax (output.getMagnitude (0, 0, output.getNumSamples()), output.getMagnitude (1, 0, output.getNumSamples())); }

    // LFO k's values for the last block.
    std::vector<float> lfoBlock (int k) const
    {
        const auto& b = synth->lfoBuffers[(size_t) k];
        return { b.begin(), b.begin() + output.getNumSamples() };
    }

    Voice& voice0() { return synth->voices[0]; }
    vant::Arpeggiator& arp() { return synth->arpeggiator; }

    std::unique_ptr<VantaroAudioProcessor> synth = std::make_unique<VantaroAudioProcessor>();
    int blockSize;
    juce::AudioBuffer<float> output;
    juce::MidiBuffer midi;
};
