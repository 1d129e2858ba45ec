/*
 * Saves a processor's state to a block, restores blocks into processors and compares the results
 * byte for byte or value for value. A block is the four bytes VC2!, a 32-bit length, the XML text
 * and a closing zero byte. The tests run from that layout and the root's two extra attributes, the
 * patch mask and the update check, to refused blocks, odd number texts and random damage. A
 * refused block changes nothing, while an accepted one sets the whole state, with defaults for
 * what it leaves out. expectSavedAsPlayed ties a restore to the save that follows it and serves
 * the later tests.
 */
#include <gtest/gtest.h>

#include "StateBlocks.h"

#include <cmath>
#include <cstring>
#include <map>

using namespace stateblocks;

namespace
{
// What a restore left playing must be what its next save writes: each parameter's value in the save is the
// number it plays, and the save loaded into another processor plays the same again, to the bit.
void expectSavedAsPlayed (VantaroAudioProcessor& restored, VantaroAudioProcessor& other, const juce::String& what)
{
    const auto saved = saveState (restored);
    const auto xml = juce::parseXML (xmlTextOf (saved));
    // A failed assertion here leaves only this helper, not the test that called it, so a loop that
    // must stop on it has to ask HasFailure itself.
    ASSERT_NE (xml, nullptr) << what;
    std::map<juce::String, juce::String> savedText;
    // A child without a value is entered as "(none)", and a parameter with no child at all reads
    // back as an empty text; neither can equal the number text expected below. If an id occurred
    // twice, the later child would win.
    for (auto* child : xml->getChildIterator())
        savedText[child->getStringAttribute ("id")] = child->getStringAttribute ("value", "(none)");

    // The other processor may still hold values from an earlier call, so this restore has to
    // replace all of them for the comparisons to hold.
    restore (other, saved);
    for (int i = 0; i < vant::kNumParameters; ++i)
    {
        const auto* id = vant::kParameterCatalogue[i].id;
        // Widening the float to double keeps it exact, so the text made from it is the one a saved
        // tree holding that same number gives. The two processors' floats are compared with
        // EXPECT_EQ, which allows no rounding difference.
        const float played = rawValue (restored, id);
        EXPECT_EQ (savedText[id], juce::var ((double) played).toString()) << id << ", " << what;
        EXPECT_EQ (rawValue (other, id), played) << id << ", " << what;
    }
    EXPECT_EQ (other.patchRoutingMask.load(), restored.patchRoutingMask.load()) << what;
    EXPECT_EQ (other.updateCheckEnabled.load(), restored.updateCheckEnabled.load()) << what;
}
} // namespace

TEST (PluginState, BlockHasMagicLengthSingleLineXmlAndTrailingZero)
{
    VantaroAudioProcessor p;
    const auto block = saveState (p);
    // Nine bytes are the frame alone: four of magic, four of length, one closing zero. Without
    // this check a shorter block would make the unsigned size minus 9 wrap round, and the reads
    // below would run past its end.
    ASSERT_GT (block.getSize(), 9u);

    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    std::uint32_t length = 0;
    // The field is copied out rather than read through a cast pointer, which would need aligned
    // memory. It counts the XML bytes without the closing zero, so a block of 1009 bytes holds the
    // length 1000.
    std::memcpy (&length, bytes + 4, 4);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = xmlTextOf (block);
    // A single space stands between the XML declaration and the root, where a formatted document
    // would have a line break.
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS"));
    EXPECT_FALSE (xml.containsChar ('\n'));
    EXPECT_FALSE (xml.containsChar ('\r'));
    EXPECT_TRUE (xml.contains ("patchRoutingMask=\"0\""));
    EXPECT_TRUE (xml.contains ("updateCheck=\"1\""));

    const auto parsed = juce::parseXML (xml);
    ASSERT_NE (parsed, nullptr);
    // The count is a literal, not kNumParameters, so a change in how many children are saved fails
    // here and has to be confirmed by hand.
    EXPECT_EQ (parsed->getNumChildElements(), 122);
}

