// Restoring state blocks from outside: hostile blocks return promptly in bounded memory and carry nothing into
// the next save; states saved by an earlier build restore value for value; and what plays after a restore
// depends on the block alone, to the bit.

#include <gtest/gtest.h>

#include "HostileStateBlocks.h"
#include "StateBlocks.h"

#include <cmath>

using namespace stateblocks;

namespace
{
// A restored state saves as a new processor does: the root with its two attributes and one child per
// parameter with its ID and value, nothing else the block held.
void expectSavedInTheProcessorsOwnShape (VantaroAudioProcessor& p, const juce::String& what)
{
    const auto xml = juce::parseXML (xmlTextOf (saveState (p)));
    ASSERT_NE (xml, nullptr) << what;
    EXPECT_EQ (xml->getTagName(), "PARAMETERS") << what;
    EXPECT_EQ (xml->getNumAttributes(), 2) << what;
    EXPECT_EQ (xml->getNumChildElements(), vant::kNumParameters) << what;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM") << what;
        EXPECT_EQ (child->getNumAttributes(), 2) << what;
    }
}

// The values after restoring the block onto each of the processors, which must all agree to the bit.
void expectTheSameWhateverPlayedBefore (const juce::MemoryBlock& block, std::vector<std::unique_ptr<VantaroAudioProcessor>>& priors,
                                        const juce::String& what)
{
    std::vector<std::uint32_t> first;
    for (size_t i = 0; i < priors.size(); ++i)
    {
        auto& p = *priors[i];
        restore (p, block);
        if (i == 0)
            first = playedBits (p);
        else
            EXPECT_EQ (playedBits (p), first) << what << ", onto processor " << i;
    }

    // Its own saved bytes play the same again.
    VantaroAudioProcessor again;
    restore (again, saveState (*priors.front()));
    EXPECT_EQ (playedBits (again), first) << what << ", its saved bytes";
}

// Processors that played different things: a new one, each saved state, every value moved by a host.
std::vector<std::unique_ptr<VantaroAudioProcessor>> processorsThatPlayedDifferentThings()
{
    std::vector<std::unique_ptr<VantaroAudioProcessor>> priors;
    priors.push_back (std::make_unique<VantaroAudioProcessor>());
    for (const auto& state : savedStates())
    {
        priors.push_back (std::make_unique<VantaroAudioProcessor>());
        restore (*priors.back(), state.block());
    }
    for (const float normalised : { 0.0f, 1.0f, 0.5f })
    {
        priors.push_back (std::make_unique<VantaroAudioProcessor>());
        for (auto* param : priors.back()->getParameters())
            param->setValueNotifyingHost (normalised);
    }
    return priors;
}
} // namespace

TEST (StateRestore, HostileBlocksRestoreAndSavePromptlyInBoundedMemory)
{
    const auto fresh = saveState (*std::make_unique<VantaroAudioProcessor>());
    Deadline deadline (kCallBound);

    for (const auto& c : hostileStateTexts())
    {
        SCOPED_TRACE (c.what);
        const auto block = blockFromBytes (c.text);
        VantaroAudioProcessor p;
        setPlain (p, "glide", 3.0f);
        p.patchRoutingMask.store (77);
        const auto before = playedBits (p);

        juce::MemoryBlock saved;
        const auto growth = peakMemoryGrowth ([&] {
            deadline.run (c.what, [&] { restore (p, block); });
            deadline.run (juce::String (c.what) + ", saving", [&] { saved = saveState (p); });
        });

        EXPECT_EQ (rawValue (p, "glide"), c.restoresGlide ? 2.0f : 3.0f);
        if (! c.restoresGlide)
            EXPECT_EQ (playedBits (p), before);
        EXPECT_EQ (p.patchRoutingMask.load(), c.restoresGlide ? 0u : 77u);
        EXPECT_LE (saved.getSize(), fresh.getSize() + 1024);
        expectSavedInTheProcessorsOwnShape (p, c.what);
        // A few times the block, and room for the program's own pages.
        EXPECT_GE (growth, 0) << "the peak of resident memory could not be reset";
        if (growth >= 0)
            EXPECT_LE (growth, 4 * (long long) block.getSize() + (32 << 20)) << "peak memory grew by " << growth << " bytes";
    }
}

TEST (StateRestore, StatesSavedByAnEarlierBuildRestoreValueForValue)
{
    const auto states = savedStates();
    ASSERT_GE (states.size(), 9u);
    auto priors = processorsThatPlayedDifferentThings();

    for (const auto& state : states)
    {
        SCOPED_TRACE (state.name);
        for (auto& prior : priors)
        {
            restore (*prior, state.block());
            EXPECT_EQ (playedBits (*prior), state.plays);
            EXPECT_EQ (prior->patchRoutingMask.load(), state.mask);
            EXPECT_EQ (prior->updateCheckEnabled.load(), state.updateCheck);
        }

        // From the first restore on, saving and restoring again changes nothing.
        const auto saved = saveState (*priors.front());
        VantaroAudioProcessor again;
        restore (again, saved);
        EXPECT_EQ (playedBits (again), state.plays);
        EXPECT_EQ (saveState (again), saved);
    }
}

// Each parameter is set from the block's value itself, never left at a value that only compares as nearly
// equal, so neither what played before nor a round through the saved bytes moves it by a float step.
TEST (StateRestore, WhatPlaysAfterARestoreIsTheSameWhateverPlayedBefore)
{
    auto priors = processorsThatPlayedDifferentThings();

    for (const auto& state : savedStates())
        expectTheSameWhateverPlayedBefore (state.block(), priors, state.name);

    struct Case { const char* what; const char* xml; };
    const Case cases[] = {
        { "a value the parameter snaps", R"(<PARAMETERS k="1"><M id="distFilterFreq" value="1999.9"/></PARAMETERS>)" },
        { "values a float step beside the defaults",
          R"(<PARAMETERS><PARAM id="eqLowFreq" value="120.000008"/><PARAM id="chorusRate" value="0.99999994"/><PARAM id="flangerRate" value="0.249999985"/><PARAM id="reverbDecay" value="1.72000015"/><PARAM id="lfo1Rate" value="2.00000024"/><PARAM id="lfo2Rate" value="4.00000048"/></PARAMETERS>)" },
        { "no parameter named", "<PARAMETERS/>" },
    };
    for (const auto& c : cases)
        expectTheSameWhateverPlayedBefore (blockFromXml (c.xml), priors, c.what);
}

// A new processor plays what restoring its own saved state plays.
TEST (StateRestore, ANewProcessorsStateRestoresToTheSameValues)
{
    VantaroAudioProcessor fresh, restored;
    setPlain (restored, "distFilterFreq", 5000.0f);
    restore (restored, saveState (fresh));
    EXPECT_EQ (playedBits (restored), playedBits (fresh));
    EXPECT_EQ (saveState (restored), saveState (fresh));
}

// Between two saves a host may move a parameter away and back to within a float step of where it was; the
// parameter tree then keeps the earlier value, but the save says what plays.
TEST (StateRestore, ASavedStateRestoresToTheValuesThatPlayed)
{
    VantaroAudioProcessor p;
    saveState (p);
    for (auto* param : p.getParameters())
    {
        const float was = param->getValue();
        param->setValueNotifyingHost (was < 0.5f ? 1.0f : 0.0f);
        param->setValueNotifyingHost (std::nextafter (std::nextafter (was, 2.0f), 2.0f));
    }

    VantaroAudioProcessor restored;
    restore (restored, saveState (p));
    EXPECT_EQ (playedBits (restored), playedBits (p));
}
