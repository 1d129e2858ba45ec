/*
 * Calls the page's native functions on a real processor and checks both the reply and what the
 * processor is left with: queued MIDI, the patch mask, parameter values and switches. Each test
 * gets a fresh processor and caller from the fixture. Tables of cases feed malformed arguments as
 * well as good ones, and most expect bad input to be ignored or clamped while the call still
 * completes once.
 */
#include "NativeCaller.h"

#include "BridgeParameterIds.h"
#include "PatchBay.h"

#include <cmath>
#include <limits>

namespace
{
    const juce::var notANumber (std::numeric_limits<double>::quiet_NaN());

    juce::var list (std::initializer_list<juce::var> items) { return juce::Array<juce::var> (items); }

    class NativeFunctions : public ::testing::Test
    {
    protected:
        // The MIDI the page's calls queued since the last look, as the audio thread takes it.
        std::vector<juce::MidiMessage> takeQueuedMidi()
        {
            // Taking the messages also empties the queue, so tests call this to discard earlier
            // notes before checking the next ones.
            std::vector<juce::MidiMessage> messages;
            processor.pageNotes.handleQueued ([&] (const std::uint8_t* data, int numBytes)
                                              { messages.emplace_back (data, numBytes); });
            return messages;
        }

        // Must stay above the caller, whose table is built on it: it is constructed first and
        // destroyed last.
        VantaroAudioProcessor processor;
        NativeCaller native { processor };
    };
}

TEST_F (NativeFunctions, RegistersTheTwelveFunctionsOfThePage)
{
    const char* names[] = { "noteOn", "noteOff", "patchConnect", "patchDisconnect", "patchClear", "panic",
                            "giveFocusToHost", "isStandalone", "getAllParams", "getPatchConnections", "getViewState",
                            "setUpdateCheck" };

    // The size check catches an additional function, the loop a missing or renamed one.
    EXPECT_EQ (native.options.getNativeFunctions().size(), std::size (names));
    for (auto* name : names)
        EXPECT_EQ (native.options.getNativeFunctions().count (juce::Identifier (name)), 1u) << name;
}

TEST_F (NativeFunctions, EveryFunctionCompletesExactlyOnceWhateverItsArguments)
{
    const juce::Array<juce::var> argumentSets[] = {
        {},
        { juce::var() },
        { "OSC1" },
        { 60, 0.5, "extra", true },
        { notANumber, notANumber },
        { juce::var (1.0e300), -1.0e300 },
        { "99999999999999999999", "-5" },
        { list ({ 1, 2 }), juce::var (new juce::DynamicObject()) },
        { false },
    };

    // The processor is not reset between calls, so effects pile up; only the number of completions
    // is judged here.
    for (const auto& [name, function] : native.options.getNativeFunctions())
    {
        for (const auto& args : argumentSets)
        {
            const auto reply = native.call (name.toString().toRawUTF8(), args);
            EXPECT_EQ (reply.completions, 1) << name.toString() << " " << juce::JSON::toString (args, true);
        }
    }
}

struct NoteOnCase
{
    const char* what;
    juce::Array<juce::var> args;
    int note;          // -1: nothing queued
    int velocityByte;
};

TEST_F (NativeFunctions, NoteOnQueuesChannelOneNoteWithClampedVelocity)
{
    // Velocity is clamped to 0..1 and scaled to 127 with rounding: 0.5 gives 63.5 and so 64, 0.001
    // gives 0.127 and so 0. A missing or NaN value reads as 0, for the note as well, but a note
    // outside 0..127 is dropped, not clamped.
    const NoteOnCase cases[] = {
        { "note and full velocity", { 60, 1.0 }, 60, 127 },
        { "velocity missing", { 60 }, 60, 0 },
        { "no arguments", {}, 0, 0 },
        { "velocity above 1", { 62, 2.5 }, 62, 127 },
        { "tiny velocity", { 63, 0.001 }, 63, 0 },
        { "negative velocity", { 64, -3.0 }, 64, 0 },
        { "NaN velocity", { 65, notANumber }, 65, 0 },
        { "infinite velocity", { 66, std::numeric_limits<double>::infinity() }, 66, 127 },
        { "texts", { "64", "0.5" }, 64, 64 },
        { "fractional note truncated", { juce::var (61.9), 1.0 }, 61, 127 },
        { "note 127", { 127, 1.0 }, 127, 127 },
        { "extra arguments ignored", { 70, 1.0, "x", 5 }, 70, 127 },
        { "note 128", { 128, 1.0 }, -1, 0 },
        { "note -1", { -1, 1.0 }, -1, 0 },
        { "huge note", { juce::var (1.0e300), 1.0 }, -1, 0 },
        { "NaN note reads as 0", { notANumber, 1.0 }, 0, 127 },
        { "overlong digits", { juce::var ("99999999999999999999"), 1.0 }, -1, 0 },
    };

    for (const auto& c : cases)
    {
        const auto reply = native.call ("noteOn", c.args);
        EXPECT_EQ (reply.completions, 1) << c.what;
        EXPECT_TRUE (reply.value.isVoid()) << c.what;

        const auto midi = takeQueuedMidi();

        if (c.note < 0)
        {
            EXPECT_TRUE (midi.empty()) << c.what;
            continue;
        }

        ASSERT_EQ (midi.size(), 1u) << c.what;
        // A velocity byte of 0 is a note-on that the MIDI layer reads as a note-off.
        EXPECT_EQ (midi[0].getRawData()[0], 0x90) << c.what;
        EXPECT_EQ (midi[0].getNoteNumber(), c.note) << c.what;
        // The raw byte is compared because a note-on with velocity 0 would not count as a note-on
        // to the message's own queries.
        EXPECT_EQ ((int) midi[0].getRawData()[2], c.velocityByte) << c.what;

        // Notes 0, 60 and 64 come up twice in the table, so the note is released and its note-off
        // discarded before the next case.
        native.call ("noteOff", { c.note });
        takeQueuedMidi();
    }
}