TEST (PluginState, SavingReplacesTheDestinationsEarlierContent)
{
    VantaroAudioProcessor p;
    // The 35 bytes are the text without its terminating zero. They have to be gone after the save,
    // not merely followed by it; the comparison with a fresh save also catches leftovers at the
    // end.
    juce::MemoryBlock block ("garbage that must not stay in front", 35);
    p.getStateInformation (block);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    EXPECT_EQ (block, saveState (p));
}

TEST (PluginState, PatchMaskIsWrittenAsSignedDecimalAndReadBackWhole)
{
    struct Case { std::uint64_t mask; const char* text; };
    // The mask is unsigned in memory but signed in the text, so a set top bit shows as a minus
    // sign: all 64 bits set are written as -1. 33 is 1 + 32, that is bits 0 and 5; bit 59 alone is
    // still a positive number.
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
        // The starting mask differs from each case's, so a restore that left it alone would fail,
        // the zero case included.
        target.patchRoutingMask.store (12345);
        restore (target, block);
        EXPECT_EQ (target.patchRoutingMask.load(), c.mask);
    }
}

TEST (PluginState, SaveLoadSaveIsByteIdentical)
{
    VantaroAudioProcessor source;
    // The values set here reach the block as plain numbers, and the switch and mask as root
    // attributes. Byte equality after the round trip covers everything else the block holds, and
    // the value checks after it rule out that both saves agree on the wrong numbers.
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
    // The whole attribute is part of the case, name included, so that a root without it can be
    // tested by the same loop.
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
        // Starting from the opposite of the expected value means that each case passes only if the
        // restore writes the switch.
        p.updateCheckEnabled.store (! c.expected);
        restore (p, blockFromXml (juce::String ("<PARAMETERS ") + c.attribute + "/>"));
        EXPECT_EQ (p.updateCheckEnabled.load(), c.expected);
    }
}

TEST (PluginState, AbsentMaskClearsEveryConnectionAndLowerCaseRootIsAccepted)
{
    VantaroAudioProcessor p;
    // Sixteen bits are set beforehand. The block names no mask, and a restore replaces the state
    // instead of merging into it, so none of them may remain.
    p.patchRoutingMask.store (0xFFFF);
    restore (p, blockFromXml ("<parameters><PARAM id=\"glide\" value=\"4\"/></parameters>"));
    EXPECT_EQ (p.patchRoutingMask.load(), 0u);
    EXPECT_FLOAT_EQ (rawValue (p, "glide"), 4.0f);
}

