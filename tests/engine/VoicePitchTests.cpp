// Pitch as heard: frequencies measured from the processor's output for single notes, the pitch controls, the
// sub oscillator and the unison banks (detune and gain laws), plus glide and the pitch envelope.

#include <gtest/gtest.h>

#include "ProcessorDriver.h"
#include "VoiceRig.h"

TEST (VoicePitch, SingleNotesFollowNoteOctaveTuneDetuneAndMasterTune)
{
    struct Case { int note; float octave, tune, detune, masterTune; double cents; };
    const Case cases[] = {
        { 69, 0, 0, 0, 0, 0 },
        { 60, 0, 0, 0, 0, 0 },
        { 33, 0, 0, 0, 0, 0 },
        { 96, 0, 0, 0, 0, 0 },
        { 57, 1, 0, 0, 0, 1200 },
        { 57, -2, 0, 0, 0, -2400 },
        { 64, 0, 7, 0, 0, 700 },
        { 64, 0, -12, 0, 0, -1200 },
        { 64, 0, 0, 37, 0, 37 },
        { 64, 0, 0, -50, 0, -50 },
        { 64, 0, 0, 0, 5, 500 },
        { 64, 1, 3, -20, -2, 1200 + 300 - 20 - 200 },
    };
    for (const auto& c : cases)
    {
        ProcessorDriver d;
        d.oscillatorOneAlone();
        d.set ("osc1Octave", c.octave);
        d.set ("osc1Tune", c.tune);
        d.set ("osc1Detune", c.detune);
        d.set ("masterTune", c.masterTune);
        d.noteOn (c.note);
        const auto out = d.render (24000);
        const double expected = measure::noteHz (c.note) * std::pow (2.0, c.cents / 1200.0);
        EXPECT_NEAR (measure::frequencyByZeroCrossings (measure::slice (out, 2400, 21600), 48000.0), expected, expected * 2.0e-4)
            << "note " << c.note;
    }
}

TEST (VoicePitch, BendRangeAppliesToTheSumOfMidiBendAndWheel)
{
    struct Case { int bend14; float wheel; float range; double cents; };
    const Case cases[] = {
        { 16383, 0.0f, 2.0f, 200.0 },   // full MIDI bend up, default range
        { 0, 0.0f, 12.0f, -1200.0 },    // full bend down
        { 4096, 0.0f, 2.0f, -100.0 },   // half down
        { 16383, 1.0f, 7.0f, 700.0 },   // bend and wheel together reach R, not 2R
        { 8192, -1.0f, 5.0f, -500.0 },  // the wheel alone
        { 16383, 1.0f, 0.0f, 0.0 },     // range 0 disables the bend
    };
    for (const auto& c : cases)
    {
        ProcessorDriver d;
        d.oscillatorOneAlone();
        d.set ("pitchBendRange", c.range);
        d.set ("pitchWheel", c.wheel);
        d.pitchBend (c.bend14);
        d.noteOn (69);
        const auto out = d.render (24000);
        const double expected = 440.0 * std::pow (2.0, c.cents / 1200.0);
        EXPECT_NEAR (measure::frequencyByZeroCrossings (measure::slice (out, 2400, 21600), 48000.0), expected, expected * 2.0e-4)
            << "bend " << c.bend14 << ", wheel " << c.wheel << ", range " << c.range;
    }
}

TEST (VoicePitch, SubOscillatorPlaysOneOrTwoOctavesBelowOscillatorOneWithoutThePitchPatch)
{
    for (float octave : { -1.0f, -2.0f })
    {
        ProcessorDriver d;
        d.oscillatorOneAlone();
        d.set ("mixOsc1", 0.0f);
        d.set ("subNoiseOn", 1.0f);
        d.set ("mixSub", 10.0f);
        d.set ("mixNoise", 0.0f);
        d.set ("subWave", 1.0f); // sine
        d.set ("subOctave", octave);
        d.set ("osc1Tune", 2.0f);
        d.processor.patchRoutingMask = patchBit (kPatchVel, kPatchPitch1); // moves oscillator 1 only
        d.noteOn (81, 127);
        const auto out = d.render (24000);
        const auto tone = measure::slice (out, 2400, 21600);
        const double expected = measure::noteHz (81) * std::pow (2.0, 2.0 / 12.0) * std::pow (2.0, octave);
        EXPECT_NEAR (measure::frequencyByZeroCrossings (tone, 48000.0), expected, expected * 2.0e-4) << octave;
        // A sine: the third harmonic is absent.
        EXPECT_LT (measure::toneMagnitude (tone, 48000.0, 3.0 * expected), 1.0e-3 * measure::toneMagnitude (tone, 48000.0, expected));
    }
}

TEST (VoicePitch, UnisonBankOfTwoPlaysAtMinusAndPlusSpread)
{
    ProcessorDriver d;
    d.oscillatorOneAlone();
    d.set ("osc1Voices", 2.0f);
    d.set ("osc1Spread", 40.0f);
    d.noteOn (81, 127);
    const auto tone = measure::slice (d.render (52800), 4800, 48000);

    const double centre = measure::noteHz (81);
    const double low = measure::strongestFrequency (tone, 48000.0, centre * 0.95, centre, 0.1);
    const double high = measure::strongestFrequency (tone, 48000.0, centre, centre * 1.05, 0.1);
    EXPECT_NEAR (measure::cents (low, centre), -40.0, 0.5);
    EXPECT_NEAR (measure::cents (high, centre), 40.0, 0.5);
    // Each of the two saws carries 1/sqrt 2 of the fundamental a single saw (2/pi) has.
    const double single = 2.0 / juce::MathConstants<double>::pi;
    EXPECT_NEAR (measure::toneMagnitude (tone, 48000.0, low), single / std::sqrt (2.0), 0.03);
    EXPECT_NEAR (measure::toneMagnitude (tone, 48000.0, high), single / std::sqrt (2.0), 0.03);
}

