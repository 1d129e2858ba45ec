// processBlock allocates nothing after prepareToPlay for blocks up to the prepared size.

#include <gtest/gtest.h>

#include "CountingHost.h"

#include <cstdlib>
#include <new>

namespace
{
// Block lengths a host may hand out, all up to the prepared size (ProcessorDriver's 512).
constexpr int kBlockLengths[] = { 512, 1, 64, 333, 512, 7, 256, 511 };

struct SessionHost : CountingHost
{
    // Injected page notes land in the MIDI buffer too.
    SessionHost() : CountingHost (8192) { growNoteStack(); }

    // The note stack may grow past its capacity once, and keeps that capacity when emptied: 32 stacked keys,
    // uncounted, give it more room than any session below needs.
    void growNoteStack()
    {
        set ("voiceMode", 2.0f);
        for (int note = 30; note < 62; ++note)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
        processor.processBlock (buffer, midi);
        midi.clear();
    }

    // The heaviest voice patch: 16 + 16 unison sub-voices, sub and noise, filter, pitch envelope, every route.
    void heavyPatch()
    {
        set ("osc1Voices", 16.0f);
        set ("osc2Voices", 16.0f);
        set ("osc2Sync", 1.0f);
        set ("fmAmount", 3.0f);
        set ("ringModMix", 5.0f);
        set ("subNoiseOn", 1.0f);
        set ("mixSub", 5.0f);
        set ("mixNoise", 5.0f);
        set ("filterOn", 1.0f);
        set ("filterResonance", 7.0f);
        set ("pitchEnvOn", 1.0f);
        set ("modOn", 1.0f);
        set ("glide", 3.0f);
        processor.patchRoutingMask.store ((std::uint64_t { 1 } << kNumPatchBits) - 1);
    }
};

// Notes on and off, chords past eight voices, bend, controllers and page notes, spread over blocks of every length.
long playSession (SessionHost& host, int voiceMode)
{
    host.set ("voiceMode", (float) voiceMode);
    long total = 0;
    int round = 0;

    auto playBlocks = [&] (int count)
    {
        for (int b = 0; b < count; ++b)
            total += host.countedBlock (kBlockLengths[(size_t) (round++) % std::size (kBlockLengths)]);
    };

    for (int note = 48; note < 60; ++note) // twelve keys: the poly voices are stolen
        host.midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (40 + note)), 0);
    playBlocks (3);

    host.midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0);
    host.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    host.midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 0);
    for (int note = 59; note >= 52; --note)
        host.midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    playBlocks (3);

    host.processor.keyboardState.noteOn (1, 72, 0.8f); // from the page, on the message thread
    host.midi.addEvent (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 100), 0); // a duplicate key
    playBlocks (3);
    host.processor.keyboardState.noteOff (1, 72, 0.0f);
    host.midi.addEvent (juce::MidiMessage (0x90, 49, 0), 0); // note on with velocity 0
    playBlocks (3);

    host.midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    playBlocks (2);
    host.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    playBlocks (2);
    host.midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    host.midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 127), 0);
    playBlocks (2);

    host.processor.resetRequested.store (true);
    host.midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 127), 0);
    playBlocks (2);
    host.midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 0), 0);
    playBlocks (20); // the releases run out
    return total;
}
} // namespace

TEST (RealtimeBlockProcessing, AllocatesNothingInAnyVoiceModeWithTheHeaviestPatch)
{
    struct Mode { int value; const char* name; };
    for (const auto& mode : { Mode { 0, "Poly" }, Mode { 1, "Unison" }, Mode { 2, "Mono" } })
    {
        SessionHost host;
        host.heavyPatch();
        EXPECT_EQ (playSession (host, mode.value), 0) << mode.name;
    }
}

TEST (RealtimeBlockProcessing, AllocatesNothingAcrossVoiceModeChangesAndFilterModes)
{
    SessionHost host;
    host.heavyPatch();
    long total = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int filterMode = 0; filterMode < 3; ++filterMode)
            for (int voiceMode : { 2, 0, 1 })
            {
                host.set ("filterMode", (float) filterMode);
                host.set ("modOn", pass == 0 ? 1.0f : 0.0f);
                total += playSession (host, voiceMode);
            }
    EXPECT_EQ (total, 0);
}

TEST (RealtimeBlockProcessing, AllocatesNothingWhileBypassedWithOrWithoutTheArpeggiator)
{
    for (const float arpOn : { 0.0f, 1.0f })
        for (int voiceMode : { 0, 1, 2 })
        {
            SessionHost host;
            host.heavyPatch();
            host.set ("arpOn", arpOn);
            host.bypassed = true;
            EXPECT_EQ (playSession (host, voiceMode), 0) << "arpeggiator " << arpOn << ", voice mode " << voiceMode;
        }
}

TEST (RealtimeBlockProcessing, TheCountingSeesAnAllocationInsideTheCountedSpan)
{
    // Guards the harness itself: an allocation between the flags must be counted.
    long seen = 0;
    std::vector<int>* v = nullptr;
    void* block = nullptr;
    {
        vant::test::ScopedAllocationCounter counter;
        v = new std::vector<int> (100);
        block = std::malloc (64);
        seen = counter.count();
    }
    std::free (block);
    delete v;
    EXPECT_GE (seen, 3);
}
