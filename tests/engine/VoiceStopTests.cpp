// Stopping the voices (Panic, All Sound Off, reset) leaves their envelopes at rest: the next note attacks from
// silence instead of resuming at the level the stopped note had, which clicks.

#include "ProcessorDriver.h"

TEST (VoiceStop, AfterEachStopTheOutputIsSilentAndTheNextNoteHasItsFullAttack)
{
    struct Case { const char* what; void (*stop) (ProcessorDriver&); };
    const Case cases[] = {
        { "panic", [] (ProcessorDriver& d) { d.processor.resetRequested.store (true); } },
        { "All Sound Off", [] (ProcessorDriver& d) { d.controller (120, 0); } },
        { "reset", [] (ProcessorDriver& d) { d.processor.reset(); } },
    };

    for (const auto& c : cases)
    {
        for (const int mode : { kPoly, kUnison, kMono })
        {
            SCOPED_TRACE (juce::String (c.what) + ", voice mode " + juce::String (mode));
            const float voices = mode == kUnison ? (float) VantaroAudioProcessor::kUnisonVoices : 1.0f;
            ProcessorDriver d;
            d.amplifierLevelIsTheOutput(); // a note of velocity 127 outputs its amplifier level
            d.voiceMode (mode);
            d.set ("envAttack", 0.0f);
            d.set ("envSustain", 10.0f);
            d.set ("pitchEnvSustain", 10.0f);
            d.set ("filterEnvSustain", 10.0f);
            d.noteOn (60, 127);
            d.run (0.1);
            ASSERT_NEAR (d.peak(), voices, 1.0e-3f) << "held at full level";

            c.stop (d);
            EXPECT_EQ (d.block(), 0.0f);
            for (auto& v : d.processor.voices)
                for (auto* env : { &v.ampEnv, &v.filterEnv, &v.pitchEnv })
                {
                    EXPECT_EQ (env->stage, Envelope::Stage::idle);
                    EXPECT_EQ (env->level, 0.0f);
                }

            // A slow attack from silence: its first samples are tiny and it rises linearly.
            d.set ("envAttack", 5.0f);
            const double attack = Envelope::attackSeconds (5.0f);
            d.noteOn (60, 127);
            const auto out = d.render (1024);
            EXPECT_NEAR (out[0], voices / (48000.0 * attack), 1.0e-5);
            EXPECT_NEAR (out[1023], voices * 1024.0 / (48000.0 * attack), 1.0e-3);
        }
    }
}

// However a voice stops, its three envelopes end as a fresh voice's are: idle at 0. One left where its note had got
// to would start the next note on that voice from there, so the same key would sound different depending on what
// was played before.
TEST (VoiceStop, EveryKindOfStopLeavesTheEnvelopesAsAFreshVoicesAre)
{
    struct Case { const char* what; bool arpOn; void (*stop) (ProcessorDriver&); };
    const Case cases[] = {
        { "the amplifier envelope ran out", false, [] (ProcessorDriver& d) { d.noteOff (60); d.noteOff (64); } },
        { "All Notes Off", false, [] (ProcessorDriver& d) { d.controller (123, 0); } },
        { "All Sound Off", false, [] (ProcessorDriver& d) { d.controller (120, 0); } },
        { "All Sound Off, arpeggiator on", true, [] (ProcessorDriver& d) { d.controller (120, 0); } },
        { "All Notes Off, arpeggiator on", true, [] (ProcessorDriver& d) { d.controller (123, 0); } },
        { "panic", false, [] (ProcessorDriver& d) { d.processor.resetRequested.store (true); } },
        { "panic, arpeggiator on", true, [] (ProcessorDriver& d) { d.processor.resetRequested.store (true); } },
        { "reset", false, [] (ProcessorDriver& d) { d.processor.reset(); } },
    };

    Voice fresh;
    fresh.prepare (ProcessorDriver::kRate);

    for (const auto& c : cases)
    {
        for (const int mode : { kPoly, kUnison, kMono })
        {
            SCOPED_TRACE (juce::String (c.what) + ", voice mode " + juce::String (mode));
            ProcessorDriver d;
            d.dryOutput();
            d.voiceMode (mode);
            d.set ("arpOn", c.arpOn ? 1.0f : 0.0f);
            // The amplifier lets go long before the filter and pitch envelopes would.
            d.set ("envRelease", 0.0f);
            d.set ("filterEnvRelease", 10.0f);
            d.set ("pitchEnvRelease", 10.0f);
            d.noteOn (60);
            d.noteOn (64);
            d.run (0.2);
            ASSERT_GT (d.peak(), kAudible);

            c.stop (d);
            d.run (0.5); // long enough for the amplifier's release, not for the other two
            ASSERT_EQ (d.countActive(), 0);
            ASSERT_EQ (d.peak(), 0.0f);

            for (int i = 0; i < VantaroAudioProcessor::kNumVoices; ++i)
            {
                const auto& v = d.voice (i);
                const struct { const char* name; const Envelope& stopped; const Envelope& unused; } envelopes[] = {
                    { "amplifier", v.ampEnv, fresh.ampEnv },
                    { "filter", v.filterEnv, fresh.filterEnv },
                    { "pitch", v.pitchEnv, fresh.pitchEnv },
                };
                for (const auto& e : envelopes)
                {
                    SCOPED_TRACE ("voice " + juce::String (i) + ", " + e.name + " envelope");
                    EXPECT_EQ (e.stopped.stage, e.unused.stage);
                    EXPECT_EQ (e.stopped.level, e.unused.level);
                    EXPECT_EQ (e.stopped.startLevel, e.unused.startLevel);
                    EXPECT_EQ (e.stopped.time, e.unused.time);
                }
            }
        }
    }
}
