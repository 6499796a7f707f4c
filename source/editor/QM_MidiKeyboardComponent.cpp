/*
 * Draws a piano keyboard and turns pointer positions and computer keys into note-ons and note-offs
 * on a shared MidiKeyboardState. The layout functions place keys from keyWidth, rangeStart and
 * viewOffset, and resized works out viewOffset from the lowest visible key. Mouse events end in
 * updatePointer, which remembers for each pointer the key under it and the note it holds. Changes
 * in the state come back through listener calls that only raise a flag; the timer then compares
 * the state with the keys last drawn and repaints those that differ.
 */
#include "editor/QM_MidiKeyboardComponent.h"

#include <algorithm>
#include <cmath>

namespace
{
// Key placement within an octave, in key widths, and the keys' widths, by note offset.
constexpr float keyPositions[12] = { 0.0f, 0.58f, 1.0f, 1.72f, 2.0f, 3.0f, 3.51f, 4.0f, 4.65f, 5.0f, 5.79f, 6.0f };
// Black keys overlap their white neighbours: offset 1 spans 0.58 to 1.28 key widths, across the
// border between two white keys at 1.0.
constexpr float keySizes[12]     = { 1.0f, 0.7f, 1.0f, 0.7f, 1.0f, 1.0f, 0.7f, 1.0f, 0.7f, 1.0f, 0.7f, 1.0f };
constexpr int whiteOffsets[] = { 0, 2, 4, 5, 7, 9, 11 };
constexpr int blackOffsets[] = { 1, 3, 6, 8, 10 };
// The position in the string is the semitone offset: 'a' is 0, 'w' is 1 and ';' is 16.
constexpr const char* computerKeys = "awsedftgyhujkolp;";
constexpr int shadowHeight = 10;
constexpr float minimumVelocity = 1.0f / 127.0f;

bool isBlackKey (int note) noexcept
{
    return juce::MidiMessage::isMidiNoteBlack (note);
}
} // namespace

QM_MidiKeyboardComponent::QM_MidiKeyboardComponent (juce::MidiKeyboardState& s)
    : state (s)
{
    addChildComponent (scrollDown);
    addChildComponent (scrollUp);

    for (int i = 0; computerKeys[i] != 0; ++i)
    {
        const auto index = keyPressNotes.indexOf (i);
        if (index >= 0)
        {
            keyPresses.remove (index);
            keyPressNotes.remove (index);
        }

        // The two arrays are read with one shared index in keyStateChanged, so entries must be
        // added and removed in both together.
        keyPresses.add (juce::KeyPress (computerKeys[i], 0, 0));
        keyPressNotes.add (i);
    }

    // -1 stands for no key. Both arrays are indexed by the mouse source's index, so several
    // fingers are tracked apart.
    notesUnderPointers.fill (-1);
    notesHeldByPointers.fill (-1);

    setOpaque (true);
    setWantsKeyboardFocus (true);

    state.addListener (this);
    startTimer (stateCheckIntervalMs);
}

QM_MidiKeyboardComponent::~QM_MidiKeyboardComponent()
{
    // The state is only referenced here, so without this it would go on calling a destroyed
    // listener.
    state.removeListener (this);
    stopTimer();
}

//==============================================================================
int QM_MidiKeyboardComponent::keyX (int note) const
{
    const auto octave = note / 12;
    // Measured from note 0, with seven white key widths to the octave: at keyWidth 16, note 61
    // gives 9.28 + 560, rounded to 569.
    return juce::roundToInt (keyWidth * keyPositions[note % 12] + (float) octave * 7.0f * keyWidth);
}

int QM_MidiKeyboardComponent::getKeyWidthOf (int note) const
{
    return juce::roundToInt (keyWidth * keySizes[note % 12]);
}

int QM_MidiKeyboardComponent::getKeyStartPosition (int note) const
{
    // Turns the position into a component x: the first key of the range starts at -viewOffset.
    return keyX (note) - viewOffset - keyX (rangeStart);
}

juce::Rectangle<int> QM_MidiKeyboardComponent::getKeyRectangle (int note) const
{
    return { getKeyStartPosition (note), 0, getKeyWidthOf (note), isBlackKey (note) ? blackKeyLength : getHeight() };
}

int QM_MidiKeyboardComponent::endOfLastKey() const
{
    return getKeyStartPosition (rangeEnd) + getKeyWidthOf (rangeEnd);
}

