#include <gtest/gtest.h>

#include "PluginProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
juce::MemoryBlock saveState (VantaroAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// A block in the processor's format around the given XML text.
juce::MemoryBlock blockFromXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

void restore (VantaroAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

float rawValue (VantaroAudioProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

void setPlain (VantaroAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}
} // namespace

TEST (PluginState, BlockHasMagicLengthSingleLineXmlAndTrailingZero)
{
    VantaroAudioProcessor p;
    const auto block = saveState (p);
    ASSERT_GT (block.getSize(), 9u);

    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    std::uint32_t length = 0;
    std::memcpy (&length, bytes + 4, 4);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = xmlTextOf (block);
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS"));
    EXPECT_FALSE (xml.containsChar ('\n'));
    EXPECT_FALSE (xml.containsChar ('\r'));
    EXPECT_TRUE (xml.contains ("patchRoutingMask=\"0\""));
    EXPECT_TRUE (xml.contains ("updateCheck=\"1\""));

    const auto parsed = juce::parseXML (xml);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getNumChildElements(), 122);
}

TEST (PluginState, SavingReplacesTheDestinationsEarlierContent)
{
    VantaroAudioProcessor p;
    juce::MemoryBlock block ("garbage that must not stay in front", 35);
    p.getStateInformation (block);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    EXPECT_EQ (block, saveState (p));
}

TEST (PluginState, PatchMaskIsWrittenAsSignedDecimalAndReadBackWhole)
{
    struct Case { std::uint64_t mask; const char* text; };
    const Case cases[] = {
        { 0, "0" },
        { 33, "33" },                                         // LFO1_OUT and LFO2_OUT to PITCH1
        { std::uint64_t { 1 } << 59, "576460752303423488" },  // KYBD to MIX_IN
        { ~std::uint64_t { 0 }, "-1" },                       // bits 60..63 survive a round trip
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        VantaroAudioProcessor source;
        source.patchRoutingMask.store (c.mask);
        const auto block = saveState (source);
        EXPECT_TRUE (xmlTextOf (block).contains (juce::String ("patchRoutingMask=\"") + c.text + "\""));

        VantaroAudioProcessor target;
        target.patchRoutingMask.store (12345);
        restore (target, block);
        EXPECT_EQ (target.patchRoutingMask.load(), c.mask);
    }
}

TEST (PluginState, SaveLoadSaveIsByteIdentical)
{
    VantaroAudioProcessor source;
    setPlain (source, "filterCutoff", 1234.0f);
    setPlain (source, "voiceMode", 0.0f);
    setPlain (source, "osc1Octave", 0.5f);
    setPlain (source, "arpOn", 1.0f);
    source.patchRoutingMask.store (patchBit (kPatchOsc2, kPatchMod4) | patchBit (kPatchKybd, kPatchMixIn));
    source.updateCheckEnabled.store (false);
    const auto first = saveState (source);

    VantaroAudioProcessor target;
    restore (target, first);
    EXPECT_EQ (saveState (target), first);
    EXPECT_FLOAT_EQ (rawValue (target, "filterCutoff"), 1234.0f);
    EXPECT_FLOAT_EQ (rawValue (target, "voiceMode"), 0.0f);
    EXPECT_FLOAT_EQ (rawValue (target, "osc1Octave"), 0.5f);
    EXPECT_FALSE (target.updateCheckEnabled.load());
    EXPECT_TRUE (xmlTextOf (first).contains ("updateCheck=\"0\""));
    // Attributes carried over from the restore are overwritten, not repeated.
    EXPECT_EQ (xmlTextOf (saveState (target)).indexOf ("updateCheck="), xmlTextOf (saveState (target)).lastIndexOf ("updateCheck="));
}

TEST (PluginState, UpdateCheckAttributeReadsLikeJuceBooleans)
{
    struct Case { const char* attribute; bool expected; };
    const Case cases[] = {
        { "updateCheck=\"1\"", true },     { "updateCheck=\"true\"", true }, { "updateCheck=\"yes\"", true },
        { "updateCheck=\" 1\"", true },    { "updateCheck=\"0\"", false },   { "updateCheck=\"false\"", false },
        { "updateCheck=\"no\"", false },   { "updateCheck=\"\"", false },    { "", true }, // absent: on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attribute);
        VantaroAudioProcessor p;
        p.updateCheckEnabled.store (! c.expected);
        restore (p, blockFromXml (juce::String ("<PARAMETERS ") + c.attribute + "/>"));
        EXPECT_EQ (p.updateCheckEnabled.load(), c.expected);
    }
}

TEST (PluginState, AbsentMaskClearsEveryConnectionAndLowerCaseRootIsAccepted)
{
    VantaroAudioProcessor p;
    p.patchRoutingMask.store (0xFFFF);
    restore (p, blockFromXml ("<parameters><PARAM id=\"glide\" value=\"4\"/></parameters>"));
    EXPECT_EQ (p.patchRoutingMask.load(), 0u);
    EXPECT_FLOAT_EQ (rawValue (p, "glide"), 4.0f);
}

TEST (PluginState, MaskTextWithoutDigitsGivesZeroAndLeadingDigitsCount)
{
    struct Case { const char* text; std::uint64_t mask; };
    const Case cases[] = { { "abc", 0 }, { "  42xyz", 42 }, { "-2", ~std::uint64_t { 0 } - 1 }, { "", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        VantaroAudioProcessor p;
        p.patchRoutingMask.store (7);
        restore (p, blockFromXml (juce::String ("<PARAMETERS patchRoutingMask=\"") + c.text + "\"/>"));
        EXPECT_EQ (p.patchRoutingMask.load(), c.mask);
    }
}

TEST (PluginState, MalformedBlocksChangeNothingAndNeverCrash)
{
    const auto valid = [] {
        VantaroAudioProcessor p;
        return saveState (p);
    }();

    auto withLength = [&valid] (std::int32_t length) {
        auto b = valid;
        std::memcpy (static_cast<char*> (b.getData()) + 4, &length, 4);
        return b;
    };
    auto truncated = [&valid] (size_t size) { return juce::MemoryBlock (valid.getData(), size); };

    struct Case { const char* what; juce::MemoryBlock block; };
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", truncated (8) },
        { "zero length field", withLength (0) },
        { "negative length field", withLength (-5) },
        { "other magic", [&valid] { auto b = valid; static_cast<char*> (b.getData())[0] = 'X'; return b; }() },
        { "not XML", blockFromXml ("this is no xml at all") },
        { "other root", blockFromXml ("<PATCH patchRoutingMask=\"1\"><PARAM id=\"glide\" value=\"9\"/></PATCH>") },
        { "half of the XML", truncated (valid.getSize() / 2) },
        { "random bytes", [] { juce::MemoryBlock b (300); juce::Random r (7); r.fillBitsRandomly (b.getData(), b.getSize()); return b; }() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VantaroAudioProcessor p;
        setPlain (p, "glide", 3.0f);
        p.patchRoutingMask.store (77);
        p.updateCheckEnabled.store (false);
        const auto before = saveState (p);

        restore (p, c.block);

        EXPECT_EQ (saveState (p), before);
        EXPECT_EQ (p.patchRoutingMask.load(), 77u);
        EXPECT_FALSE (p.updateCheckEnabled.load());
    }

    // A length field past the end is cut to the bytes present; the XML stays whole, so it restores.
    VantaroAudioProcessor p;
    restore (p, withLength (1 << 30));
    EXPECT_EQ (saveState (p), valid);

    VantaroAudioProcessor nullData;
    nullData.setStateInformation (nullptr, 100);
    EXPECT_EQ (saveState (nullData), valid);
}

TEST (PluginState, NonFiniteStoredValuesLeaveTheParameterAtItsDefault)
{
    for (const char* text : { "nan", "NaN", "inf", "-inf", "1e300", "-1e999" })
    {
        SCOPED_TRACE (text);
        VantaroAudioProcessor p;
        setPlain (p, "filterCutoff", 500.0f);
        restore (p, blockFromXml (juce::String ("<PARAMETERS><PARAM id=\"filterCutoff\" value=\"") + text
                                  + "\"/><PARAM id=\"glide\" value=\"2\"/></PARAMETERS>"));
        const float cutoff = rawValue (p, "filterCutoff");
        EXPECT_TRUE (std::isfinite (cutoff));
        EXPECT_FLOAT_EQ (cutoff, 20000.0f);
        EXPECT_FLOAT_EQ (rawValue (p, "glide"), 2.0f);
    }
}

TEST (PluginState, RandomlyMutatedBlocksLeaveTheProcessorWorking)
{
    VantaroAudioProcessor reference;
    reference.patchRoutingMask.store (patchBit (kPatchVel, kPatchMod3));
    const auto valid = saveState (reference);

    juce::Random random (20261221);
    VantaroAudioProcessor p;
    p.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;

    for (int round = 0; round < 400; ++round)
    {
        auto block = valid;
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        const int flips = 1 + random.nextInt (12);
        for (int f = 0; f < flips; ++f)
            bytes[random.nextInt ((int) block.getSize())] = (juce::uint8) random.nextInt (256);
        if (random.nextBool())
            block.setSize ((size_t) random.nextInt ((int) block.getSize()));

        p.setStateInformation (block.getData(), (int) block.getSize());

        for (auto* param : p.getParameters())
            ASSERT_TRUE (std::isfinite (param->getValue())) << "round " << round;
        p.processBlock (buffer, midi);
    }

    // Still a working processor: a valid block restores exactly.
    p.setStateInformation (valid.getData(), (int) valid.getSize());
    EXPECT_EQ (saveState (p), valid);
}
