/*
 * Defines the three ID lists that getAllParams walks to read the processor's parameters. The walk
 * casts each parameter to its list's kind, so an ID that is misspelt or put in the wrong list
 * drops out of the reply without an error. The lists are built during static initialisation, so no
 * other file's static initialiser may read them.
 */
#include "BridgeParameterIds.h"

namespace vant
{
// Whole-number controls belong here too when the catalogue declares them with fl, such as
// osc1Voices, a float with step 1.
const juce::StringArray sliderParamIds {
    "masterVolume", "osc1Tune", "osc1Detune", "osc1Octave", "osc2Tune", "osc2Detune", "osc2Octave", "osc1Voices",
    "osc1Spread", "osc2Voices", "osc2Spread", "subOctave", "mixOsc1", "mixOsc2", "mixSub", "mixNoise", "ringModMix",
    "fmAmount", "glide", "filterCutoff", "filterResonance", "envAttack", "envDecay", "envSustain", "envRelease",
    "filterEnvAttack", "filterEnvDecay", "filterEnvSustain", "filterEnvRelease", "pitchEnvAttack", "pitchEnvDecay",
    "pitchEnvSustain", "pitchEnvRelease", "eqLowFreq", "eqLowGain", "eqLowQ", "eqLowMidFreq", "eqLowMidGain",
    "eqLowMidQ", "eqHiMidFreq", "eqHiMidGain", "eqHiMidQ", "eqHighFreq", "eqHighGain", "eqHighQ", "distDrive",
    "distTone", "distMix", "distFilterFreq", "distFilterRes", "delayTime", "delayFeedback", "delayMix", "chorusRate",
    "chorusDepth", "chorusMix", "flangerRate", "flangerDepth", "flangerFeedback", "flangerMix", "reverbSize",
    "reverbDecay", "reverbMix", "reverbPreDelay", "reverbLowCut", "reverbHighCut", "reverbWidth", "bpm", "arpRate",
    "arpSwing", "arpGate", "lfo1Rate", "lfo1Amount", "lfo2Rate", "lfo2Amount", "modWheel", "masterTune", "pitchWheel"
};

// The page receives these as an index, not a label: eqLowSlope 1 is "24".
const juce::StringArray comboParamIds {
    "voiceMode", "osc1Wave", "osc2Wave", "subWave", "noiseColor", "filterMode", "distType", "distFilterType",
    "delayDivision", "arpMode", "arpDivision", "arpOctaves", "pitchBendRange", "lfo1Shape", "lfo1Division",
    "lfo2Shape", "lfo2Division", "eqLowType", "eqLowSlope", "eqHighType", "eqHighSlope"
};

// Sent to the page as true or false.
const juce::StringArray toggleParamIds {
    "delaySync", "arpOn", "arpSync", "modSync", "osc1On", "osc2On", "subNoiseOn", "filterOn", "modOn", "eqOn",
    "distOn", "chorusOn", "flangerOn", "delayOn", "reverbOn", "reverbFreeze", "distStereo", "distOversample",
    "distFilterOn", "lfo1ModWheelLink", "lfo2ModWheelLink", "pitchEnvOn", "osc2Sync"
};
}