// Expects x measured from the left of the range's first key, before scrolling. Returns the note or
// -1, and sets v to how far down the key y lies, from 0 at the top to 1 at the bottom.
int QM_MidiKeyboardComponent::keyLookup (float x, float y, float& v) const
{
    const auto origin = keyX (rangeStart);

    auto findIn = [&] (const auto& offsets, float length) -> int
    {
        // Begins at the octave that holds rangeStart: for 21 that is 12, and isInRange drops notes
        // 12 to 20.
        for (int octave = 12 * (rangeStart / 12); octave <= rangeEnd; octave += 12)
            for (auto offset : offsets)
            {
                const auto n = octave + offset;
                if (! isInRange (n))
                    continue;

                const auto start = (float) (keyX (n) - origin);
                if (x >= start && x < start + (float) getKeyWidthOf (n))
                {
                    // The same y counts for more on a black key: 35 gives 0.5 on a length of 70,
                    // but 0.35 on a white key 100 high.
                    v = length > 0.0f ? y / length : 0.0f;
                    return n;
                }
            }

        return -1;
    };

    // Black keys lie on top of the white ones, so they are tried first. Between them, or below
    // their ends, the search falls through to the white keys.
    if (y < (float) blackKeyLength)
        if (const auto n = findIn (blackOffsets, (float) blackKeyLength); n >= 0)
            return n;

    if (const auto n = findIn (whiteOffsets, (float) getHeight()); n >= 0)
        return n;

    v = 0.0f;
    return -1;
}

int QM_MidiKeyboardComponent::getNoteAndVelocityAt (juce::Point<float> position, float& v) const
{
    v = 0.0f;
    // A drag goes on reporting positions outside the component. These give -1, which makes
    // updatePointer release the held note.
    if (! getLocalBounds().toFloat().contains (position))
        return -1;

    return keyLookup (position.x + (float) viewOffset, position.y, v);
}

//==============================================================================
void QM_MidiKeyboardComponent::setLowestVisibleKeyFloat (float note)
{
    note = juce::jlimit ((float) rangeStart, (float) rangeEnd, note);
    if (note == lowestVisibleKey)
        return;

    // The fraction is stored so that small wheel moves add up, but only a new whole key causes a
    // layout: 60.2 to 60.9 does not, 60.9 to 61.1 does.
    const auto changed = (int) note != (int) lowestVisibleKey;
    lowestVisibleKey = note;

    if (changed)
    {
        sendChangeMessage();
        resized();
    }
}

void QM_MidiKeyboardComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (w < 1 || h < 1)
        return;

    blackKeyLength = juce::roundToInt (0.7f * (float) h);

    const auto e = endOfLastKey();

    // viewOffset cancels out in this difference, which leaves the full width of all keys. When
    // that fits, a scrolled keyboard goes back to its first key.
    if ((int) lowestVisibleKey != rangeStart && e - getKeyStartPosition (rangeStart) <= w)
    {
        lowestVisibleKey = (float) rangeStart;
        sendChangeMessage();
        repaint();
    }

    const auto showArrows = (int) lowestVisibleKey > rangeStart || e > w + 2 * viewOffset;
    scrollDown.setVisible (showArrows);
    scrollUp.setVisible (showArrows);
    // endOfLastKey and getKeyStartPosition below subtract viewOffset, so the old value must be
    // cleared first or it would be counted into the new one.
    viewOffset = 0;

    if (showArrows)
    {
        // Capped at half the width so that the two arrows cannot overlap: 20 pixels leave 10 for
        // each.
        const auto b = juce::jmin (12, w / 2);
        scrollDown.setBounds (0, 0, b, h);
        scrollUp.setBounds (w - b, 0, b, h);

        float unused = 0.0f;
        // Finds the furthest useful scroll position. With keys 1000 wide, w = 324 and b = 12, the
        // last page starts at x = 700, and the key after the one found there is the first that
        // leaves the last key fully in view.
        const auto lastFullyShown = keyLookup ((float) (endOfLastKey() - (w - 2 * b)), 0.0f, unused) + 1;

        if ((int) lowestVisibleKey > lastFullyShown)
        {
            // The lookup gives -1 when x falls before the first key, and the resulting 0 can lie
            // below the range, hence the limit.
            lowestVisibleKey = (float) juce::jlimit (rangeStart, rangeEnd, lastFullyShown);
            sendChangeMessage();
        }

        // Makes the lowest visible key start at x = b, right beside the left arrow. For the first
        // key of the range the offset is therefore -b.
        viewOffset = getKeyStartPosition ((int) lowestVisibleKey) - b;
    }
    else
    {
        lowestVisibleKey = (float) rangeStart;
    }

    repaint();
}

