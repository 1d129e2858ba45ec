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
