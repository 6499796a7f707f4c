/*
 * Turns MIDI messages into mapping values, tells whether two messages address the same control,
 * and converts a learned entry to a ValueTree and back. The constructors take the learned value
 * from the message, keeping a controller's raw value where midiMessageToValue scales it to 0..1.
 * The stored form holds a type name, channel and number instead of raw bytes, so reading it back
 * builds a new message: notes and pitch wheels regain their last data from the learned value,
 * controllers from their own stored value. The last received value is not stored and starts again
 * at -1.
 */
#include "params/MidiMapEntry.h"

namespace
{
// These names are the stored format: if one changes, fromTree finds nothing under it in maps
// already saved and falls back to that property's default.
const juce::Identifier mapEntryType ("mapEntry");
const juce::Identifier deviceKey ("device");
const juce::Identifier typeKey ("type");
const juce::Identifier channelKey ("channel");
const juce::Identifier numberKey ("number");
const juce::Identifier learnedValueKey ("midiValueNormalized");
const juce::Identifier deviceModeKey ("deviceMode");
const juce::Identifier fineKey ("fine");
const juce::Identifier controllerNumberKey ("controllerNumber");
const juce::Identifier controllerValueKey ("controllerValue");

float rawLearnedValue (const juce::MidiMessage& m) noexcept
{
    const auto* d = m.getRawData();
    const auto size = m.getRawDataSize();

    // Every branch below reads at least one data byte; those that read d[2] also test for a third.
    if (size < 2)
        return 0.0f;

    // Dropping the channel nibble lets one test serve all 16 channels: 0xb0 to 0xbf all become
    // 0xb0.
    const auto status = d[0] & 0xf0;

    if (status == 0xb0 && size >= 3)          return (float) d[2];              // raw controller value
    if (status == 0x90 && size >= 3 && d[2] > 0) return (float) d[2] / 127.0f;
    if (status == 0xc0)                       return (float) d[1];
    if (status == 0xe0 && size >= 3)          return (float) ((d[2] << 7) | d[1]) / 16129.0f;
    return 0.0f;
}
} // namespace

float MidiMapEntry::learnedValueOf (const juce::MidiMessage& m) noexcept
{
    return rawLearnedValue (m);
}

float midiMessageToValue (const juce::MidiMessage& m)
{
    const auto* d = m.getRawData();
    const auto size = m.getRawDataSize();

    if (size < 2)
        return 0.0f;

    const auto status = d[0] & 0xf0;

    // Differs from the learned value only here: controller value 64 gives about 0.504, while the
    // entry keeps 64.
    if (status == 0xb0 && size >= 3)             return (float) d[2] / 127.0f;
    if (status == 0x90 && size >= 3 && d[2] > 0) return (float) d[2] / 127.0f;
    if (status == 0xc0)                          return (float) d[1];
    if (status == 0xe0 && size >= 3)             return (float) ((d[2] << 7) | d[1]) / 16129.0f;
    return 0.0f;
}

//==============================================================================
MidiMapEntry::MidiMapEntry (const juce::MidiMessage& learnedMessage, const juce::String& deviceName)
    : device (deviceName),
      message (learnedMessage),
      learnedValue (learnedValueOf (learnedMessage))
{
}

MidiMapEntry::MidiMapEntry (const juce::MidiMessage& learnedMessage)
    : message (learnedMessage),
      learnedValue (learnedValueOf (learnedMessage))
{
    // Only the learned value is zeroed; the message keeps its own byte, so a controller value of 3
    // is still stored as controllerValue 3.
    if (learnedMessage.isController() && learnedMessage.getControllerValue() <= 3)
        learnedValue = 0.0f;
}

bool MidiMapEntry::isSameMessage (const juce::MidiMessage& a, const juce::MidiMessage& b) noexcept
{
    const auto size = a.getRawDataSize();

    if (size != b.getRawDataSize() || size < 1)
        return false;

    const auto* da = a.getRawData();
    const auto* db = b.getRawData();

    // Note-on and note-off differ in the high nibble, so only the channel nibble and key are
    // compared: 0x92 60 and 0x82 60 are the same.
    if (isNoteStatus (da[0]) && isNoteStatus (db[0]))
        return (da[0] & 0x0f) == (db[0] & 0x0f) && size >= 2 && da[1] == db[1];

    return da[0] == db[0] && (size < 2 || da[1] == db[1]);
}

