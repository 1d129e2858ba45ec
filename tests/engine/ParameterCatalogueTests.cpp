/*
 * Builds a real processor and compares its parameter list, row by row, with a table of expected
 * values, so a change of order, ID, range, label or default shows up as a failing row. It then
 * sends normalised host values through the parameters and reads the plain values that come out.
 * The last tests turn to the pointer tables: each slot must hold the address of the same atomic
 * that the parameter tree writes, which is why a host change reaches a table's reader without
 * binding again.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "ExpectedCatalogue.h"

using vant::test::kExpected;

// Position matters as much as content: row i of the expected table is compared with parameter i,
// so an inserted parameter shifts every row after it.
TEST (ParameterCatalogue, HostSeesAll122ParametersInLayoutOrderWithTheirRangesAndDefaults)
{
    VantaroAudioProcessor processor;
    const auto& params = processor.getParameters();
    // Fatal, because the loop below indexes the expected table with the processor's count and
    // would read past its end if the sizes differed.
    ASSERT_EQ (params.size(), (int) std::size (kExpected));
    ASSERT_EQ (params.size(), 122);

    int floats = 0, choices = 0, bools = 0;
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = kExpected[i];
        SCOPED_TRACE (row.id);
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, juce::String (row.id));
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_EQ (withId->getName (100), juce::String (row.name));
        EXPECT_TRUE (withId->getLabel().isEmpty());
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_FALSE (withId->isMetaParameter());

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        // JUCE reports the default in the host's 0 to 1 form, so it goes back through the range
        // before it is compared with the plain number in the row.
        const float plainDefault = ranged->convertFrom0to1 (ranged->getDefaultValue());
        // The tree keeps the default as JUCE's normalised round trip gives it (2000 Hz reads 1999.9999).
        const float tolerance = 1e-6f * std::max (1.0f, std::abs (row.def));
        // The tolerance is relative above 1 and absolute below: a default of 2000 may be off by
        // 0.002, a default of 0.5 by 0.000001.
        EXPECT_NEAR (plainDefault, row.def, tolerance);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (row.id)->load(), row.def, tolerance);

        // The row's letter decides which JUCE class the parameter must be. An unknown letter fails
        // instead of passing unchecked.
        switch (row.kind)
        {
            case 'f':
            {
                ++floats;
                auto* f = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
                ASSERT_NE (f, nullptr);
                EXPECT_FLOAT_EQ (f->range.start, row.min);
                EXPECT_FLOAT_EQ (f->range.end, row.max);
                EXPECT_FLOAT_EQ (f->range.interval, row.step);
                EXPECT_FLOAT_EQ (f->range.skew, row.skew);
                break;
            }
            case 'c':
            {
                ++choices;
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (params[i]);
                ASSERT_NE (c, nullptr);
                // Joining the labels checks their number, order and spelling in one comparison.
                EXPECT_EQ (c->choices.joinIntoString ("|"), juce::String (row.labels));
                break;
            }
            case 'b':
                ++bools;
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (params[i]), nullptr);
                break;
            default:
                FAIL();
        }
    }
    // The three kinds add up to the whole: 78 + 21 + 23 = 122.
    EXPECT_EQ (floats, 78);
    EXPECT_EQ (choices, 21);
    EXPECT_EQ (bools, 23);
}

TEST (ParameterCatalogue, HostValuesSnapToStepsAndFollowTheSkew)
{
    VantaroAudioProcessor processor;
    struct Case { const char* id; float normalised; float expectedPlain; float tolerance; };
    // The normalised value is what a host sends. For the voice counts it is worked back from a
    // plain value between two steps: 2.6 must round up to 3 and 2.4 down to 2.
    const Case cases[] = {
        { "filterCutoff", 0.5f, 2002.0f, 0.0f },   // 20 + 19980 * 0.5^(1/0.3), snapped to whole Hz
        { "lfo1Rate", 0.5f, 7.112f, 1e-4f },       // 0.05 + 39.95 * 0.5^(1/0.4), snapped to 0.001
        { "osc1Voices", (2.6f - 1.0f) / 15.0f, 3.0f, 0.0f },
        { "osc2Voices", (2.4f - 1.0f) / 15.0f, 2.0f, 0.0f },
        { "osc1Octave", 0.625f, 0.5f, 1e-6f },     // octaves are continuous: half an octave is allowed
        { "subOctave", 0.5f, -1.5f, 1e-6f },
        { "pitchBendRange", 12.0f / 24.0f, 12.0f, 0.0f }, // the index is the label
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* p = processor.parameters.getParameter (c.id);
        // Goes in by the host's route, so range, skew and snapping all apply before the raw value
        // is read back.
        p->setValueNotifyingHost (c.normalised);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.expectedPlain, c.tolerance);
    }

    // A choice is played and saved as its index, so moving a label would change what existing
    // states mean.
    auto* octaves = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("arpOctaves"));
    EXPECT_EQ (octaves->choices[0], "1");
    auto* divisionChoice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("lfo2Division"));
    EXPECT_EQ (divisionChoice->choices[5], "1/8t");
    EXPECT_EQ (divisionChoice->choices[6], "1/4t");
}

TEST (ParameterPointerTables, EverySlotIsBoundToItsParametersLiveValue)
{
    VantaroAudioProcessor p;
    // Returns the atomic's address, not its value: two parameters with equal values must not pass
    // for one another.
    auto raw = [&p] (const char* id) { return p.parameters.getRawParameterValue (id); };

// The slot name is used twice, as the table's member and as the parameter ID, so a slot has to be
// spelled exactly like its parameter. The pitch bend slot has no parameter to compare with and is
// checked on its own below.
#define CHECK_SLOT(table, name)                                                                            \
    EXPECT_NE (p.table.name, nullptr) << #name;                                                            \
    if (std::string (#name) != "midiPitchBend")                                                            \
        EXPECT_EQ (p.table.name, raw (#name)) << #name;
// The slot list applies X to each of its names, so a slot added to the list is checked here
// without an edit. X is defined anew for each table because it carries the table's name.
#define X(name) CHECK_SLOT (voiceParams, name)
    VANTARO_VOICE_PARAM_SLOTS (X)
#undef X
#define X(name) CHECK_SLOT (effectParams, name)
    VANTARO_EFFECT_PARAM_SLOTS (X)
#undef X
#define X(name) CHECK_SLOT (arpParams, name)
    VANTARO_ARP_PARAM_SLOTS (X)
#undef X
#define X(name) CHECK_SLOT (lfoParams, name)
    VANTARO_LFO_PARAM_SLOTS (X)
#undef X
#undef CHECK_SLOT

    // Slot 3 of the voice table is the processor's MIDI pitch bend, not the page's wheel.
    EXPECT_EQ (p.voiceParams.midiPitchBend, &p.midiPitchBend);
    EXPECT_NE (p.voiceParams.midiPitchBend, p.voiceParams.pitchWheel);
    // One tempo, read by the effects and the arpeggiator alike.
    EXPECT_EQ (p.effectParams.bpm, p.arpParams.bpm);
    // These two parameters are bound outside the tables; they are the + 2 in the sum below.
    EXPECT_EQ (p.voiceModeParam, raw ("voiceMode"));
    EXPECT_EQ (p.glideParam, raw ("glide"));

    // Together the tables bind all 122 parameters (bpm twice, the pitch bend slot is no parameter).
    const int bound = VoiceParams::kNumSlots - 1 + EffectParams::kNumSlots + ArpParams::kNumSlots - 1
                      + LfoParams::kNumSlots + 2;
    EXPECT_EQ (bound, 122);
}

TEST (ParameterPointerTables, AHostChangeIsVisibleThroughTheTableWithoutRebinding)
{
    VantaroAudioProcessor p;
    // The pointer is taken before the change, as a reader that holds on to it would have it.
    auto* slot = p.voiceParams.filterCutoff;
    p.parameters.getParameter ("filterCutoff")->setValueNotifyingHost (0.5f);
    EXPECT_EQ (p.voiceParams.filterCutoff, slot);
    EXPECT_FLOAT_EQ (slot->load(), 2002.0f);
}
