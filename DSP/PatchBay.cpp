/*
 * Converts between patch-point names and the indices that select a routing-mask bit, scanning the
 * header's tables for a name and indexing them directly for a number.
 */
#include "PatchBay.h"

bool patchSourceFromName (const juce::String& name, int& index)
{
    for (int i = 0; i < kNumPatchSources; ++i)
    {
        if (name == kPatchSourceNames[i])
        {
            index = i;
            return true;
        }
    }
    return false;
}

bool patchDestinationFromName (const juce::String& name, int& slot)
{
    // Several names can share a slot, so a round trip may change the name: "LPF_IN" gives slot 2,
    // which patchDestinationName returns as "MOD3".
    for (const auto& alias : kPatchDestinationAliases)
    {
        if (name == alias.name)
        {
            slot = alias.slot;
            return true;
        }
    }
    return false;
}

const char* patchSourceName (int index)
{
    // One comparison covers both ends: -1 wraps to 4294967295, which is not below 12.
    return static_cast<unsigned> (index) < static_cast<unsigned> (kNumPatchSources) ? kPatchSourceNames[index] : nullptr;
}

const char* patchDestinationName (int slot)
{
    return static_cast<unsigned> (slot) < static_cast<unsigned> (kNumPatchDestinations) ? kPatchDestinationNames[slot] : nullptr;
}
