#pragma once

// The engine tests' processor driver, with only processBlock itself counted for heap allocations.

#include "AllocationCounter.h"
#include "ProcessorDriver.h"

#include <cstddef>

struct CountingHost : ProcessorDriver
{
    // A host's MIDI buffer comes with room, so what a block queues or the processor adds to it needs none.
    explicit CountingHost (int midiRoom) { midi.ensureSize ((size_t) midiRoom); }

    // Processes one block with the MIDI queued so far (bypassed while `bypassed` is set); returns the allocations
    // made inside the processor's block call.
    long countedBlock (int numSamples)
    {
        buffer.setSize (2, numSamples, false, false, true);
        long allocations = 0;
        {
            vant::test::ScopedAllocationCounter counter;
            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            allocations = counter.count();
        }
        midi.clear();
        return allocations;
    }
};
