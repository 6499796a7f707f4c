/*
 * Turns mouse movement and typed numbers into parameter values and shows the parameter's state. A
 * drag is bracketed by a change gesture, and each step goes through setValueFromMouse, which picks
 * absolute or relative positioning from the shape. Changes return by two paths: the attachment
 * repaints, and change messages run refresh for glow, name and enablement. The caption is a child
 * label created on demand that reads the parameter back from this slider, so rebinding has to
 * replace the parameter first and then rebind the label.
 */
#include "gui_kit/controls/QM_Slider.h"

#include "params/MidiParam.h"

#include <cmath>

QM_Slider::QM_Slider (MidiParam* p)
    : ParamLinkableComponent ("noname"), param (p)
{
    glow.setGlowProperties (2.0f, juce::Colour (0xffffffff));

    // A slider without a parameter gets a private one, so the code below has something to bind to.
    // It lives until the destructor, even if setParam later switches to another.
    if (param == nullptr)
    {
        placeholder = std::make_unique<MidiParam> ("none", juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f, false));
        param = placeholder.get();
    }

    juce::Component::setName (param->getName (10));

    setGlow (0.0f, juce::Colour (0xffadd8e6));
    setComponentEffect (&glow);

    setOpaque (false);
    setWantsKeyboardFocus (false);
    setFocusContainerType (FocusContainerType::none);
    setRepaintsOnMouseActivity (true);

    attachment = std::make_unique<juce::ParameterAttachment> (*param, [this] (float) { repaint(); });
    attachment->sendInitialUpdate();

    param->addChangeListener (this);

    refresh();
}

QM_Slider::~QM_Slider()
{
    // The order matters: the label and the attachment are both bound to the parameter, which may
    // be the placeholder, so they go before it. The glow is detached while it still exists.
    stopTimer();
    setComponentEffect (nullptr);
    if (param != nullptr)
        param->removeChangeListener (this);
    label.reset();
    attachment.reset();
    placeholder.reset();
}

//==============================================================================
void QM_Slider::setGlow (float radius, juce::Colour colour)
{
    glowRadius = radius;
    glowColour = colour;
    glow.setGlowProperties (radius, colour);
}

void QM_Slider::refresh()
{
    if (param == nullptr || param->getValueObject() == nullptr)
        return;

    // Orange marks a parameter that already has mappings, green one that has none.
    if (param->isLearning())
        setGlow (3.0f, juce::Colour (param->hasMappings() ? 0xffffa500 : 0xff008000));
    else
        setGlow (0.0f, juce::Colour (0xff0000ff));
    setComponentEffect (&glow);

    if (owner != nullptr)
        setDisplayName (param->getName (10));

    // A press may have enabled a greyed slider for the length of the drag; applying the
    // parameter's state now would cut that drag short, so mouseUp does it.
    if (! isMouseButtonDown())
        setEnabled (param->isEnabled());

    // A running automation moves the knob from the audio thread: follow it while it runs (every
    // step it takes also comes here as a change); at rest nothing ticks.
    if (param->isAutomationRunning() && ! isTimerRunning())
        startTimer (automationFrameMs);

    repaint();
}

void QM_Slider::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void QM_Slider::timerCallback()
{
    if (param == nullptr || ! param->isAutomationRunning())
        stopTimer();   // one last frame drops the automation's range from the knob

    repaint();
}

//==============================================================================
void QM_Slider::setDisplayName (const juce::String& newName)
{
    juce::Component::setName (newName);
    updateNameLabel();
}

void QM_Slider::updateNameLabel()
{
    const auto text = getName();

    // Created on first use, so a slider that has neither been shown through setVisible nor given a
    // display name has no label.
    if (label == nullptr)
    {
        label = std::make_unique<NameAndValueLabel> (this, "SliderName-nameLabel", text);
        label->addListener (this);
        addAndMakeVisible (label.get());
    }

    label->setJustificationType (juce::Justification::centred);
    label->setVisible (true);
    label->setWantsKeyboardFocus (false);
    label->setName (text);
    // A running timer means a value is on display. The label already stores the new name and shows
    // it when the time is up.
    if (! label->isTimerRunning())
        label->setText (text, juce::dontSendNotification);

    copyExplicitColoursToLabel();
    // Called directly because a new label needs bounds even though the slider's own size has not
    // changed.
    resized();
}

