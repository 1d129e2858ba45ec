/*
 * Holds the table that describes every parameter: ID, display name, kind, range, default and
 * choice labels. Three constexpr helpers, one per kind, fill the rows so that each row states only
 * what its kind needs. choiceLabels turns a row's label array into a JUCE list, and
 * findParameterSpec finds a row by ID. Label arrays end in a null pointer, and a choice's value is
 * its position in its array, so inserting or reordering labels changes what an existing index
 * means.
 */
#include "ParameterCatalogue.h"
#include "TempoDivisions.h"

namespace vant
{
namespace
{
using K = ParameterKind;

// The catalogue's default of 2 selects "Mono".
constexpr const char* voiceModes[]   = { "Poly", "Unison", "Mono", nullptr };
// Shared by both oscillators, so a change here alters osc1Wave and osc2Wave together.
constexpr const char* oscWaves[]     = { "Saw", "Square", "Triangle", nullptr };
// Ordered differently from oscWaves: index 0 is "Square" here but "Saw" there, so the two kinds of
// index are not interchangeable.
constexpr const char* subWaves[]     = { "Square", "Sine", "Triangle", nullptr };
constexpr const char* noiseColors[]  = { "White", "Pink", "Red", "Blue", nullptr };
// Used by the main filter and by the distortion filter.
constexpr const char* filterModes[]  = { "Lowpass", "Bandpass", "Highpass", nullptr };
// Index 0 is a shelf in both EQ type lists, while index 1 is "High Pass" for the low band and "Low
// Pass" for the high one.
constexpr const char* eqLowTypes[]   = { "Shelf", "High Pass", nullptr };
constexpr const char* eqHighTypes[]  = { "Shelf", "Low Pass", nullptr };
// Shared by both EQ slopes; the value is the index, so the default of 1 means "24", not 1.
constexpr const char* eqSlopes[]     = { "12", "24", "36", "48", nullptr };
constexpr const char* distTypes[]    = { "Soft", "Hard", "Overdrive", "Fold", "Tube", "Bitcrush", nullptr };
constexpr const char* arpModes[]     = { "Up", "Down", "Up-Down", "Random", nullptr };
// The index is one less than the label: the default of 0 means "1".
constexpr const char* arpOctaves[]   = { "1", "2", "3", nullptr };
// readLfo accepts shape values below 4, matching these four labels. A fifth label would play as
// the sine until that check is widened too.
constexpr const char* lfoShapes[]    = { "Sine", "Square", "Triangle", "Random", nullptr };
// Labels run from 0 without gaps, so here the index equals the number shown: the default of 2 is
// "2". Keep it so if the list is extended.
constexpr const char* bendRanges[]   = { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
                                         "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24",
                                         nullptr };
// Marks the four tempo-division choices, whose labels are the shared division list.
constexpr const char* divisions[]    = { nullptr };

constexpr ParameterSpec fl (const char* id, const char* name, float lo, float hi, float def, float step = 0.0f, float skew = 1.0f)
{
    return { id, name, K::Float, lo, hi, step, skew, def, nullptr };
}
// The default is an index, held as a float like every other default. The range 0..1 does not span
// the indices: pitchBendRange defaults to 2, so take the number of choices from the labels
// instead. The spec keeps only the pointer, so the array must have static storage.
constexpr ParameterSpec ch (const char* id, const char* name, const char* const* labels, int def)
{
    return { id, name, K::Choice, 0.0f, 1.0f, 0.0f, 1.0f, (float) def, labels };
}
// Off and on are held as 0 and 1, so the default fits the same float field as the other kinds.
constexpr ParameterSpec sw (const char* id, const char* name, bool def)
{
    return { id, name, K::Bool, 0.0f, 1.0f, 0.0f, 1.0f, def ? 1.0f : 0.0f, nullptr };
}
} // namespace

// IDs must be unique, because findParameterSpec stops at the first match, and a new row's ID also
// has to go into the bridge list of its kind for the page to see it. Distortion, delay, chorus,
// flanger and reverb start switched on but with their mix at 0. LFO amounts are divided by 10 in
// readLfo, so the default of 5 gives a depth of 0.5 and the maximum of 20 gives 2.
const ParameterSpec kParameterCatalogue[] = {
    fl ("masterVolume", "Master Volume", -24.0f, 6.0f, 0.0f),
    ch ("voiceMode", "Voice Mode", voiceModes, 2),
    fl ("glide", "Glide", 0.0f, 10.0f, 0.0f),
    sw ("osc1On", "Osc 1 On", true),
    ch ("osc1Wave", "Osc 1 Wave", oscWaves, 0),
    fl ("osc1Tune", "Osc 1 Tune", -12.0f, 12.0f, 0.0f),
    fl ("osc1Detune", "Osc 1 Detune", -50.0f, 50.0f, 0.0f),
    fl ("osc1Octave", "Osc 1 Octave", -2.0f, 2.0f, 0.0f),
    fl ("osc1Voices", "Osc 1 Voices", 1.0f, 16.0f, 1.0f, 1.0f),
    fl ("osc1Spread", "Osc 1 Spread", 0.0f, 100.0f, 15.0f),
    sw ("osc2On", "Osc 2 On", true),
    ch ("osc2Wave", "Osc 2 Wave", oscWaves, 0),
    fl ("osc2Tune", "Osc 2 Tune", -12.0f, 12.0f, 0.0f),
    fl ("osc2Detune", "Osc 2 Detune", -50.0f, 50.0f, 0.0f),
    fl ("osc2Octave", "Osc 2 Octave", -2.0f, 2.0f, 0.0f),
    fl ("osc2Voices", "Osc 2 Voices", 1.0f, 16.0f, 1.0f, 1.0f),
    fl ("osc2Spread", "Osc 2 Spread", 0.0f, 100.0f, 15.0f),
    sw ("osc2Sync", "Osc 2 Sync", false),
    fl ("fmAmount", "FM Amount", 0.0f, 10.0f, 0.0f),
    sw ("subNoiseOn", "Sub/Noise On", true),
    ch ("subWave", "Sub Wave", subWaves, 0),
    fl ("subOctave", "Sub Octave", -2.0f, -1.0f, -1.0f),
    ch ("noiseColor", "Noise Color", noiseColors, 1),
    fl ("mixOsc1", "Mix Osc 1", 0.0f, 10.0f, 7.0f),
    fl ("mixOsc2", "Mix Osc 2", 0.0f, 10.0f, 0.0f),
    fl ("mixSub", "Mix Sub", 0.0f, 10.0f, 0.0f),
    fl ("mixNoise", "Mix Noise", 0.0f, 10.0f, 0.0f),
    fl ("ringModMix", "Ring Mod Mix", 0.0f, 10.0f, 0.0f),
    sw ("filterOn", "Filter On", true),
    fl ("filterCutoff", "Filter Cutoff", 20.0f, 20000.0f, 20000.0f, 1.0f, 0.3f),
    fl ("filterResonance", "Filter Resonance", 0.0f, 10.0f, 0.0f),
    ch ("filterMode", "Filter Mode", filterModes, 0),
    fl ("envAttack", "Amp Attack", 0.0f, 10.0f, 0.0f),
    fl ("envDecay", "Amp Decay", 0.0f, 10.0f, 7.49f),
    fl ("envSustain", "Amp Sustain", 0.0f, 10.0f, 6.5f),
    fl ("envRelease", "Amp Release", 0.0f, 10.0f, 6.8f),
    fl ("filterEnvAttack", "Filter Env Attack", 0.0f, 10.0f, 0.0f),
    fl ("filterEnvDecay", "Filter Env Decay", 0.0f, 10.0f, 7.49f),
    fl ("filterEnvSustain", "Filter Env Sustain", 0.0f, 10.0f, 6.5f),
    fl ("filterEnvRelease", "Filter Env Release", 0.0f, 10.0f, 6.8f),
    sw ("pitchEnvOn", "Pitch Env On", false),
    fl ("pitchEnvAttack", "Pitch Env Attack", 0.0f, 10.0f, 0.0f),
    fl ("pitchEnvDecay", "Pitch Env Decay", 0.0f, 10.0f, 7.49f),
    fl ("pitchEnvSustain", "Pitch Env Sustain", 0.0f, 10.0f, 0.0f),
    fl ("pitchEnvRelease", "Pitch Env Release", 0.0f, 10.0f, 6.8f),
    sw ("eqOn", "EQ On", true),
    ch ("eqLowType", "EQ Low Type", eqLowTypes, 0),
    fl ("eqLowFreq", "EQ Low Freq", 20.0f, 1000.0f, 120.0f, 1.0f, 0.4f),
    fl ("eqLowGain", "EQ Low Gain", -24.0f, 24.0f, 0.0f),
    fl ("eqLowQ", "EQ Low Q", 0.2f, 12.0f, 0.707f),
    ch ("eqLowSlope", "EQ Low Slope", eqSlopes, 1),
    fl ("eqLowMidFreq", "EQ Low Mid Freq", 100.0f, 2000.0f, 400.0f),
    fl ("eqLowMidGain", "EQ Low Mid Gain", -24.0f, 24.0f, 0.0f),
    fl ("eqLowMidQ", "EQ Low Mid Q", 0.2f, 24.0f, 0.9f),
    fl ("eqHiMidFreq", "EQ Hi Mid Freq", 500.0f, 8000.0f, 2500.0f),
    fl ("eqHiMidGain", "EQ Hi Mid Gain", -24.0f, 24.0f, 0.0f),
    fl ("eqHiMidQ", "EQ Hi Mid Q", 0.2f, 24.0f, 0.9f),
    ch ("eqHighType", "EQ High Type", eqHighTypes, 0),
    fl ("eqHighFreq", "EQ High Freq", 500.0f, 20000.0f, 8000.0f, 1.0f, 0.4f),
    fl ("eqHighGain", "EQ High Gain", -24.0f, 24.0f, 0.0f),
    fl ("eqHighQ", "EQ High Q", 0.2f, 12.0f, 0.707f),
    ch ("eqHighSlope", "EQ High Slope", eqSlopes, 1),
    sw ("distOn", "Distortion On", true),
    ch ("distType", "Distortion Type", distTypes, 0),
    fl ("distDrive", "Distortion Drive", 0.0f, 10.0f, 0.0f),
    fl ("distTone", "Distortion Tone", 0.0f, 10.0f, 7.0f),
    fl ("distMix", "Distortion Mix", 0.0f, 1.0f, 0.0f),
    sw ("distStereo", "Distortion Stereo", false),
    sw ("distOversample", "Distortion Oversample", false),
    sw ("distFilterOn", "Distortion Filter On", false),
    ch ("distFilterType", "Distortion Filter Type", filterModes, 0),
    fl ("distFilterFreq", "Distortion Filter Freq", 20.0f, 20000.0f, 2000.0f, 1.0f, 0.3f),
    fl ("distFilterRes", "Distortion Filter Resonance", 0.0f, 10.0f, 0.0f),
    sw ("delayOn", "Delay On", true),
    fl ("delayTime", "Delay Time", 0.01f, 1.5f, 0.3f),
    fl ("delayFeedback", "Delay Feedback", 0.0f, 0.95f, 0.25f),
    fl ("delayMix", "Delay Mix", 0.0f, 1.0f, 0.0f),
    sw ("chorusOn", "Chorus On", true),
    fl ("chorusRate", "Chorus Rate", 0.05f, 8.0f, 1.0f, 0.001f, 0.4f),
    fl ("chorusDepth", "Chorus Depth", 0.0f, 1.0f, 0.3f),
    fl ("chorusMix", "Chorus Mix", 0.0f, 1.0f, 0.0f),
    sw ("flangerOn", "Flanger On", true),
    fl ("flangerRate", "Flanger Rate", 0.02f, 5.0f, 0.25f, 0.001f, 0.4f),
    fl ("flangerDepth", "Flanger Depth", 0.0f, 1.0f, 0.5f),
    fl ("flangerFeedback", "Flanger Feedback", 0.0f, 0.9f, 0.4f),
    fl ("flangerMix", "Flanger Mix", 0.0f, 1.0f, 0.0f),
    sw ("reverbOn", "Reverb On", true),
    fl ("reverbSize", "Reverb Size", 0.0f, 10.0f, 5.0f),
    fl ("reverbDecay", "Reverb Decay", 0.6f, 8.0f, 1.72f, 0.01f, 0.4f),
    fl ("reverbMix", "Reverb Mix", 0.0f, 1.0f, 0.0f),
    fl ("reverbPreDelay", "Reverb Pre-Delay", 0.0f, 200.0f, 0.0f),
    fl ("reverbLowCut", "Reverb Low Cut", 20.0f, 1000.0f, 20.0f, 1.0f, 0.4f),
    fl ("reverbHighCut", "Reverb High Cut", 1000.0f, 20000.0f, 20000.0f, 1.0f, 0.4f),
    fl ("reverbWidth", "Reverb Width", 0.0f, 1.0f, 1.0f),
    sw ("reverbFreeze", "Reverb Freeze", false),
    fl ("bpm", "BPM", 40.0f, 240.0f, 120.0f),
    sw ("delaySync", "Delay Sync", false),
    ch ("delayDivision", "Delay Division", divisions, 2),
    sw ("arpOn", "Arp On", false),
    ch ("arpMode", "Arp Mode", arpModes, 0),
    fl ("arpRate", "Arp Rate", 1.0f, 20.0f, 8.0f, 0.01f, 0.4f),
    sw ("arpSync", "Arp Sync", false),
    ch ("arpDivision", "Arp Division", divisions, 2),
    ch ("arpOctaves", "Arp Octaves", arpOctaves, 0),
    fl ("arpSwing", "Arp Swing", 0.0f, 90.0f, 0.0f),
    fl ("arpGate", "Arp Gate", 5.0f, 100.0f, 100.0f),
    sw ("modOn", "Modulation On", true),
    fl ("lfo1Rate", "LFO 1 Rate", 0.05f, 40.0f, 2.0f, 0.001f, 0.4f),
    ch ("lfo1Shape", "LFO 1 Shape", lfoShapes, 0),
    fl ("lfo1Amount", "LFO 1 Amount", 0.0f, 20.0f, 5.0f),
    ch ("lfo1Division", "LFO 1 Division", divisions, 2),
    sw ("lfo1ModWheelLink", "LFO1 Mod Wheel Link", false),
    fl ("lfo2Rate", "LFO 2 Rate", 0.05f, 40.0f, 4.0f, 0.001f, 0.4f),
    ch ("lfo2Shape", "LFO 2 Shape", lfoShapes, 0),
    fl ("lfo2Amount", "LFO 2 Amount", 0.0f, 20.0f, 5.0f),
    ch ("lfo2Division", "LFO 2 Division", divisions, 2),
    sw ("lfo2ModWheelLink", "LFO2 Mod Wheel Link", false),
    sw ("modSync", "Mod Sync", false),
    fl ("modWheel", "Mod Wheel", 0.0f, 1.0f, 0.0f),
    fl ("masterTune", "Master Tune", -12.0f, 12.0f, 0.0f),
    fl ("pitchWheel", "Pitch Wheel", -1.0f, 1.0f, 0.0f),
    ch ("pitchBendRange", "Pitch Bend Range", bendRanges, 2),
};

// Taken from the array, so adding or removing a row needs no change here.
const int kNumParameters = (int) std::size (kParameterCatalogue);

// Returns the labels in index order, and an empty list for float and on/off parameters.
juce::StringArray choiceLabels (const ParameterSpec& spec)
{
    // Compares the address, not the contents, so a tempo-division row must pass this very array.
    // The test has to come before the loop: the array holds nothing but its terminator, and
    // walking it would give no labels.
    if (spec.choices == divisions)
        return tempoDivisions;

    juce::StringArray labels;
    // The first test covers rows without labels, whose pointer is null; the second stops at the
    // terminator. Without a final null in an array the loop would run past its end.
    for (auto* label = spec.choices; label != nullptr && *label != nullptr; ++label)
        labels.add (*label);
    return labels;
}

// Returns a pointer into the static table, valid for the life of the program and not to be
// deleted, or null for an unknown ID, which callers have to check. The match is exact, including
// case.
const ParameterSpec* findParameterSpec (juce::StringRef id)
{
    // A linear search that builds a juce::String for each row it passes. That allocates memory, so
    // look specs up during set-up rather than on the audio thread.
    for (int i = 0; i < kNumParameters; ++i)
        if (juce::String (kParameterCatalogue[i].id) == id)
            return &kParameterCatalogue[i];
    return nullptr;
}
} // namespace vant
