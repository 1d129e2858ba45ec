#include "PluginProcessor.h"

#include "StateBlockReader.h"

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

juce::String textOf (const std::string& utf8) { return juce::String::fromUTF8 (utf8.data(), (int) utf8.size()); }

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

// JUCE's reading of a boolean attribute: the first character after white space is one of "1tTyY".
bool readsAsTrue (const juce::String& text)
{
    const auto first = *text.getCharPointer().findEndOfWhitespace();
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

// Sets a parameter from a plain value and returns the value it then plays, which depends on that value alone:
// the parameter tree keeps the value it had when the new one lies within float tolerance of it, so the value
// is also stored where the processor reads it.
float play (juce::AudioProcessorValueTreeState& parameters, juce::RangedAudioParameter& param, float wanted)
{
    param.setValueNotifyingHost (param.convertTo0to1 (wanted));
    const float value = param.convertFrom0to1 (param.getValue());
    parameters.getRawParameterValue (param.paramID)->store (value);
    return value;
}

// The processor's parameters in the order its parameter tree lists them (by ID), so that a restored state
// saves exactly as a new processor with the same values does.
std::vector<juce::RangedAudioParameter*> parametersInTreeOrder (juce::AudioProcessorValueTreeState& parameters)
{
    std::vector<juce::RangedAudioParameter*> list;
    for (auto* each : parameters.processor.getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (each); param != nullptr && parameters.getParameter (param->paramID) == param)
            list.push_back (param);

    std::sort (list.begin(), list.end(), [] (auto* a, auto* b) { return a->paramID.compare (b->paramID) < 0; });
    return list;
}

// Sets every parameter from the stored state (its child's value; the default when the text holds no usable
// number or no child names the parameter) and returns the tree of what now plays: one child per parameter
// with its ID and value, and nothing else the block held.
juce::ValueTree restoredTree (const vant::StoredState& stored, juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree state (parameters.state.getType());

    for (auto* param : parametersInTreeOrder (parameters))
    {
        const auto& text = stored.parameterValues[(size_t) param->getParameterIndex()];
        const auto number = text ? storedNumber (textOf (*text)) : std::nullopt;
        const auto value = play (parameters, *param, number ? *number : param->convertFrom0to1 (param->getDefaultValue()));

        state.appendChild (juce::ValueTree (kParamTag, { { kIdAttribute, param->paramID }, { kValueAttribute, (double) value } }), nullptr);
    }

    return state;
}
} // namespace

// The parameter tree starts some parameters a float step or two beside the value that setting their default
// gives; a new processor plays what restoring a block that names no parameter plays, so that its saved state
// restores to the same values.
void VantaroAudioProcessor::playDefaultsAsRestored()
{
    vant::StoredState none;
    none.parameterValues.resize ((size_t) getParameters().size());
    parameters.replaceState (restoredTree (none, parameters));
}

void VantaroAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    const std::unique_ptr<juce::XmlElement> xml (state.createXml());
    if (xml == nullptr)
        return;

    // The tree keeps a value when the one now playing lies within float tolerance of it; the save says what
    // plays, written as the tree writes a number.
    for (auto* child : xml->getChildIterator())
        if (const auto* playing = parameters.getRawParameterValue (child->getStringAttribute (kIdAttribute)))
            child->setAttribute (kValueAttribute, juce::var ((double) playing->load()).toString());

    xml->setAttribute (kPatchMaskAttribute, juce::String (static_cast<juce::int64> (patchRoutingMask.load())));
    xml->setAttribute (kUpdateCheckAttribute, updateCheckEnabled.load() ? 1 : 0);

    copyXmlToBinary (*xml, destData);
}

void VantaroAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto parameterIndex = [this] (const char* id)
    {
        auto* param = parameters.getParameter (juce::StringRef (juce::CharPointer_UTF8 (id)));
        return param != nullptr ? param->getParameterIndex() : -1;
    };
    const auto stored = vant::readStateBlock (data, sizeInBytes, parameters.state.getType().toString(),
                                              getParameters().size(), parameterIndex);
    if (! stored)
        return;

    patchRoutingMask.store (static_cast<std::uint64_t> (textOf (stored->patchRoutingMask.value_or ("0")).getLargeIntValue()));
    updateCheckEnabled.store (stored->updateCheck ? readsAsTrue (textOf (*stored->updateCheck)) : true);
    parameters.replaceState (restoredTree (*stored, parameters));
}
