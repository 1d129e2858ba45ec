#include "PluginProcessor.h"

#include <algorithm>

namespace
{
enum VoiceMode
{
    poly = 0,
    unison = 1,
    mono = 2
};

VoiceMode toVoiceMode (float raw) noexcept
{
    switch (choiceIndex (raw))
    {
        case 0:  return poly;
        case 1:  return unison;
        default: return mono;
    }
}

float glideSecondsFor (float glideKnob) noexcept
{
    const auto g = glideKnob / 10.0f;
    return g * g * 1.5f;
}

bool isControllerChange (std::uint8_t status) noexcept { return (status & 0xf0) == 0xb0; }
} // namespace

float VantaroAudioProcessor::unisonDetuneCents (int unisonIndex) noexcept
{
    return ((float) unisonIndex - 2.5f) * 6.0f;
}

int VantaroAudioProcessor::findFreeVoice() const noexcept
{
    for (int i = 0; i < kNumVoices; ++i)
        if (! voices[(size_t) i].active)
            return i;

    for (int i = 0; i < kNumVoices; ++i)
        if (! voices[(size_t) i].gate)
            return i;

    return 0;
}

void VantaroAudioProcessor::stopVoice (Voice& voice) noexcept
{
    voice.stop();
    voice.note = -1;
}

void VantaroAudioProcessor::handleNoteOn (int note, float velocity, const BlockSettings& block)
{
    if (block.arpOn)
    {
        auto& held = arpeggiator.heldNotes;
        if (std::find (held.begin(), held.end(), note) == held.end())
            held.push_back (note);
        return;
    }

    if (block.voiceMode == poly)
    {
        int target = -1;
        for (int i = 0; i < kNumVoices && target < 0; ++i)
            if (voices[(size_t) i].active && voices[(size_t) i].note == note)
                target = i;

        if (target < 0)
            target = findFreeVoice();

        voices[(size_t) target].noteOn (note, velocity, voiceParams, 0.0f);
        return;
    }

    const int numStackVoices = block.voiceMode == unison ? kUnisonVoices : 1;

    // A key struck again (from a second source: host and page, pointer and computer key) moves to the top
    // instead of stacking twice, so its first note-off lets it go.
    removeFromNoteStack (note);
    const bool wasEmpty = noteStack.empty();
    noteStack.push_back (note);

    for (int j = 0; j < numStackVoices; ++j)
    {
        auto& voice = voices[(size_t) j];
        const auto detune = block.voiceMode == unison ? unisonDetuneCents (j) : 0.0f;

        // Keys still down from another voice mode may fill the stack while these voices were released there:
        // gliding a released voice would leave the key press unheard, so such a voice starts instead.
        if (wasEmpty || ! voice.gate)
            voice.noteOn (note, velocity, voiceParams, detune);
        else
            voice.legato (note, block.glideSeconds, detune);
    }
}

void VantaroAudioProcessor::removeFromNoteStack (int note) noexcept
{
    const auto found = std::find (noteStack.begin(), noteStack.end(), note);
    if (found != noteStack.end())
        noteStack.erase (found);
}

void VantaroAudioProcessor::handleNoteOff (int note, const BlockSettings& block)
{
    // Whatever mode the key is let go in, and whether the arpeggiator is on or off, it leaves the stack and the
    // arpeggiator's held notes: a key left on the stack would glide the stack's voices back to it, and hold them,
    // once the keys struck after it are up; one left in the held notes would be played as soon as the
    // arpeggiator is on again.
    removeFromNoteStack (note);
    auto& held = arpeggiator.heldNotes;
    held.erase (std::remove (held.begin(), held.end(), note), held.end());

    if (block.arpOn)
    {
        // Keys struck before the arpeggiator was switched on still hold their voices: letting go releases
        // them. While the arpeggiator plays, voice 0 is its own and its gate follows the steps.
        for (int i = arpWasActive ? 1 : 0; i < kNumVoices; ++i)
        {
            auto& voice = voices[(size_t) i];
            if (voice.active && voice.gate && voice.note == note)
                voice.noteOff();
        }
        return;
    }

    if (block.voiceMode == poly)
    {
        for (auto& voice : voices)
            if (voice.active && voice.note == note)
                voice.noteOff();
        return;
    }

    const int numStackVoices = block.voiceMode == unison ? kUnisonVoices : 1;
    for (int j = 0; j < numStackVoices; ++j)
    {
        auto& voice = voices[(size_t) j];

        if (noteStack.empty())
            voice.noteOff();
        else
            voice.legato (noteStack.back(), block.glideSeconds,
                          block.voiceMode == unison ? unisonDetuneCents (j) : 0.0f);
    }

    // Voices beyond this mode's own may still hold keys struck in another voice mode; without this, letting go
    // of such a key would leave its voice sounding.
    for (int i = numStackVoices; i < kNumVoices; ++i)
    {
        auto& voice = voices[(size_t) i];
        if (voice.active && voice.gate && voice.note == note)
            voice.noteOff();
    }
}

