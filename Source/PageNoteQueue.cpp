#include "PageNoteQueue.h"

PageNoteQueue::PageNoteQueue (juce::MidiKeyboardState& keysToCarry) : keys (keysToCarry)
{
    keys.addListener (this);
}

PageNoteQueue::~PageNoteQueue()
{
    keys.removeListener (this);
}

void PageNoteQueue::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int note, float velocity)
{
    // Every place but the note-offs' reserve may take a note-on. As no more keys can be sent than places are
    // reserved, every sent key's note-off finds room.
    if (! juce::isPositiveAndBelow (note, kNumKeys) || fifo.getFreeSpace() <= kNumKeys)
        return;

    push (juce::MidiMessage::noteOn (midiChannel, note, velocity));
    sent.set ((size_t) note);
}

void PageNoteQueue::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int note, float)
{
    if (! juce::isPositiveAndBelow (note, kNumKeys) || ! sent.test ((size_t) note))
        return;

    push (juce::MidiMessage::noteOff (midiChannel, note));
    sent.reset ((size_t) note);
}

void PageNoteQueue::push (const juce::MidiMessage& message) noexcept
{
    const auto write = fifo.write (1);
    write.forEach ([&] (int index)
    {
        const auto* data = message.getRawData();
        messages[(size_t) index] = { data[0], data[1], data[2] };
    });
}