TEST_F (NativeFunctions, NoteOffReleasesOnlyANoteThatIsOn)
{
    native.call ("noteOff", { 60 });
    EXPECT_TRUE (takeQueuedMidi().empty());

    native.call ("noteOn", { 60, 0.8 });
    // Drops the note-on, so that the single message expected below can only be the note-off.
    takeQueuedMidi();

    // A text holding digits is accepted as a note number, as noteOn does.
    const auto reply = native.call ("noteOff", { "60" });
    EXPECT_EQ (reply.completions, 1);
    EXPECT_TRUE (reply.value.isVoid());

    const auto midi = takeQueuedMidi();
    ASSERT_EQ (midi.size(), 1u);
    EXPECT_TRUE (midi[0].isNoteOff());
    EXPECT_EQ (midi[0].getNoteNumber(), 60);
    EXPECT_EQ (midi[0].getChannel(), 1);

    // Three ways to name a note that is not on: one already released, one out of range, and a
    // missing argument.
    native.call ("noteOff", { 60 });
    native.call ("noteOff", { 200 });
    native.call ("noteOff");
    EXPECT_TRUE (takeQueuedMidi().empty());
}

TEST_F (NativeFunctions, NoteFromThePageSoundsInTheRenderedOutput)
{
    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (48000.0, block);
    processor.prepareToPlay (48000.0, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    auto renderPeak = [&] (int blocks)
    {
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            // Buffer and MIDI start empty for each block, so any sound must come from the
            // processor and any note from the page's queue.
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, block));
        }
        return peak;
    };

    // Exact silence over 2048 samples shows that nothing sounds before the page plays.
    EXPECT_EQ (renderPeak (4), 0.0f);

    native.call ("noteOn", { 60, 1.0 });
    // Eight blocks are 4096 samples, about 85 ms at 48 kHz, which gives the note time to rise
    // above the threshold.
    EXPECT_GT (renderPeak (8), 0.01f);

    native.call ("panic");
    // Panic only raises the flag on the calling side; it stays up until the next processBlock
    // takes it, which is why one block is rendered before the second check.
    EXPECT_TRUE (processor.resetRequested.load());
    renderPeak (1);
    EXPECT_FALSE (processor.resetRequested.load());
}

struct PatchCase
{
    const char* what;
    juce::Array<juce::var> args;
    std::uint64_t bit; // 0: nothing changes
};

