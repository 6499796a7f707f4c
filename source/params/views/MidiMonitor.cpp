/*
 * Draws the newest entries of a shared MIDI ring and lets a click select one. A timer forces
 * regular repaints, and each paint reads the ring afresh, so no message list is kept here.
 * Painting and clicking both count rows back from the slot before the ring's write index, so the
 * two calculations must change together.
 */
#include "params/views/MidiMonitor.h"

#include "core/MySharedData.h"

namespace
{
constexpr int backgroundColourId = 10034;
constexpr int textColourId = 10006;
constexpr int highlightColourId = 10005;
constexpr int frameColourId = 10020;

void drawHint (juce::Graphics& g, juce::Component& c, juce::Rectangle<int> area)
{
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.setColour (c.findColour (textColourId).withAlpha ((juce::uint8) 0x80));
    g.drawFittedText ("last message received", area, juce::Justification::centred, 1);
}
} // namespace

MidiMonitor::MidiMonitor()
    : shared (getSharedData())
{
    startTimer (100);
}

MidiMonitor::~MidiMonitor()
{
    stopTimer();
}

void MidiMonitor::timerCallback()
{
    repaint();
}

int MidiMonitor::mostRecentIndex() const
{
    const auto& ring = shared->getMidiMonitor();
    // Adding numEntries before the modulo keeps the index from going negative: write index 0 gives
    // the last slot. The result names no real entry while the ring is empty, so callers check for
    // that before using it.
    return (ring.getWriteIndex() + MidiMonitorRing::numEntries - 1) % MidiMonitorRing::numEntries;
}

juce::MidiMessage MidiMonitor::entryAt (int index) const
{
    const auto& ring = shared->getMidiMonitor();
    // A slot beyond the filled count yields JUCE's default message, an empty SysEx, which is
    // neither controller nor note and so is never highlighted.
    return index < ring.getNumEntries() ? ring.getEntry (index) : juce::MidiMessage();
}

bool MidiMonitor::matchesSelection (const juce::MidiMessage& message) const
{
    // Controller and note numbers sit in the second byte, so shorter messages cannot be compared.
    if (message.getRawDataSize() < 2 || selectedMessage.getRawDataSize() < 2)
        return false;

    // The controller's value is left out, so every movement of the selected knob matches.
    if (message.isController() && selectedMessage.isController())
        return message.getChannel() == selectedMessage.getChannel()
            && message.getControllerNumber() == selectedMessage.getControllerNumber();

    const auto isNote = [] (const juce::MidiMessage& m)
    {
        const auto status = m.getRawData()[0];
        // Covers note-off (0x80 to 0x8f) and note-on (0x90 to 0x9f) on all 16 channels, so
        // releasing the selected note is highlighted as well as pressing it.
        return status >= 0x80 && status <= 0x9f;
    };

    return isNote (message) && isNote (selectedMessage)
        && message.getChannel() == selectedMessage.getChannel()
        && message.getNoteNumber() == selectedMessage.getNoteNumber();
}

void MidiMonitor::paint (juce::Graphics& g)
{
    const auto& ring = shared->getMidiMonitor();
    const auto bounds = getLocalBounds();
    const bool empty = ring.getNumEntries() == 0;
    const auto n = mostRecentIndex();

    g.fillAll (findColour (backgroundColourId));
    g.setFont (juce::Font (13.0f));

    if (getHeight() < 26)
    {
        if (empty)
        {
            drawHint (g, *this, bounds);
        }
        else
        {
            g.setColour (findColour (textColourId));
            g.drawFittedText (entryAt (n).getDescription(), bounds, juce::Justification::centred, 1);
        }
    }
    else if (empty)
    {
        drawHint (g, *this, bounds);
    }
    else
    {
        for (int m = 0; m < visibleRows; ++m)
        {
            // Row 0 is the newest, and older rows wrap backwards: with n at 1, row 3 reads slot
            // numEntries - 2.
            const auto message = entryAt ((n - m + MidiMonitorRing::numEntries) % MidiMonitorRing::numEntries);
            g.setColour (findColour (matchesSelection (message) ? highlightColourId : textColourId));
            g.drawFittedText (message.getDescription(), { 4, rowHeight * m, getWidth() - 8, 22 },
                              juce::Justification::centredLeft, 1);
        }
    }

    // Drawn last so that the row text cannot cover the frame.
    g.setColour (findColour (frameColourId));
    g.drawRect (bounds, 2);
}

void MidiMonitor::mouseDown (const juce::MouseEvent& event)
{
    const auto& ring = shared->getMidiMonitor();

    if (ring.getNumEntries() == 0)
        return;

    const auto row = juce::roundToInt (event.position.y) / rowHeight;
    // Inverts the row order used in paint: a click at y = 45 falls in row 2, two entries before
    // the newest.
    const auto index = (mostRecentIndex() - row + MidiMonitorRing::numEntries) % MidiMonitorRing::numEntries;

    // Keeps a copy, so the selection survives when the ring overwrites the slot. The highlight
    // appears with the next timer repaint.
    if (row >= 0 && index >= 0 && index < ring.getNumEntries())
        selectedMessage = ring.getEntry (index);
}