//==============================================================================
void QM_MidiKeyboardComponent::repaintNote (int note)
{
    // The check also drops the -1 that updatePointer passes when there is no key.
    if (isInRange (note))
        repaint (getKeyRectangle (note));
}

bool QM_MidiKeyboardComponent::isNoteOn (int note) const
{
    return state.isNoteOnForChannels (midiInChannelMask, note);
}

bool QM_MidiKeyboardComponent::isHovered (int note) const
{
    return std::find (notesUnderPointers.begin(), notesUnderPointers.end(), note) != notesUnderPointers.end();
}

void QM_MidiKeyboardComponent::releasePointer (int s)
{
    const auto held = notesHeldByPointers[(size_t) s];
    if (held < 0)
        return;

    // Cleared before the search, so that the search sees only the other pointers. A note held by
    // two fingers ends when the second one leaves it.
    notesHeldByPointers[(size_t) s] = -1;

    if (std::find (notesHeldByPointers.begin(), notesHeldByPointers.end(), held) == notesHeldByPointers.end())
        state.noteOff (midiChannel, held, 0.0f);
}

void QM_MidiKeyboardComponent::updatePointer (juce::Point<float> position, bool pressed, int s)
{
    if (! juce::isPositiveAndBelow (s, numPointers))
        return;

    float v = 0.0f;
    const auto n = getNoteAndVelocityAt (position, v);

    if (n != notesUnderPointers[(size_t) s])
    {
        // repaint only marks areas for later, so both keys can be marked before the new note is
        // stored; paint then reads the stored value through isHovered.
        repaintNote (notesUnderPointers[(size_t) s]);
        repaintNote (n);
        notesUnderPointers[(size_t) s] = n;
    }

    if (pressed)
    {
        // Moving within one key sends nothing, so the velocity stays that of the first contact.
        // Sliding from 60 to 62 sends the note-off for 60 before the note-on for 62.
        if (n != notesHeldByPointers[(size_t) s])
        {
            releasePointer (s);

            if (n >= 0)
            {
                // A hit on the very top edge still plays, at the softest velocity: a note-on with
                // velocity 0 would be taken as a note-off while the key shows as held.
                state.noteOn (midiChannel, n, juce::jmax (minimumVelocity, v * velocity));
                notesHeldByPointers[(size_t) s] = n;
            }
        }
    }
    else
    {
        releasePointer (s);
    }
}

// Of these five handlers only mouseDrag passes pressed as true, so a move, entry, exit or release
// lets go of whatever the pointer still holds.
void QM_MidiKeyboardComponent::mouseMove (const juce::MouseEvent& e)   { updatePointer (e.position, false, e.source.getIndex()); }
void QM_MidiKeyboardComponent::mouseEnter (const juce::MouseEvent& e)  { updatePointer (e.position, false, e.source.getIndex()); }
void QM_MidiKeyboardComponent::mouseExit (const juce::MouseEvent& e)   { updatePointer (e.position, false, e.source.getIndex()); }
void QM_MidiKeyboardComponent::mouseDrag (const juce::MouseEvent& e)   { updatePointer (e.position, true, e.source.getIndex()); }
void QM_MidiKeyboardComponent::mouseUp (const juce::MouseEvent& e)     { updatePointer (e.position, false, e.source.getIndex()); }

void QM_MidiKeyboardComponent::mouseDown (const juce::MouseEvent& e)
{
    float v = 0.0f;
    // A press beside the keys starts nothing by itself, yet dragging on from there onto a key
    // plays it.
    if (getNoteAndVelocityAt (e.position, v) >= 0)
        updatePointer (e.position, true, e.source.getIndex());
}

void QM_MidiKeyboardComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Horizontal movement takes precedence. The vertical delta is negated, so a positive one
    // scrolls to higher notes: deltaY 0.25 at keyWidth 16 adds 4 keys.
    const auto amount = wheel.deltaX != 0.0f ? wheel.deltaX : -wheel.deltaY;
    setLowestVisibleKeyFloat (lowestVisibleKey - amount * keyWidth);
}

//==============================================================================
bool QM_MidiKeyboardComponent::isComputerKeyDown (int keyCode) const
{
    return juce::KeyPress::isKeyCurrentlyDown (keyCode);
}

bool QM_MidiKeyboardComponent::areBlockingModifiersDown() const
{
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
}