TEST_F (NativeFunctions, PatchConnectSetsThePairsBitAndIgnoresUnknownNames)
{
    // The expected bits fit source index times 5 plus destination index: LFO2_OUT is 1 and HPF_IN,
    // an alias of MOD3, is 2, giving 7; OSC2 with MOD4 gives 5 * 5 + 3 = 28. Names must match
    // exactly, including case and blanks, and indices are not accepted in their place.
    const PatchCase cases[] = {
        { "canonical", { "LFO1_OUT", "PITCH1" }, 1ull << 0 },
        { "alias LPF_IN", { "LFO1_OUT", "LPF_IN" }, 1ull << 2 },
        { "alias HPF_IN", { "LFO2_OUT", "HPF_IN" }, 1ull << 7 },
        { "alias VCA_IN", { "ENV_OUT", "VCA_IN" }, 1ull << 13 },
        { "last pair", { "KYBD", "MIX_IN" }, 1ull << 59 },
        { "extra arguments", { "OSC2", "MOD4", "junk" }, 1ull << 28 },
        { "destination missing", { "OSC1" }, 0 },
        { "no arguments", {}, 0 },
        { "lower case source", { "osc1", "PITCH1" }, 0 },
        { "blank around name", { " OSC1", "PITCH1" }, 0 },
        { "destination as source", { "PITCH1", "PITCH1" }, 0 },
        { "source as destination", { "OSC1", "OSC2" }, 0 },
        { "numbers", { 4, 0 }, 0 },
    };

    for (const auto& c : cases)
    {
        // Starting from an empty mask makes the expected bit the whole mask, so a stray second
        // route fails too.
        processor.patchRoutingMask = 0;
        const auto reply = native.call ("patchConnect", c.args);
        EXPECT_EQ (reply.completions, 1) << c.what;
        EXPECT_TRUE (reply.value.isVoid()) << c.what;
        EXPECT_EQ (processor.patchRoutingMask.load(), c.bit) << c.what;
    }
}

TEST_F (NativeFunctions, PatchDisconnectClearsTheBitWhicheverAliasMadeIt)
{
    native.call ("patchConnect", { "LFO1_OUT", "LPF_IN" });
    // Connecting the same pair again must leave the bit set, not toggle it.
    native.call ("patchConnect", { "LFO1_OUT", "LPF_IN" });
    native.call ("patchConnect", { "OSC2", "VCA_IN" });
    EXPECT_EQ (processor.patchRoutingMask.load(), (1ull << 2) | (1ull << 28));

    // LPF_IN and HPF_IN both stand for MOD3, so either one removes bit 2.
    native.call ("patchDisconnect", { "LFO1_OUT", "HPF_IN" });
    EXPECT_EQ (processor.patchRoutingMask.load(), 1ull << 28);

    // A missing destination and a lower-case name must leave the mask as it is.
    native.call ("patchDisconnect", { "OSC2" });
    native.call ("patchDisconnect", { "OSC2", "vca_in" });
    EXPECT_EQ (processor.patchRoutingMask.load(), 1ull << 28);

    native.call ("patchDisconnect", { "OSC2", "MOD4" });
    EXPECT_EQ (processor.patchRoutingMask.load(), 0u);
}

TEST_F (NativeFunctions, PatchClearRemovesEveryConnection)
{
    // Sets all 64 bits, including the four above the 60 pairs, which must be cleared as well.
    processor.patchRoutingMask = ~std::uint64_t { 0 };
    const auto reply = native.call ("patchClear", { "ignored" });
    EXPECT_EQ (reply.completions, 1);
    EXPECT_EQ (processor.patchRoutingMask.load(), 0u);
}

TEST_F (NativeFunctions, GetPatchConnectionsListsSourceMajorUnderCanonicalNames)
{
    EXPECT_EQ (juce::JSON::toString (native.call ("getPatchConnections").value, true), "[]");

    // Connected against bit order, as bits 20, 11 and 2, to show that the reply follows the bits,
    // not the order of the calls. The doubled LPF_IN route is listed once, as MOD3.
    native.call ("patchConnect", { "OSC1", "PITCH1" });
    native.call ("patchConnect", { "ENV_OUT", "PITCH2" });
    native.call ("patchConnect", { "LFO1_OUT", "LPF_IN" });
    native.call ("patchConnect", { "LFO1_OUT", "LPF_IN" });
    processor.patchRoutingMask.fetch_or (0xFull << 60); // never listed

    const auto reply = native.call ("getPatchConnections");
    EXPECT_EQ (reply.completions, 1);
    EXPECT_EQ (juce::JSON::toString (reply.value, true),
               R"([["LFO1_OUT", "MOD3"], ["ENV_OUT", "PITCH2"], ["OSC1", "PITCH1"]])");

    // Sets bits 0 to 59, one for each pair, so entry i of the list must be the pair of bit i.
    processor.patchRoutingMask = (1ull << 60) - 1;
    const auto all = native.call ("getPatchConnections").value;
    ASSERT_TRUE (all.isArray());
    ASSERT_EQ (all.size(), 60);
    EXPECT_EQ (juce::JSON::toString (all[0], true), R"(["LFO1_OUT", "PITCH1"])");
    EXPECT_EQ (juce::JSON::toString (all[59], true), R"(["KYBD", "MIX_IN"])");
}

