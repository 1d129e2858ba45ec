// Whatever voice modes, note sources and host pauses a performance goes through, once every key is up no voice
// holds its gate.

#include "ProcessorDriver.h"

#include <chrono>
#include <thread>

namespace
{
// Plays a script of words, left to right: "poly", "unison", "mono" choose the voice mode; "arp+" and "arp-" switch
// the arpeggiator; H60 / h60 press and let go of a host MIDI key (channel 1), P60 / p60 a key of the page, v60 / w60
// let go of a host / page key by a note-on of velocity 0; "byp+" and "byp-" switch the host's bypass on and off; "cc123" sends All Notes Off, "panic" the page's panic; "|"
// processes one block (silent while bypassed); "ring" plays a second, so every release runs out; "pause" waits
// 600 ms without a block, as while a host has stopped processing.
void perform (ProcessorDriver& d, const char* script)
{
    for (const auto& word : juce::StringArray::fromTokens (script, " ", ""))
    {
        const auto note = word.substring (1).getIntValue();
        if (word == "poly")        d.voiceMode (kPoly);
        else if (word == "unison") d.voiceMode (kUnison);
        else if (word == "mono")   d.voiceMode (kMono);
        else if (word == "arp+")   d.set ("arpOn", 1.0f);
        else if (word == "arp-")   d.set ("arpOn", 0.0f);
        else if (word == "byp+")   d.bypassed = true;
        else if (word == "byp-")   d.bypassed = false;
        else if (word == "cc123")  d.controller (123, 0);
        else if (word == "panic")  d.processor.resetRequested.store (true);
        else if (word == "|")      EXPECT_TRUE (d.block() == 0.0f || ! d.bypassed) << "a bypassed block sounds";
        else if (word == "ring")   d.run (1.0);
        else if (word == "pause")  std::this_thread::sleep_for (std::chrono::milliseconds (600));
        else if (word[0] == 'H')   d.noteOn (note);
        else if (word[0] == 'h')   d.noteOff (note);
        else if (word[0] == 'P')   d.pageNoteOn (note);
        else if (word[0] == 'p')   d.pageNoteOff (note);
        else if (word[0] == 'v')   d.noteOn (note, 0);
        else if (word[0] == 'w')   d.pageNoteOn (note, 0.0f);
        else                       ADD_FAILURE() << "unknown word " << word;
    }
}
} // namespace