bool QM_MidiKeyboardComponent::keyStateChanged (bool)
{
    // Stays false unless a note starts or ends, which leaves other key events to the rest of the
    // program.
    bool used = false;
    const auto blocked = areBlockingModifiersDown();

    for (int i = keyPresses.size(); --i >= 0;)
    {
        // With keyMappingOctave 5, 'd' (offset 4) plays note 64. Results outside 0 to 127 are
        // skipped, since keysPressed is indexed by note.
        const auto note = 12 * keyMappingOctave + keyPressNotes.getUnchecked (i);
        if (! juce::isPositiveAndBelow (note, 128))
            continue;

        // A modifier makes every mapped key count as up, so shortcuts start no notes and notes
        // already held are ended.
        const auto down = ! blocked && isComputerKeyDown (keyPresses.getReference (i).getKeyCode());

        // keysPressed lets through only changes, so the repeated events of a held key do not start
        // its note again.
        if (down && ! keysPressed[(size_t) note])
        {
            keysPressed.set ((size_t) note);
            state.noteOn (midiChannel, note, velocity);
            used = true;
        }
        else if (! down && keysPressed[(size_t) note])
        {
            keysPressed.reset ((size_t) note);
            state.noteOff (midiChannel, note, 0.0f);
            used = true;
        }
    }

    return used;
}

void QM_MidiKeyboardComponent::focusLost (FocusChangeType)
{
    // Key releases go elsewhere once the focus is lost, so every note started from the computer
    // keyboard is ended here or it would hang.
    for (int n = 128; --n >= 0;)
        if (keysPressed[(size_t) n])
            state.noteOff (midiChannel, n, 0.0f);

    keysPressed.reset();

    for (int s = numPointers; --s >= 0;)
    {
        if (notesHeldByPointers[(size_t) s] >= 0)
            state.noteOff (midiChannel, notesHeldByPointers[(size_t) s], 0.0f);

        // With both slots reset, a later mouse-up finds nothing to release and sends no second
        // note-off.
        notesHeldByPointers[(size_t) s] = -1;
        notesUnderPointers[(size_t) s] = -1;
    }
}

//==============================================================================
void QM_MidiKeyboardComponent::handleNoteOn (juce::MidiKeyboardState*, int, int, float)
{
    // This can be called on the audio thread, where components must not be touched, so it leaves
    // the repainting to the timer.
    shouldCheckState.store (true);
}

void QM_MidiKeyboardComponent::handleNoteOff (juce::MidiKeyboardState*, int, int, float)
{
    shouldCheckState.store (true);
}

void QM_MidiKeyboardComponent::timerCallback()
{
    // The flag is cleared before the scan, so a note that changes during the scan sets it again
    // and is picked up at the next tick.
    if (! shouldCheckState.exchange (false))
        return;

    for (int n = rangeStart; n <= rangeEnd; ++n)
    {
        const auto on = isNoteOn (n);
        // Paint reads the state directly; keysDrawnDown serves only to find which keys need a
        // repaint.
        if (on != keysDrawnDown[(size_t) n])
        {
            keysDrawnDown.set ((size_t) n, on);
            repaintNote (n);
        }
    }
}

void QM_MidiKeyboardComponent::lookAndFeelChanged()
{
    setColour (whiteNoteColourId, juce::LookAndFeel::getDefaultLookAndFeel().findColour (whiteNoteColourId));
}

void QM_MidiKeyboardComponent::colourChanged()
{
    repaint();
}

//==============================================================================
juce::String QM_MidiKeyboardComponent::getWhiteNoteText (int note) const
{
    // Only the C keys are labelled, and none at all when the keys are 14 pixels wide or narrower.
    if (keyWidth > 14.0f && note % 12 == 0)
        return juce::MidiMessage::getMidiNoteName (note, true, true, octaveNumForMiddleC);

    return {};
}

void QM_MidiKeyboardComponent::drawWhiteNote (juce::Graphics& g, int note, juce::Rectangle<int> area, bool isDown,
                                              bool isOver, juce::Colour separator, juce::Colour labelColour)
{
    // The key-down colour replaces the white fill here, whereas drawBlackNote lays it over the
    // key's own colour.
    auto c = isDown ? findColour (keyDownOverlayColourId) : findColour (whiteNoteColourId);
    if (isOver)
        c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));

    // The hue drifts with the position on screen: a key at x = 1500 is turned by a tenth of the
    // colour circle, and scrolling changes a key's tint.
    g.setColour (c.withRotatedHue ((float) area.getX() / 15000.0f));
    g.fillRect (area);

    const auto text = getWhiteNoteText (note);
    if (text.isNotEmpty() && area.getHeight() > 10)
    {
        g.setColour (labelColour);
        g.setFont (juce::Font (juce::jmin (0.9f * keyWidth, 12.0f)).withHorizontalScale (0.8f));
        g.drawFittedText (text, area.reduced (2), juce::Justification::centredBottom, 1);
    }

    // Each key draws its left border only. The last one has no right neighbour to close it, so it
    // draws that border as well.
    g.setColour (separator);
    g.fillRect (area.getX(), area.getY(), 1, area.getHeight());
    if (note == rangeEnd)
        g.fillRect (area.getRight(), area.getY(), 1, area.getHeight());
}

