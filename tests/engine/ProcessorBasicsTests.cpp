/*
 * Checks the processor outside its saved state: the bus layouts it accepts, what it reports to a
 * host, the sample rates it can run at and what a reset clears. Some tests call the processor
 * directly and write its public fields, while those that compare or measure sound go through
 * ProcessorDriver, which prepares it and feeds it MIDI block by block. Rates outside 8000 to
 * 768000 Hz must play exactly as 44100 Hz does, and the two ends of that range must still play at
 * their own rate.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "ProcessorDriver.h"

#include <cmath>
#include <limits>

namespace
{
// Rates a host may announce that the engine cannot run at: none at all, and rates beyond what the effects hold
// (the reverb's shortest line has no sample left below about 200 Hz, its longest overflows above 1.3 MHz).
const double kUnplayableRates[] = { 0.0, -48000.0, std::nan (""), HUGE_VAL, std::numeric_limits<double>::denorm_min(),
                                    1.0, 100.0, 150.0, 7999.0, 768001.0, 1.4e6, 2.0e6, 3.0e6, 1.0e12 };
} // namespace

TEST (ProcessorBasics, OnlyAStereoMainOutputIsAccepted)
{
    VantaroAudioProcessor p;
    using Set = juce::AudioChannelSet;
    struct Case { const char* what; juce::Array<Set> inputs; juce::Array<Set> outputs; bool accepted; };
    // The decision rests on the output alone: mono or 5.1 inputs are accepted beside a stereo
    // output, and a stereo input does not make up for a missing one.
    const Case cases[] = {
        { "stereo out", {}, { Set::stereo() }, true },
        { "stereo out, mono in", { Set::mono() }, { Set::stereo() }, true },
        { "stereo out, 5.1 in", { Set::create5point1() }, { Set::stereo() }, true },
        { "mono out", {}, { Set::mono() }, false },
        { "5.1 out", {}, { Set::create5point1() }, false },
        { "no output bus", { Set::stereo() }, {}, false },
        { "disabled output", {}, { Set::disabled() }, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST (ProcessorBasics, DeclaresOneStereoOutputAndTheInstrumentsIdentity)
{
    VantaroAudioProcessor p;
    EXPECT_EQ (p.getName(), "Vantaro");
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 2.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_EQ (p.patchRoutingMask.load(), 0u);
    EXPECT_TRUE (p.updateCheckEnabled.load());
    // MIDI notes start at 0, so -1 can stand for a voice without a note.
    for (const auto& v : p.voices)
    {
        EXPECT_FALSE (v.active);
        EXPECT_EQ (v.note, -1);
    }
}

TEST (ProcessorBasics, UnusableSampleRatesDoNotPoisonTheOutput)
{
    for (double rate : kUnplayableRates)
    {
        VantaroAudioProcessor p;
        p.prepareToPlay (rate, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        for (int block = 0; block < 8; ++block)
        {
            p.processBlock (buffer, midi);
            // The same buffer goes into each call, so without clearing it the note would start
            // again in all eight blocks instead of sounding on through 2048 samples.
            midi.clear();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "rate " << rate;
        }
    }
}

// A host that announces no usable rate gets the engine of a 44100 Hz preparation: the arpeggiator's steps, the LFOs'
// motion, the voices' pitch and the effects all run at that rate.
TEST (ProcessorBasics, UnusableSampleRatesPlayAsAt44100)
{
    const auto play = [] (ProcessorDriver& d)
    {
        d.set ("subNoiseOn", 0.0f); // the noise is random
        d.set ("arpOn", 1.0f);
        d.set ("arpRate", 8.0f);
        d.set ("arpGate", 50.0f);
        d.set ("lfo1Shape", 1.0f); // square
        d.set ("lfo1Rate", 3.0f);
        d.set ("lfo2Rate", 0.7f);
        d.processor.patchRoutingMask.store (patchBit (kPatchLfo1Out, kPatchPitch1) | patchBit (kPatchLfo2Out, kPatchMod3));
        d.noteOn (60);
        d.noteOn (67);
        // Whole blocks are rendered until 44100 samples are reached, so with blocks of 512 each
        // run returns 87 blocks, or 44544 samples.
        return d.renderBlocks (44100);
    };

    ProcessorDriver reference (512, 44100.0);
    const auto expected = play (reference);

    for (const double rate : kUnplayableRates)
    {
        SCOPED_TRACE (rate);
        ProcessorDriver d (512, rate);
        const auto out = play (d);
        // The steps and phases are compared before the audio, so that a failure tells which part
        // ran at another rate.
        EXPECT_EQ (d.arp().step, reference.arp().step) << "arpeggiator steps";
        EXPECT_EQ (d.processor.lfoPhase[0], reference.processor.lfoPhase[0]);
        EXPECT_EQ (d.processor.lfoPhase[1], reference.processor.lfoPhase[1]);
        // The samples have to match exactly, without tolerance. Comparing inside EXPECT_TRUE keeps
        // the vectors out of the failure message.
        EXPECT_TRUE (out == expected) << "the output differs from that at 44100 Hz";
    }
}

TEST (ProcessorBasics, TheEdgesOfTheSupportedRatesPlayAtTheirOwnRate)
{
    // These are the last rates accepted; their neighbours 7999 and 768001 are in the list of
    // unplayable ones.
    for (const double rate : { 8000.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        ProcessorDriver d (512, rate);
        EXPECT_EQ (d.processor.preparedSampleRate, rate);
        d.noteOn (60);
        float loudest = 0.0f;
        for (int block = 0; block < 8; ++block)
        {
            // The peak is taken over all eight blocks, since 4096 samples last only about 5 ms at
            // 768000 Hz and the first block may still be quiet.
            loudest = std::max (loudest, d.block());
            ASSERT_TRUE (d.outputIsFinite());
        }
        EXPECT_GT (loudest, kAudible);
    }
}

TEST (ProcessorBasics, ResetStopsVoicesAndEmptiesTheNoteStackButKeepsHeldArpNotes)
{
    VantaroAudioProcessor p;
    // The fields are written by hand, so the test depends on neither MIDI handling nor a prepared
    // engine.
    p.voices[3].active = true;
    p.voices[3].gate = true;
    p.voices[3].note = 64;
    p.noteStack = { 60, 64 };
    p.arpeggiator.heldNotes = { 60, 67 };
    p.arpWasActive = true;

    p.reset();

    EXPECT_FALSE (p.voices[3].active);
    EXPECT_FALSE (p.voices[3].gate);
    EXPECT_EQ (p.voices[3].note, -1);
    EXPECT_TRUE (p.noteStack.empty());
    EXPECT_FALSE (p.arpWasActive);
    // The arpeggiator's list stands for keys still held down, so it outlives the reset although
    // the note stack does not.
    EXPECT_EQ (p.arpeggiator.heldNotes, (std::vector<int> { 60, 67 }));
}
