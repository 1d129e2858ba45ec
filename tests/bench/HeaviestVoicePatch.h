#pragma once

// The heaviest voice patch the benchmarks render: both oscillators with 16 unison sub-voices (hard sync, FM and
// ring modulation on), sub and noise, filter with resonance and the pitch envelope. `set` takes (id, raw value).
template <typename SetRaw>
void setHeaviestVoicePatch (SetRaw&& set, float filterCutoff = 3000.0f)
{
    for (auto* id : { "osc1On", "osc2On", "subNoiseOn", "filterOn", "pitchEnvOn", "osc2Sync" })
        set (id, 1.0f);
    set ("osc1Voices", 16.0f);
    set ("osc2Voices", 16.0f);
    set ("osc1Spread", 30.0f);
    set ("osc2Spread", 30.0f);
    set ("mixOsc2", 7.0f);
    set ("mixSub", 5.0f);
    set ("mixNoise", 3.0f);
    set ("filterCutoff", filterCutoff);
    set ("filterResonance", 4.0f);
    set ("fmAmount", 1.0f);
    set ("ringModMix", 2.0f);
}