void QM_Slider::copyExplicitColoursToLabel()
{
    if (label != nullptr)
        copyAllExplicitColoursTo (*label);
}

void QM_Slider::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);

    if (shouldBeVisible)
        updateNameLabel();
    else if (label != nullptr)
        label->setVisible (false);
}

void QM_Slider::lookAndFeelChanged()
{
    copyExplicitColoursToLabel();
    repaint();
}

void QM_Slider::resized()
{
    auto w = getWidth();
    auto h = getHeight();

    if (style == 7)
    {
        if (h < 14)
        {
            setBounds (getX(), getY(), w, 14);
            return; // setBounds calls resized again with the new height
        }

        if (label != nullptr)
        {
            // A bar gives the label its whole area, a knob a strip 12 pixels high. At 60 by 80 the
            // smaller of 32 and 30, less 2, is 28, so the top is 40 + 7.5 - 28 - 12 = 7.5, cut to
            // 7.
            const bool bar = ((float) w >= 1.5f * (float) h || (float) h >= 1.5f * (float) w) && ! forceKnob;
            if (bar)
                label->setBounds (0, 0, w, h);
            else
                label->setBounds (0, (int) ((double) h * 0.5 + 7.5 - (double) (juce::jmin ((h - 15) / 2, w / 2) - 2) - 12.0), w, 12);
        }
    }
    else if (label != nullptr)
    {
        label->setBounds (0, 0, w, 12);
    }
}

//==============================================================================
void QM_Slider::setParam (MidiParam* newParam)
{
    jassert (newParam != nullptr);
    if (newParam == nullptr || newParam == param)
        return;

    // Has to happen while param still points at the old parameter, or that one would keep a
    // listener nobody removes.
    if (param != nullptr)
        param->removeChangeListener (this);
    param = newParam;
    param->addChangeListener (this);

    // Painting, editing and the value display all follow the new parameter, host automation of
    // it included.
    attachment = std::make_unique<juce::ParameterAttachment> (*param, [this] (float) { repaint(); });
    // The label fetches the parameter through its owner, so this works only after param has been
    // replaced.
    if (label != nullptr)
        label->bindToOwnerParameter();

    if (auto* vo = param->getValueObject())
    {
        param->setValueObject (vo);
        refresh();
        setEnabled (true);
    }
    else
    {
        // Without a value object refresh returns at once, so the name is written here.
        juce::Component::setName ("none");
        updateNameLabel();
    }

    refresh();
}

void QM_Slider::setDefaultFromPlain (double plain)
{
    if (param != nullptr)
        param->setDefaultValue ((float) plain, false);
}

//==============================================================================
bool QM_Slider::isBar() const noexcept
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Either direction counts: 90 by 60 is a bar, 80 by 60 a knob.
    return ! forceKnob && (w >= 1.5f * h || h >= 1.5f * w);
}

void QM_Slider::setValueFromMouse (const juce::MouseEvent& e)
{
    const auto w = getWidth();
    const auto h = getHeight();
    float v;

    // Style 1 and bars are absolute, the pointer's place being the value: y 25 of 100 in a
    // vertical one gives 0.75. The y axis is flipped because it grows downwards.
    if (style == 1)
        v = (float) (h - e.y) / (float) h;
    else if ((float) w >= 1.5f * (float) h && ! forceKnob)
        v = (float) e.x / (float) w;
    else if ((float) h >= 1.5f * (float) w && ! forceKnob)
        v = (float) (h - e.y) / (float) h;
    else
    {
        // Knobs are relative to the press, with right and up both increasing the value and 300
        // pixels covering the full range. Moving 30 right and 30 up adds 60 / 300 = 0.2.
        const auto offset = e.position - e.mouseDownPosition;
        const auto dx = std::round (offset.x);
        const auto dy = std::round (offset.y);
        v = (dx - dy) / 300.0f + dragStartValue;
    }

    // A width or height of zero makes the divisions above infinite or NaN, and such a value must
    // not reach the parameter.
    if (! std::isfinite (v))
        return;
    v = juce::jlimit (0.0f, 1.0f, v);

    // The live keyboard state is consulted besides the event's, so a modifier held at either
    // moment selects fine mode.
    const auto realtime = juce::ModifierKeys::getCurrentModifiersRealtime();
    const bool fine = e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown()
                      || realtime.isShiftDown() || realtime.isCtrlDown() || realtime.isAltDown();
    // Fine mode keeps a tenth of the distance from the start: from 0.5 towards 0.8 gives 0.53.
    // Scaling after the clamp keeps the result between the start and the clamped target.
    if (fine)
        v = dragStartValue + (v - dragStartValue) / 10.0f;

    param->setNormalisedValue (v, true, 0.0);
    repaint();
}

