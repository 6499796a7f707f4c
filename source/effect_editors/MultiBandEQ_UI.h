#pragma once

#include "gui_kit/controls/QM_Slider.h"
#include "gui_kit/views/FFTGraphView.h"

#include <array>

class MultiBandEQProcessor;

/**
    The band-split equaliser's editor ("Three Band EQ"): the spectrum with the equaliser's summed
    response over it, and the four band gains under them ("Mix" and the crossovers have no
    control here). The response comes from the processor's published curve, polled on a timer;
    the curve's area repaints only when the curve changed.
*/
class MultiBandEQ_UI : public ColorShiftingComponent,
                       private juce::Timer
{
public:
    static constexpr int numCurvePoints = 64;

    explicit MultiBandEQ_UI (MultiBandEQProcessor& processor);
    ~MultiBandEQ_UI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The response curve in its own units (x 0..63, y = 1 - gain; bounds always span 0..1). */
    juce::Path makeCurvePath() const;

    MultiBandEQProcessor* processor;
    QM_Slider low, mid, midHi, hi;
    std::unique_ptr<FFTGraphView> spectrum;

private:
    void timerCallback() override;

    std::array<float, numCurvePoints> shown {};
};
