#pragma once

#include "effect_editors/EditorSliders.h"

#include <array>

class StutterProcessor;

/**
    The stutter's editor: the measure view (the bar of input as a mirrored waveform, the grain and
    the window grid; pressing it places the grain and holds the stutter on), the "Gate" and
    "Dynamics" switches and the six grain knobs.
*/
class StutterUI : public ColorShiftingComponent,
                  public juce::Button::Listener
{
public:
    /**
        The measure view. The waveform is drawn into an image incrementally, only the columns the
        history advanced since the last tick (every 50 ms), and painting only scales two copies of
        it. A press switches the stutter on and sets "Grain Position" (x) and "Grain Length"
        (height) inside change gestures; in Live mode the release switches it off again.
    */
    class MeasureViewer : public ColorShiftingComponent,
                          public juce::Timer,
                          public juce::ChangeListener
    {
    public:
        explicit MeasureViewer (StutterProcessor& processor);
        ~MeasureViewer() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void timerCallback() override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        /** Draws the columns the history advanced since the last call into the image; returns
            how many columns were drawn. */
        int renderNewColumns();

        const juce::Image& getImage() const noexcept { return image; }
        int getLastPosition() const noexcept         { return lastPosition; }

    private:
        float columnLevel (int start, int k) const;
        void setFromMouse (juce::Point<float> position);

        StutterProcessor* processor;
        MidiParam* enabledParam;
        MidiParam* positionParam;
        MidiParam* lengthParam;
        juce::Image image;
        int lastPosition = 0;
        juce::Point<float> lastPoint;
        bool inGesture = false;
        std::array<float, 3> lastGrain {};

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeasureViewer)
    };

    explicit StutterUI (StutterProcessor& processor);
    ~StutterUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    StutterProcessor* processor;
    EditorSliders sliders;
    MeasureViewer measureView;
    juce::TextButton gateButton { "Gate" }, dynamicsButton { "Dynamics" };
};
