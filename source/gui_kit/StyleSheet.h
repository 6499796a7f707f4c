#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class StyleSheet : public juce::LookAndFeel_V4
{
public:
    StyleSheet();
    ~StyleSheet() override;
};
