#pragma once

#include <vector>

// One channel of delay with linear interpolation, reading and writing as juce::dsp::DelayLine<float, Linear>
// reads and writes through pushSample and popSample (the same buffer walk, the same limits and the same float
// operations, so the same samples to the bit), but inline: the effects chain pushes and reads several lines per
// sample, and the library's calls (each with two integer divisions) cost more than the work they do. One
// difference: setDelay with a negative delay or one that is not a number keeps the last delay, as the library's
// popSample does, where the library's own setDelay limits it to 0.
struct DelayLine
{
    // Where the line stands, and its operations. For a run of samples the chain takes a copy (take), works on it
    // and puts it back (putBack): a copy stays in registers, while the line's own members would be loaded and
    // stored again for every sample.
    struct Cursor
    {
        // A delay of 0 .. the maximum in samples; anything else that is not below 0 is limited to the maximum, and a
        // negative value or one that is not a number leaves the last delay in place.
        void setDelay (float delayInSamples) noexcept
        {
            if (! (delayInSamples >= 0.0f))
                return;
            const auto upperLimit = (float) (totalSize - 2);
            const float delay = upperLimit < delayInSamples ? upperLimit : delayInSamples;
            delayInt = (int) delay; // the floor, for a delay of 0 or more
            delayFrac = delay - (float) delayInt;
        }

        void pushSample (float sample) noexcept
        {
            data[writePos] = sample;
            writePos = writePos == 0 ? totalSize - 1 : writePos - 1;
        }

        // The sample from the delay last set: a delay of D returns what was pushed D samples before the last push
        // (when that push came before this read; the push itself for D = 0).
        float popSample() noexcept
        {
            int index1 = readPos + delayInt;
            int index2 = index1 + 1;
            if (index2 >= totalSize)
            {
                index1 = index1 >= totalSize ? index1 - totalSize : index1;
                index2 -= totalSize;
            }
            const float value1 = data[index1];
            const float value2 = data[index2];
            readPos = readPos == 0 ? totalSize - 1 : readPos - 1;
            return value1 + delayFrac * (value2 - value1);
        }

        float popSample (float delayInSamples) noexcept
        {
            setDelay (delayInSamples);
            return popSample();
        }

        float* data = nullptr;
        int totalSize = 0;
        int writePos = 0, readPos = 0;
        int delayInt = 0;
        float delayFrac = 0.0f;
    };

    DelayLine() { setMaximumDelayInSamples (0); }
    DelayLine (const DelayLine&) = delete; // the cursor points into this line's own buffer
    DelayLine& operator= (const DelayLine&) = delete;

    // Room for delays of 0 .. maximumDelay samples; allocates, so never while audio runs. Clears the line.
    void setMaximumDelayInSamples (int maximumDelay)
    {
        cursor.totalSize = maximumDelay + 2 > 4 ? maximumDelay + 2 : 4;
        buffer.assign ((size_t) cursor.totalSize, 0.0f);
        cursor.data = buffer.data();
        reset();
    }

    // Clears the contents; the delay last set is kept, as the library keeps it.
    void reset() noexcept
    {
        cursor.writePos = cursor.readPos = 0;
        for (auto& sample : buffer)
            sample = 0.0f;
    }

    void setDelay (float delayInSamples) noexcept { cursor.setDelay (delayInSamples); }
    void pushSample (float sample) noexcept { cursor.pushSample (sample); }
    float popSample() noexcept { return cursor.popSample(); }
    float popSample (float delayInSamples) noexcept { return cursor.popSample (delayInSamples); }

    Cursor take() const noexcept { return cursor; }
    void putBack (const Cursor& worked) noexcept { cursor = worked; }

private:
    std::vector<float> buffer;
    Cursor cursor;
};
