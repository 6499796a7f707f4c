#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MySharedData;

/** The latest MIDI messages that reached the program (the shared data object's monitor ring),
    most recent first, repainted every 100 ms. A click picks a row's message as the selection,
    which the parameter editor's "learn" button maps; the selected controller or note is
    highlighted. 20 px high or less, it shows the most recent message on one line. */
class MidiMonitor : public juce::Component,
                    private juce::Timer
{
public:
    MidiMonitor();
    ~MidiMonitor() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

    /** The message the user picked (the framework's empty message until then). */
    juce::MidiMessage selectedMessage;

    static constexpr int rowHeight = 20;
    static constexpr int visibleRows = 10;

private:
    void timerCallback() override;

    /** The ring index of the most recent entry. */
    int mostRecentIndex() const;
    juce::MidiMessage entryAt (int index) const;
    bool matchesSelection (const juce::MidiMessage& message) const;

    std::shared_ptr<MySharedData> shared;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitor)
};
