#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/controls/QM_IconComboBox.h"

#include <memory>

class FervorSynthAP;
class FervSynthVoice;
class MidiParam;

/** The magnitude response of the filter of the voice that played last, over the synth's output
    spectrum, with a unity-gain line and a marker at the cutoff and resonance. It is also an XY
    pad: across sets the cutoff, up the resonance. Its "Type" selector (fading in while the mouse
    is over the graph) picks the voices' filter type; the synth editor listens to it and applies
    the choice. The response is evaluated once per pixel column in the timer, and the graph
    repaints only when the curve or the marker moved. Message thread only. */
class Synth_Voice_Filter_Graph : public ColorShiftingComponent,
                                 public juce::Timer
{
public:
    static constexpr int timerMs = 40;

    explicit Synth_Voice_Filter_Graph (FervorSynthAP& synth);
    ~Synth_Voice_Filter_Graph() override;

    QM_IconComboBox& getTypeSelector() noexcept          { return typeSelector; }
    const juce::Path& getCurve() const noexcept          { return curve; }
    const juce::AffineTransform& getCurveTransform() const noexcept { return curveTransform; }
    juce::Component* getAnalyserView() const noexcept    { return analyserView.get(); }

    /** The voice filter type (1..9) that a selector index (0..6) stands for: the seven types
        without the constant-skirt band-pass and the all-pass. */
    static int filterTypeForIndex (int index) noexcept;

    /** Rebuilds the curve from the voice's current design; false when it was left as it was. */
    bool updateCurve();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    FervSynthVoice* pickVoice() const;
    void fadeOutSelector (int milliseconds);
    void fadeInSelector (int milliseconds);

    juce::Path curve;
    juce::AffineTransform curveTransform;
    FervorSynthAP& synth;
    std::unique_ptr<juce::Component> analyserView;
    MidiParam* cutoff = nullptr;
    MidiParam* resonance = nullptr;
    QM_IconComboBox typeSelector { "Type" };
    juce::ComponentAnimator animator;
    juce::Array<float> lastGains;
    float lastMarker[2] = { -1.0f, -1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Synth_Voice_Filter_Graph)
};
