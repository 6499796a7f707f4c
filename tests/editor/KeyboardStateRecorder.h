/*
 * Listens to a keyboard state for as long as it lives and appends each event to a public list in
 * order of arrival. Tests read the list directly or through the two note filters, and clear it
 * between steps.
 */
#pragma once

// Records what reaches a keyboard state: every note-on and note-off with channel and velocity.

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace fervor::test
{
struct KeyboardEvent
{
    bool on;
    int channel, note;
    float velocity;
};

class KeyboardStateRecorder : private juce::MidiKeyboardState::Listener
{
public:
    // The state must outlive the recorder, whose destructor unregisters from it; in a fixture,
    // declare the state first.
    explicit KeyboardStateRecorder (juce::MidiKeyboardState& s) : state (s) { state.addListener (this); }
    ~KeyboardStateRecorder() override { state.removeListener (this); }

    std::vector<KeyboardEvent> events;

    std::vector<int> notesOn() const   { return notes (true); }
    std::vector<int> notesOff() const  { return notes (false); }

private:
    std::vector<int> notes (bool on) const
    {
        std::vector<int> result;
        for (const auto& e : events)
            if (e.on == on)
                result.push_back (e.note);
        return result;
    }

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back ({ true, channel, note, velocity });
    }

    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back ({ false, channel, note, velocity });
    }

    juce::MidiKeyboardState& state;
};
} // namespace fervor::test