TEST (VoicePitch, UnisonBankOfSixteenSpreadsEvenlyAtOneQuarterGainEach)
{
    ProcessorDriver d;
    d.oscillatorOneAlone();
    d.set ("osc1Voices", 16.0f);
    d.set ("osc1Spread", 100.0f);
    d.noteOn (93, 127); // 1760 Hz: neighbouring sub-voices lie 6.7 cents (about 6.8 Hz) apart
    const auto tone = measure::slice (d.render (52800), 4800, 48000);

    const double centre = measure::noteHz (93);
    const double single = 2.0 / juce::MathConstants<double>::pi;
    for (int i = 0; i < 16; ++i)
    {
        const double cents = -100.0 + 200.0 * i / 15.0;
        const double at = centre * std::pow (2.0, cents / 1200.0);
        EXPECT_NEAR (measure::toneMagnitude (tone, 48000.0, at), single / 4.0, 0.02) << "sub-voice " << i;
        if (i < 15) // midway to the next sub-voice there is no tone
        {
            const double between = centre * std::pow (2.0, (cents + 100.0 / 15.0) / 1200.0);
            EXPECT_LT (measure::toneMagnitude (tone, 48000.0, between), single / 20.0) << "between " << i << " and " << i + 1;
        }
    }
}

TEST (VoicePitch, UnisonGainKeepsTheLevelOfDetunedBanksEven)
{
    // Uncorrelated sub-voices add in power, so 1/sqrt N keeps the RMS of a wide bank near one saw's (1/sqrt 3).
    for (int n : { 1, 2, 16 })
    {
        ProcessorDriver d;
        d.oscillatorOneAlone();
        d.set ("osc1Voices", (float) n);
        d.set ("osc1Spread", 100.0f);
        d.noteOn (93, 127);
        const auto tone = measure::slice (d.render (100800), 4800, 96000);
        EXPECT_NEAR (measure::rms (tone), 1.0 / std::sqrt (3.0), 0.06) << n << " sub-voices";
    }
}

TEST (VoicePitch, UnisonCountRoundsHalfAwayFromZeroAndClamps)
{
    // Counts read raw (as the engine sees them): 2.5 plays three sub-voices, 0 one, 20 sixteen.
    struct Case { float raw; int count; };
    for (const auto& c : { Case { 2.5f, 3 }, Case { 0.0f, 1 }, Case { 20.0f, 16 }, Case { 1.4f, 1 } })
    {
        VoiceRig rig;
        rig.store.set ("osc1Voices", c.raw);
        rig.store.set ("osc1Spread", 100.0f);
        rig.noteOn (93);
        const auto tone = measure::slice (rig.render (52800), 4800, 48000);
        const double centre = measure::noteHz (93);
        const double outer = c.count == 1 ? centre : centre * std::pow (2.0, 100.0 / 1200.0);
        EXPECT_NEAR (measure::toneMagnitude (tone, 48000.0, outer), 2.0 / juce::MathConstants<double>::pi / std::sqrt ((double) c.count), 0.02)
            << c.raw;
    }
}

TEST (VoicePitch, GlideMovesLinearlyInHzAndLandsOnTheTarget)
{
    VoiceRig rig;
    rig.noteOn (57); // 220 Hz
    rig.voice.legato (69, 0.1f, 0.0f);
    EXPECT_EQ (rig.voice.glideSamplesLeft, 4800);
    rig.render (2400);
    EXPECT_NEAR (rig.voice.currentFrequency, 330.0f, 0.05f); // halfway in Hz, not in pitch
    rig.render (2400);
    EXPECT_EQ (rig.voice.currentFrequency, rig.voice.targetFrequency);
    EXPECT_NEAR (measure::frequencyByZeroCrossings (rig.render (9600), 48000.0), 440.0, 0.1);

    // A glide shorter than two samples takes one; none jumps at once.
    rig.voice.legato (57, 0.00001f, 0.0f);
    EXPECT_EQ (rig.voice.glideSamplesLeft, 1);
    rig.voice.legato (45, 0.0f, 0.0f);
    EXPECT_EQ (rig.voice.currentFrequency, (float) measure::noteHz (45));
}

TEST (VoicePitch, PitchEnvelopeRaisesByTwelveSemitonesAtFullLevelOnlyWhenSwitchedOn)
{
    for (bool on : { false, true })
    {
        VoiceRig rig;
        rig.store.set ("pitchEnvOn", on ? 1.0f : 0.0f);
        rig.store.set ("pitchEnvSustain", 5.0f); // level 0.5 at velocity 1: six semitones
        rig.noteOn (57);
        const auto out = rig.render (52800);
        const double expected = on ? measure::noteHz (57) * std::sqrt (2.0) : measure::noteHz (57);
        EXPECT_NEAR (measure::frequencyByZeroCrossings (measure::slice (out, 48000, 4800), 48000.0), expected, expected * 5.0e-4) << on;
    }
}
