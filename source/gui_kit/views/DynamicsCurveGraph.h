#pragma once

#include "gui_kit/ColorShiftingComponent.h"

class CompressorProcessor;

/** Static transfer curve of a compressor from -60 dB to 0 dB in and out, with the region beyond
    the curve shaded, a fading trail of the current input/output operating point and a level bar.
    Dragging sets threshold (up) and ratio (across). The curve itself lives in the compressor, so
    several graphs on one compressor share it; it is rebuilt only when the compressor marks it. */
class DynamicsCurveGraph : public ColorShiftingComponent,
                           public juce::Timer
{
public:
    explicit DynamicsCurveGraph (CompressorProcessor& compressor);
    ~DynamicsCurveGraph() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** Rebuilds the compressor's curve when it is marked; returns whether it did. */
    bool updateCurve();

    /** Where a linear level sits relative to the threshold: 0 at -100 dB... 1 at the threshold. */
    static float relativeToThreshold (float level, float thresholdDb) noexcept;

    /** The area beyond the curve, fitted to a width x height box, for the compressor's mode. */
    static juce::Path makeShadedArea (const juce::Path& curve, int mode, float width, float height);

private:
    void setFromMouse (juce::Point<int> position, bool begin);

    CompressorProcessor& processor;
    juce::Image image;
    std::unique_ptr<juce::Graphics> imageGraphics;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsCurveGraph)
};
