#pragma once

// Drives a real VantaroAudioProcessor the way a host does, block by block: rate and block size announced, MIDI in,
// stereo audio out.

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "SignalMeasures.h"

#include <cmath>
#include <vector>

inline constexpr int kPoly = 0;
inline constexpr int kUnison = 1;
inline constexpr int kMono = 2;

// A level a playing default patch exceeds by far, and silence stays below.
inline constexpr float kAudible = 1.0e-3f;

struct ProcessorDriver
{
    static constexpr double kRate = 48000.0;

    explicit ProcessorDriver (int preparedBlock = 512, double rate = kRate) : blockSize (preparedBlock)
    {
        processor.setRateAndBufferSizeDetails (rate, preparedBlock);
        processor.prepareToPlay (rate, preparedBlock);
        buffer.setSize (2, preparedBlock);
    }

    // Sets a parameter through its host-facing value, as automation would.
    void set (const char* id, float value)
    {
        auto* param = processor.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (value));
        ASSERT_FLOAT_EQ (processor.parameters.getRawParameterValue (id)->load(), value) << id;
    }

    // Stores a raw (plain) value straight into the parameter, exactly what the engine reads, without the host path.
    void setRaw (const char* id, float raw) { processor.parameters.getRawParameterValue (id)->store (raw); }

    // Only the voices reach the output: the effects chain passes the sum through untouched.
    void dryOutput()
    {
        for (auto* id : { "eqOn", "distOn", "delayOn", "chorusOn", "flangerOn", "reverbOn" })
            set (id, 0.0f);
    }

    void voiceMode (int mode) { set ("voiceMode", (float) mode); }

    // Poly voices heard plainly: sub and noise off, filter off, full level from the first sample, effects off.
    void plainVoices()
    {
        dryOutput();
        voiceMode (kPoly);
        set ("subNoiseOn", 0.0f);
        set ("filterOn", 0.0f);
        set ("envSustain", 10.0f);
    }

    // The amplifier's level as the output: every mixer level at 0, filter off, VEL patched into MIX_IN, so a note
    // of velocity 127 (1) outputs its envelope times the master gain. Effects off.
    void amplifierLevelIsTheOutput()
    {
        dryOutput();
        voiceMode (kPoly);
        for (auto* id : { "mixOsc1", "mixOsc2", "mixSub", "mixNoise" })
            set (id, 0.0f);
        set ("filterOn", 0.0f);
        processor.patchRoutingMask = patchBit (kPatchVel, kPatchMixIn);
    }

    // The plain voices with oscillator 1 alone at full mix.
    void oscillatorOneAlone()
    {
        plainVoices();
        set ("osc2On", 0.0f);
        set ("mixOsc1", 10.0f);
    }

    void noteOn (int note, int velocity = 100) { midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0); }
    void noteOff (int note) { midi.addEvent (juce::MidiMessage::noteOff (1, note), 0); }
    void controller (int number, int value) { midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0); }
    void pitchBend (int value14) { midi.addEvent (juce::MidiMessage::pitchWheel (1, value14), 0); }

    // A key of the page's keyboard, as its native functions pass it on (message thread).
    void pageNoteOn (int note, float velocity = 0.8f) { processor.keyboardState.noteOn (1, note, velocity); }
    void pageNoteOff (int note) { processor.keyboardState.noteOff (1, note, 0.0f); }

    // Processes one block with the MIDI queued since the last one (bypassed, as a host's bypass switch has it,
    // while `bypassed` is set); returns the block's peak level.
    float block (int numSamples = -1)
    {
        if (numSamples < 0)
            numSamples = blockSize;
        buffer.setSize (2, numSamples, false, false, true);
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        midi.clear();
        return peak();
    }

    // Channel 0 of whole blocks, as many as it takes to reach at least the given number of samples.
    std::vector<float> renderBlocks (int atLeast)
    {
        std::vector<float> out;
        while ((int) out.size() < atLeast)
        {
            block();
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        }
        return out;
    }

    // Channel 0 of exactly the given number of samples (the last block's rest is dropped).
    std::vector<float> render (int samples)
    {
        auto out = renderBlocks (samples);
        out.resize ((size_t) samples);
        return out;
    }

    // Processes blocks for at least the given time; returns the peak of the last block.
    float run (double seconds)
    {
        float last = 0.0f;
        for (int done = 0; done < (int) (seconds * kRate); done += blockSize)
            last = block();
        return last;
    }

    float peak() const
    {
        float p = 0.0f;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            p = juce::jmax (p, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
        return p;
    }

    bool outputIsFinite() const
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return true;
    }

    // LFO k's values for the last block.
    std::vector<float> lfoBlock (int k) const
    {
        const auto& b = processor.lfoBuffers[(size_t) k];
        return { b.begin(), b.begin() + buffer.getNumSamples() };
    }

    Voice& voice (int i) { return processor.voices[(size_t) i]; }
    vant::Arpeggiator& arp() { return processor.arpeggiator; }

    int countActive()
    {
        int n = 0;
        for (auto& v : processor.voices)
            n += v.active ? 1 : 0;
        return n;
    }

    VantaroAudioProcessor processor;
    int blockSize;
    bool bypassed = false;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
