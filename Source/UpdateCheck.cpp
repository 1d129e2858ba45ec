#include "PluginProcessor.h"

void VantaroAudioProcessor::startUpdateCheck() {}

juce::String VantaroAudioProcessor::getAvailableUpdate() const
{
    const juce::ScopedLock lock (updateLock);
    return availableUpdate;
}
