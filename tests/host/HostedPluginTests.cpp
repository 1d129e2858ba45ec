// Loads the built Vantaro.vst3 bundle from disk through JUCE's VST3 hosting, as a DAW does, and checks what
// a host sees of it. None of the plug-in's own code is linked in: the bundle is the only way in.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The processor's own automation list, written out independently of the plug-in's catalogue.
struct Row { const char* id; const char* name; char kind; float min, max, step, skew, def; const char* labels; };

const Row kExpected[] = {
    { "masterVolume", "Master Volume", 'f', -24, 6, 0, 1, 0, "" },
    { "voiceMode", "Voice Mode", 'c', 0, 2, 0, 0, 2, "Poly|Unison|Mono" },
    { "glide", "Glide", 'f', 0, 10, 0, 1, 0, "" },
    { "osc1On", "Osc 1 On", 'b', 0, 1, 0, 0, 1, "" },
    { "osc1Wave", "Osc 1 Wave", 'c', 0, 2, 0, 0, 0, "Saw|Square|Triangle" },
    { "osc1Tune", "Osc 1 Tune", 'f', -12, 12, 0, 1, 0, "" },
    { "osc1Detune", "Osc 1 Detune", 'f', -50, 50, 0, 1, 0, "" },
    { "osc1Octave", "Osc 1 Octave", 'f', -2, 2, 0, 1, 0, "" },
    { "osc1Voices", "Osc 1 Voices", 'f', 1, 16, 1, 1, 1, "" },
    { "osc1Spread", "Osc 1 Spread", 'f', 0, 100, 0, 1, 15, "" },
    { "osc2On", "Osc 2 On", 'b', 0, 1, 0, 0, 1, "" },
    { "osc2Wave", "Osc 2 Wave", 'c', 0, 2, 0, 0, 0, "Saw|Square|Triangle" },
    { "osc2Tune", "Osc 2 Tune", 'f', -12, 12, 0, 1, 0, "" },
    { "osc2Detune", "Osc 2 Detune", 'f', -50, 50, 0, 1, 0, "" },
    { "osc2Octave", "Osc 2 Octave", 'f', -2, 2, 0, 1, 0, "" },
    { "osc2Voices", "Osc 2 Voices", 'f', 1, 16, 1, 1, 1, "" },
    { "osc2Spread", "Osc 2 Spread", 'f', 0, 100, 0, 1, 15, "" },
    { "osc2Sync", "Osc 2 Sync", 'b', 0, 1, 0, 0, 0, "" },
    { "fmAmount", "FM Amount", 'f', 0, 10, 0, 1, 0, "" },
    { "subNoiseOn", "Sub/Noise On", 'b', 0, 1, 0, 0, 1, "" },
    { "subWave", "Sub Wave", 'c', 0, 2, 0, 0, 0, "Square|Sine|Triangle" },
    { "subOctave", "Sub Octave", 'f', -2, -1, 0, 1, -1, "" },
    { "noiseColor", "Noise Color", 'c', 0, 3, 0, 0, 1, "White|Pink|Red|Blue" },
    { "mixOsc1", "Mix Osc 1", 'f', 0, 10, 0, 1, 7, "" },
    { "mixOsc2", "Mix Osc 2", 'f', 0, 10, 0, 1, 0, "" },
    { "mixSub", "Mix Sub", 'f', 0, 10, 0, 1, 0, "" },
    { "mixNoise", "Mix Noise", 'f', 0, 10, 0, 1, 0, "" },
    { "ringModMix", "Ring Mod Mix", 'f', 0, 10, 0, 1, 0, "" },
    { "filterOn", "Filter On", 'b', 0, 1, 0, 0, 1, "" },
    { "filterCutoff", "Filter Cutoff", 'f', 20, 20000, 1, 0.3f, 20000, "" },
    { "filterResonance", "Filter Resonance", 'f', 0, 10, 0, 1, 0, "" },
    { "filterMode", "Filter Mode", 'c', 0, 2, 0, 0, 0, "Lowpass|Bandpass|Highpass" },
    { "envAttack", "Amp Attack", 'f', 0, 10, 0, 1, 0, "" },
    { "envDecay", "Amp Decay", 'f', 0, 10, 0, 1, 7.49f, "" },
    { "envSustain", "Amp Sustain", 'f', 0, 10, 0, 1, 6.5f, "" },
    { "envRelease", "Amp Release", 'f', 0, 10, 0, 1, 6.8f, "" },
    { "filterEnvAttack", "Filter Env Attack", 'f', 0, 10, 0, 1, 0, "" },
    { "filterEnvDecay", "Filter Env Decay", 'f', 0, 10, 0, 1, 7.49f, "" },
    { "filterEnvSustain", "Filter Env Sustain", 'f', 0, 10, 0, 1, 6.5f, "" },
    { "filterEnvRelease", "Filter Env Release", 'f', 0, 10, 0, 1, 6.8f, "" },
    { "pitchEnvOn", "Pitch Env On", 'b', 0, 1, 0, 0, 0, "" },
    { "pitchEnvAttack", "Pitch Env Attack", 'f', 0, 10, 0, 1, 0, "" },
    { "pitchEnvDecay", "Pitch Env Decay", 'f', 0, 10, 0, 1, 7.49f, "" },
    { "pitchEnvSustain", "Pitch Env Sustain", 'f', 0, 10, 0, 1, 0, "" },
    { "pitchEnvRelease", "Pitch Env Release", 'f', 0, 10, 0, 1, 6.8f, "" },
    { "eqOn", "EQ On", 'b', 0, 1, 0, 0, 1, "" },
    { "eqLowType", "EQ Low Type", 'c', 0, 1, 0, 0, 0, "Shelf|High Pass" },
    { "eqLowFreq", "EQ Low Freq", 'f', 20, 1000, 1, 0.4f, 120, "" },
    { "eqLowGain", "EQ Low Gain", 'f', -24, 24, 0, 1, 0, "" },
    { "eqLowQ", "EQ Low Q", 'f', 0.2f, 12, 0, 1, 0.707f, "" },
    { "eqLowSlope", "EQ Low Slope", 'c', 0, 3, 0, 0, 1, "12|24|36|48" },
    { "eqLowMidFreq", "EQ Low Mid Freq", 'f', 100, 2000, 0, 1, 400, "" },
    { "eqLowMidGain", "EQ Low Mid Gain", 'f', -24, 24, 0, 1, 0, "" },
    { "eqLowMidQ", "EQ Low Mid Q", 'f', 0.2f, 24, 0, 1, 0.9f, "" },
    { "eqHiMidFreq", "EQ Hi Mid Freq", 'f', 500, 8000, 0, 1, 2500, "" },
    { "eqHiMidGain", "EQ Hi Mid Gain", 'f', -24, 24, 0, 1, 0, "" },
    { "eqHiMidQ", "EQ Hi Mid Q", 'f', 0.2f, 24, 0, 1, 0.9f, "" },
    { "eqHighType", "EQ High Type", 'c', 0, 1, 0, 0, 0, "Shelf|Low Pass" },
    { "eqHighFreq", "EQ High Freq", 'f', 500, 20000, 1, 0.4f, 8000, "" },
    { "eqHighGain", "EQ High Gain", 'f', -24, 24, 0, 1, 0, "" },
    { "eqHighQ", "EQ High Q", 'f', 0.2f, 12, 0, 1, 0.707f, "" },
    { "eqHighSlope", "EQ High Slope", 'c', 0, 3, 0, 0, 1, "12|24|36|48" },
    { "distOn", "Distortion On", 'b', 0, 1, 0, 0, 1, "" },
    { "distType", "Distortion Type", 'c', 0, 5, 0, 0, 0, "Soft|Hard|Overdrive|Fold|Tube|Bitcrush" },
    { "distDrive", "Distortion Drive", 'f', 0, 10, 0, 1, 0, "" },
    { "distTone", "Distortion Tone", 'f', 0, 10, 0, 1, 7, "" },
    { "distMix", "Distortion Mix", 'f', 0, 1, 0, 1, 0, "" },
    { "distStereo", "Distortion Stereo", 'b', 0, 1, 0, 0, 0, "" },
    { "distOversample", "Distortion Oversample", 'b', 0, 1, 0, 0, 0, "" },
    { "distFilterOn", "Distortion Filter On", 'b', 0, 1, 0, 0, 0, "" },
    { "distFilterType", "Distortion Filter Type", 'c', 0, 2, 0, 0, 0, "Lowpass|Bandpass|Highpass" },
    { "distFilterFreq", "Distortion Filter Freq", 'f', 20, 20000, 1, 0.3f, 2000, "" },
    { "distFilterRes", "Distortion Filter Resonance", 'f', 0, 10, 0, 1, 0, "" },
    { "delayOn", "Delay On", 'b', 0, 1, 0, 0, 1, "" },
    { "delayTime", "Delay Time", 'f', 0.01f, 1.5f, 0, 1, 0.3f, "" },
    { "delayFeedback", "Delay Feedback", 'f', 0, 0.95f, 0, 1, 0.25f, "" },
    { "delayMix", "Delay Mix", 'f', 0, 1, 0, 1, 0, "" },
    { "chorusOn", "Chorus On", 'b', 0, 1, 0, 0, 1, "" },
    { "chorusRate", "Chorus Rate", 'f', 0.05f, 8, 0.001f, 0.4f, 1, "" },
    { "chorusDepth", "Chorus Depth", 'f', 0, 1, 0, 1, 0.3f, "" },
    { "chorusMix", "Chorus Mix", 'f', 0, 1, 0, 1, 0, "" },
    { "flangerOn", "Flanger On", 'b', 0, 1, 0, 0, 1, "" },
    { "flangerRate", "Flanger Rate", 'f', 0.02f, 5, 0.001f, 0.4f, 0.25f, "" },
    { "flangerDepth", "Flanger Depth", 'f', 0, 1, 0, 1, 0.5f, "" },
    { "flangerFeedback", "Flanger Feedback", 'f', 0, 0.9f, 0, 1, 0.4f, "" },
    { "flangerMix", "Flanger Mix", 'f', 0, 1, 0, 1, 0, "" },
    { "reverbOn", "Reverb On", 'b', 0, 1, 0, 0, 1, "" },
    { "reverbSize", "Reverb Size", 'f', 0, 10, 0, 1, 5, "" },
    { "reverbDecay", "Reverb Decay", 'f', 0.6f, 8, 0.01f, 0.4f, 1.72f, "" },
    { "reverbMix", "Reverb Mix", 'f', 0, 1, 0, 1, 0, "" },
    { "reverbPreDelay", "Reverb Pre-Delay", 'f', 0, 200, 0, 1, 0, "" },
    { "reverbLowCut", "Reverb Low Cut", 'f', 20, 1000, 1, 0.4f, 20, "" },
    { "reverbHighCut", "Reverb High Cut", 'f', 1000, 20000, 1, 0.4f, 20000, "" },
    { "reverbWidth", "Reverb Width", 'f', 0, 1, 0, 1, 1, "" },
    { "reverbFreeze", "Reverb Freeze", 'b', 0, 1, 0, 0, 0, "" },
    { "bpm", "BPM", 'f', 40, 240, 0, 1, 120, "" },
    { "delaySync", "Delay Sync", 'b', 0, 1, 0, 0, 0, "" },
    { "delayDivision", "Delay Division", 'c', 0, 6, 0, 0, 2, "1/1|1/2|1/4|1/8|1/16|1/8t|1/4t" },
    { "arpOn", "Arp On", 'b', 0, 1, 0, 0, 0, "" },
    { "arpMode", "Arp Mode", 'c', 0, 3, 0, 0, 0, "Up|Down|Up-Down|Random" },
    { "arpRate", "Arp Rate", 'f', 1, 20, 0.01f, 0.4f, 8, "" },
    { "arpSync", "Arp Sync", 'b', 0, 1, 0, 0, 0, "" },
    { "arpDivision", "Arp Division", 'c', 0, 6, 0, 0, 2, "1/1|1/2|1/4|1/8|1/16|1/8t|1/4t" },
    { "arpOctaves", "Arp Octaves", 'c', 0, 2, 0, 0, 0, "1|2|3" },
    { "arpSwing", "Arp Swing", 'f', 0, 90, 0, 1, 0, "" },
    { "arpGate", "Arp Gate", 'f', 5, 100, 0, 1, 100, "" },
    { "modOn", "Modulation On", 'b', 0, 1, 0, 0, 1, "" },
    { "lfo1Rate", "LFO 1 Rate", 'f', 0.05f, 40, 0.001f, 0.4f, 2, "" },
    { "lfo1Shape", "LFO 1 Shape", 'c', 0, 3, 0, 0, 0, "Sine|Square|Triangle|Random" },
    { "lfo1Amount", "LFO 1 Amount", 'f', 0, 20, 0, 1, 5, "" },
    { "lfo1Division", "LFO 1 Division", 'c', 0, 6, 0, 0, 2, "1/1|1/2|1/4|1/8|1/16|1/8t|1/4t" },
    { "lfo1ModWheelLink", "LFO1 Mod Wheel Link", 'b', 0, 1, 0, 0, 0, "" },
    { "lfo2Rate", "LFO 2 Rate", 'f', 0.05f, 40, 0.001f, 0.4f, 4, "" },
    { "lfo2Shape", "LFO 2 Shape", 'c', 0, 3, 0, 0, 0, "Sine|Square|Triangle|Random" },
    { "lfo2Amount", "LFO 2 Amount", 'f', 0, 20, 0, 1, 5, "" },
    { "lfo2Division", "LFO 2 Division", 'c', 0, 6, 0, 0, 2, "1/1|1/2|1/4|1/8|1/16|1/8t|1/4t" },
    { "lfo2ModWheelLink", "LFO2 Mod Wheel Link", 'b', 0, 1, 0, 0, 0, "" },
    { "modSync", "Mod Sync", 'b', 0, 1, 0, 0, 0, "" },
    { "modWheel", "Mod Wheel", 'f', 0, 1, 0, 1, 0, "" },
    { "masterTune", "Master Tune", 'f', -12, 12, 0, 1, 0, "" },
    { "pitchWheel", "Pitch Wheel", 'f', -1, 1, 0, 1, 0, "" },
    { "pitchBendRange", "Pitch Bend Range", 'c', 0, 24, 0, 0, 2,
      "0|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24" },
};

