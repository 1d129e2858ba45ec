#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <bitset>
#include <cstdint>

// Carries the keys that the page plays into the processor's keyboard state ("noteOn" and "noteOff" native functions,
// message thread) to the audio thread, lock-free, without losing one. The keyboard state stays the record of the
// page's keys; its own event list, merged by processNextMidiBuffer, is not used: it drops events older than 500 ms
// whenever one is added, so a key let go while a host has stopped processing would stay down, and the merge lets the
// host's MIDI clear a key in the record, after which the page's note-off of that key is skipped.
class PageNoteQueue : private juce::MidiKeyboardState::Listener
{
public:
    explicit PageNoteQueue (juce::MidiKeyboardState& keysToCarry);
    ~PageNoteQueue() override;

    // Audio thread: hands every key queued since the last call, oldest first, to handle (const std::uint8_t* data,
    // int numBytes) as a note-on or note-off MIDI message, and empties the queue.
    template <typename Handler>
    void handleQueued (Handler&& handle) noexcept
    {
        const auto read = fifo.read (fifo.getNumReady());
        read.forEach ([&] (int index)
        {
            const auto& message = messages[(size_t) index];
            handle (message.data(), (int) message.size());
        });
    }

private:
    static constexpr int kNumKeys = 128;

    // Room for a long stretch of playing while a host has stopped processing. Note-ons leave the last kNumKeys
    // places to note-offs, so a key whose note-on went out can always be let go.
    static constexpr int kCapacity = 1024;

    // Called by the keyboard state on the thread that plays it, the message thread.
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int note, float velocity) override;

    void push (const juce::MidiMessage& message) noexcept;

    juce::MidiKeyboardState& keys;
    juce::AbstractFifo fifo { kCapacity };
    std::array<std::array<std::uint8_t, 3>, kCapacity> messages {};
    std::bitset<kNumKeys> sent; // keys whose note-on is queued or handled and their note-off not yet
};