juce::String MidiMapEntry::getTypeName (const juce::MidiMessage& m)
{
    if (m.getRawDataSize() < 1)
        return {};

    const auto status = m.getRawData()[0];

    // Note-offs share this name, so an entry learned from one is read back as a note-on, which
    // isSameMessage still treats as equal.
    if (isNoteStatus (status))                return "NoteOn";
    if (isControllerStatus (status))          return "Control";
    if (status >= 0xc0 && status <= 0xcf)     return "Program";
    if (status >= 0xe0 && status <= 0xef)     return "PitchWheel";
    return {};
}

juce::uint8 MidiMapEntry::getStatus() const noexcept
{
    return message.getRawDataSize() > 0 ? message.getRawData()[0] : (juce::uint8) 0;
}

int MidiMapEntry::getNumber() const noexcept
{
    return message.getRawDataSize() > 1 ? (int) message.getRawData()[1] : 0;
}

bool MidiMapEntry::canMatch() const noexcept
{
    const auto status = getStatus();
    // Both conditions count: a program change fails on its two bytes, a pitch wheel has three but
    // fails on its status.
    return message.getRawDataSize() == 3 && (isNoteStatus (status) || isControllerStatus (status));
}

//==============================================================================
juce::ValueTree MidiMapEntry::toTree() const
{
    const auto status = getStatus();
    // Channels are stored from 1 to 16; system messages have none and store 0, as does the default
    // message with its 0xf0 status.
    const int channel = status >= 0xf0 ? 0 : (status & 0x0f) + 1;

    juce::ValueTree t (mapEntryType);
    t.setProperty (deviceKey, device, nullptr);
    t.setProperty (typeKey, getTypeName (message), nullptr);
    t.setProperty (channelKey, channel, nullptr);
    t.setProperty (numberKey, getNumber(), nullptr);
    t.setProperty (learnedValueKey, (double) learnedValue, nullptr);
    t.setProperty (deviceModeKey, (int) deviceMode, nullptr);
    t.setProperty (fineKey, fine, nullptr);

    // The size test guards the read of the third byte below.
    if (isControllerStatus (status) && message.getRawDataSize() >= 3)
    {
        t.setProperty (controllerNumberKey, (int) message.getRawData()[1], nullptr);
        t.setProperty (controllerValueKey, (int) message.getRawData()[2], nullptr);
    }

    return t;
}

MidiMapEntry MidiMapEntry::fromTree (const juce::ValueTree& t)
{
    MidiMapEntry e;
    e.device = t.getProperty (deviceKey, juce::String()).toString();
    e.learnedValue = (float) (double) t.getProperty (learnedValueKey, 0.0);
    e.deviceMode = (int) t.getProperty (deviceModeKey, 0);
    e.fine = (bool) t.getProperty (fineKey, false);

    const auto type = t.getProperty (typeKey, juce::String()).toString();
    // Back to a zero-based channel, clamped so that a missing or zero channel ends up as channel 1
    // and 17 as 16.
    const int channelByte = juce::jlimit (0, 15, (int) t.getProperty (channelKey, 0) - 1);
    // The mask keeps a damaged number within a 7-bit data byte: 128 becomes 0.
    const int number = (int) t.getProperty (numberKey, 0) & 0x7f;
    const int controllerValue = (int) t.getProperty (controllerValueKey, 0) & 0x7f;
    const int channel = channelByte + 1;

    if (type == "NoteOn")
    {
        // Undoes the division by 127: velocity 100 was learned as about 0.787 and rounds back to
        // 100.
        const auto velocity = juce::jlimit (0, 127, juce::roundToInt (e.learnedValue * 127.0f));
        e.message = juce::MidiMessage::noteOn (channel, number, (juce::uint8) velocity);
    }
    else if (type == "Control")
    {
        e.message = juce::MidiMessage::controllerEvent (channel, number, controllerValue);
    }
    else if (type == "Program")
    {
        e.message = juce::MidiMessage::programChange (channel, number);
    }
    else if (type == "PitchWheel")
    {
        // The learned value holds the wheel position / 16129; the stored number its low 7 bits.
        const auto position = juce::jlimit (0, 16383, juce::roundToInt (e.learnedValue * 16129.0f));
        // The centre position 8192 was learned as about 0.508 and comes back as 8192; rounding
        // absorbs the float error.
        e.message = juce::MidiMessage::pitchWheel (channel, position);
    }

    // With an unknown or empty type no branch ran, so the message is still the two-byte default
    // and canMatch returns false.
    return e;
}
