/*
 * Builds the parameter layout from the catalogue and then fetches the raw value pointers for the
 * voices, effects, arpeggiator and LFOs. The layout is made while the processor's parameter tree
 * is being constructed; the bind methods look IDs up in that finished tree, so the constructor
 * calls them from its body.
 */
#include "ParameterCatalogue.h"
#include "PluginProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout VantaroAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
    params.reserve ((size_t) vant::kNumParameters);

    for (int i = 0; i < vant::kNumParameters; ++i)
    {
        const auto& spec = vant::kParameterCatalogue[i];
        // The 1 is JUCE's version hint for the parameter, the same for the whole catalogue.
        const juce::ParameterID id { spec.id, 1 };

        switch (spec.kind)
        {
            case vant::ParameterKind::Float:
                params.push_back (std::make_unique<juce::AudioParameterFloat> (
                    id, spec.name, juce::NormalisableRange<float> (spec.minimum, spec.maximum, spec.step, spec.skew),
                    spec.defaultValue));
                break;
            case vant::ParameterKind::Choice:
                params.push_back (std::make_unique<juce::AudioParameterChoice> (
                    id, spec.name, vant::choiceLabels (spec), (int) spec.defaultValue));
                break;
            case vant::ParameterKind::Bool:
                // The table stores a switch's default as a float, so 0 gives off and 1 gives on.
                params.push_back (std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue >= 0.5f));
                break;
        }
    }

    // Unique pointers can't be copied, so the layout takes them over through move iterators.
    return { std::make_move_iterator (params.begin()), std::make_move_iterator (params.end()) };
}

// The slot's field name is also the parameter ID: #name turns glide into "glide". Renaming one
// without the other leaves a null pointer, since an unknown ID yields null.
#define VANTARO_BIND_SLOT(table, name) table.name = parameters.getRawParameterValue (#name);

void VantaroAudioProcessor::bindVoiceParameters()
{
#define X(name) VANTARO_BIND_SLOT (voiceParams, name)
    VANTARO_VOICE_PARAM_SLOTS (X)
#undef X
    // Slot 3 is no parameter: MIDI pitch bend, written by the block processing.
    voiceParams.midiPitchBend = &midiPitchBend;
}

void VantaroAudioProcessor::bindEffectParameters()
{
#define X(name) VANTARO_BIND_SLOT (effectParams, name)
    VANTARO_EFFECT_PARAM_SLOTS (X)
#undef X
}

void VantaroAudioProcessor::bindArpParameters()
{
#define X(name) VANTARO_BIND_SLOT (arpParams, name)
    VANTARO_ARP_PARAM_SLOTS (X)
#undef X
    voiceModeParam = parameters.getRawParameterValue ("voiceMode");
    glideParam = parameters.getRawParameterValue ("glide");
}

void VantaroAudioProcessor::bindLfoParameters()
{
#define X(name) VANTARO_BIND_SLOT (lfoParams, name)
    VANTARO_LFO_PARAM_SLOTS (X)
#undef X
}