TEST (EveryKeyUp, NoVoiceKeepsItsGateWhateverModesAndSourcesTheKeysWentThrough)
{
    struct Case { const char* what; const char* script; };
    const Case cases[] = {
        // A key let go in Poly leaves the note stack, so back in the stack mode nothing glides back to it.
        { "Mono key let go in Poly, a Poly key on voice 0, back to Mono", "mono H60 | poly h60 | ring H64 | mono H67 | h67 | h64 |" },
        { "Unison key let go in Poly, a Poly key on voice 0, back to Unison", "unison H60 | poly h60 | ring H64 | unison H67 | h67 | h64 |" },
        { "Mono key let go while the arpeggiator plays", "mono H50 | arp+ h50 | arp- H60 | h60 |" },
        // One key from two sources: held once, so its first note-off lets it go.
        { "host and page on one key, Mono", "mono H60 P60 | h60 | p60 |" },
        { "host and page on one key, Unison", "unison P60 H60 | p60 | h60 |" },
        { "page pointer and computer key on one key, Mono", "mono P60 P60 | p60 p60 |" },
        { "page pointer and computer key on one key, Unison", "unison P60 | P60 | p60 | p60 |" },
        // The page's note-offs survive a host that has stopped processing, however long it waits.
        { "page key let go while the host pauses, Poly", "poly P64 | p64 pause P67 | p67 |" },
        { "page key let go while the host pauses, Mono", "mono P64 | p64 pause P67 | p67 |" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorDriver d;
        perform (d, c.script);
        d.block();
        for (int i = 0; i < VantaroAudioProcessor::kNumVoices; ++i)
            EXPECT_FALSE (d.voice (i).gate) << "voice " << i << " holds note " << d.voice (i).note;
        EXPECT_TRUE (d.processor.noteStack.empty());
    }
}

// A key let go while the arpeggiator is off is up: switched on again, the arpeggiator has nothing to play.
TEST (EveryKeyUp, TheArpeggiatorNeverPlaysAKeyLetGoWhileItWasOff)
{
    struct LetGo { const char* what; const char* press; const char* release; };
    const LetGo ways[] = {
        { "host note-off", "H", "h" },
        { "host note-on of velocity 0", "H", "v" },
        { "page note-off", "P", "p" },
        { "page note-on of velocity 0", "P", "w" },
    };

    for (const auto* mode : { "poly", "unison", "mono" })
    {
        for (const auto& way : ways)
        {
            SCOPED_TRACE (juce::String (mode) + ", " + way.what);
            ProcessorDriver d;
            d.dryOutput();
            const auto press = juce::String (way.press), release = juce::String (way.release);
            // Two keys held while it plays; one let go while it is off, then the other while it is on again.
            perform (d, (juce::String (mode) + " arp+ " + press + "60 " + press + "64 | ring arp- | " + release + "60 | arp+ | ring").toRawUTF8());
            EXPECT_EQ (d.arp().heldNotes, std::vector<int> { 64 });
            perform (d, (release + "64 | ring").toRawUTF8());

            EXPECT_TRUE (d.arp().heldNotes.empty());
            EXPECT_EQ (d.countActive(), 0);
            EXPECT_EQ (d.peak(), 0.0f) << "voice 0 plays note " << d.voice (0).note;
        }
    }
}

// While bypassed the output is silent, yet every key is followed: a key let go then is let go, so when the bypass
// ends only keys still down sound.
TEST (EveryKeyUp, AKeyLetGoWhileBypassedIsNotHeardWhenTheBypassEnds)
{
    struct Case { const char* what; const char* script; int stillDown; };
    const Case cases[] = {
        { "host key", "H60 | | byp+ | h60 | byp- |", -1 },
        { "host key, note-on of velocity 0", "H60 | | byp+ | v60 | byp- |", -1 },
        { "page key", "P60 | | byp+ | p60 | byp- |", -1 },
        { "page key, note-on of velocity 0", "P60 | | byp+ | w60 | byp- |", -1 },
        { "key let go in the bypass's first block", "H60 | | byp+ h60 | byp- |", -1 },
        { "key let go just before the bypass", "H60 | | h60 | byp+ | byp- |", -1 },
        { "key struck and let go while bypassed", "byp+ H60 | h60 | byp- |", -1 },
        { "All Notes Off while bypassed", "H60 H64 | | byp+ | cc123 | byp- |", -1 },
        { "panic while bypassed", "H60 H64 | | byp+ | panic | byp- |", -1 },
        { "arpeggiator, All Notes Off while bypassed", "arp+ H60 H64 | ring byp+ | cc123 | byp- |", -1 },
        { "one of two keys let go", "H60 H64 | | byp+ | h64 | byp- |", 60 },
        { "key struck while bypassed and held", "byp+ H64 | byp- |", 64 },
        { "arpeggiator, its key let go", "arp+ H60 | ring byp+ | h60 | byp- |", -1 },
        { "arpeggiator switched off, then its key let go", "arp+ H60 | ring byp+ arp- | h60 | byp- |", -1 },
        { "arpeggiator, one of two keys let go", "arp+ H60 H64 | ring byp+ | h64 | byp- |", 60 },
    };

    for (const auto* mode : { "poly", "unison", "mono" })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (mode) + ", " + c.what);
            ProcessorDriver d;
            d.dryOutput();
            perform (d, (juce::String (mode) + " " + c.script + " ring").toRawUTF8());

            if (c.stillDown < 0)
            {
                EXPECT_EQ (d.countActive(), 0) << "voice 0 plays note " << d.voice (0).note;
                EXPECT_EQ (d.peak(), 0.0f);
                continue;
            }

            // The key still down sounds, the arpeggiator steps over it alone.
            EXPECT_GT (d.peak(), kAudible);
            for (int i = 0; i < VantaroAudioProcessor::kNumVoices; ++i)
                if (d.voice (i).active)
                    EXPECT_EQ (d.voice (i).note, c.stillDown) << "voice " << i;
            perform (d, ("h" + juce::String (c.stillDown) + " | ring").toRawUTF8());
            EXPECT_EQ (d.countActive(), 0);
            EXPECT_EQ (d.peak(), 0.0f);
        }
    }
}

