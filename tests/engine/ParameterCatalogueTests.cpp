#include <gtest/gtest.h>

#include "PluginProcessor.h"

namespace
{
// The automation list as a host must see it, written out independently of the layout code.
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

juce::AudioProcessorParameterWithID* parameter (VantaroAudioProcessor& p, const char* id)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID*> (p.parameters.getParameter (id));
}
} // namespace

TEST (ParameterCatalogue, HostSeesAll122ParametersInLayoutOrderWithTheirRangesAndDefaults)
{
    VantaroAudioProcessor processor;
    const auto& params = processor.getParameters();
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
        const float plainDefault = ranged->convertFrom0to1 (ranged->getDefaultValue());
        // The tree keeps the default as JUCE's normalised round trip gives it (2000 Hz reads 1999.9999).
        const float tolerance = 1e-6f * std::max (1.0f, std::abs (row.def));
        EXPECT_NEAR (plainDefault, row.def, tolerance);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (row.id)->load(), row.def, tolerance);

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
    EXPECT_EQ (floats, 78);
    EXPECT_EQ (choices, 21);
    EXPECT_EQ (bools, 23);
}

TEST (ParameterCatalogue, HostValuesSnapToStepsAndFollowTheSkew)
{
    VantaroAudioProcessor processor;
    struct Case { const char* id; float normalised; float expectedPlain; float tolerance; };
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
        p->setValueNotifyingHost (c.normalised);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.expectedPlain, c.tolerance);
    }

    auto* octaves = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("arpOctaves"));
    EXPECT_EQ (octaves->choices[0], "1");
    auto* divisionChoice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("lfo2Division"));
    EXPECT_EQ (divisionChoice->choices[5], "1/8t");
    EXPECT_EQ (divisionChoice->choices[6], "1/4t");
}

TEST (ParameterPointerTables, EverySlotIsBoundToItsParametersLiveValue)
{
    VantaroAudioProcessor p;
    auto raw = [&p] (const char* id) { return p.parameters.getRawParameterValue (id); };

#define CHECK_SLOT(table, name)                                                                            \
    EXPECT_NE (p.table.name, nullptr) << #name;                                                            \
    if (std::string (#name) != "midiPitchBend")                                                            \
        EXPECT_EQ (p.table.name, raw (#name)) << #name;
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
    auto* slot = p.voiceParams.filterCutoff;
    p.parameters.getParameter ("filterCutoff")->setValueNotifyingHost (0.5f);
    EXPECT_EQ (p.voiceParams.filterCutoff, slot);
    EXPECT_FLOAT_EQ (slot->load(), 2002.0f);
}
