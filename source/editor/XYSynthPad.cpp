/*
 * Turns a press or drag into notes on a MIDI keyboard state and paints a glow that follows the
 * pointer. The mouse handlers store the position in the X and Y parameters, then updateNote
 * converts X to a pitch through pitchFor and starts, bends or releases the note. A change message
 * from the X parameter leads to the same updateNote. pressed, noteSounding and currentNote tie
 * these paths together: a note may start during a press, and currentNote is the one to release
 * while noteSounding is true.
 */
#include "editor/XYSynthPad.h"

#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"
#include "params/Quantisers.h"

#include <cmath>

namespace
{
constexpr const char* keyNames[] = { "C ", "C#", "D ", "Eb", "E ", "F ", "F#", "G ", "Ab", "A ", "Bb", "B " };

// The mask doubles as the combo box item id, so pitchFor can use the selected id directly.
struct ScaleItem
{
    int mask;
    const char* name;
};

// A combo box reserves id 0 for "nothing selected"; these masks all contain bit 0, the key note
// itself, so none is 0. Major is 2741 = 1 + 4 + 16 + 32 + 128 + 512 + 2048, the notes 0, 2, 4, 5,
// 7, 9 and 11 above the key.
constexpr ScaleItem scaleItems[] = {
    { XYSynthPad::noScale, "none" },
    { XYSynthPad::semitones, "semis" },
    { XYSynthPad::major, "Major" },
    { XYSynthPad::minor, "Minor" },
    { XYSynthPad::majorPentatonic, "Maj Pent" },
    { XYSynthPad::minorPentatonic, "Min Pent" },
    { XYSynthPad::majorBlues, "Maj Blue" },
    { XYSynthPad::minorBlues, "Min Blue" },
};

// Semitones to either side of the centre, used as item ids too.
constexpr int ranges[] = { 12, 24, 36 };
constexpr int noteChannel = 1;

/** An open hand for dragging, drawn here: the framework's own dragging-hand cursor on Linux is
    decoded from a GIF by a decoder that reads outside its table on that very picture. */
juce::MouseCursor makeDraggingHandCursor()
{
    juce::Image image (juce::Image::ARGB, 16, 16, true);
    juce::Graphics g (image);

    juce::Path hand;
    hand.addRoundedRectangle (3.5f, 7.0f, 9.0f, 7.5f, 2.5f);        // palm
    // Four fingers of 2.25 fill the palm's width of 9; the outer two start one pixel lower.
    for (int finger = 0; finger < 4; ++finger)
        hand.addRoundedRectangle (3.5f + 2.25f * (float) finger, 2.0f + (finger == 0 || finger == 3 ? 1.0f : 0.0f),
                                  2.25f, 7.0f, 1.1f);
    hand.addRoundedRectangle (11.0f, 7.5f, 3.5f, 2.25f, 1.1f);      // thumb

    g.setColour (juce::Colours::white);
    g.fillPath (hand);
    g.setColour (juce::Colours::black);
    g.strokePath (hand, juce::PathStrokeType (1.0f));

    return juce::MouseCursor (image, 8, 7);
}
} // namespace

XYSynthPad::XYSynthPad (juce::MidiKeyboardState& state)
    : keyboardState (state)
{
    xParam.addChangeListener (this);

    setOpaque (true);
    setMouseCursor (makeDraggingHandCursor());

    for (int i = 0; i < 12; ++i)
        keySelector.addItem (keyNames[i], i + 1);

    for (const auto& s : scaleItems)
        scaleSelector.addItem (s.name, s.mask);
    scaleSelector.setTextWhenNothingSelected ("scale");

    for (auto r : ranges)
        rangeSelector.addItem ("+/- " + juce::String (r), r);

    for (auto* box : { &keySelector, &scaleSelector, &rangeSelector })
    {
        box->addListener (this);
        addAndMakeVisible (box);
    }

    addAndMakeVisible (ySlider);

    // The later choice replaces the earlier one, so the pad starts with C, minor pentatonic and
    // +/- 12. The ids are set at once; just the notifications are deferred.
    scaleSelector.setSelectedId (major, juce::sendNotificationAsync);
    scaleSelector.setSelectedId (minorPentatonic, juce::sendNotificationAsync);
    keySelector.setSelectedId (1, juce::sendNotificationAsync);
    rangeSelector.setSelectedId (12, juce::sendNotificationAsync);

    baseHueShift = -0.2f;
}