constexpr int kOwnParameters = 122;
constexpr int kMidiControllerProxies = 16 * 130; // JUCE's wrapper: one per MIDI channel and VST3 controller number

juce::StringArray labelsOf (const Row& row) { return juce::StringArray::fromTokens (row.labels, "|", ""); }

// The default as the VST3 wrapper reports it: normalised 0..1, skew applied (as juce::NormalisableRange does).
double normalisedDefault (const Row& row)
{
    switch (row.kind)
    {
        case 'b': return row.def;
        case 'c': return row.def / (double) (labelsOf (row).size() - 1);
        default:  return std::pow ((row.def - row.min) / (double) (row.max - row.min), (double) row.skew);
    }
}

juce::File bundle()
{
    if (const auto* fromEnvironment = std::getenv ("VANTARO_VST3_BUNDLE"))
        return juce::File (fromEnvironment);
    return juce::File (VANTARO_VST3_BUNDLE);
}

class HostedVantaro : public ::testing::Test
{
protected:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kBlockSize = 512;

    juce::VST3PluginFormat format;

    juce::PluginDescription describe()
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle().getFullPathName());
        if (types.size() != 1)
        {
            ADD_FAILURE() << "expected one plug-in in " << bundle().getFullPathName() << ", found " << types.size();
            return {};
        }
        return *types[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (describe(), kSampleRate, kBlockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        return block;
    }

    // One block of `midi`, through a buffer filled with NaN first: the plug-in must write every sample.
    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, kBlockSize);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), std::nanf (""), kBlockSize);
        instance.processBlock (buffer, midi);
        return buffer;
    }
};

