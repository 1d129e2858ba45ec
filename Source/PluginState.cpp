#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{
const juce::Identifier kPatchMaskAttribute { "patchRoutingMask" };
const juce::Identifier kUpdateCheckAttribute { "updateCheck" };
const juce::Identifier kParamTag { "PARAM" };
const juce::Identifier kIdAttribute { "id" };
const juce::Identifier kValueAttribute { "value" };
constexpr juce::uint32 kBlockMagic = 0x21324356; // "VC2!": JUCE's binary XML block

// A block of the processor's holds an element and two attributes per parameter; one with far more markup
// than that (counted generously, as the text's '<' and '=') is not the processor's. JUCE files every new
// name in one sorted table and saves an element's attributes one search at a time, so a block of tens of
// thousands of names took seconds to restore and minutes to save.
constexpr std::ptrdiff_t kMostMarkup = 4096;

// The XML of a block in JUCE's binary XML framing (read as getXmlFromBinary reads it), or null. Text that is
// not UTF-8, holds far more markup than the processor writes, or declares a document type is never the
// processor's and is refused before it reaches JUCE's parser, which reads past the end of broken UTF-8 and
// lets a DTD's entities expand into each other without end.
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != kBlockMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const int textBytes = juce::jmin (sizeInBytes - 8, length);
    if (! juce::CharPointer_UTF8::isValidString (text, textBytes)
        || std::count (text, text + textBytes, '<') > kMostMarkup || std::count (text, text + textBytes, '=') > kMostMarkup)
        return {};

    const auto xmlText = juce::String::fromUTF8 (text, textBytes);
    if (xmlText.contains ("<!DOCTYPE"))
        return {};

    return juce::parseXML (xmlText);
}

// The number a stored value text stands for, read by the rule JUCE's parameter tree uses (the number that
// leads the text, after white space); nothing when the text has none or it is no finite float.
std::optional<float> storedNumber (const juce::String& text)
{
    auto digits = text.getCharPointer();
    const auto start = digits.findEndOfWhitespace();
    const double value = juce::CharacterFunctions::readDoubleValue (digits);

    if (digits == start || ! (std::abs (value) <= (double) std::numeric_limits<float>::max()))
        return std::nullopt;
    return (float) value;
}

// Sets each parameter from the restored tree as the parameter tree itself would when it takes the state (a
// child's value, the default when the text holds no usable number or no child names the parameter), and
// leaves every parameter a child with one "id" and one "value": the value now playing. JUCE's tree plays the
// first of repeated attributes but saves the last, keeps a text such as "440abc", or a value the parameter
// clamps or snaps, as it stands, and saves no value at all for a child it adds; without this a restored state
// could play one value and save another. The tree then finds every value already in place.
void applyStoredValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    const auto play = [&parameters] (juce::RangedAudioParameter& param, float wanted)
    {
        auto& playing = *parameters.getRawParameterValue (param.paramID);
        if (! juce::approximatelyEqual (wanted, playing.load()))
            param.setValueNotifyingHost (param.convertTo0to1 (wanted));
        return (double) playing.load();
    };
    const auto defaultOf = [] (const juce::RangedAudioParameter& param) { return param.convertFrom0to1 (param.getDefaultValue()); };

    const auto& all = parameters.processor.getParameters();
    std::vector<bool> named ((size_t) all.size(), false);

    for (auto child : state)
    {
        auto* param = parameters.getParameter (child.getProperty (kIdAttribute).toString());
        if (param == nullptr)
            continue;

        named[(size_t) param->getParameterIndex()] = true;
        const auto stored = storedNumber (child.getProperty (kValueAttribute).toString());
        const auto value = play (*param, stored ? *stored : defaultOf (*param));

        for (const auto& name : { kIdAttribute, kValueAttribute })
            while (child.hasProperty (name))
                child.removeProperty (name, nullptr);

        child.setProperty (kIdAttribute, param->paramID, nullptr);
        child.setProperty (kValueAttribute, value, nullptr);
    }

    for (auto* each : all)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (each);
        if (param == nullptr || named[(size_t) param->getParameterIndex()])
            continue;

        const auto value = play (*param, defaultOf (*param));
        state.appendChild (juce::ValueTree (kParamTag, { { kIdAttribute, param->paramID }, { kValueAttribute, value } }), nullptr);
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
    const auto xml = parseStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    const auto mask = xml->getStringAttribute (kPatchMaskAttribute, "0").getLargeIntValue();
    patchRoutingMask.store (static_cast<std::uint64_t> (mask));
    updateCheckEnabled.store (xml->getBoolAttribute (kUpdateCheckAttribute, true));

    auto state = juce::ValueTree::fromXml (*xml);
    applyStoredValues (state, parameters);
    parameters.replaceState (state);
}
