#pragma once

// Parameter values for driving an engine structure without the processor: one atomic per slot of a parameter
// table, bound like the processor binds them and holding the catalogue's defaults (a slot without a catalogue
// row, the MIDI bend, starts at 0).

#include "ParameterCatalogue.h"
#include "ParameterTables.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace paramstore
{
#define VANTARO_VISIT_TEST_SLOT(name) visit (table.name, #name);

template <typename Visit>
void forEachSlot (VoiceParams& table, Visit&& visit) { VANTARO_VOICE_PARAM_SLOTS (VANTARO_VISIT_TEST_SLOT) }

template <typename Visit>
void forEachSlot (EffectParams& table, Visit&& visit) { VANTARO_EFFECT_PARAM_SLOTS (VANTARO_VISIT_TEST_SLOT) }

#undef VANTARO_VISIT_TEST_SLOT
} // namespace paramstore

template <typename Table>
struct ParamStore
{
    ParamStore()
    {
        int index = 0;
        paramstore::forEachSlot (params, [&] (std::atomic<float>*& slot, const char* id)
        {
            const auto* spec = vant::findParameterSpec (id);
            values[index].store (spec != nullptr ? spec->defaultValue : 0.0f);
            ids[index] = id;
            slot = &values[index];
            ++index;
        });
    }

    ParamStore (const ParamStore&) = delete;
    ParamStore& operator= (const ParamStore&) = delete;

    void set (const char* id, float raw) { value (id).store (raw); }
    float get (const char* id) { return value (id).load(); }

    Table params;
    std::atomic<float> values[Table::kNumSlots];

private:
    std::atomic<float>& value (const char* id)
    {
        for (int i = 0; i < Table::kNumSlots; ++i)
            if (std::strcmp (ids[i], id) == 0)
                return values[i];
        throw std::invalid_argument (id);
    }

    const char* ids[Table::kNumSlots] {};
};

using VoiceParamStore = ParamStore<VoiceParams>;
