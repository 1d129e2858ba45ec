/*
 * Pins down the numbers behind the patch bay: which index or slot each jack name stands for, which
 * bit a connection takes, and how a 64-bit mask unfolds into a routing table. Names lead to a
 * source index and a destination slot, the pair gives one bit, and the mask of such bits gives the
 * table of routes. Since masks are saved with the plugin's state, a changed index or slot would
 * rewire saved patches.
 */
#include <gtest/gtest.h>

#include "PatchBay.h"

namespace
{
// An index or slot of -1 goes with a false flag and is never compared.
struct NameCase { const char* name; bool isSource; int index; bool isDestination; int slot; };

// Several destination names share a slot: LPF_IN and HPF_IN mean the same as MOD3, and VCA_IN the
// same as MOD4.
const NameCase kNameCases[] = {
    { "LFO1_OUT", true, 0, false, -1 }, { "LFO2_OUT", true, 1, false, -1 }, { "ENV_OUT", true, 2, false, -1 },
    { "EG_OUT", true, 3, false, -1 },   { "OSC1", true, 4, false, -1 },     { "OSC2", true, 5, false, -1 },
    { "SUB", true, 6, false, -1 },      { "NOISE", true, 7, false, -1 },    { "GATE", true, 8, false, -1 },
    { "TRIG", true, 9, false, -1 },     { "VEL", true, 10, false, -1 },     { "KYBD", true, 11, false, -1 },
    { "PITCH1", false, -1, true, 0 },   { "PITCH2", false, -1, true, 1 },   { "MOD3", false, -1, true, 2 },
    { "LPF_IN", false, -1, true, 2 },   { "HPF_IN", false, -1, true, 2 },   { "MOD4", false, -1, true, 3 },
    { "VCA_IN", false, -1, true, 3 },   { "MIX_IN", false, -1, true, 4 },
    // Near misses are in no table: names match exactly, with case, without trimming.
    { "osc1", false, -1, false, -1 },   { "OSC1 ", false, -1, false, -1 },  { " OSC1", false, -1, false, -1 },
    { "", false, -1, false, -1 },       { "lpf_in", false, -1, false, -1 }, { "MOD5", false, -1, false, -1 },
};
} // namespace

TEST (PatchBayEncoding, NamesResolveToTheirIndicesAndSlotsExactly)
{
    for (const auto& c : kNameCases)
    {
        // 99 lies outside both tables, so a lookup that writes on a miss is noticed.
        int index = 99, slot = 99;
        EXPECT_EQ (patchSourceFromName (c.name, index), c.isSource) << c.name;
        EXPECT_EQ (index, c.isSource ? c.index : 99) << c.name << ": a miss leaves the index untouched";
        EXPECT_EQ (patchDestinationFromName (c.name, slot), c.isDestination) << c.name;
        EXPECT_EQ (slot, c.isDestination ? c.slot : 99) << c.name;
    }
}

TEST (PatchBayEncoding, ReverseLookupsGiveCanonicalNamesAndNullOutsideTheTables)
{
    EXPECT_STREQ (patchSourceName (0), "LFO1_OUT");
    EXPECT_STREQ (patchSourceName (11), "KYBD");
    EXPECT_EQ (patchSourceName (12), nullptr);
    EXPECT_EQ (patchSourceName (-1), nullptr);
    // Slot 2 answers to three names; the reverse lookup has to settle on one of them.
    EXPECT_STREQ (patchDestinationName (2), "MOD3");
    EXPECT_STREQ (patchDestinationName (3), "MOD4");
    EXPECT_EQ (patchDestinationName (5), nullptr);
    EXPECT_EQ (patchDestinationName (-1), nullptr);
}

TEST (PatchBayEncoding, BitsAreSourceMajorAndComputedIn64Bits)
{
    // The bit number is source x 5 + destination: ENV_OUT to MOD4 is 2 x 5 + 3 = 13, so 8192, and
    // KYBD to MIX_IN is 11 x 5 + 4 = 59, beyond a 32-bit shift.
    EXPECT_EQ (patchBit (kPatchLfo1Out, kPatchPitch1), 1u);
    EXPECT_EQ (patchBit (kPatchEnvOut, kPatchMod4), 8192u);
    EXPECT_EQ (patchBit (kPatchKybd, kPatchMixIn), std::uint64_t { 1 } << 59);
    EXPECT_EQ (patchBit (kPatchLfo1Out, kPatchPitch1) | patchBit (kPatchLfo2Out, kPatchPitch1), 33u);
}

TEST (PatchBayEncoding, RoutingTableIgnoresTheFourHighBits)
{
    // 12 sources x 5 destinations use bits 0 to 59, so a mask of all ones sets 60 routes.
    const auto routing = PatchRouting::fromMask (~std::uint64_t { 0 });
    int set = 0;
    for (auto& row : routing.routes)
        for (bool b : row)
            set += b ? 1 : 0;
    EXPECT_EQ (set, 60);

    // Only bits 60 to 63 are set here; none may spill into a route.
    const auto high = PatchRouting::fromMask (std::uint64_t { 0xF } << 60);
    for (auto& row : high.routes)
        for (bool b : row)
            EXPECT_FALSE (b);
}
