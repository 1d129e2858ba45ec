// Loads the built Vantaro.vst3 bundle from disk through JUCE's VST3 hosting, as a DAW does, and checks what
// a host sees of it. None of the plug-in's own code is linked in: the bundle is the only way in.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "ExpectedCatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
using vant::test::kExpected;
using vant::test::Row;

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

// The host's bypass switch (the wrapper's own parameter, as a DAW sets it) silences the plug-in, but a key let go
// meanwhile is let go: when the bypass ends only the keys still down sound.
TEST_F (HostedVantaro, AKeyLetGoWhileBypassedIsNotHeardWhenTheBypassEnds)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_NE (instance->getBypassParameter(), nullptr);
    instance->prepareToPlay (kSampleRate, kBlockSize);

    // The voices alone at the output, so silence is exact once they end; a short release.
    const auto& params = instance->getParameters();
    for (int i = 0; i < kOwnParameters; ++i)
        for (const auto* id : { "eqOn", "distOn", "delayOn", "chorusOn", "flangerOn", "reverbOn", "envRelease" })
            if (juce::String (kExpected[i].id) == id)
                params[i]->setValueNotifyingHost (0.0f);

    const auto peakOver = [&] (int blocks, bool bypassed, juce::MidiBuffer first = {})
    {
        float peak = 0.0f;
        for (int block = 0; block < blocks; ++block)
        {
            juce::AudioBuffer<float> buffer (2, kBlockSize);
            auto midi = block == 0 ? first : juce::MidiBuffer {};
            if (bypassed)
                instance->processBlockBypassed (buffer, midi);
            else
                instance->processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, kBlockSize));
        }
        return peak;
    };
    const auto note = [] (int number, bool on)
    {
        juce::MidiBuffer midi;
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, number, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, number), 0);
        return midi;
    };

    ASSERT_GT (peakOver (20, false, note (57, true)), 0.01f);
    EXPECT_EQ (peakOver (10, true), 0.0f) << "silent while bypassed";
    EXPECT_EQ (peakOver (10, true, note (57, false)), 0.0f);
    EXPECT_EQ (peakOver (50, false), 0.0f) << "the key let go while bypassed sounds again";
    EXPECT_TRUE (instance->getBypassParameter()->getValue() < 0.5f);

    // A key held through the bypass sounds again when it ends, until it is let go.
    ASSERT_GT (peakOver (20, false, note (60, true)), 0.01f);
    EXPECT_EQ (peakOver (10, true), 0.0f);
    EXPECT_GT (peakOver (10, false), 0.01f) << "the key still down";
    peakOver (10, false, note (60, false));
    EXPECT_EQ (peakOver (4, false), 0.0f);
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
