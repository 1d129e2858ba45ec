/*
 * Checks the tempo division names and their conversion to seconds against a hand-written table. A
 * choice value is turned into a name, and the name and a tempo into a time, so the tests follow
 * that path with good input, then with unknown names, values outside the table and extreme tempos.
 * One test also compares the processor's choice parameters with the shared list.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "TempoDivisions.h"

#include <cmath>
#include <limits>

namespace
{
// Lengths count quarter notes, so "1/1" is 4 and an eighth triplet a third of one.
struct DivisionCase { int index; const char* name; double beats; };

// The triplets stand last, "1/8t" before "1/4t".
const DivisionCase kDivisions[] = {
    { 0, "1/1", 4.0 }, { 1, "1/2", 2.0 },        { 2, "1/4", 1.0 },        { 3, "1/8", 0.5 },
    { 4, "1/16", 0.25 }, { 5, "1/8t", 1.0 / 3.0 }, { 6, "1/4t", 2.0 / 3.0 },
};
} // namespace

TEST (TempoDivisions, ChoiceIndexGivesTheNameAndItsLengthAtAnyTempo)
{
    // Stops the test before the loop indexes a shorter list; a longer one would hold entries with
    // no expected row here.
    ASSERT_EQ (vant::tempoDivisions.size(), 7);

    for (const auto& c : kDivisions)
    {
        EXPECT_EQ (vant::tempoDivisions[c.index], c.name);
        EXPECT_EQ (vant::tempoDivisionName ((float) c.index), c.name);
        // 5.99 must still give "1/8t"; rounding would move it on to "1/4t".
        EXPECT_EQ (vant::tempoDivisionName ((float) c.index + 0.99f), c.name) << "a choice value is truncated";

        for (double bpm : { 40.0, 90.0, 120.0, 240.0 })
            EXPECT_NEAR (vant::divisionToSeconds (c.name, bpm), 60.0 / bpm * c.beats, 1e-12) << c.name << " at " << bpm;
    }

    EXPECT_DOUBLE_EQ (vant::divisionToSeconds ("1/4", 120.0), 0.5);
    EXPECT_DOUBLE_EQ (vant::divisionToSeconds ("1/1", 120.0), 2.0);
    EXPECT_NEAR (vant::divisionToSeconds ("1/8t", 120.0), 0.1666666666, 1e-9);
}

TEST (TempoDivisions, EveryDivisionChoiceOffersTheDivisionsInTableOrder)
{
    VantaroAudioProcessor p;
    for (const char* id : { "arpDivision", "lfo1Division", "lfo2Division", "delayDivision" })
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter (id));
        // The cast gives null for a missing parameter or one of another type, so the test ends
        // before the dereference.
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->choices, vant::tempoDivisions) << id;
    }
}

TEST (TempoDivisions, AnUnknownNameOrAnIndexOutsideTheTableGivesOneBeat)
{
    // Names are compared exactly, with letter case and without trimming.
    for (const char* name : { "", "1/3", "1/4T", " 1/4", "1/4 ", "1/32", "4" })
        EXPECT_DOUBLE_EQ (vant::divisionToSeconds (name, 100.0), 0.6) << '"' << name << '"';

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 7 is the first value past the last index, 6. NaN, the infinities and 1e10 don't fit an int,
    // so converting them before a range check would be undefined behaviour.
    for (float value : { -1.0f, -1e10f, 7.0f, 7.5f, 1e10f, nan, inf, -inf })
    {
        EXPECT_TRUE (vant::tempoDivisionName (value).isEmpty()) << value;
        EXPECT_DOUBLE_EQ (vant::divisionToSeconds (vant::tempoDivisionName (value), 120.0), 0.5) << value;
    }
}

TEST (TempoDivisions, AnUnusableTempoNeverGivesAZeroOrNonFiniteTime)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 1e-320 is above zero, yet 60 / 1e-320 overflows to infinity, so testing for a positive tempo
    // is not enough.
    for (double bpm : { 0.0, -0.0, -120.0, std::nan (""), inf, -inf, 1e-320, std::numeric_limits<double>::max() })
    {
        for (const auto& c : kDivisions)
        {
            const double seconds = vant::divisionToSeconds (c.name, bpm);
            EXPECT_TRUE (std::isfinite (seconds) && seconds > 0.0) << c.name << " at " << bpm << " gave " << seconds;
            // A subnormal time can be positive and finite while its reciprocal overflows.
            EXPECT_TRUE (std::isfinite (1.0 / seconds)) << c.name << " at " << bpm;
        }
    }
}
