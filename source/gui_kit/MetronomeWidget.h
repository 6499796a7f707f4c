#pragma once

#include "gui_kit/MetronomeDisplay.h"

#include <functional>

/** A tap-tempo box: a "Tap" button, the editable tempo of the shared transport and a
    MetronomeDisplay. Two taps within 2000 ms set the tempo (20..300 beats per minute). */
class MetronomeWidget : public juce::Component,
                        private juce::Timer,
                        public juce::Button::Listener,
                        public juce::Label::Listener
{
public:
    MetronomeWidget();
    ~MetronomeWidget() override;

    /** The millisecond clock of the taps (the high-resolution counter); tests replace it. */
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    /** A pending first tap older than this is forgotten. */
    static constexpr double tapTimeoutMs = 2000.0;

    juce::Label& getTempoLabel() noexcept            { return bpmLabel; }
    juce::TextButton& getTapButton() noexcept        { return tapButton; }
    bool isTapPending() const noexcept               { return firstTapTime != 0.0; }

    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override {}

    /** Follows the transport's tempo and forgets a stale tap; runs every 50 ms. */
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label bpmLabel;
    juce::TextButton tapButton { "Tap" };
    MetronomeDisplay display;
    std::shared_ptr<MySharedData> shared;
    double shownTempo = 120.0;
    double firstTapTime = 0.0;

    void setButtonColours (int backgroundId);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeWidget)
};
