#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "synth/env/ADSR_Generator.h"

#include <array>

/** An envelope drawn as its filled attack / decay / sustain / release curve, with the stage it is
    in highlighted and a glow travelling along that stage. Dragging up or down over a stage bends
    its curve (attack, decay, release) or moves the sustain level: one pixel is 1 % of the range.

    The widths follow the stage times: attack, decay and release share 80 % of the width in
    proportion to their times and the sustain takes 20 %; without the decay stage attack and
    release share the whole width.

    Message thread. The envelope's stage, time in stage and level come from the audio thread as
    single atomic values and may be a block apart; the graph never locks. */
class ADSR_GenGraph : public ColorShiftingComponent,
                      public juce::ChangeListener,
                      public juce::Timer
{
public:
    enum Handle
    {
        noHandle = 0,
        attackHandle,
        decayHandle,
        sustainHandle,
        releaseHandle
    };

    /** The generator may be null for a subclass that binds one later. */
    explicit ADSR_GenGraph (ADSR_Generator* generator);
    ~ADSR_GenGraph() override;

    ADSR_Generator* getGenerator() const noexcept     { return generator.get(); }
    int getSelectedHandle() const noexcept            { return selectedHandle; }
    /** The widths of the four stages as fractions of the component width (after a paint). */
    const std::array<float, 4>& getFractions() const noexcept { return fractions; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

protected:
    /** Shows another generator (not listened to; the timer keeps the picture current). */
    void setGenerator (ADSR_Generator* newGenerator) noexcept { generator = newGenerator; }

    /** The curve and highlight in component pixels (before the inset transform). */
    struct Shape
    {
        juce::Path curve, stage;
        float progress = 0.0f;   // how far through the highlighted stage, 0..1
    };

    /** Recomputes the fractions; false when the total time is 0 (nothing to draw). */
    bool updateFractions();
    Shape makeShape() const;
    float slopeValue (int parameterIndex) const;

    std::array<float, 4> fractions {};
    std::array<float, 4> dragStartValues {};
    int selectedHandle = noHandle;

private:
    /** What the picture shows: the settings and where the envelope stands. */
    std::array<float, 11> shownState() const;

    std::array<float, 11> lastShown {};
    juce::WeakReference<ADSR_Generator> generator;
    juce::WeakReference<ADSR_Generator> listenedTo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSR_GenGraph)
};
