/*
 * Draws the sounding notes as circles over the keyboard: a timer asks for repaints, and paint maps
 * each bent pitch to an x through the keyboard's current key positions. Both refill the same notes
 * array, so they belong on the message thread, and only the first count entries are valid after a
 * copy.
 */
#include "editor/MPE_NoteDisplay.h"

#include "editor/QM_MidiKeyboardComponent.h"

MPE_NoteDisplay::MPE_NoteDisplay (Fervor_MPEInstrument& i, QM_MidiKeyboardComponent& k)
    : instrument (i), keyboard (k)
{
    setInterceptsMouseClicks (false, false);
    startTimer (tickMs);
}

MPE_NoteDisplay::~MPE_NoteDisplay()
{
    stopTimer();
}

juce::Range<double> MPE_NoteDisplay::getVisiblePitches() const
{
    const auto x0 = (double) keyboard.getKeyStartPosition (0);
    const auto x127 = (double) keyboard.getKeyStartPosition (127);
    const auto span = (double) (keyboard.getRangeEnd() - keyboard.getRangeStart());

    // Without any key width both keys start at the same x. The empty range avoids a division by
    // zero, and paint then draws nothing.
    if (x127 <= x0)
        return {};

    // Interpolates linearly between keys 0 and 127: with the range 0 to 127, x0 = 0, x127 = 1270
    // and a width of 635, the window is 0 to 63.5.
    return { (0.0 - x0) * span / (x127 - x0), ((double) getWidth() - x0) * span / (x127 - x0) };
}

void MPE_NoteDisplay::paint (juce::Graphics& g)
{
    updateShiftedColours();

    const auto window = getVisiblePitches();
    if (window.isEmpty())
        return;

    const auto w = (double) getWidth();
    const auto h = getHeight();
    const auto accent = findColour (Palette::accent);
    const auto count = instrument.copyNotes (notes);

    for (int i = 0; i < count; ++i)
    {
        const auto& note = notes[(size_t) i];
        const auto pitch = (double) note.initialNote + note.totalPitchbendInSemitones;

        if (! (window.getStart() < pitch && pitch < window.getEnd()))
            continue;

        const auto r = (float) (h / 4) * (float) note.pressure.as14BitInt() / 16383.0f;
        const auto x = (float) ((pitch - window.getStart()) * w / window.getLength());
        // At height 90, timbre 0 puts the centre at y = 60 and timbre 16383 at y = 30.
        const auto y = (float) (2 * h / 3) - (float) (h / 3) * (float) note.timbre.as14BitInt() / 16383.0f;

        g.setColour (accent.withRotatedHue (r / 150.0f).withAlpha ((juce::uint8) 128));
        g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
    }
}

void MPE_NoteDisplay::timerCallback()
{
    // Counted under the instrument's lock: the audio thread changes the list meanwhile.
    const auto count = instrument.copyNotes (notes);

    if (count > 0 || lastNoteCount > 0)
        repaint();

    lastNoteCount = count;
}
