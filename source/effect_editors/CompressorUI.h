#pragma once

#include "effect_editors/EditorSliders.h"
#include "gui_kit/controls/QM_Button.h"
#include "gui_kit/views/AudioLevelIndicator.h"
#include "gui_kit/views/BrickWallChart.h"
#include "gui_kit/views/DynamicsCurveGraph.h"
#include "gui_kit/views/HistoryGraph.h"

#include <functional>

class CompressorProcessor;

/**
    The compressor's editor: the history graph with the threshold, ratio and time knobs over it,
    the input and output meters (their faders "PreGain" and "PostGain"), the detector's filter
    chart, the transfer curve, the mode buttons (compress or expand, down or up), the mid/side
    routing, the three output shaping stages, the audition switch and the level readouts.

    The mode, routing and audition live in the processor (the editor keeps no copy): the buttons
    write them and updateControls lights the buttons from them, also on every change message of
    the processor (a preset or state load). Below 300 x 300 a compact layout shows the meters, the
    four main knobs and the history.
*/
class CompressorUI : public ColorShiftingComponent,
                     public juce::ChangeListener
{
public:
    /** The saturation stages' activity as a lit LED. Looks every 50 ms, repaints on a change. */
    class ShaperLED : public juce::Component,
                      public juce::Timer
    {
    public:
        explicit ShaperLED (std::function<float()> level);
        void paint (juce::Graphics& g) override;
        void timerCallback() override;

    private:
        std::function<float()> level;
        float shown = -1.0f;
    };

    /** A pair of linear gains read out in dB, the component's name as caption. Looks every
        50 ms, repaints when a readout changed. */
    class RMSLabel : public juce::Component,
                     public juce::Timer
    {
    public:
        RMSLabel (const juce::String& caption, std::function<float()> left, std::function<float()> right);
        void paint (juce::Graphics& g) override;
        void timerCallback() override;

        /** The readout of a linear gain: dB with one decimal, -100.0 for 0 or below. */
        static juce::String readout (float gain);

    private:
        std::function<float()> left, right;
        juce::String shown;
    };

    explicit CompressorUI (CompressorProcessor& processor);
    ~CompressorUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateControls(); }

    /** Lights the buttons and enables the dependent controls from the processor. */
    void updateControls();
    /** The layout below 300 x 300. */
    void layoutCompact();

    /** The gain the detector applies to a channel now (linear), for the "GR" readout. */
    float gainReduction (int channel) const;

    CompressorProcessor* processor;
    EditorSliders sliders;
    HistoryGraph history;
    AudioLevelIndicator inMeter, outMeter;
    QM_Button autoReleaseButton, feedbackButton, peakButton, detectorEqButton, autoMakeupButton;
    juce::TextButton softButton { "Soft" }, tradButton { "Trad" }, tapeButton { "Tape" },
                     compressButton { "Compress" }, expandButton { "Expand" }, upButton { "Up" }, downButton { "Down" },
                     midMButton { "M" }, midSButton { "S" }, sideMButton { "M" }, sideSButton { "S" },
                     midSideButton, auditionButton { "audition" };
    ShaperLED led;
    RMSLabel inLabel, outLabel, grLabel;
    QM_Slider ratioBar, thresholdBar;
    juce::ComboBox sidechainBox;
    std::unique_ptr<BrickWallChart> chart;
    std::unique_ptr<DynamicsCurveGraph> curve;

private:
    void setMode (bool compress, bool down);
    void setRouting (std::atomic<int>& routing, juce::TextButton& clicked, int whenLit);
    void setShapingStage (int parameterIndex, bool on);
};
