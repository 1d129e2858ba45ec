#include "PluginProcessor.h"

// Placeholder until the LFOs land: silent buffers of the block's length.
void VantaroAudioProcessor::renderLfos (int numSamples)
{
    for (auto& buffer : lfoBuffers)
    {
        if ((int) buffer.size() < numSamples)
            buffer.resize ((size_t) numSamples);
        std::fill (buffer.begin(), buffer.begin() + numSamples, 0.0f);
    }
}
