// A voice's sound does not depend on how the host cuts the audio into blocks: rendered in blocks of one
// sample, of odd lengths or of 512 samples, every sample is the same to the bit, with every patch-bay route
// set (its own oscillators feeding back one sample late) and the cutoff moving every sample.

#include <gtest/gtest.h>

#include "../bench/HeaviestVoicePatch.h"
#include "VoiceRig.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr int kLength = 3000;
constexpr int kRelease = 1536;
constexpr std::uint64_t kAllRoutes = (std::uint64_t { 1 } << kNumPatchBits) - 1;

struct Case
{
    const char* name;
    int filterMode;
    float cutoff;
    int wave;
};

std::vector<float> renderInBlocks (const Case& c, int blockSize, std::vector<float>& published)
{
    VoiceRig rig;
    setHeaviestVoicePatch ([&rig] (const char* id, float v) { rig.store.set (id, v); }, c.cutoff);
    rig.store.set ("filterMode", (float) c.filterMode);
    rig.store.set ("osc1Wave", (float) c.wave);
    rig.store.set ("osc1Voices", 7.0f);
    rig.store.set ("envSustain", 6.0f);
    rig.voice.noiseRandom.setSeed (12345);

    std::vector<float> lfo (kLength);
    for (int i = 0; i < kLength; ++i)
        lfo[(size_t) i] = std::sin (0.002f * (float) i);

    // The voice publishes its own sources into buffers as long as the whole render.
    std::vector<std::vector<float>> buffers (ModSourcePointers::kNumSources, std::vector<float> (kLength));
    rig.noteOn (50, 0.7f);

    // The key is let go at one sample for every block size: the blocks end there, a short one if need be.
    std::vector<float> out;
    for (int done = 0; done < kLength;)
    {
        const int segmentEnd = done < kRelease ? kRelease : kLength;
        const int n = std::min (blockSize, segmentEnd - done);
        ModSourcePointers sources;
        for (int s = 0; s < ModSourcePointers::kNumSources; ++s)
            sources.buffers[s] = buffers[(size_t) s].data() + done;
        rig.blockSize = n;
        const auto part = rig.render (n, kAllRoutes, lfo.data() + done, nullptr, &sources);
        out.insert (out.end(), part.begin(), part.end());
        done += n;
        if (done == kRelease)
            rig.voice.noteOff();
    }

    published.clear();
    for (const auto& b : buffers)
        published.insert (published.end(), b.begin(), b.end());
    return out;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), [] (float x, float y)
    {
        return std::memcmp (&x, &y, sizeof (float)) == 0;
    });
}
} // namespace

TEST (VoiceBlockSize, EverySampleIsTheSameWhateverTheBlockSize)
{
    const Case cases[] = {
        { "low-pass, cutoff moving", 0, 3000.0f, 0 },
        { "low-pass, square", 0, 800.0f, 1 },
        { "band-pass", 1, 1500.0f, 2 },
        { "high-pass, sine", 2, 500.0f, 3 },
    };

    for (const auto& c : cases)
    {
        std::vector<float> referenceSources;
        const auto reference = renderInBlocks (c, 512, referenceSources);
        ASSERT_EQ (reference.size(), (size_t) kLength);

        for (int blockSize : { 1, 31, 32, 33, 100 })
        {
            std::vector<float> sources;
            const auto out = renderInBlocks (c, blockSize, sources);
            EXPECT_TRUE (sameBits (out, reference)) << c.name << ", blocks of " << blockSize;
            EXPECT_TRUE (sameBits (sources, referenceSources)) << c.name << ", published sources, blocks of " << blockSize;
        }
    }
}