void QM_MidiKeyboardComponent::drawBlackNote (juce::Graphics& g, juce::Rectangle<int> area, bool isDown, bool isOver,
                                              juce::Colour fill)
{
    auto c = fill;
    if (isDown)
        c = c.overlaidWith (findColour (keyDownOverlayColourId));
    if (isOver)
        c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));

    g.setColour (c);
    g.fillRect (area);

    if (area.getHeight() < 10)
        return;

    // A pressed key gets a plain outline in its unlit colour and skips the raised highlight below,
    // which makes it look sunk.
    if (isDown)
    {
        g.setColour (fill);
        g.drawRect (area);
        return;
    }

    // The highlight leaves an edge at the sides and the bottom: a key 16 wide and 80 long has an
    // inset of 2 and a highlight 70 long.
    const auto inset = juce::jmax (1, juce::jmin (area.getWidth(), area.getHeight()) / 8);
    g.setColour (c.withBrightness (juce::jmin (1.0f, c.getBrightness() * 1.6f)));
    g.fillRect (area.getX() + inset, area.getY(), area.getWidth() - 2 * inset, area.getHeight() * 7 / 8);
}

void QM_MidiKeyboardComponent::paint (juce::Graphics& g)
{
    updateShiftedColours();

    const auto w = getWidth();
    const auto h = getHeight();
    g.fillAll (findColour (whiteNoteColourId));

    const auto separator = findColour (keySeparatorLineColourId);
    const auto labelColour = findColour (textLabelColourId);

    // White keys are painted before the black ones that overlap them. The last octave starts at
    // 120 and runs past 127, so isInRange has to drop the surplus.
    for (int octave = 0; octave < 128; octave += 12)
        for (auto offset : whiteOffsets)
        {
            const auto n = octave + offset;
            if (isInRange (n))
                drawWhiteNote (g, n, { getKeyStartPosition (n), 0, getKeyWidthOf (n), h }, isNoteOn (n), isHovered (n),
                               separator, labelColour);
        }

    const auto shadow = findColour (blackNoteColourId);
    const auto e = endOfLastKey();

    // This shadow lies on the white keys alone, because the black keys are painted over it
    // afterwards.
    g.setGradientFill (juce::ColourGradient (shadow.withAlpha (1.0f), 0.0f, 0.0f,
                                             shadow.withAlpha (0.0f), 0.0f, (float) shadowHeight, false));
    g.fillRect (0, 0, e, shadowHeight);

    g.setColour (separator);
    g.fillRect (0, h - 1, e, 1);

    for (int octave = 0; octave < 128; octave += 12)
        for (auto offset : blackOffsets)
        {
            const auto n = octave + offset;
            if (isInRange (n))
                drawBlackNote (g, { getKeyStartPosition (n), 0, getKeyWidthOf (n), blackKeyLength }, isNoteOn (n),
                               isHovered (n), shadow);
        }

    // The second shadow comes last and spans the full width, so it darkens the tops of the black
    // keys too.
    g.setGradientFill (juce::ColourGradient (shadow, 0.0f, 0.0f, shadow.withAlpha (0.0f), 0.0f, (float) shadowHeight, false));
    g.fillRect (0, 0, w, shadowHeight);
}

void QM_MidiKeyboardComponent::drawUpDownButton (juce::Graphics& g, int w, int h, bool isMouseOver,
                                                 bool isButtonDown, bool pointsUp)
{
    g.fillAll (findColour (upDownButtonBackgroundColourId));

    juce::Path arrow;
    // The triangle points right in a unit square. A half turn about the centre (0.5, 0.5) makes it
    // point left without moving it.
    arrow.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    if (! pointsUp)
        arrow.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, 0.5f, 0.5f));

    const auto alpha = isButtonDown ? 1.0f : (isMouseOver ? 0.6f : 0.4f);
    g.setColour (findColour (upDownButtonArrowColourId).withAlpha (alpha));
    // Scales the unit shape to the button less a 1-pixel margin on each side, keeping its
    // proportions.
    g.fillPath (arrow, arrow.getTransformToScaleToFit (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, true));
}
