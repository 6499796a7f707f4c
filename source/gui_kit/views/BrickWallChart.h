#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/controls/QM_IconComboBox.h"

#include <memory>

class AutoFilterProcessor;
class MidiParam;
class MySharedData;

/** Magnitude response of a filter stage with the stage's own spectrum view on top, a unity-gain
    line, a marker at the cutoff and resonance values and a filter-type picker that fades in while
    the mouse is over the chart. Dragging sets cutoff (across) and resonance (up). */
class BrickWallChart : public ColorShiftingComponent,
                       public juce::Timer,
                       public juce::ChangeListener
{
public:
    explicit BrickWallChart (AutoFilterProcessor& stage);
    ~BrickWallChart() override;

    /** Shows the picker for good and selects the stage's current type in it. */
    void enableTypeSelector();

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Rebuilds the response curve in pixels (under the stage's filter lock). Returns the number
        of response points evaluated. */
    int buildCurve();

    const juce::Path& getCurve() const noexcept { return curve; }
    const juce::AffineTransform& getCurveTransform() const noexcept { return curveTransform; }
    QM_IconComboBox& getTypeSelector() noexcept { return typeSelector; }
    juce::Component* getSpectrumView() const noexcept { return spectrumView.get(); }

    /** Picker index for a filter type (-1 when the type maps to no index) and back. */
    static int pickerIndexForType (int filterType);
    static int typeForPickerIndex (int index);

private:
    AutoFilterProcessor& processor;
    MidiParam* xParam = nullptr;
    MidiParam* yParam = nullptr;
    std::shared_ptr<MySharedData> sharedData;
    juce::Path curve;
    juce::AffineTransform curveTransform;
    std::unique_ptr<juce::Component> spectrumView;
    QM_IconComboBox typeSelector { "filterType" };
    bool typeSelectorEnabled = false;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrickWallChart)
};
