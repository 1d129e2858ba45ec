#include "PluginProcessor.h"

#include <cmath>

namespace
{
const juce::Identifier kPatchMaskAttribute { "patchRoutingMask" };
const juce::Identifier kUpdateCheckAttribute { "updateCheck" };
const juce::Identifier kParamTag { "PARAM" };
const juce::Identifier kValueAttribute { "value" };

// A stored value that reads as nan or infinity must never reach a parameter: without its "value" the
// parameter tree gives the parameter its default instead.
void dropNonFiniteValues (juce::XmlElement& root)
{
    for (auto* child : root.getChildWithTagNameIterator (kParamTag.toString()))
    {
        if (! child->hasAttribute (kValueAttribute.toString()))
            continue;

        const auto text = child->getStringAttribute (kValueAttribute.toString());
        const auto value = static_cast<float> (text.getDoubleValue());
        const bool spelledNonFinite = text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf");

        if (spelledNonFinite || ! std::isfinite (value))
            child->removeAttribute (kValueAttribute.toString());
    }
}
} // namespace

void VantaroAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    const std::unique_ptr<juce::XmlElement> xml (state.createXml());
    if (xml == nullptr)
        return;

    xml->setAttribute (kPatchMaskAttribute, juce::String (static_cast<juce::int64> (patchRoutingMask.load())));
    xml->setAttribute (kUpdateCheckAttribute, updateCheckEnabled.load() ? 1 : 0);

    copyXmlToBinary (*xml, destData);
}

void VantaroAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return;

    const std::unique_ptr<juce::XmlElement> xml (getXmlFromBinary (data, sizeInBytes));
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    dropNonFiniteValues (*xml);

    const auto mask = xml->getStringAttribute (kPatchMaskAttribute, "0").getLargeIntValue();
    patchRoutingMask.store (static_cast<std::uint64_t> (mask));
    updateCheckEnabled.store (xml->getBoolAttribute (kUpdateCheckAttribute, true));

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}
