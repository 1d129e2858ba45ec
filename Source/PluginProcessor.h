#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Arpeggiator.h"
#include "MasterEffects.h"
#include "PageNoteQueue.h"
#include "ParameterTables.h"
#include "PatchBay.h"
#include "Voice.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class VantaroAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int kNumVoices = 8;
    static constexpr int kNumModSourceBuffers = 8; // OSC1, OSC2, SUB, NOISE, GATE, TRIG, VEL, KYBD
    static constexpr int kUnisonVoices = 6;         // Unison plays voices 0-5

    // Detune of unison voice j in cents: -15, -9, -3, +3, +9, +15 for j = 0..5.
    static float unisonDetuneCents (int unisonIndex) noexcept;

    VantaroAudioProcessor();
    ~VantaroAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    // Silent, as JUCE's own bypass is, but the keys are followed; see BlockProcessing.cpp.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Update check, run by the editor on a background thread; see UpdateCheckLifetime.cpp.
    void startUpdateCheck();
    juce::String getAvailableUpdate() const;

    void resizeModulationBuffers (int numSamples);

    // Fills lfoBuffers for the block; see Lfos.cpp.
    void renderLfos (int numSamples);

    // Voice for a new Poly note: the first inactive one, else the first released one, else voice 0.
    int findFreeVoice() const noexcept;

    // --- members, in the order that fixes construction (and, reversed, destruction) -------------------
    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState; // the keys the page holds, played by its native functions
    PageNoteQueue pageNotes { keyboardState }; // carries keyboardState's keys into each block's MIDI handling
    std::atomic<std::uint64_t> patchRoutingMask { 0 };
    std::array<Voice, kNumVoices> voices;
    VoiceParams voiceParams;
    MasterEffects masterEffects;
    EffectParams effectParams;
    vant::Arpeggiator arpeggiator;
    bool arpWasActive = false;
    std::atomic<bool> resetRequested { false };
    std::vector<int> noteStack; // keys down that were struck in Unison or Mono, each once, in press order
    std::atomic<float> midiPitchBend { 0.0f };
    std::atomic<float>* voiceModeParam = nullptr;
    std::atomic<float>* glideParam = nullptr;
    std::atomic<bool> updateCheckEnabled { true };
    std::atomic<bool> updateCheckRunning { false };
    juce::CriticalSection updateLock;
    juce::String availableUpdate;
    ArpParams arpParams;
    LfoParams lfoParams;
    float lfoPhase[2] { 0.0f, 0.0f };
    float lfoHeld[2] { 0.0f, 0.0f };
    juce::Random lfoRandom;
    std::array<std::vector<float>, 2> lfoBuffers;
    std::array<std::vector<float>, kNumModSourceBuffers> modSourceBuffers;

    // The rate of the last preparation as the voices and effects got it (one outside the supported rates counts as
    // the fallback, 44100 Hz; 0 before the first). The arpeggiator and the LFOs read this, not getSampleRate(), which keeps
    // whatever the host announced.
    double preparedSampleRate = 0.0;

private:
    // Values read once per block before its MIDI is handled; see BlockProcessing.cpp.
    struct BlockSettings
    {
        bool arpOn = false;
        int voiceMode = 0;
        float glideSeconds = 0.0f;
    };

    // What every block does before anything sounds, bypassed or not: a pending panic, the block's settings, the
    // arpeggiator's switch-off release and all MIDI of the block.
    BlockSettings handleBlockInput (const juce::MidiBuffer& midiMessages, int numSamples);
    void followKeysWhileBypassed (const juce::MidiBuffer& midiMessages, int numSamples);

    void handleMidiEvent (const juce::MidiMessageMetadata& event, const BlockSettings& block);
    void handleNoteOn (int note, float velocity, const BlockSettings& block);
    void handleNoteOff (int note, const BlockSettings& block);
    void removeFromNoteStack (int note) noexcept;
    // Silences a voice at once, without a release; its envelopes come to rest at 0.
    static void stopVoice (Voice& voice) noexcept;

    void bindVoiceParameters();
    void bindEffectParameters();
    void bindArpParameters();
    void bindLfoParameters();
    // Sets every parameter to its default as a restore does (see PluginState.cpp).
    void playDefaultsAsRestored();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantaroAudioProcessor)
};
