#pragma once

// A plain two-oscillator patch for comparing a voice's cost with other analog-modelling synths: both oscillators
// saw at equal level with `unison` sub-voices each, sub and noise off, a 3 kHz low-pass at resonance 2 whose
// envelope falls to nothing within 10 ms, no pitch envelope, sync, FM or ring modulation. `set` takes (id, raw
// value); patch routes and LFOs stay off.
template <typename SetRaw>
void setTwoSawPatch (SetRaw&& set, int unison = 1)
{
    set ("osc1Wave", 0.0f);
    set ("osc2Wave", 0.0f);
    set ("osc2On", 1.0f);
    set ("mixOsc1", 7.0f);
    set ("mixOsc2", 7.0f);
    set ("osc1Voices", (float) unison);
    set ("osc2Voices", (float) unison);
    set ("osc2Detune", 7.0f);
    set ("subNoiseOn", 0.0f);
    set ("filterOn", 1.0f);
    set ("filterMode", 0.0f);
    set ("filterCutoff", 3000.0f);
    set ("filterResonance", 2.0f);
    set ("filterEnvDecay", 0.0f);
    set ("filterEnvSustain", 0.0f);
    for (auto* id : { "pitchEnvOn", "osc2Sync" })
        set (id, 0.0f);
    set ("fmAmount", 0.0f);
    set ("ringModMix", 0.0f);
}
