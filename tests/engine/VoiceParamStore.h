#pragma once

// Parameter values for driving a Voice without the processor: one atomic per VoiceParams slot, bound like the
// processor binds them and holding the catalogue's defaults (the MIDI bend starts at 0).

#include "ParameterCatalogue.h"
#include "ParameterTables.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

struct VoiceParamStore
{
    VoiceParamStore()
    {
        int slot = 0;
#define VANTARO_BIND_TEST_SLOT(name) bind (params.name, #name, slot++);
        VANTARO_VOICE_PARAM_SLOTS (VANTARO_BIND_TEST_SLOT)
#undef VANTARO_BIND_TEST_SLOT
    }

    VoiceParamStore (const VoiceParamStore&) = delete;
    VoiceParamStore& operator= (const VoiceParamStore&) = delete;

    void set (const char* id, float raw) { value (id).store (raw); }
    float get (const char* id) { return value (id).load(); }

    VoiceParams params;

private:
    void bind (std::atomic<float>*& slot, const char* id, int index)
    {
        const auto* spec = vant::findParameterSpec (id);
        values[index].store (spec != nullptr ? spec->defaultValue : 0.0f);
        ids[index] = id;
        slot = &values[index];
    }

    std::atomic<float>& value (const char* id)
    {
        for (int i = 0; i < VoiceParams::kNumSlots; ++i)
            if (std::strcmp (ids[i], id) == 0)
                return values[i];
        throw std::invalid_argument (id);
    }

    std::atomic<float> values[VoiceParams::kNumSlots];
    const char* ids[VoiceParams::kNumSlots] {};
};