TEST (PluginState, MaskTextWithoutDigitsGivesZeroAndLeadingDigitsCount)
{
    struct Case { const char* text; std::uint64_t mask; };
    // Reading skips leading blanks, takes a sign and stops at the first character that is no
    // digit: "  42xyz" gives 42. "-2" is taken as signed and stored in 64 unsigned bits, which is
    // all ones except bit 0.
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
    // The save of an untouched processor serves as raw material for the damaged blocks and, at the
    // end, as the picture of the default state.
    const auto valid = [] {
        VantaroAudioProcessor p;
        return saveState (p);
    }();

    // Only the four length bytes after the magic are overwritten, in a copy; the text and the
    // block's real size stay as they were.
    auto withLength = [&valid] (std::int32_t length) {
        auto b = valid;
        std::memcpy (static_cast<char*> (b.getData()) + 4, &length, 4);
        return b;
    };
    // The size must not exceed that of the valid block, since this many bytes are copied from it.
    // Eight bytes leave the magic and the length with no text behind them.
    auto truncated = [&valid] (size_t size) { return juce::MemoryBlock (valid.getData(), size); };

    struct Case { const char* what; juce::MemoryBlock block; };
    // Several cases are readable up to the damage, or carry a mask or a glide of their own, so a
    // restore that applied values while still checking would be caught. In the half block the
    // length field still announces the full text. The random bytes come from a fixed seed and are
    // the same in each run.
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", truncated (8) },
        { "zero length field", withLength (0) },
        { "negative length field", withLength (-5) },
        { "other magic", [&valid] { auto b = valid; static_cast<char*> (b.getData())[0] = 'X'; return b; }() },
        { "not XML", blockFromXml ("this is no xml at all") },
        { "other root", blockFromXml ("<PATCH patchRoutingMask=\"1\"><PARAM id=\"glide\" value=\"9\"/></PATCH>") },
        { "a repeated attribute", blockFromXml (R"(<PARAMETERS><PARAM id="glide" value="1" value="4"/></PARAMETERS>)") },
        { "a repeated id", blockFromXml (R"(<PARAMETERS><PARAM id="glide" id="osc1Octave" value="1"/></PARAMETERS>)") },
        { "a control character in a value", blockFromXml ("<PARAMETERS><PARAM id=\"glide\" value=\"3\x01\"/></PARAMETERS>") },
        { "half of the XML", truncated (valid.getSize() / 2) },
        { "random bytes", [] { juce::MemoryBlock b (300); juce::Random r (7); r.fillBitsRandomly (b.getData(), b.getSize()); return b; }() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VantaroAudioProcessor p;
        // None of these three is the default, so both a partial load and a fall back to defaults
        // would show in the comparison with the earlier save.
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
    // The size claims 100 bytes where there is no memory at all; the pointer has to be checked
    // before the size is believed. The state stays the default one, hence equal to the first save.
    nullData.setStateInformation (nullptr, 100);
    EXPECT_EQ (saveState (nullData), valid);
}

TEST (PluginState, NonFiniteStoredValuesLeaveTheParameterAtItsDefault)
{
    // "1e300" is finite as a double and overflows only when narrowed to float, while "-1e999" is
    // already too large for a double. A check made before the narrowing alone would let the first
    // through.
    for (const char* text : { "nan", "NaN", "inf", "-inf", "1e300", "-1e999" })
    {
        SCOPED_TRACE (text);
        VantaroAudioProcessor p;
        // 500 is neither the default nor the stored text, so ending at 20000 shows that the
        // default was applied rather than the old value kept. The glide of 2 shows that one bad
        // number does not refuse the rest of the block.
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
    // One processor takes all 400 rounds, so whatever a damaged block leaves behind is carried
    // into the next round and into the audio code.
    VantaroAudioProcessor p;
    p.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;

    for (int round = 0; round < 400; ++round)
    {
        auto block = valid;
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        // One to twelve bytes are overwritten anywhere in the block, magic and length included. A
        // byte may be hit twice or get its old value again, so a round can leave the block nearly
        // or wholly valid.
        const int flips = 1 + random.nextInt (12);
        for (int f = 0; f < flips; ++f)
            bytes[random.nextInt ((int) block.getSize())] = (juce::uint8) random.nextInt (256);
        // The new size is drawn from 0 up to one less than the present one, so a cut drops at
        // least one byte and may leave nothing.
        if (random.nextBool())
            block.setSize ((size_t) random.nextInt ((int) block.getSize()));

        p.setStateInformation (block.getData(), (int) block.getSize());

        for (auto* param : p.getParameters())
            ASSERT_TRUE (std::isfinite (param->getValue())) << "round " << round;
        // Running a block makes the engine use the restored values, which checking the parameters
        // alone would not do.
        p.processBlock (buffer, midi);
    }

    // Still a working processor: a valid block restores exactly.
    p.setStateInformation (valid.getData(), (int) valid.getSize());
    EXPECT_EQ (saveState (p), valid);
}

// Blocks that made JUCE's XML parser loop for ever, overflow the stack or read past the end of the text, or
// that took seconds to restore and minutes to save: each now restores and saves promptly, and what it
// restores plays as it saves.
TEST (PluginState, BlocksThatHungCrashedOrStalledRestoreAndSavePromptly)
{
    const std::string glideChild = "<PARAM id=\"glide\" value=\"2\"/>";
    // Each repetition is 11 bytes, which makes a value of about 1.1 MB in which two entities have
    // to be decoded 100000 times.
    const auto longValue = blockFromBytes ("<PARAMETERS a=\"" + repeated ("x&amp;y&lt;", 100000) + "\">" + glideChild + "</PARAMETERS>");

    // restoresGlide tells an accepted block, which sets glide to 2, from a refused one, which must
    // leave the 3 set before.
    struct Case { const char* what; juce::MemoryBlock block; bool restoresGlide; };
    const Case cases[] = {
        { "a processing instruction, then text inside an element", blockFromXml ("<?\?><P p=\"\"><?\?>A"), false },
        { "a processing instruction and text among the children",
          blockFromXml ("<PARAMETERS><PARAM id=\"glide\" value=\"2\"/><?note?> x</PARAMETERS>"), true },
        { "elements nested 30000 deep", blockFromBytes ("<PARAMETERS>" + repeated ("<a>", 30000)), false },
        { "nesting closed again after 30000 levels",
          blockFromBytes ("<PARAMETERS>" + glideChild + repeated ("<a>", 30000) + repeated ("</a>", 30000) + "</PARAMETERS>"), false },
        { "a DTD entity that names itself",
          blockFromXml ("<!DOCTYPE x [x y <!ENTITY e \"abc&e;\">]><PARAMETERS a=\"&e;\"><PARAM id=\"glide\" value=\"2\"/></PARAMETERS>"), false },
        { "a DTD entity whose markup names itself",
          blockFromXml ("<!DOCTYPE x [x y <!ENTITY e \"<b>&e;</b>\">]><PARAMETERS>&e;<PARAM id=\"glide\" value=\"2\"/></PARAMETERS>"), false },
        { "text that is not UTF-8, cut off inside a value", blockFromBytes ("<PARAMETERS><PARAM id=\"glide\" value=\"2\xf9"), false },
        { "a first byte announcing three more, followed by markup",
          blockFromBytes ("<PARAMETERS><PARAM id=\"glide\" value=\"2\"/></PARAMETERS\xf3RS>"), false },
        { "a stray byte that is not UTF-8 in a value", blockFromBytes ("<PARAMETERS><PARAM id=\"glide\" value=\"2\xff\"/></PARAMETERS>"), false },
        { "1 MB of distinct attribute names", blockFromBytes ("<PARAMETERS" + distinctAttributes (100000) + ">" + glideChild + "</PARAMETERS>"), true },
        { "1 MB of children", blockFromBytes ("<PARAMETERS>" + repeated ("<PARAM id=\"glide\" value=\"1\"/>", 35000) + glideChild + "</PARAMETERS>"), true },
        { "a thousand distinct attribute names", blockFromBytes ("<PARAMETERS" + distinctAttributes (1000) + ">" + glideChild + "</PARAMETERS>"), true },
        { "1 MB of entities in one value", longValue, true },
    };

    Deadline deadline (kCallBound);
    VantaroAudioProcessor other;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VantaroAudioProcessor p;
        setPlain (p, "glide", 3.0f);
        p.patchRoutingMask.store (77);
        const auto before = playedValues (p);

        deadline.run (c.what, [&] { restore (p, c.block); });

        EXPECT_FLOAT_EQ (rawValue (p, "glide"), c.restoresGlide ? 2.0f : 3.0f);
        // An accepted block without a mask attribute clears the mask, so the 77 can be expected
        // only where the block was refused.
        if (! c.restoresGlide)
        {
            EXPECT_EQ (playedValues (p), before);
            EXPECT_EQ (p.patchRoutingMask.load(), 77u);
        }
        // The timed call covers saving this processor, parsing that save and restoring it into the
        // other one, not the save alone.
        deadline.run (juce::String (c.what) + ", saving", [&] { expectSavedAsPlayed (p, other, c.what); });
    }

    // The long value of entities is read, but the root carries nothing of it into the next save.
    VantaroAudioProcessor p;
    restore (p, longValue);
    const auto root = juce::parseXML (xmlTextOf (saveState (p)));
    ASSERT_NE (root, nullptr);
    EXPECT_FALSE (root->hasAttribute ("a"));
}

// One value per parameter is taken from a restored block, read once by the rule JUCE uses for a number (the
// number that leads the text), and the tree then holds that number as the parameter plays it; a text with no
// number, or one that is not finite, gives the default. Each case restores into a processor whose state has
// been saved once already, as hosts do: on saving, JUCE then rewrites only the values that changed since.
TEST (PluginState, RestoredValuesAreSavedAsTheNumberInEffect)
{
    struct Case { const char* what; const char* param; float expected; };
    // The expected numbers come after the parameter's own range and steps have been applied: 99999
    // is cut to glide's upper end of 10, 0.7 snaps to voice mode 1 and 0.9 to an arpOn of 1. The
    // order of the attributes and the name of the element make no difference, as the last two
    // cases show.
    const Case cases[] = {
        { R"(<PARAM id="glide" value="2.5abc"/>)", "glide", 2.5f },
        { R"(<PARAM id="glide" value="  4"/>)", "glide", 4.0f },
        { R"(<PARAM id="glide" value="1e0"/>)", "glide", 1.0f },
        { R"(<PARAM id="glide" value="abc"/>)", "glide", 0.0f },
        { R"(<PARAM id="glide" value=""/>)", "glide", 0.0f },
        { R"(<PARAM id="glide" value="-"/>)", "glide", 0.0f },
        { R"(<PARAM id="glide" value="99999"/>)", "glide", 10.0f },
        { R"(<PARAM id="glide" value="10.000001"/>)", "glide", 10.0f },
        { R"(<PARAM id="filterCutoff" value="abc"/>)", "filterCutoff", 20000.0f },
        { R"(<PARAM id="filterCutoff" value="500Hz"/>)", "filterCutoff", 500.0f },
        { R"(<PARAM id="voiceMode" value="0.7"/>)", "voiceMode", 1.0f },
        { R"(<PARAM id="voiceMode" value="x"/>)", "voiceMode", 2.0f },
        { R"(<PARAM id="arpOn" value="0.9"/>)", "arpOn", 1.0f },
        { R"(<PARAM value="5" id="glide"/>)", "glide", 5.0f },
        { R"(<OTHER id="glide" value="1.5x"/>)", "glide", 1.5f },
    };

    VantaroAudioProcessor other;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VantaroAudioProcessor p;
        // Several starting values equal what a case expects, such as glide 10 for the text "99999"
        // or voice mode 1 for "0.7". The parameter then does not change, JUCE has nothing to
        // rewrite, and the save would still carry the odd text if the restore had not put the
        // number into the tree.
        setPlain (p, "glide", 10.0f);
        setPlain (p, "filterCutoff", 20000.0f);
        setPlain (p, "voiceMode", 1.0f);
        setPlain (p, "arpOn", 1.0f);
        setPlain (p, "osc1Octave", 2.0f);
        // The returned block is dropped; the call is made because saving writes the values set
        // above into the tree.
        saveState (p);

        restore (p, blockFromXml (juce::String ("<PARAMETERS>") + c.what + "</PARAMETERS>"));

        EXPECT_FLOAT_EQ (rawValue (p, c.param), c.expected);
        const auto xml = juce::parseXML (xmlTextOf (saveState (p)));
        ASSERT_NE (xml, nullptr);
        int children = 0;
        for (auto* child : xml->getChildIterator())
        {
            if (child->getStringAttribute ("id") != c.param)
                continue;
            ++children;
            // Exactly an id and a value, in exactly one child: nothing else from the restored
            // element may travel on into later saves.
            EXPECT_EQ (child->getNumAttributes(), 2);
            EXPECT_EQ (child->getStringAttribute ("value"), juce::var ((double) c.expected).toString());
        }
        EXPECT_EQ (children, 1);
        expectSavedAsPlayed (p, other, c.what);
    }
}

