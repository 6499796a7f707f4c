#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>

class MySharedData;

/** A row of cells, one per beat of the bar, lit up to the current beat of the shared transport. */
class MetronomeDisplay : public juce::Component,
                         private juce::Timer
{
public:
    MetronomeDisplay();
    ~MetronomeDisplay() override;

    /** The number of cells to light for a transport position: 0 when nothing is drawn (tempo
        of 0, no or no positive time signature). */
    static int getLitCells (const juce::AudioPlayHead::PositionInfo&);

    void paint (juce::Graphics&) override;

private:
    std::shared_ptr<MySharedData> shared;

    void timerCallback() override     { repaint(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeDisplay)
};