TEST_F (NativeFunctions, GetAllParamsRepliesEveryParameterInBridgeOrderWithItsKindsValue)
{
    auto set = [this] (const char* id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        // The host-facing setter takes a normalised value, so the plain one is converted through
        // the parameter's own range first.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set ("distMix", 0.7f);
    set ("voiceMode", 1.0f);
    set ("osc2Sync", 1.0f);

    const auto reply = native.call ("getAllParams", { "ignored" });
    EXPECT_EQ (reply.completions, 1);

    auto* object = reply.value.getDynamicObject();
    ASSERT_NE (object, nullptr);
    const auto& props = object->getProperties();
    // 78 sliders, 21 combos and 23 toggles. A wrong size stops the test here, before the loop
    // compares positions.
    ASSERT_EQ (props.size(), 122);

    juce::StringArray expectedOrder;
    expectedOrder.addArray (vant::sliderParamIds);
    expectedOrder.addArray (vant::comboParamIds);
    expectedOrder.addArray (vant::toggleParamIds);

    for (int i = 0; i < props.size(); ++i)
    {
        const auto id = props.getName (i).toString();
        EXPECT_EQ (id, expectedOrder[i]);

        const auto& value = *props.getVarPointerAt (i);
        // The ranges follow the list sizes: 0 to 77 are sliders, 78 to 98 combos (78 + 21 = 99)
        // and 99 to 121 toggles. A changed list size must be carried over here.
        if (i < 78)
            EXPECT_TRUE (value.isDouble()) << id;
        else if (i < 99)
            EXPECT_TRUE (value.isInt()) << id;
        else
            EXPECT_TRUE (value.isBool()) << id;
    }

    // This is 0.7f widened to double: the reply passes on the stored float without rounding it to
    // 0.7.
    EXPECT_EQ ((double) props["distMix"], 0.699999988079071);
    EXPECT_EQ ((double) props["masterVolume"], 0.0);
    EXPECT_EQ ((double) props["filterCutoff"], 20000.0);
    EXPECT_EQ ((int) props["voiceMode"], 1);
    // Not set above, so this and the other untouched parameters show their defaults.
    EXPECT_EQ ((int) props["pitchBendRange"], 2);
    EXPECT_TRUE ((bool) props["osc2Sync"]);
    EXPECT_FALSE ((bool) props["arpOn"]);
    EXPECT_TRUE ((bool) props["osc1On"]);
}

TEST_F (NativeFunctions, IsStandaloneFollowsTheWrapperType)
{
    const auto reply = native.call ("isStandalone");
    EXPECT_EQ (reply.completions, 1);
    ASSERT_TRUE (reply.value.isBool());
    EXPECT_FALSE ((bool) reply.value);

    // The type is picked up when a processor is constructed, so it is set just before and put back
    // right after; otherwise processors created later would count as standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    VantaroAudioProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    EXPECT_TRUE ((bool) NativeCaller (standalone).call ("isStandalone").value);
}

TEST_F (NativeFunctions, GiveFocusToHostRunsTheEditorsHandOverOnce)
{
    const auto reply = native.call ("giveFocusToHost", { 1, 2 });
    EXPECT_EQ (reply.completions, 1);
    EXPECT_TRUE (reply.value.isVoid());
    EXPECT_EQ (native.focusHandOvers, 1);
}

TEST_F (NativeFunctions, ViewStateNamesVersionSwitchAndNoUpdateBeforeAnyCheck)
{
    const auto reply = native.call ("getViewState");
    EXPECT_EQ (reply.completions, 1);
    // Comparing the whole text pins the key order and the version as well, so a new version number
    // has to be entered here.
    EXPECT_EQ (juce::JSON::toString (reply.value, true), R"({"version": "0.1.29", "updateCheck": true, "update": ""})");
}

TEST_F (NativeFunctions, SetUpdateCheckWithoutArgumentReportsTheSwitch)
{
    // The switch is on by default, so turning it off first shows that the reply reads the real
    // value and that a call without argument does not change it.
    processor.updateCheckEnabled = false;
    auto reply = native.call ("setUpdateCheck");
    EXPECT_EQ (reply.completions, 1);
    EXPECT_TRUE (reply.value.isBool());
    EXPECT_FALSE ((bool) reply.value);
    EXPECT_FALSE (processor.updateCheckEnabled.load());

    // The first argument decides; the second, true, must not switch the check back on.
    reply = native.call ("setUpdateCheck", { false, true });
    EXPECT_FALSE ((bool) reply.value);
    EXPECT_FALSE (processor.updateCheckRunning.load()); // switching off starts nothing
    // Both functions must report the same switch.
    EXPECT_EQ ((bool) native.call ("getViewState").value["updateCheck"], false);
}
