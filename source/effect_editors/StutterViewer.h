#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <array>
#include <memory>

class GlitchProcessor;
class MySharedData;

/**
    The glitch machine's view of its last measure of input: the level along the measure as a
    mirrored, coloured outline, the fragment being repeated marked and the span outside it shaded,
    and the repeats' play position. Reads the effect's capture ring and published positions
    without locks (a value one block old shows for one frame). Message thread; looks every
    100 ms.
*/
class StutterViewer : public ColorShiftingComponent,
                      public juce::Timer
{
public:
    explicit StutterViewer (GlitchProcessor& processor);
    ~StutterViewer() override;

    void paint (juce::Graphics& g) override;
    /** Repaints while the transport plays (the input moves on) and when the fragment or the
        play position moved. */
    void timerCallback() override;

    /** The level 0..1 of k samples of channel 0 of the capture ring from a start sample:
        (log2 (RMS) + 9) / 15, 0 for silence. */
    float levelAt (int start, int k) const;

private:
    GlitchProcessor& processor;
    std::shared_ptr<MySharedData> shared;
    std::array<double, 3> lastShown { -1.0, -1.0, -1.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StutterViewer)
};
