#include "Arpeggiator.h"
#include "TempoDivisions.h"

#include <algorithm>
#include <cmath>

namespace vant
{
namespace
{
constexpr float kArpVelocity = 0.9f;  // held keys' velocities are not kept
constexpr double kMaxSwing = 0.9;     // 100 % would give an even step no length at all
constexpr double kGateOffLimit = 0.98; // from here on a note lasts until the next step restarts voice 0

double finiteOr (float value, double fallback) { return std::isfinite (value) ? (double) value : fallback; }

// A choice value as an index into a table of numChoices cases; outside it the nearest case (the first for nan).
int clampedChoice (float value, int numChoices)
{
    return std::isfinite (value) ? choiceIndex (juce::jlimit (0.0f, (float) (numChoices - 1), value)) : 0;
}
} // namespace

Arpeggiator::Arpeggiator()
{
    random.setSeedRandomly();
    heldNotes.reserve ((size_t) kMaxHeldNotes);
    sequence.reserve ((size_t) kSequenceCapacity);
}

void Arpeggiator::buildSequenceInto (const std::vector<int>& notes, int mode, int octaves, std::vector<int>& result)
{
    result.assign (notes.begin(), notes.end());
    std::sort (result.begin(), result.end());

    const auto numNotes = result.size();
    const int octaveCount = octaves < 2 ? 1 : octaves;

    for (int octave = 1; octave < octaveCount; ++octave)
        for (size_t i = 0; i < numNotes; ++i)
            result.push_back (result[i] + 12 * octave);

    if (mode == arpDown)
    {
        std::reverse (result.begin(), result.end());
    }
    else if (mode == arpUpDown && result.size() > 2)
    {
        // Down again through the interior, so neither end repeats when the pattern loops.
        for (auto i = result.size() - 2; i > 0; --i)
            result.push_back (result[i]);
    }
}

std::vector<int> Arpeggiator::buildSequence (const std::vector<int>& notes, int mode, int octaves)
{
    std::vector<int> result;
    buildSequenceInto (notes, mode, octaves, result);
    return result;
}

void Arpeggiator::process (int numSamples, double sampleRate, const ArpParams& params, Voice& voice0,
                           const VoiceParams& voiceParams, bool& arpWasActive)
{
    const bool hasNotes = ! heldNotes.empty();

    if (arpWasActive && ! hasNotes)
        voice0.noteOff();

    arpWasActive = hasNotes;

    const double gate = finiteOr (loadParam (params.arpGate), 100.0) / 100.0;
    const double swing = finiteOr (loadParam (params.arpSwing), 0.0) / 100.0;
    const int octaves = clampedChoice (loadParam (params.arpOctaves), kMaxOctaves) + 1;
    // Any mode but Down, Up-Down and Random plays like Up.
    const float modeValue = loadParam (params.arpMode);
    const int mode = modeValue > -1.0f && modeValue < (float) kNumArpModes ? choiceIndex (modeValue) : arpUp;
    const bool sync = isOn (loadParam (params.arpSync));

    if (! hasNotes)
    {
        samplesToNextStep = 0.0;
        samplesToGateOff = -1.0;
        step = 0;
        return;
    }

    const double stepSeconds = sync ? divisionToSeconds (tempoDivisionName (loadParam (params.arpDivision)),
                                                         loadParam (params.bpm))
                                    : 1.0 / juce::jmax (finiteOr (loadParam (params.arpRate), 0.01), 0.01);

    const double swingAmount = juce::jlimit (0.0, kMaxSwing, swing);
    const double swingFactor = (step % 2 == 1) ? 1.0 + swingAmount : 1.0 - swingAmount;
    double stepLength = juce::jmax (sampleRate * stepSeconds * swingFactor, 1.0);
    if (! std::isfinite (stepLength))
        stepLength = 1.0; // only before the first preparation or with a nonsensical sample rate

    bool releaseDue = false;
    if (samplesToGateOff >= 0.0)
    {
        samplesToGateOff -= numSamples;
        if (samplesToGateOff <= 0.0)
        {
            samplesToGateOff = -1.0;
            releaseDue = true;
        }
    }

    bool stepSounds = false;
    int noteToPlay = 0;
    samplesToNextStep -= numSamples;
    if (! (samplesToNextStep > 0.0)) // a countdown that went non-finite steps at once and starts over
    {
        // The shortfall below zero is carried, so the mean tempo is exact at block resolution.
        samplesToNextStep = std::isfinite (samplesToNextStep) ? samplesToNextStep + stepLength : stepLength;

        stepSounds = true;
        buildSequenceInto (heldNotes, mode, octaves, sequence);
        const auto size = (std::uint64_t) sequence.size();

        if (mode == arpRandom)
        {
            noteToPlay = sequence[(size_t) random.nextInt ((int) size)];
        }
        else
        {
            noteToPlay = sequence[(size_t) (step % size)];
            ++step;
        }

        const double gateAmount = juce::jlimit (0.0, 1.0, gate);
        samplesToGateOff = gateAmount < kGateOffLimit ? juce::jmax (gateAmount * stepLength, 1.0) : -1.0;
    }

    if (releaseDue)
        voice0.noteOff();

    if (stepSounds)
        voice0.noteOn (noteToPlay, kArpVelocity, voiceParams, 0.0f);
}

void Arpeggiator::processWhileOff (Voice& voice0, bool& arpWasActive)
{
    // Only the arpeggiator's own note: a gate already closed by the gate time is not released twice.
    if (arpWasActive && voice0.gate)
    {
        voice0.noteOff();
        samplesToGateOff = -1.0;
    }

    arpWasActive = false;
}
} // namespace vant
