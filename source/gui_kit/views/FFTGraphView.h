#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FFTProcessor;

/** Spectrum display of an analyser: its mel-band spectrum drawn as a filled, stroked curve into a
    persistent picture whose older curves fade, drift up and to the right and turn grey while no
    audio arrives. Paints no background and never takes the mouse, so it can lie over a chart. */
class FFTGraphView : public juce::Component,
                     public juce::Timer
{
public:
    explicit FFTGraphView (FFTProcessor* analyser);
    ~FFTGraphView() override;

    void lookAndFeelChanged() override { resized(); }
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** One activity step: fades in while the analyser reported audio within 100 ms, out otherwise. */
    void updateActivity (juce::uint32 nowMs);

    /** Bands asked of the analyser for a view of this width. */
    static int bandsForWidth (int width) noexcept;

    /** Pixels the picture moves per paint (right, up) for a view of this size. */
    static juce::Point<int> driftForSize (int width, int height) noexcept;

    /** Builds the spectrum path in image coordinates; returns the largest band value. */
    float buildSpectrumPath();

    const juce::Path& getSpectrumPath() const noexcept { return spectrumPath; }
    float getActivity() const noexcept { return activity; }
    /** How much of each earlier frame stays in the picture (0: every frame replaces the last;
        the default 0.85 leaves a fading trail). */
    void setImageFade (float newFade) noexcept { fade = newFade; }
    bool isActive() const noexcept { return active; }
    const juce::Image& getImage() const noexcept { return image; }

private:
    FFTProcessor* analyser = nullptr;
    juce::Image image;
    std::unique_ptr<juce::Graphics> imageGraphics;
    juce::Path spectrumPath;
    juce::ColourGradient fillGradient;
    bool active = false;
    float activity = 0.0f;
    float maxActivity = 100.0f;
    float fade = 0.85f;
    /** Frames after the last audio until the picture has faded out (0.85^40 < 1/255). */
    static constexpr int framesToFadeOut = 40;
    int idleFrames = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTGraphView)
};
