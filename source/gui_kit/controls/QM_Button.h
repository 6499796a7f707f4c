#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/controls/ParamLinkableComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class MidiParam;

/** Switch bound to one MidiParam: toggles it between 0 and 1, or holds it at 1 while pressed
    when the parameter is momentary (MIDI mode 2). Paints the shared button shape with the
    parameter's colour and its icon or name; a right click opens the MIDI-learn menu. */
class QM_Button : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public juce::SettableTooltipClient,
                  public juce::KeyListener,
                  public ParamLinkableComponent
{
public:
    explicit QM_Button (MidiParam* param);
    ~QM_Button() override;

    MidiParam* getOrCreateParam() const noexcept { return param; }

    /** Square shape (the component property "square"). */
    void setSquareStyle();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
    bool keyStateChanged (bool, juce::Component*) override { return false; }

    /** The refresh step: glow, colours, name, repaint. */
    void refresh();

    /** Base colour of the icon or name in the current scheme and state (see paint). */
    juce::Colour getContentColour (bool on, bool iconHasOutline, juce::Colour iconStroke) const;

    float getGlowRadius() const noexcept { return glowRadius; }
    juce::Colour getGlowColour() const noexcept { return glowColour; }

    int style = 12;

protected:
    /** Shows the MIDI-learn menu asynchronously at the button: once per right click, from the
        press (the release never opens one). */
    virtual void showLearnMenu (juce::PopupMenu menu);

private:
    /** Returns true when the MIDI-learn handling took the click. */
    bool handleLearnClick (const juce::MouseEvent& e);
    void setGlow (float radius, juce::Colour colour);

    juce::GlowEffect glow;
    float glowRadius = 2.0f;
    juce::Colour glowColour { 0xffffffff };
    std::unique_ptr<juce::ParameterAttachment> attachment;
    MidiParam* param = nullptr;
    /** Set by a press that changed the value and opened a gesture; only such a press's release
        acts (a press that MIDI learn took, or a disabled one, leaves its release nothing to do). */
    bool gestureOpen = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QM_Button)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QM_Button)
};