XYSynthPad::~XYSynthPad()
{
    xParam.removeChangeListener (this);

    // The keyboard state belongs to someone else, so a note held while the pad is deleted has to
    // be released here.
    if (noteSounding)
        keyboardState.noteOff (noteChannel, currentNote, 0.0f);
}

//==============================================================================
double XYSynthPad::pitchFor (float x) const
{
    // The selectors are read on each call, so a new choice takes effect the next time a pitch is
    // worked out, without any work in comboBoxChanged.
    const auto range = rangeSelector.getSelectedId();
    const auto key = keySelector.getSelectedItemIndex();
    const auto mask = scaleSelector.getSelectedId();

    // With range 12 and key C, x = 0, 0.5 and 1 give 48, 60 and 72; with key G (index 7) the
    // centre is 67.
    const auto pitch = (double) range * (2.0 * (double) x - 1.0) + key + 60.0;
    return quantisePitch (key, mask, pitch);
}

void XYSynthPad::setPositionFromMouse (juce::Point<int> position)
{
    // The lower limit of 1 avoids a division by zero while the pad has no size.
    const auto w = (float) juce::jmax (1, getWidth());
    const auto h = (float) juce::jmax (1, getHeight());
    const auto x = (float) position.x / w;
    // Flipped so that the top edge is 1. Nothing is clamped here: a drag to pixel 220 of a
    // 200-pixel pad gives x = 1.1, and touchPoint keeps that value.
    const auto y = 1.0f - (float) position.y / h;

    xParam.beginChangeGesture();
    xParam.setNormalisedValue (x, true, 0.0);
    yParam.beginChangeGesture();
    yParam.setNormalisedValue (y, true, 0.0);

    touchPoint = { x, y };
}

void XYSynthPad::mouseDown (const juce::MouseEvent& e)
{
    // The position is stored while pressed is still false, so a change delivered during the call
    // starts nothing; the explicit updateNote below then starts the note with both coordinates in
    // place.
    setPositionFromMouse (e.getPosition());
    pressed = true;
    updateNote();
}

void XYSynthPad::mouseDrag (const juce::MouseEvent& e)
{
    setPositionFromMouse (e.getPosition());
    updateNote();
    repaint();
}

void XYSynthPad::mouseUp (const juce::MouseEvent&)
{
    // Cleared first, so a change delivered while the gestures end cannot start another note.
    pressed = false;
    xParam.endChangeGesture();
    yParam.endChangeGesture();

    if (noteSounding)
        keyboardState.noteOff (noteChannel, currentNote, 0.0f);

    noteSounding = false;
}

void XYSynthPad::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &xParam)
        updateNote();
}

void XYSynthPad::updateNote()
{
    // Notes belong to a press: a change that arrives after the release plays nothing, so no note
    // is left on without a release to end it.
    if (! pressed)
        return;

    const auto h = pitchFor (xParam.getNormalisedValue());
    // A whole pitch that already sounds needs nothing more; one with a fraction goes on to move
    // the bend.
    if (noteSounding && h == (double) currentNote)
        return;

    // 64.75 splits into note 64 and fraction 0.75, which sets the bend target to 0.5. A whole
    // pitch leaves the bend target as it was.
    const auto n = (int) h;
    const auto fraction = h - (double) n;
    if (fraction > 0.0 && bendTarget != nullptr)
        bendTarget->setPlainValue ((float) (2.0 * fraction - 1.0));

    // Just the fraction moved, so the note sounds on without a new attack.
    if (noteSounding && n == currentNote)
        return;

    if (noteSounding)
        keyboardState.noteOff (noteChannel, currentNote, 0.0f);

    // For X within 0..1 the pitch before snapping lies between 24 (range 36, key C) and 107 (range
    // 36, key B). Outside 0..127 nothing is started, and since the old note is already off,
    // noteSounding is cleared to prevent a second release.
    if (! juce::isPositiveAndBelow (n, 128))
    {
        noteSounding = false;
        return;
    }

    keyboardState.noteOn (noteChannel, n, 1.0f);
    currentNote = n;
    noteSounding = true;
}