TEST_F (HostedVantaro, ScanReportsAnInstrumentNamedVantaroByNorrowLabs)
{
    const auto description = describe();
    EXPECT_EQ (description.name, "Vantaro");
    EXPECT_EQ (description.manufacturerName, "Norrow Labs");
    EXPECT_EQ (description.version, "0.1.29");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_TRUE (description.isInstrument);

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Vantaro");
}

TEST_F (HostedVantaro, ListsTheProcessorParametersInLayoutOrderWithNamesAndDefaults)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();

    // The wrapper appends its own bypass switch and the hidden MIDI controller proxies after the processor's list.
    ASSERT_EQ (params.size(), kOwnParameters + 1 + kMidiControllerProxies);
    ASSERT_EQ ((int) std::size (kExpected), kOwnParameters);

    for (int i = 0; i < kOwnParameters; ++i)
    {
        const auto& row = kExpected[i];
        auto* param = params[i];
        SCOPED_TRACE (juce::String (i) + " " + row.id);

        EXPECT_EQ (param->getName (128), row.name);
        EXPECT_NEAR (param->getDefaultValue(), normalisedDefault (row), 1.0e-6);
        EXPECT_NEAR (param->getValue(), param->getDefaultValue(), 1.0e-6) << "a new instance starts at its defaults";

        if (row.kind == 'c')
        {
            const auto labels = labelsOf (row);
            EXPECT_EQ (param->getNumSteps(), labels.size());
            for (int index = 0; index < labels.size(); ++index)
                EXPECT_EQ (param->getText ((float) index / (float) (labels.size() - 1), 64), labels[index]);
        }
        else if (row.kind == 'b')
        {
            EXPECT_EQ (param->getNumSteps(), 2);
        }
    }

    EXPECT_EQ (params[kOwnParameters], instance->getBypassParameter());
    for (int i = kOwnParameters + 1; i < params.size(); ++i)
        ASSERT_TRUE (params[i]->getName (128).startsWith ("MIDI CC ")) << i << ": " << params[i]->getName (128);
}