// A key let go in Poly releases the stack mode's voices while other keys of the stack are still down: a key struck
// back in that mode during the release starts the voices, and letting go of it returns them to the held key.
TEST (EveryKeyUp, AKeyStruckWhileTheStackVoicesReleaseStartsThemAfresh)
{
    for (const int mode : { kMono, kUnison })
    {
        SCOPED_TRACE (mode == kMono ? "Mono" : "Unison");
        const int numVoices = mode == kUnison ? VantaroAudioProcessor::kUnisonVoices : 1;
        ProcessorDriver d;
        d.voiceMode (mode);
        d.noteOn (60);
        d.noteOn (64);
        d.block();
        d.voiceMode (kPoly);
        d.noteOff (64);
        d.block();
        ASSERT_TRUE (d.voice (0).active);
        ASSERT_FALSE (d.voice (0).gate);

        d.voiceMode (mode);
        d.noteOn (67, 127);
        d.block();
        for (int j = 0; j < numVoices; ++j)
        {
            EXPECT_TRUE (d.voice (j).gate) << j;
            EXPECT_EQ (d.voice (j).note, 67) << j;
            EXPECT_FLOAT_EQ (d.voice (j).velocity, 1.0f) << "started, not glided: voice " << j;
        }

        d.noteOff (67);
        d.block();
        for (int j = 0; j < numVoices; ++j)
        {
            EXPECT_TRUE (d.voice (j).gate) << j;
            EXPECT_EQ (d.voice (j).note, 60) << "back to the key still down, voice " << j;
        }
        d.noteOff (60);
        d.block();
        for (int j = 0; j < numVoices; ++j)
            EXPECT_FALSE (d.voice (j).gate) << j;
    }
}

TEST (EveryKeyUp, PageKeysStruckWhileTheHostPausesAllArrive)
{
    ProcessorDriver d;
    d.voiceMode (kPoly);
    perform (d, "P60 pause P62 pause P64 |");
    std::vector<int> held;
    for (auto& v : d.processor.voices)
        if (v.gate)
            held.push_back (v.note);
    std::sort (held.begin(), held.end());
    EXPECT_EQ (held, (std::vector<int> { 60, 62, 64 }));
}

// However many page keys pile up while the host does not process, the keys the page still holds can be let go.
TEST (EveryKeyUp, HeldPageKeysAreLetGoAfterTheQueueFilledUp)
{
    ProcessorDriver d;
    d.voiceMode (kPoly);
    for (int round = 0; round < 10; ++round)
        for (int note = 0; note < 128; ++note)
            d.pageNoteOn (note);
    // Taps on a full queue: their note-ons find no room, so neither may their note-offs take the held keys' room.
    for (int tap = 0; tap < 300; ++tap)
    {
        d.pageNoteOff (5);
        d.pageNoteOn (5);
    }
    for (int note = 0; note < 128; ++note)
    {
        ASSERT_TRUE (d.processor.keyboardState.isNoteOn (1, note)) << note;
        d.pageNoteOff (note);
    }
    d.block();
    for (int i = 0; i < VantaroAudioProcessor::kNumVoices; ++i)
        EXPECT_FALSE (d.voice (i).gate) << "voice " << i << " holds note " << d.voice (i).note;
}
