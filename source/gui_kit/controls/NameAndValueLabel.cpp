/*
 * Draws a slider's caption and swaps it for the formatted value while the parameter moves. A
 * parameter change reaches updateValueText through the attachment, which replaces the text and
 * starts the timer; timerCallback then puts the resting text back. The owner is a plain pointer
 * read on every update, so the slider has to outlive its label. Painting turns the text upright on
 * tall sliders.
 */
#include "gui_kit/controls/NameAndValueLabel.h"

#include "gui_kit/controls/QM_Slider.h"
#include "gui_kit/controls/ValueText.h"
#include "params/MidiParam.h"

#include <cmath>

NameAndValueLabel::NameAndValueLabel (QM_Slider* ownerSlider, const juce::String& name, const juce::String& text)
    : juce::Label (name, text), owner (ownerSlider), restingText (name)
{
    setJustificationType (juce::Justification::centred);
    // Clicks fall through to the slider beneath, which opens the text editor itself.
    setInterceptsMouseClicks (false, false);

    setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Label::textWhenEditingColourId, findColour (juce::TextEditor::textColourId));
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00000000));

    setFont (juce::Font (getLookAndFeel().getTypefaceForFont (juce::Font())));
    setWantsKeyboardFocus (false);
    setSize (50, 10);

    bindToOwnerParameter();
}

void NameAndValueLabel::bindToOwnerParameter()
{
    // Dropped before the checks, so an owner without a parameter leaves the label unbound instead
    // of following the former one.
    attachment.reset();
    if (owner == nullptr || owner->getParam() == nullptr)
        return;

    attachment = std::make_unique<juce::ParameterAttachment> (
        *owner->getParam(),
        [this] (float newValue)
        {
            if (! std::isnan (newValue))
                updateValueText();
        });
    // Runs the callback at once, so a fresh binding shows the value first and the name a second
    // later.
    attachment->sendInitialUpdate();
}

NameAndValueLabel::~NameAndValueLabel()
{
    stopTimer();
    attachment.reset();
}

void NameAndValueLabel::setName (const juce::String& newName)
{
    restingText = newName;
    juce::Label::setName (newName);
}

void NameAndValueLabel::updateValueText()
{
    if (owner == nullptr || owner->getParam() == nullptr)
        return;

    auto* p = owner->getParam();
    ValueTextInput in;
    if (auto* vo = p->getValueObject())
    {
        // The value comes from the value object, not from the number the attachment passed in.
        in.value = vo->getValue();
        in.extraText = p->getExtraText();
        in.units = vo->getUnits();
        in.beatIndex = vo->getBeatQuantisation();
        in.rangeStart = p->getNormalisableRange().start;
        in.rangeEnd = p->getNormalisableRange().end;
    }

    if (! std::isfinite (in.value))
        return;

    setText (makeValueText (in), juce::dontSendNotification);
    // Starting a running timer restarts its interval: changes at 0, 400 and 800 ms keep the value
    // visible until 1800 ms.
    startTimer (1000);
}

void NameAndValueLabel::timerCallback()
{
    // The timer keeps running while an editor is open, so the check repeats each second and typed
    // text is not replaced.
    if (getCurrentTextEditor() != nullptr)
        return;

    setText (restingText, juce::sendNotification);
    stopTimer();
}

void NameAndValueLabel::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const bool forceKnob = owner != nullptr && owner->forceKnob;

    // Tall sliders get upright text: 20 by 100 qualifies, 20 by 29 does not.
    if ((float) h >= 1.5f * (float) w && ! forceKnob)
    {
        const auto fh = (float) juce::jmin (15, w);
        auto colour = findColour (juce::Label::textColourId);
        const bool disabled = owner != nullptr ? ! owner->isEnabled() : ! isEnabled();
        if (disabled)
            colour = colour.withSaturation (juce::jmin (1.0f, colour.getSaturation() * 0.5f)).withAlpha ((juce::uint8) 102);

        juce::Graphics::ScopedSaveState state (g);
        // The quarter turn pivots near the lower edge so that the text reads upwards. At 20 by
        // 100, fh is 15 and the pivot (10, 92.5); the box spanning x 2.5 to 99.5 ends up running
        // from y 100 up to y 3.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi,
                                                         (float) w / 2.0f, (float) h - fh / 2.0f));
        g.setColour (colour);
        g.setFont (juce::Font (getLookAndFeel().getTypefaceForFont (juce::Font())).withHeight (fh));
        g.drawText (getText(), juce::Rectangle<float> ((float) w / 2.0f - fh / 2.0f, (float) h - fh, (float) h - 3.0f, fh),
                    juce::Justification::centred, false);
        return;
    }

    // An open editor draws the text itself, so painting it here too would show it twice.
    if (w < 10 || isBeingEdited())
        return;

    auto colour = findColour (juce::Label::textColourId);
    if (! isEnabled())
        colour = colour.withMultipliedAlpha (0.25f);

    // Only the drawing is masked, one star per character; getText still returns the real text. A
    // text that itself contains the word, such as a caption, is drawn as it is.
    auto text = getText();
    if (getName().contains ("password") && ! text.contains ("password"))
        text = juce::String::repeatedString ("*", text.length());

    g.setColour (colour);
    g.setFont (getFont());
    g.drawFittedText (text, juce::Rectangle<int> (3, 3, w - 6, h - 6), getJustificationType(),
                      juce::jmax (1, h - 6), getMinimumHorizontalScale());
}