// A parameter the block leaves out takes its default, and the next save says so.
TEST (PluginState, AParameterTheBlockLeavesOutTakesItsDefaultAndSavesIt)
{
    VantaroAudioProcessor p, other;
    setPlain (p, "filterCutoff", 500.0f);
    // This save puts the 500 into the tree, so a cutoff forgotten by the restore would turn up
    // again in the next one.
    saveState (p);

    restore (p, blockFromXml (R"(<PARAMETERS><PARAM id="glide" value="2"/></PARAMETERS>)"));

    EXPECT_FLOAT_EQ (rawValue (p, "glide"), 2.0f);
    EXPECT_FLOAT_EQ (rawValue (p, "filterCutoff"), 20000.0f);
    expectSavedAsPlayed (p, other, "glide alone");
}

// Real states mutated the way a damaged file is: markup inserted (processing instructions, comments, CDATA,
// entities, tags, quotes), stretches deleted, repeated or cut off, bytes changed. Every restore returns
// promptly and leaves a processor that plays what it saves; restoring that save plays the same values and
// saves the same bytes again.
TEST (PluginState, MutatedStatesReturnPromptlyAndSaveWhatTheyPlay)
{
    VantaroAudioProcessor reference;
    setPlain (reference, "filterCutoff", 1234.0f);
    setPlain (reference, "voiceMode", 0.0f);
    setPlain (reference, "glide", 3.0f);
    reference.patchRoutingMask.store (patchBit (kPatchVel, kPatchMod3) | patchBit (kPatchLfo1Out, kPatchPitch1));
    const auto valid = saveState (reference);
    // Skipping the first 8 bytes and leaving out 9 in all takes away magic, length and closing
    // zero. The edits therefore hit the XML text only, unlike the test above that damages whole
    // blocks.
    std::vector<std::string> texts { std::string (static_cast<const char*> (valid.getData()) + 8, valid.getSize() - 9) };
    for (const auto& state : savedStates())
        texts.push_back (state.xml);

    // Most pieces are half of a construct, so that an insertion opens something never closed or
    // closes something never opened. "\xc3\xa9" is one valid UTF-8 character of two bytes, and
    // "\xff" can occur in no UTF-8 text.
    const char* const fragments[] = { "<?", "?>", "<?\?>", "<?x?>", "<!--", "-->", "<![CDATA[", "]]>", "&amp;", "&#",
                                      "&#x", "&lt;", "&", ";", "<", ">", "\"", "'", "=", "/>", "</", "<a>", "</a>", " ",
                                      "A", "\r\n", "\xc3\xa9", "\xff", "value=\"1\" ", "id=\"glide\" ",
                                      "<PARAM id=\"glide\" value=\"x7\"/>", "<!DOCTYPE x [<!ENTITY e \"<b/>\">]>", "&e;" };
    const int numFragments = (int) (sizeof (fragments) / sizeof (fragments[0]));

    Deadline deadline (kCallBound);
    juce::Random random (20270113);
    VantaroAudioProcessor p, other;
    p.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;

    for (int round = 0; round < 1500; ++round)
    {
        // Each round edits a fresh copy and takes the texts in turn, so damage does not pile up in
        // the text; the processors, however, keep their state from round to round.
        auto s = texts[(size_t) round % texts.size()];
        const int edits = 1 + random.nextInt (8);
        for (int e = 0; e < edits; ++e)
        {
            // Positions run from 0 to the size inclusive. That permits appending, keeps erase and
            // substr within what std::string accepts, and gives nextInt a range of at least 1 when
            // earlier edits have emptied the text.
            const auto at = (size_t) random.nextInt ((int) s.size() + 1);
            switch (random.nextInt (5))
            {
                case 0: s.insert (at, fragments[random.nextInt (numFragments)]); break;
                case 1: s.erase (at, (size_t) random.nextInt (40)); break;
                case 2: s.insert (at, s.substr ((size_t) random.nextInt ((int) s.size() + 1), (size_t) random.nextInt (60))); break;
                case 3: if (! s.empty()) s[(size_t) random.nextInt ((int) s.size())] = (char) random.nextInt (256); break;
                default: s.resize (at); break;
            }
        }

        // Base64 carries bytes that would not print, so a failure message holds the exact input
        // needed to repeat the round.
        const auto what = "round " + juce::String (round) + ", text in base64: " + juce::Base64::toBase64 (s.data(), s.size());
        deadline.run (what, [&] { restore (p, blockFromBytes (s)); });

        for (auto* param : p.getParameters())
            ASSERT_TRUE (std::isfinite (param->getValue())) << what;
        if (round % 10 == 0)
            p.processBlock (buffer, midi);
        deadline.run (what + ", saving", [&] { expectSavedAsPlayed (p, other, what); });
        // This relies on expectSavedAsPlayed having just restored p's save into the other
        // processor; the two saves must now agree in each byte.
        EXPECT_EQ (saveState (other), saveState (p)) << what;
        // Expectations do not end the test by themselves. Stopping at the first bad round keeps
        // its message from being buried by up to 1499 more.
        if (HasFailure())
            return;
    }
}
