#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "SupportedSampleRates.h"
#include "UpdateCheck.h"

#include <thread>

VantaroAudioProcessor::VantaroAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    lfoRandom.setSeedRandomly();

    bindVoiceParameters();
    bindEffectParameters();
    bindArpParameters();
    bindLfoParameters();
    playDefaultsAsRestored();
}

VantaroAudioProcessor::~VantaroAudioProcessor()
{
    // A running update check still refers to this processor. Released, it lets go at once, whatever the
    // network does; only one storing its result just now is waited for.
    vant::releaseUpdateCheck (*this);
    while (updateCheckRunning.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
}

const juce::String VantaroAudioProcessor::getName() const { return "Vantaro"; }

void VantaroAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that announces no rate the engine supports must neither poison every later coefficient nor crash
    // the effects.
    sampleRate = playableSampleRate (sampleRate);
    preparedSampleRate = sampleRate;
    maximumExpectedSamplesPerBlock = juce::jmax (0, maximumExpectedSamplesPerBlock);

    for (auto& voice : voices)
        voice.prepare (sampleRate);

    masterEffects.prepare (sampleRate, maximumExpectedSamplesPerBlock);

    for (auto& buffer : lfoBuffers)
        buffer.resize ((size_t) maximumExpectedSamplesPerBlock, 0.0f);

    resizeModulationBuffers (maximumExpectedSamplesPerBlock);

    // Room for every MIDI key, so holding notes never allocates on the audio thread.
    noteStack.reserve (128);
}

void VantaroAudioProcessor::releaseResources() {}

double VantaroAudioProcessor::getTailLengthSeconds() const { return 2.0; }
bool VantaroAudioProcessor::acceptsMidi() const { return true; }
bool VantaroAudioProcessor::producesMidi() const { return false; }

void VantaroAudioProcessor::reset()
{
    for (auto& voice : voices)
        stopVoice (voice);
    arpWasActive = false;
    noteStack.clear();
}

juce::AudioProcessorEditor* VantaroAudioProcessor::createEditor() { return new VantaroAudioProcessorEditor (*this); }
bool VantaroAudioProcessor::hasEditor() const { return true; }

int VantaroAudioProcessor::getNumPrograms() { return 1; }
int VantaroAudioProcessor::getCurrentProgram() { return 0; }
void VantaroAudioProcessor::setCurrentProgram (int) {}
const juce::String VantaroAudioProcessor::getProgramName (int) { return {}; }
void VantaroAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VantaroAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void VantaroAudioProcessor::resizeModulationBuffers (int numSamples)
{
    // resize never releases capacity, so a shorter block after a longer one allocates nothing.
    for (auto& buffer : modSourceBuffers)
        buffer.resize ((size_t) juce::jmax (0, numSamples), 0.0f);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VantaroAudioProcessor();
}
