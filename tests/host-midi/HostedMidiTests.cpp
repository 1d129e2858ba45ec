// MIDI into the built Vantaro.vst3, loaded from disk through JUCE's VST3 hosting: every voice mode plays, pitch
// bend and the controllers reach the engine through the host's paths. The bundle is the only way in.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Plays MIDI into the hosted plug-in and judges it only by the audio that comes back. The fixture
// loads the bundle and prepares a fresh instance for each test, and the tests then set parameters
// by display name and send events one block at a time. The plug-in's time moves on only when a
// block is rendered, so notes, waits and measurements depend on their order. Each block overwrites
// the shared output buffer, which the level and pitch measurements read straight afterwards.
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

juce::File bundle()
{
    // The environment variable wins over the path compiled in, so the same test binary can be
    // pointed at another bundle.
    if (const auto* fromEnvironment = std::getenv ("VANTARO_VST3_BUNDLE"))
        return juce::File (fromEnvironment);
    return juce::File (VANTARO_VST3_BUNDLE);
}

class HostedMidi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle().getFullPathName());
        // A fatal failure here ends SetUp before types[0] is read and keeps the test body from
        // running.
        ASSERT_EQ (types.size(), 1) << bundle().getFullPathName();

        juce::String error;
        instance = format.createInstanceFromDescription (*types[0], kSampleRate, kBlockSize, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->prepareToPlay (kSampleRate, kBlockSize);

        // Only the voices reach the output, so silence after a stop is exact.
        for (auto* name : { "EQ On", "Distortion On", "Delay On", "Chorus On", "Flanger On", "Reverb On" })
            set (name, 0.0f);
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at a fatal assertion, and then there may be no
        // instance to release.
        if (instance != nullptr)
            instance->releaseResources();
    }

    // A parameter by its display name, set as the host automates it (normalised value).
    void set (const char* name, float normalised)
    {
        for (auto* p : instance->getParameters())
            if (p->getName (100) == name)
            {
                p->setValueNotifyingHost (normalised);
                return;
            }
        // FAIL returns from this helper only; the calling test is marked failed but carries on.
        FAIL() << "no parameter " << name;
    }

    // The three choices 0, 1 and 2 become the normalised values 0, 0.5 and 1.
    void voiceMode (int mode) { set ("Voice Mode", (float) mode / 2.0f); }

    // One block with `midi`; returns its peak.
    float block (juce::MidiBuffer midi = {})
    {
        out.setSize (2, kBlockSize, false, false, true);
        instance->processBlock (out, midi);
        return juce::jmax (out.getMagnitude (0, 0, kBlockSize), out.getMagnitude (1, 0, kBlockSize));
    }

    // Renders blocks without new MIDI. Callers that ignore the peak use it just to let time pass.
    float loudestOf (int blocks)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
            peak = juce::jmax (peak, block());
        return peak;
    }

    static juce::MidiBuffer message (const juce::MidiMessage& m)
    {
        juce::MidiBuffer midi;
        midi.addEvent (m, 0);
        return midi;
    }

    static juce::MidiBuffer chord (std::initializer_list<int> notes, bool on)
    {
        juce::MidiBuffer midi;
        for (auto n : notes)
            midi.addEvent (on ? juce::MidiMessage::noteOn (1, n, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, n), 0);
        return midi;
    }

    // Pitch of the output over `blocks` blocks from rising zero crossings, interpolated between samples.
    double measuredHz (int blocks)
    {
        int crossings = 0;
        double first = 0.0, last = 0.0, t = 0.0;
        float previous = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            block();
            for (int i = 0; i < kBlockSize; ++i, t += 1.0)
            {
                const auto x = out.getSample (0, i);
                if (previous <= 0.0f && x > 0.0f)
                {
                    // The sample before x sits at t - 1, and a straight line between the two gives
                    // the fraction to add: from -0.2 to 0.6 the crossing lies 0.25 of a sample
                    // later. The condition above makes x - previous greater than zero.
                    last = t - 1.0 + (double) (-previous / (x - previous));
                    if (crossings++ == 0)
                        first = last;
                }
                previous = x;
            }
        }
        // n crossings enclose n - 1 periods. Fewer than two give no period to measure, so the
        // result is 0 instead of a division by zero.
        return crossings > 1 ? (crossings - 1) * kSampleRate / (last - first) : 0.0;
    }

    // Members are destroyed in reverse order, so the instance goes before the format that created
    // it.
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> out { 2, kBlockSize };
};

