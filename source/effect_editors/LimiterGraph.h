#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <array>
#include <memory>

class LimiterProcessor;
class MySharedData;
class SampleFifo;

/**
    The limiter's live level display of its three stages (Compress, Expand, Gate), with two views
    switched by the small button in its corner:

    - the scrolling view: the new levels enter at the left edge while the older picture drifts to
      the right and shrinks towards the bottom-right corner (each paint draws only the new values
      over the previous picture, scaled);
    - the time graph: the last historyLength input and output levels of each stage in three
      stacked bands, newest on the left, with each stage's threshold.

    The graph is the only reader of the stages' six history FIFOs and drains them on the message
    thread. It repaints every 40 ms while the shared transport plays, and not at all while it is
    stopped.
*/
class LimiterGraph : public ColorShiftingComponent,
                     public juce::Timer
{
public:
    static constexpr int historyLength = 300;

    /** The stages' colours: Compress, Expand, Gate. */
    static constexpr juce::uint32 stageColours[3] = { 0xff5f9ea0, 0xffdaa520, 0xff8b008b };

    explicit LimiterGraph (LimiterProcessor& processor);
    ~LimiterGraph() override;

    void mouseDrag (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** Whether the time graph view is shown (the view button lit). */
    bool showsTimeGraph() const noexcept { return viewButton.getToggleState(); }

    /** Time graph: drains each FIFO into its ring; returns the values taken. */
    int drainIntoRings();
    /** The i-th newest value (0 the newest) of array k's ring. */
    float newestValue (int k, int i) const noexcept;

    /** The FIFO of stage k (0 Compress, 1 Expand, 2 Gate): its input or output levels. */
    SampleFifo* stageFifo (int stage, bool output) const noexcept;
    /** Stage k's threshold, normalised (0 without a parameter). */
    float stageThreshold (int stage) const noexcept;

    juce::DrawableButton viewButton { "timeGraph", juce::DrawableButton::ImageFitted };

private:
    void paintTimeGraph (juce::Graphics& g);
    void paintScrolling (juce::Graphics& g);
    void paintVignette (juce::Graphics& g);

    LimiterProcessor* processor;
    std::shared_ptr<MySharedData> shared;
    std::array<std::array<float, historyLength>, 6> values {};
    std::array<int, 6> writePositions {};
    std::array<juce::Path, 6> paths;
    std::array<juce::Point<float>, 6> lastPoints {};
    juce::Image imageA { juce::Image::RGB, 400, 400, true }, imageB { juce::Image::RGB, 400, 400, true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterGraph)
};
