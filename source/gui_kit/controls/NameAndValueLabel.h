#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QM_Slider;

/** Caption of a QM_Slider: shows the slider's name, and for one second after every value change
    the value as text with its units. Also hosts the text editor for typed values. */
class NameAndValueLabel : public juce::Label,
                          public juce::Timer
{
public:
    NameAndValueLabel (QM_Slider* owner, const juce::String& name, const juce::String& text);
    ~NameAndValueLabel() override;

    /** Sets the text the label returns to; the shown text is left alone. */
    void setName (const juce::String& newName) override;

    /** Formats the owner's parameter value, shows it and (re)starts the one-second timer. */
    void updateValueText();

    /** Binds the value display to the owner's current parameter (after the owner was rebound). */
    void bindToOwnerParameter();

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    const juce::String& getRestingText() const noexcept { return restingText; }

private:
    QM_Slider* owner = nullptr;
    juce::String restingText;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameAndValueLabel)
};
