#pragma once

#include "effect_editors/EditorSliders.h"
#include "gui_kit/views/FFTGraphView.h"

#include <set>

class GraphicEQProcessor;

/**
    The graphic equaliser's editor: one fader per band over the spectrum. A press or a stroke
    anywhere over the editor (faders included) draws the band gains: the band under the pointer
    takes the pointer's height (top = its maximum). Each band a stroke touches is in a change
    gesture from its first touch until the release.
*/
class GraphicEQUI : public ColorShiftingComponent
{
public:
    /** A band's fader: a bar from the bottom up to the value; it leaves presses and drags to the
        editor's stroke. */
    class EQSlider : public QM_Slider
    {
    public:
        using QM_Slider::QM_Slider;

        void mouseDown (const juce::MouseEvent&) override {}
        void mouseDrag (const juce::MouseEvent&) override {}
        void mouseUp (const juce::MouseEvent&) override {}
        void paint (juce::Graphics& g) override;
    };

    explicit GraphicEQUI (GraphicEQProcessor& processor);
    ~GraphicEQUI() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The band (0 .. bands - 1) under an x position of the editor, clamped to the bands. */
    int bandAt (float x) const;
    int getNumBands() const noexcept { return juce::jmax (0, sliders.size() - 2); }

    GraphicEQProcessor* processor;
    std::unique_ptr<FFTGraphView> spectrum;
    juce::OwnedArray<EQSlider> sliders;

private:
    void drawBand (const juce::MouseEvent& e);
    void endStroke();

    std::set<int> touched;   // parameter indices of the bands in the current stroke
};
