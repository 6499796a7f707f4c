#pragma once

#include "editor/WaveGeneratorGraph.h"
#include "effect_editors/EditorSliders.h"
#include "gui_kit/views/BrickWallChart.h"
#include "gui_kit/views/Goniometer.h"

class BitCrusherProcessor;

/**
    The bit crusher's editor: "Bits" and "Rate Redux" knobs, the stereo scope (drag: "Noise"
    across, "Spread" up), the "Noise Mode" switch, and the chart and LFO graph of the noise
    filter with their sliders; "Mix" upright on the right.
*/
class BitCrusherUI : public ColorShiftingComponent,
                     public juce::ChangeListener,
                     public juce::Button::Listener
{
public:
    explicit BitCrusherUI (BitCrusherProcessor& processor);
    ~BitCrusherUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;

    /** The LFO's wave and the switch brought up to date from the processor. */
    void updateMode();

    BitCrusherProcessor* processor;
    EditorSliders sliders;
    std::unique_ptr<BrickWallChart> chart;
    std::unique_ptr<WaveGeneratorGraph> lfoGraph;
    Goniometer goniometer;
    juce::DrawableButton noiseButton { "noise", juce::DrawableButton::ImageFitted };

private:
    std::unique_ptr<juce::DrawablePath> offImage, onImage;
};
