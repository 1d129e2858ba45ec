// Restoring a state block: a real saved state, and each hostile shape of about 1 MB that once stalled a
// restore. Reports bytes per second of block; the restore should take at most about 50 ms per MB whatever
// the bytes are.

#include <benchmark/benchmark.h>

#include "../engine/HostileStateBlocks.h"
#include "../engine/StateBlocks.h"

namespace
{
void restoreRepeatedly (benchmark::State& state, const juce::MemoryBlock& block)
{
    VantaroAudioProcessor p;
    for (auto _ : state)
        p.setStateInformation (block.getData(), (int) block.getSize());
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
}

const bool registered = []
{
    for (const auto& saved : stateblocks::savedStates())
    {
        const auto block = saved.block();
        benchmark::RegisterBenchmark (("StateRestore/saved: " + saved.name).toRawUTF8(),
                                      [block] (benchmark::State& s) { restoreRepeatedly (s, block); });
    }
    for (const auto& hostile : stateblocks::hostileStateTexts())
    {
        const auto block = stateblocks::blockFromBytes (hostile.text);
        benchmark::RegisterBenchmark ((std::string ("StateRestore/") + hostile.what).c_str(),
                                      [block] (benchmark::State& s) { restoreRepeatedly (s, block); })
            ->Unit (benchmark::kMillisecond);
    }
    return true;
}();
} // namespace
