// The MPE note overlay: where a sounding note is drawn (at its bent pitch, by the keyboard's key
// positions), how its pressure sizes it, and that notes outside the keyboard's view are left out.

#include "editor/EditorTestSupport.h"
#include "editor/MPE_NoteDisplay.h"
#include "editor/QM_MidiKeyboardComponent.h"
#include "support/ImageChecks.h"

namespace
{
using namespace fervor::test;

class MPE_NoteOverlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        defaultStyleSheet();
        instrument.enableLegacyMode (2);   // each channel bends its own notes, 2 semitones at full wheel
        keyboard.setSize (1008, 137);
        display.setBounds (keyboard.getBounds());
    }

    /** A note on its own channel, at full pressure and centred timbre, bent by a wheel value. */
    void play (int channel, int note, int wheel = 8192)
    {
        instrument.processNextMidiEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100));
        instrument.processNextMidiEvent (juce::MidiMessage::pitchWheel (channel, wheel));
        instrument.processNextMidiEvent (juce::MidiMessage::channelPressureChange (channel, 127));
    }

    /** The bounds of whatever the overlay drew (empty when nothing). */
    juce::Rectangle<int> drawnArea()
    {
        return pixels::boundsOfDiffering (render (display), {}, juce::Colours::transparentBlack, 0);
    }

    juce::MidiKeyboardState state;
    Fervor_MPEInstrument instrument;
    QM_MidiKeyboardComponent keyboard { state };
    MPE_NoteDisplay display { instrument, keyboard };
};

TEST_F (MPE_NoteOverlay, ABentNoteIsDrawnWhereItsPitchLies)
{
    play (2, 60, 16383);   // +2 semitones
    const auto bent = drawnArea();
    instrument.releaseAllNotes();

    play (3, 62);
    const auto plain = drawnArea();

    ASSERT_FALSE (plain.isEmpty());
    EXPECT_NEAR (bent.getCentreX(), plain.getCentreX(), 1);
    EXPECT_NEAR (plain.getCentreX(), keyboard.getKeyStartPosition (62), 3) << "a note sits about at its key's start";
    EXPECT_NEAR (plain.getWidth(), 2 * (137 / 4), 2) << "full pressure: a quarter of the height as radius";
    EXPECT_NEAR (plain.getCentreY(), 2 * 137 / 3 - (137 / 3) / 2, 2) << "a centred timbre";
}

TEST_F (MPE_NoteOverlay, NotesOutsideTheViewAreNotDrawn)
{
    ASSERT_EQ ((int) keyboard.getLowestVisibleKey(), 24);
    play (2, 10);
    EXPECT_TRUE (drawnArea().isEmpty());

    const auto window = display.getVisiblePitches();
    EXPECT_GT (window.getStart(), 10.0);
    EXPECT_LT (window.getStart(), 24.0);
}

TEST_F (MPE_NoteOverlay, LetsClicksThroughToTheKeyboard)
{
    bool selfClicks = true, childClicks = true;
    display.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);
}
} // namespace