TEST_F (HostedVantaro, HasOneStereoOutputNoInputAndTakesMidi)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());

    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (instance->checkBusesLayoutSupported (mono));
}

TEST_F (HostedVantaro, RendersFiniteBlocksWithAndWithoutNotes)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (kSampleRate, kBlockSize);

    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    for (int block = 0; block < 8; ++block)
    {
        const auto buffer = render (*instance, block == 1 ? noteOn : juce::MidiBuffer {});
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int s = 0; s < buffer.getNumSamples(); ++s)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, s))) << "block " << block << " channel " << c << " sample " << s;
    }
    instance->releaseResources();
}

TEST_F (HostedVantaro, ANoteSentThroughTheHostsEventBusSoundsUntilItsRelease)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (kSampleRate, kBlockSize);

    const auto peakOver = [&] (int blocks, juce::MidiBuffer first)
    {
        float peak = 0.0f;
        for (int block = 0; block < blocks; ++block)
            peak = std::max (peak, render (*instance, block == 0 ? first : juce::MidiBuffer {}).getMagnitude (0, kBlockSize));
        return peak;
    };

    EXPECT_EQ (peakOver (4, {}), 0.0f) << "silent before any note";

    juce::MidiBuffer noteOn, noteOff;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
    noteOff.addEvent (juce::MidiMessage::noteOff (1, 57), 0);
    EXPECT_GT (peakOver (20, noteOn), 0.01f);

    // A short release, set as a host automates it, so the note dies away within a fraction of a second.
    instance->getParameters()[35]->setValueNotifyingHost (0.0f);
    ASSERT_STREQ (kExpected[35].id, "envRelease");
    peakOver (50, noteOff);
    EXPECT_LT (peakOver (4, {}), 1.0e-3f) << "the note ends after its release";
    instance->releaseResources();
}

TEST_F (HostedVantaro, StateSavedFromOneInstanceRestoresIntoAnotherByteForByte)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    const auto pristine = stateOf (*second);

    // Move a float, a skewed float, a choice and a switch away from their defaults; the processor takes
    // the host's changes with the next block.
    const auto& params = first->getParameters();
    const std::pair<int, float> changes[] = { { 0, 0.25f }, { 29, 0.5f }, { 1, 0.0f }, { 3, 0.0f }, { 121, 1.0f } };
    first->prepareToPlay (kSampleRate, kBlockSize);
    for (auto [index, value] : changes)
        params[index]->setValueNotifyingHost (value);
    render (*first);
    first->releaseResources();

    const auto saved = stateOf (*first);
    EXPECT_NE (saved, pristine) << "the changes must reach the saved state";

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (*second), saved);

    // The processor snaps stepped ranges (the cutoff to whole hertz), so the restored value may sit a step's
    // fraction away from what the first host sent.
    for (auto [index, value] : changes)
        EXPECT_NEAR (second->getParameters()[index]->getValue(), value, 1.0e-4) << kExpected[index].id;
}
} // namespace
