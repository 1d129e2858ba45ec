// The standalone program plays MIDI: JUCE's StandalonePluginHolder, as the standalone window builds it, creates the
// processor through createPluginFilter and plays it through its device manager and processor player. MIDI enters
// where a MIDI input device's messages do (the player's MIDI callback); the audio device is one the test drives by
// hand, so the callbacks run on this thread and the output can be read back.

#include <gtest/gtest.h>

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "PluginProcessor.h"

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

class ManualDevice : public juce::AudioIODevice
{
public:
    ManualDevice() : juce::AudioIODevice ("Manual", "Manual") {}

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { kRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { kBlock }; }
    int getDefaultBufferSize() override { return kBlock; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        activeOutputs = outputs;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        callback = newCallback;
        callback->audioDeviceAboutToStart (this);
    }
    void stop() override
    {
        if (auto* c = std::exchange (callback, nullptr))
            c->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }

    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return kBlock; }
    double getCurrentSampleRate() override { return kRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // One hardware callback; returns the peak of what the device would play.
    float pull()
    {
        output.setSize (2, kBlock, false, false, true);
        output.clear();
        if (callback == nullptr)
            return -1.0f;
        callback->audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2, kBlock, {});
        return juce::jmax (output.getMagnitude (0, 0, kBlock), output.getMagnitude (1, 0, kBlock));
    }

    juce::AudioBuffer<float> output { 2, kBlock };

private:
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeOutputs;
    bool opened = false;
};

class ManualDeviceType : public juce::AudioIODeviceType
{
public:
    explicit ManualDeviceType (ManualDevice*& created) : juce::AudioIODeviceType ("Manual"), lastCreated (created) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("Manual");
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && ! asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        if (outputName != "Manual")
            return nullptr;
        lastCreated = new ManualDevice();
        return lastCreated;
    }

private:
    ManualDevice*& lastCreated;
};

struct StandaloneRig
{
    StandaloneRig()
    {
        auto& dm = holder.deviceManager;
        dm.addAudioDeviceType (std::make_unique<ManualDeviceType> (device));
        dm.setCurrentAudioDeviceType ("Manual", true);
    }

    VantaroAudioProcessor& processor() { return *dynamic_cast<VantaroAudioProcessor*> (holder.processor.get()); }

    void set (const char* id, float value)
    {
        auto* param = processor().parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // As a MIDI input device delivers it: time-stamped now, into the player's MIDI callback.
    void midiIn (juce::MidiMessage message)
    {
        message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
        holder.player.handleIncomingMidiMessage (nullptr, message);
    }

    float loudestOf (int blocks)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
            peak = juce::jmax (peak, device->pull());
        return peak;
    }

    juce::StandalonePluginHolder holder { nullptr, false };
    ManualDevice* device = nullptr;
};
} // namespace

TEST (StandalonePlayback, MidiFromAnInputDevicePlaysEveryVoiceModeAudibly)
{
    StandaloneRig rig;
    ASSERT_NE (rig.device, nullptr);
    ASSERT_TRUE (rig.device->isPlaying());
    EXPECT_EQ (rig.processor().wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (rig.processor().getSampleRate(), kRate);
    rig.set ("envRelease", 0.0f);
    for (auto* id : { "eqOn", "distOn", "delayOn", "chorusOn", "flangerOn", "reverbOn" })
        rig.set (id, 0.0f);

    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE (mode);
        rig.set ("voiceMode", (float) mode);
        EXPECT_EQ (rig.loudestOf (4), 0.0f);

        rig.midiIn (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100));
        rig.midiIn (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
        EXPECT_GT (rig.loudestOf (20), 0.01f);

        rig.midiIn (juce::MidiMessage::noteOff (1, 57));
        rig.midiIn (juce::MidiMessage::noteOff (1, 64));
        rig.loudestOf (10);
        EXPECT_EQ (rig.loudestOf (2), 0.0f) << "the release has run out";
    }
}

TEST (StandalonePlayback, NotesFromThePageKeyboardPlayAlongsideTheDevice)
{
    StandaloneRig rig;
    ASSERT_NE (rig.device, nullptr);
    rig.set ("voiceMode", 0.0f);

    rig.processor().keyboardState.noteOn (1, 60, 0.8f);
    EXPECT_GT (rig.loudestOf (10), 0.01f);
    int sounding = 0;
    for (auto& v : rig.processor().voices)
        sounding += v.active && v.gate && v.note == 60 ? 1 : 0;
    EXPECT_EQ (sounding, 1);
    rig.processor().keyboardState.noteOff (1, 60, 0.0f);
    rig.loudestOf (1);
    EXPECT_FALSE (rig.processor().voices[0].gate);
}
