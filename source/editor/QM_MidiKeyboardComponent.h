#pragma once

#include "editor/QM_MidiKeyboardUpDownButton.h"
#include "gui_kit/ColorShiftingComponent.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <bitset>

/** The synth editor's piano keyboard over the full note range 0..127, drawn horizontally.

    It plays into the synth's keyboard state (which the synth merges into its next audio block):
    one note per mouse or touch pointer (velocity from where the key is hit, higher towards the
    front of the key) and 17 computer keys ("awsedftgyhujkolp;" from note 72 up, none while Shift,
    Ctrl or Alt is held). Two arrow buttons scroll by octaves, the mouse wheel scrolls freely. It
    shows every note that is on in the keyboard state, whoever switched it on, checked every 50 ms.

    Message thread, except the keyboard state's note callbacks, which may come from the audio
    thread and only raise an atomic flag. */
class QM_MidiKeyboardComponent : public ColorShiftingComponent,
                                 public juce::MidiKeyboardState::Listener,
                                 public juce::ChangeBroadcaster,
                                 private juce::Timer
{
public:
    /** The framework keyboard's colour ids, set by the look and feel. */
    enum ColourIds
    {
        whiteNoteColourId = 0x1005000,
        blackNoteColourId = 0x1005001,
        keySeparatorLineColourId = 0x1005002,
        mouseOverKeyOverlayColourId = 0x1005003,
        keyDownOverlayColourId = 0x1005004,
        textLabelColourId = 0x1005005,
        upDownButtonBackgroundColourId = 0x1004000,
        upDownButtonArrowColourId = 0x1004001
    };

    static constexpr int numPointers = 10;
    static constexpr int stateCheckIntervalMs = 50;

    explicit QM_MidiKeyboardComponent (juce::MidiKeyboardState& state);
    ~QM_MidiKeyboardComponent() override;

    //==============================================================================
    /** The view position of the note's key (its left edge, in component pixels). */
    int getKeyStartPosition (int note) const;
    /** The key's width in pixels (16 for white keys, 11 for black ones). */
    int getKeyWidthOf (int note) const;
    /** The key's rectangle in the view. */
    juce::Rectangle<int> getKeyRectangle (int note) const;

    /** Scrolls so that the given key is the lowest one shown (limited to the range). */
    void setLowestVisibleKeyFloat (float note);
    float getLowestVisibleKey() const noexcept   { return lowestVisibleKey; }

    int getRangeStart() const noexcept       { return rangeStart; }
    int getRangeEnd() const noexcept         { return rangeEnd; }
    int getViewOffset() const noexcept       { return viewOffset; }
    int getBlackKeyLength() const noexcept   { return blackKeyLength; }
    float getKeyWidth() const noexcept       { return keyWidth; }

    /** The note under a point of the component (-1 for none) and the velocity that a press there
        plays (0..1). */
    int getNoteAndVelocityAt (juce::Point<float> position, float& velocity) const;

    QM_MidiKeyboardUpDownButton& getScrollDownButton() noexcept   { return scrollDown; }
    QM_MidiKeyboardUpDownButton& getScrollUpButton() noexcept     { return scrollUp; }

    /** Draws an arrow button (called by the buttons). */
    void drawUpDownButton (juce::Graphics& g, int w, int h, bool isMouseOver, bool isButtonDown, bool pointsUp);

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType cause) override;
    void lookAndFeelChanged() override;
    void colourChanged() override;

    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;

    /** The 50 ms state check (public so that tests can run a tick). */
    void timerCallback() override;

    /** Whether the last state check saw the note on. */
    bool isKeyDrawnDown (int note) const noexcept   { return juce::isPositiveAndBelow (note, 128) && keysDrawnDown[(size_t) note]; }

    /** The white-key label of a note: its name with octave (middle C as octave 3) on every C when
        the keys are wide enough, otherwise empty. */
    juce::String getWhiteNoteText (int note) const;

protected:
    /** Whether the platform reports the mapped key as held (by its key code). */
    virtual bool isComputerKeyDown (int keyCode) const;
    /** Whether Shift, Ctrl or Alt is held, which keeps the computer keys from playing. */
    virtual bool areBlockingModifiersDown() const;

    /** Moves one pointer (mouse or touch source 0..9; others are ignored), pressed or not: it
        hovers the key under it and, while pressed, holds that key's note, releasing the note it
        held before unless another pointer still holds it. */
    void updatePointer (juce::Point<float> position, bool pressed, int sourceIndex);

private:
    void releasePointer (int sourceIndex);
    void repaintNote (int note);
    bool isInRange (int note) const noexcept   { return note >= rangeStart && note <= rangeEnd; }
    bool isNoteOn (int note) const;
    bool isHovered (int note) const;
    int keyX (int note) const;
    int keyLookup (float x, float y, float& velocity) const;
    int endOfLastKey() const;

    void drawWhiteNote (juce::Graphics& g, int note, juce::Rectangle<int> area, bool isDown, bool isOver,
                        juce::Colour separator, juce::Colour label);
    void drawBlackNote (juce::Graphics& g, juce::Rectangle<int> area, bool isDown, bool isOver, juce::Colour fill);

    juce::MidiKeyboardState& state;
    int viewOffset = 0;
    int blackKeyLength = 1;
    float keyWidth = 16.0f;
    int midiChannel = 1;
    int midiInChannelMask = 0xffff;
    float velocity = 1.0f;
    std::array<int, numPointers> notesUnderPointers;
    std::array<int, numPointers> notesHeldByPointers;
    std::bitset<128> keysPressed, keysDrawnDown;
    std::atomic<bool> shouldCheckState { false };
    int rangeStart = 0, rangeEnd = 127;
    float lowestVisibleKey = 48.0f;
    QM_MidiKeyboardUpDownButton scrollDown { *this, -1 }, scrollUp { *this, 1 };
    juce::Array<juce::KeyPress> keyPresses;
    juce::Array<int> keyPressNotes;
    int keyMappingOctave = 6;
    int octaveNumForMiddleC = 3;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QM_MidiKeyboardComponent)
};
