#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <memory>

class ChanceSequence;
class MySharedData;

/**
    The step-chance view of a rhythmic effect (the glitch machine, the chance gate): sixteen bars,
    one per sixteenth note of the measure, each as high as its step's chance, the last step that
    fired lit, and the transport's place in the measure as a line.

    A press or a drag sets the step under the mouse to the chance of its height (top 1, bottom 0)
    straight in the effect's sequence, which the audio thread reads at its next step; the
    sequence's own state carries the chances. Message thread; looks every 100 ms and repaints
    only when something it shows changed.
*/
class ChanceSequenceUI : public ColorShiftingComponent,
                         public juce::Timer
{
public:
    explicit ChanceSequenceUI (ChanceSequence& sequence);
    ~ChanceSequenceUI() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent&) override  { repaint(); }
    void mouseExit (const juce::MouseEvent&) override   { repaint(); }
    /** Repaints when a chance, the fired step or the play position's pixel changed. */
    void timerCallback() override;

    /** Sets the step under a point of the view to the chance of its height; false (nothing
        changed) left of the view or right of it. */
    bool setChanceAt (juce::Point<float> position);

    /** The step (0..15) under an x position of a view of the given width. */
    static int stepAt (float x, float width) noexcept;

private:
    /** What the view shows, to tell whether a tick has anything new. */
    juce::int64 shownState() const;
    int playPositionX() const;

    ChanceSequence& sequence;
    std::shared_ptr<MySharedData> shared;
    juce::int64 lastShown = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChanceSequenceUI)
};