void VantaroAudioProcessor::handleMidiEvent (const juce::MidiMessageMetadata& event, const BlockSettings& block)
{
    // Raw bytes only: building a juce::MidiMessage could allocate for long messages.
    if (event.numBytes < 3)
        return;

    const auto status = (std::uint8_t) event.data[0];
    const auto data1 = (int) (event.data[1] & 0x7f);
    const auto data2 = (int) (event.data[2] & 0x7f);

    switch (status & 0xf0)
    {
        case 0x90:
            if (data2 > 0)
                handleNoteOn (data1, (float) data2 * (1.0f / 127.0f), block);
            else
                handleNoteOff (data1, block);
            return;

        case 0x80:
            handleNoteOff (data1, block);
            return;

        case 0xe0:
        {
            const auto value = data2 * 128 + data1 - 8192;
            midiPitchBend.store (value < 0 ? (float) value / 8192.0f : (float) value / 8191.0f);
            return;
        }

        default:
            break;
    }

    if (! isControllerChange (status))
        return;

    if (data1 == 123) // All Notes Off: voices ring out
    {
        for (auto& voice : voices)
            voice.noteOff();
        arpeggiator.heldNotes.clear();
        noteStack.clear();
    }
    else if (data1 == 120) // All Sound Off: silence at once
    {
        for (auto& voice : voices)
            stopVoice (voice);
        arpeggiator.heldNotes.clear();
        noteStack.clear();
    }
}

VantaroAudioProcessor::BlockSettings VantaroAudioProcessor::handleBlockInput (const juce::MidiBuffer& midiMessages,
                                                                              int numSamples)
{
    if (resetRequested.exchange (false))
    {
        for (auto& voice : voices)
            stopVoice (voice);
        arpeggiator.heldNotes.clear();
        noteStack.clear();
        arpWasActive = false;
    }

    BlockSettings block;
    block.arpOn = isOn (loadParam (arpParams.arpOn));
    block.voiceMode = (int) toVoiceMode (loadParam (voiceModeParam));
    block.glideSeconds = glideSecondsFor (loadParam (glideParam));

    // The arpeggiator's step while it is off. It releases the note the arpeggiator left on voice 0 when it has
    // just been switched off, so it runs before this block's keys: one of them may start voice 0 afresh.
    if (! block.arpOn)
        arpeggiator.processWhileOff (voices[0], arpWasActive);

    // All MIDI of the block is handled before any sample is rendered: the host's, then the page's keys. An empty
    // block leaves the page's keys queued for the next one.
    for (const auto event : midiMessages)
        handleMidiEvent (event, block);

    if (numSamples > 0)
        pageNotes.handleQueued ([this, &block] (const std::uint8_t* data, int numBytes)
                                { handleMidiEvent ({ data, numBytes, 0 }, block); });

    return block;
}

// While bypassed nothing is heard and time stands still for the voices, but every key is followed as in any other
// block. What no key holds any more stops at once (a key let go, All Notes Off, the arpeggiator's note once it has
// no key left): its release would otherwise be heard when the bypass ends. A voice whose key is still down waits,
// as it was, and sounds again when the bypass ends; so does the arpeggiator, over the keys still down.
void VantaroAudioProcessor::followKeysWhileBypassed (const juce::MidiBuffer& midiMessages, int numSamples)
{
    const auto block = handleBlockInput (midiMessages, numSamples);

    if (block.arpOn)
        arpeggiator.process (0, preparedSampleRate, arpParams, voices[0], voiceParams, arpWasActive);

    for (auto& voice : voices)
        if (voice.active && ! voice.gate)
            voice.stop();
}

void VantaroAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    buffer.clear();
    followKeysWhileBypassed (midiMessages, buffer.getNumSamples());
}

void VantaroAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midiMessages)
{
    buffer.clear();
    followKeysWhileBypassed (midiMessages, buffer.getNumSamples());
}

void VantaroAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    buffer.clear();

    const auto block = handleBlockInput (midiMessages, numSamples);

    if (block.arpOn)
        arpeggiator.process (numSamples, preparedSampleRate, arpParams, voices[0], voiceParams, arpWasActive);

    // Both grow their buffers for a block longer than any prepared one and never reallocate for shorter blocks.
    renderLfos (numSamples);
    resizeModulationBuffers (numSamples);

    const auto mask = patchRoutingMask.load();

    const bool modOn = isOn (loadParam (lfoParams.modOn));
    const float* lfo1 = modOn ? lfoBuffers[0].data() : nullptr;
    const float* lfo2 = modOn ? lfoBuffers[1].data() : nullptr;

    static_assert (ModSourcePointers::kNumSources == kNumModSourceBuffers);
    ModSourcePointers sources;
    for (int i = 0; i < kNumModSourceBuffers; ++i)
        sources.buffers[i] = modSourceBuffers[(size_t) i].data();

    // The voices write channels 0 and 1; a host that hands fewer gets silence rather than a crash.
    if (buffer.getNumChannels() < 2)
        return;

    // Voice 0 publishes its voice-derived sources; voices 1-7 read them in the same block.
    renderVoices (voices.data(), kNumVoices, buffer, numSamples, voiceParams, lfo1, lfo2, mask, sources);

    masterEffects.process (buffer, effectParams);
}
