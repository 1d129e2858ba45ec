#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>

// The patch bay's one encoding: 12 sources, 5 destination slots, one bit of a 64-bit mask per
// (source, slot) pair at source * 5 + slot. The bit layout is part of the saved state: never move an index.

inline constexpr int kNumPatchSources = 12;
inline constexpr int kNumPatchDestinations = 5;

enum PatchSource : int
{
    kPatchLfo1Out, kPatchLfo2Out, kPatchEnvOut, kPatchEgOut, kPatchOsc1, kPatchOsc2,
    kPatchSub, kPatchNoise, kPatchGate, kPatchTrig, kPatchVel, kPatchKybd
};

enum PatchDestination : int
{
    kPatchPitch1, kPatchPitch2, kPatchMod3, kPatchMod4, kPatchMixIn
};

// Source names, by index.
inline constexpr const char* kPatchSourceNames[kNumPatchSources] = {
    "LFO1_OUT", "LFO2_OUT", "ENV_OUT", "EG_OUT", "OSC1", "OSC2",
    "SUB", "NOISE", "GATE", "TRIG", "VEL", "KYBD"
};

// Canonical destination names, by slot.
inline constexpr const char* kPatchDestinationNames[kNumPatchDestinations] = {
    "PITCH1", "PITCH2", "MOD3", "MOD4", "MIX_IN"
};

// Every name the page may send for a destination, with its slot: the canonical names and the three aliases.
struct PatchDestinationAlias { const char* name; int slot; };
inline constexpr PatchDestinationAlias kPatchDestinationAliases[] = {
    { "PITCH1", kPatchPitch1 }, { "PITCH2", kPatchPitch2 },
    { "MOD3", kPatchMod3 }, { "LPF_IN", kPatchMod3 }, { "HPF_IN", kPatchMod3 },
    { "MOD4", kPatchMod4 }, { "VCA_IN", kPatchMod4 },
    { "MIX_IN", kPatchMixIn }
};

inline constexpr int kNumPatchBits = kNumPatchSources * kNumPatchDestinations; // bits 0..59

constexpr int patchBitIndex (int source, int slot) noexcept { return source * kNumPatchDestinations + slot; }
constexpr std::uint64_t patchBit (int source, int slot) noexcept { return std::uint64_t { 1 } << patchBitIndex (source, slot); }

// Exact, case-sensitive lookups; on no match the out-argument is left untouched.
bool patchSourceFromName (const juce::String& name, int& index);
bool patchDestinationFromName (const juce::String& name, int& slot);

// Null outside the tables (the index is tested as unsigned, so negatives are outside too).
const char* patchSourceName (int index);
const char* patchDestinationName (int slot);

// routing[s][d] is set when bit s * 5 + d of the mask is; bits 60..63 are ignored.
struct PatchRouting
{
    bool routes[kNumPatchSources][kNumPatchDestinations] {};

    static PatchRouting fromMask (std::uint64_t mask) noexcept
    {
        PatchRouting r;
        for (int s = 0; s < kNumPatchSources; ++s)
            for (int d = 0; d < kNumPatchDestinations; ++d)
                r.routes[s][d] = (mask & patchBit (s, d)) != 0;
        return r;
    }
};
