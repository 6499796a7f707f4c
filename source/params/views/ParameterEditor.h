#pragma once

#include "params/views/MidiMonitor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MidiParam;

/** Inspects and edits one parameter's MIDI learning: a range slider for the parameter's current
    range, a "learn" button that maps the message picked in the MIDI monitor, the monitor, and the
    list of the parameter's map entries (a click toggles an entry between coarse and fine). The
    parameter outlives the editor. Message thread. */
class ParameterEditor : public juce::Component
{
public:
    explicit ParameterEditor (MidiParam* parameter);
    ~ParameterEditor() override;

    void resized() override;

    /** The list of the parameter's map entries, one 22 px row each, fine entries in green. */
    class MidiMapUI : public juce::Component
    {
    public:
        explicit MidiMapUI (MidiParam* parameter) : param (parameter) {}

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& event) override;

        static constexpr int rowHeight = 22;

    private:
        MidiParam* param;
    };

    /** Opens an editor for the parameter in a panel titled "Parameter" on a modal screen. */
    static void show (MidiParam& parameter);

    juce::Slider& getRangeSlider() noexcept     { return rangeSlider; }
    juce::TextButton& getLearnButton() noexcept { return learnButton; }
    MidiMonitor& getMonitor() noexcept          { return monitor; }
    MidiMapUI& getMapList() noexcept            { return mapList; }

private:
    void rangeChanged();
    void learnSelectedMessage();

    MidiParam* param;
    juce::Slider rangeSlider { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
    juce::TextButton learnButton { "learn" };
    MidiMonitor monitor;
    MidiMapUI mapList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterEditor)
};