TEST_F (HostedMidi, EveryVoiceModePlaysAChordAudiblyAndReleasesIt)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE (mode);
        voiceMode (mode);
        set ("Amp Release", 0.0f);
        // From the second mode on, this also shows that nothing of the previous mode's chord is
        // left.
        EXPECT_EQ (loudestOf (2), 0.0f);

        block (chord ({ 57, 64 }, true));
        EXPECT_GT (loudestOf (20), 0.01f);

        block (chord ({ 57, 64 }, false));
        // Ten blocks are 5120 samples, about 107 ms, for the shortest release to finish.
        loudestOf (10);
        EXPECT_EQ (block(), 0.0f) << "the release has run out";
    }
}

TEST_F (HostedMidi, PolyPlaysMoreNotesThanMonoAtOnce)
{
    // Three notes in Poly are three voices, in Mono one: the Poly chord is clearly louder.
    auto chordPeak = [this] (int mode)
    {
        voiceMode (mode);
        // Stops whatever still sounds, so each measurement starts from silence and the order of
        // the two calls does not matter.
        block (message (juce::MidiMessage::allSoundOff (1)));
        set ("Osc 1 Wave", 1.0f); // triangle
        block (chord ({ 48, 55, 64 }, true));
        loudestOf (10);
        double energy = 0.0;
        for (int b = 0; b < 20; ++b)
        {
            block();
            // Sums the left channel's RMS over 20 blocks, which follows the whole sound more
            // steadily than a single peak would.
            energy += out.getRMSLevel (0, 0, kBlockSize);
        }
        block (message (juce::MidiMessage::allSoundOff (1)));
        return energy;
    };

    // Three unrelated voices of equal level have about 1.73 times the RMS of one (the square root
    // of 3), so 1.3 leaves room for the voices' interplay.
    EXPECT_GT (chordPeak (0), 1.3 * chordPeak (2));
}

TEST_F (HostedMidi, PitchBendFromTheHostBendsByTheBendRange)
{
    voiceMode (2);
    // Further sources would add zero crossings of their own; a lone triangle rises through zero
    // once per cycle.
    set ("Osc 2 On", 0.0f);
    set ("Sub/Noise On", 0.0f);
    set ("Osc 1 Wave", 1.0f); // triangle
    block (message (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100)));
    loudestOf (8);

    const auto centre = measuredHz (40);
    // Note 57 is an octave below A 69: 440 * 2^(-12/12) = 220 Hz.
    EXPECT_NEAR (centre, 220.0, 0.5);

    block (message (juce::MidiMessage::pitchWheel (1, 16383)));
    loudestOf (2);
    // 16383 is the top of the 14-bit wheel, 8192 its centre and 0 its bottom. Two semitones up is
    // a ratio of 1.1225, about 246.9 Hz; the tolerance absorbs the top lying one step short of a
    // full 8192 above the centre.
    EXPECT_NEAR (measuredHz (40) / centre, std::pow (2.0, 2.0 / 12.0), 0.003);

    block (message (juce::MidiMessage::pitchWheel (1, 0)));
    loudestOf (2);
    EXPECT_NEAR (measuredHz (40) / centre, std::pow (2.0, -2.0 / 12.0), 0.003);

    block (message (juce::MidiMessage::pitchWheel (1, 8192)));
    loudestOf (2);
    EXPECT_NEAR (measuredHz (40) / centre, 1.0, 0.003);
}

TEST_F (HostedMidi, AllNotesOffRingsOutAllSoundOffStopsAtOnceAndTheSustainPedalHoldsNothing)
{
    voiceMode (0);
    block (chord ({ 60, 67 }, true));
    loudestOf (4);

    block (message (juce::MidiMessage::allNotesOff (1)));
    // This is the block after the message, still with the default release; the release is
    // shortened only further down.
    EXPECT_GT (block(), 1.0e-3f) << "the release rings on";

    block (message (juce::MidiMessage::allSoundOff (1)));
    EXPECT_EQ (block(), 0.0f);

    // The pedal is down, yet the note off ends the note.
    set ("Amp Release", 0.0f);
    block (message (juce::MidiMessage::controllerEvent (1, 64, 127)));
    block (message (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100)));
    EXPECT_GT (loudestOf (4), 0.01f);
    block (message (juce::MidiMessage::noteOff (1, 62)));
    loudestOf (10);
    EXPECT_EQ (block(), 0.0f);
}
} // namespace