void QM_Slider::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        setEnabled (true); // a greyed slider still wakes its parameter; mouse-up restores the state

    // isEnabled can still be false after the call above, because a disabled parent disables its
    // children too.
    if (param == nullptr || param->getValueObject() == nullptr || ! isEnabled())
        return;

    // Tested before the popup check, since on macOS a Ctrl-click also counts as a popup click and
    // would open the menu instead.
    if (e.mods.isCtrlDown() && label != nullptr && label->isVisible())
    {
        // The bare number replaces name or units before the editor opens, because the editor
        // starts with the label's text and editorHidden accepts only digits, dots and minus signs.
        label->setText (juce::String (param->getPlainValue()), juce::dontSendNotification);
        label->showEditor();
        return;
    }

    if (e.mods.isPopupMenu())
    {
        showContextMenu (buildContextMenu());
        return;
    }

    // While learning, a click starts learning again and leaves the value alone.
    if (param->isLearning())
    {
        param->startLearning();
        return;
    }

    // Opened before the first value is set, so the jump made by the press belongs to the same host
    // edit as the drag.
    param->beginChangeGesture();
    // The drag starts from what is in effect: the displayed value under automation, else the
    // modulation base unless that is -1, else the parameter's own value.
    if (param->isAutomationRunning())
        dragStartValue = param->getDisplayValue();
    else if (param->getModulationBase() != -1.0f)
        dragStartValue = param->getModulationBase();
    else
        dragStartValue = param->getNormalisedValue();

    // On a bar the press already moves the value to the pointer; on a knob the offset is still
    // zero, so the start value is written.
    setValueFromMouse (e);
}

void QM_Slider::showContextMenu (juce::PopupMenu menu)
{
    // forComponent tracks the slider, so a choice made after its deletion is not delivered to a
    // dangling pointer.
    menu.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (&QM_Slider::menuItemChosen, this));
}

void QM_Slider::mouseDrag (const juce::MouseEvent& e)
{
    if (param == nullptr || param->getValueObject() == nullptr || ! isEnabled())
        return;
    if (e.mods.isPopupMenu())
        return;

    setValueFromMouse (e);
}

void QM_Slider::mouseUp (const juce::MouseEvent&)
{
    if (param == nullptr)
        return;

    // Puts back the greyed state that mouseDown lifted for the drag.
    if (! param->isEnabled())
        setEnabled (false);
    param->endChangeGesture();
}

void QM_Slider::focusLost (FocusChangeType)
{
    if (param != nullptr)
        param->endChangeGesture();
}

void QM_Slider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (param == nullptr || param->getValueObject() == nullptr || ! isEnabled())
        return;

    // The default is a normalised position, and the reset gets a gesture of its own so the host
    // sees a complete edit.
    const auto d = param->getDefaultPosition();
    param->beginChangeGesture();
    param->setNormalisedValue (d, true, 0.0);
    param->endChangeGesture();
    repaint();
}

//==============================================================================
void QM_Slider::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    // Reached as the label's listener when its editor closes. Text with other characters, such as
    // "12 dB", is dropped and the parameter keeps its value.
    const auto text = editor.getText();
    if (! text.containsOnly ("0123456789.-"))
        return;

    const auto x = text.getFloatValue();
    // Ratios are typed as x:1 but stored as 1 - 1/x: 4 is stored as 0.75 and 1 as 0.
    if (param->getExtraText() == ":1")
    {
        if (x == 0.0f)
            return; // a ratio of 0 has no stored form
        param->setPlainValue (1.0f - 1.0f / x);
    }
    else
    {
        param->setPlainValue (x);
    }
}
