#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/controls/NameAndValueLabel.h"
#include "gui_kit/controls/ParamLinkableComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class MidiParam;

/** Knob or fader bound to one MidiParam. Paints itself, maps mouse movement to the parameter's
    normalised value inside a change gesture, flashes the value in its name label, accepts a
    typed value after a Ctrl-click and opens a context menu on a right click. */
class QM_Slider : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public juce::SettableTooltipClient,
                  public juce::Timer,
                  public juce::Label::Listener,
                  public ParamLinkableComponent
{
public:
    explicit QM_Slider (MidiParam* param = nullptr);
    ~QM_Slider() override;

    //==============================================================================
    void setDisplayName (const juce::String& newName);
    void updateNameLabel();

    /** Rebinds the slider to another parameter (must not be null). */
    void setParam (MidiParam* newParam);
    MidiParam* getParam() const noexcept { return param; }

    NameAndValueLabel* getNameLabel() const noexcept { return label.get(); }

    /** Sets the default of the bound parameter from a plain value (linear in its full range). */
    void setDefaultFromPlain (double plain);

    //==============================================================================
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void setVisible (bool shouldBeVisible) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    /** Frame interval while an automation moves the parameter (no timer runs otherwise). */
    static constexpr int automationFrameMs = 33;

    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    void editorHidden (juce::Label*, juce::TextEditor& editor) override;

    //==============================================================================
    /** The context menu of a right click, built afresh (see SliderMenus.cpp). */
    juce::PopupMenu buildContextMenu();

    /** Completion callback of the context menu. */
    static void menuItemChosen (int result, QM_Slider* slider);

    /** The refresh step: glow, name, enablement, repaint. */
    void refresh();

    const juce::GlowEffect& getGlow() const noexcept { return glow; }
    float getGlowRadius() const noexcept { return glowRadius; }
    juce::Colour getGlowColour() const noexcept { return glowColour; }

    //==============================================================================
    /** 7 chooses knob or bar from the aspect ratio; any other value paints the classic fader
        (1 also makes dragging vertical). */
    int style = 7;
    /** Behave and paint as a knob whatever the aspect ratio. */
    bool forceKnob = false;

protected:
    /** Shows the context menu asynchronously at the mouse; the choice reaches menuItemChosen
        unless the slider is gone by then. */
    virtual void showContextMenu (juce::PopupMenu menu);

    virtual void setValueFromMouse (const juce::MouseEvent& e);

    virtual void paintHorizontalBar (juce::Graphics& g);
    virtual void paintVerticalBar (juce::Graphics& g);
    virtual void paintKnob (juce::Graphics& g);
    virtual void paintClassic (juce::Graphics& g);

    bool isBar() const noexcept;
    bool isParentChainEnabled() const noexcept { return isEnabled(); }
    void setGlow (float radius, juce::Colour colour);

    juce::GlowEffect glow;
    float glowRadius = 2.0f;
    juce::Colour glowColour { 0xffffffff };

    std::unique_ptr<juce::ParameterAttachment> attachment;
    MidiParam* param = nullptr;
    std::unique_ptr<MidiParam> placeholder;
    float dragStartValue = 0.0f;
    std::unique_ptr<NameAndValueLabel> label;

    juce::Colour darkColour, midColour, lightColour;

private:
    void copyExplicitColoursToLabel();

    JUCE_DECLARE_WEAK_REFERENCEABLE (QM_Slider)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QM_Slider)
};
