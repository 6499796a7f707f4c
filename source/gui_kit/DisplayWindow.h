#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DisplayWindow : public juce::Component
{
public:
    explicit DisplayWindow (const juce::String& message);
    ~DisplayWindow() override;

    void paint (juce::Graphics& g) override;

private:
    juce::String message;
};
