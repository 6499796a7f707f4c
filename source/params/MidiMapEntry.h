#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

/** The normalised value of a MIDI event as the MIDI map applies it: a controller's value / 127,
    a sounding note-on's velocity / 127, a program change's number, a pitch wheel's position / 16129;
    0 for anything else (note-offs and note-ons with velocity 0 included). */
float midiMessageToValue (const juce::MidiMessage& message);

/**
    One learned MIDI mapping of a parameter: the device it came from, the message (a note or a
    controller; a program change or pitch wheel only when read back from a stored map), the value the
    message had when it was learned, the value last received and the fine flag (the entry moves the
    value inside its coarse 1/127 step instead of setting it).
*/
struct MidiMapEntry
{
    MidiMapEntry() = default;

    /** An entry learned from incoming MIDI. */
    MidiMapEntry (const juce::MidiMessage& learnedMessage, const juce::String& deviceName);

    /** An entry made by hand (no device): controller values of 3 or less are learned as 0. */
    explicit MidiMapEntry (const juce::MidiMessage& learnedMessage);

    /** The value an entry keeps of the message it was learned from: a controller's raw value
        0..127, a sounding note-on's velocity / 127, a program number, a wheel position / 16129. */
    static float learnedValueOf (const juce::MidiMessage& message) noexcept;

    /** Two messages are the same when their sizes agree and either both are note messages of the
        same channel and key (so a note-off matches its note-on), or their first two bytes agree.
        Velocity and controller value never count. */
    static bool isSameMessage (const juce::MidiMessage& a, const juce::MidiMessage& b) noexcept;

    static bool isNoteStatus (juce::uint8 status) noexcept        { return status >= 0x80 && status <= 0x9f; }
    static bool isControllerStatus (juce::uint8 status) noexcept  { return status >= 0xb0 && status <= 0xbf; }

    /** "NoteOn", "Control", "Program", "PitchWheel" or empty. */
    static juce::String getTypeName (const juce::MidiMessage& message);

    /** True when the stored message is one that incoming events can ever match. */
    bool canMatch() const noexcept;

    juce::uint8 getStatus() const noexcept;
    int getNumber() const noexcept;

    /** The stored form: a "mapEntry" tree. */
    juce::ValueTree toTree() const;

    /** Rebuilds an entry from a "mapEntry" tree (missing keys take their defaults; an unknown type
        leaves an entry that never matches). */
    static MidiMapEntry fromTree (const juce::ValueTree& tree);

    juce::String device;
    juce::MidiMessage message { 0xf0, 0xf7 };   // an empty message until learned or read
    juce::int32 deviceMode = 0;
    float learnedValue = 0.0f;
    float lastReceivedValue = -1.0f;
    bool fine = false;

};