//==============================================================================
void XYSynthPad::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // The 23 pixels are the left margin of 4 and the slider's strip of 19. At width 223 the boxes
    // get 40, 80 and 80, ending at 204, where the slider starts.
    const auto w = width - 23;

    keySelector.setBounds (4, height - 19, (int) (0.2 * w), 15);
    scaleSelector.setBounds (keySelector.getRight(), height - 19, (int) (0.4 * w), 15);
    rangeSelector.setBounds (scaleSelector.getRight(), height - 19, (int) (0.4 * w), 15);
    ySlider.setBounds (width - 19, 4, 15, height - 23);
}

void XYSynthPad::paint (juce::Graphics& g)
{
    updateShiftedColours();

    const auto W = getWidth();
    const auto H = getHeight();
    const auto fw = (float) W;
    const auto fh = (float) H;
    const auto X = touchPoint.x;
    const auto Y = touchPoint.y;

    g.fillAll (findColour (Palette::well));

    const auto accent = findColour (Palette::accent);
    const auto a = accent.withRotatedHue (X / 3.0f - 0.05f);
    const auto b = accent.withRotatedHue (0.25f * Y + 0.1f);
    // 0 in the middle of the pad, 1 at its left and right edges.
    const auto mix = std::abs (X - 0.5f) * 2.0f;

    // Each colour mixes in the one before, so the share of a shrinks along the chain: with mix 0.5
    // it is 1/2, 1/4, 1/8 and 1/16. At mix 1 all four equal b.
    const auto c1 = a.interpolatedWith (b, mix);
    const auto c2 = b.interpolatedWith (c1, mix);
    const auto c3 = b.interpolatedWith (c2, mix);
    const auto c4 = b.interpolatedWith (c3, mix);

    struct Stop { double position; int alpha; };
    // A radial gradient from the centre to nothing at the outer point. That point is fixed for a
    // given size, so the radius changes as the touch point moves; the stops shape the falloff
    // between.
    auto glow = [&] (juce::Colour c, juce::Point<float> centre, int alpha, juce::Point<int> outer,
                     std::initializer_list<Stop> stops)
    {
        juce::ColourGradient gradient (c.withAlpha ((juce::uint8) alpha), centre,
                                       c.withAlpha ((juce::uint8) 0), outer.toFloat(), true);
        for (const auto& s : stops)
            gradient.addColour (s.position, c.withAlpha ((juce::uint8) s.alpha));

        g.setGradientFill (gradient);
        g.fillRect (getLocalBounds());
    };

    // The first glow lies under the pointer, with Y flipped back to screen direction, and the
    // second lies opposite it through the pad's centre.
    glow (c1, { fw * X, (1.0f - Y) * fh }, 76, { 2 * W / 3, H / 3 }, { { 0.15, 26 }, { 0.4, 13 } });
    glow (c2, { (1.0f - X) * fw, Y * fh }, 51, { W / 3, 2 * H / 3 }, { { 0.35, 13 }, { 0.39, 0 } });
    glow (c3, { (1.0f - X / 2.0f) * fw, 0.3f * Y * fh }, 26, { W / 3, 2 * H / 3 }, {});
    glow (c4, { 0.2f * X * fw, 1.4f * Y * fh }, 26, { W / 2, 2 * H / 3 }, {});

    g.setColour (accent);
    g.drawEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre ({ fw * X, (1.0f - Y) * fh }), 1.0f);

    drawGraphBackground (g, *this);
    drawGlassOverlay (g, *this);
}
