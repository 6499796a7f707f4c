#pragma once

#include "gui_kit/ColorShiftingComponent.h"

class CompressorProcessor;

/** Scrolling history of a compressor's input level, output level and gain, one pixel per
    history value, with the threshold marked in the background, value readouts under the mouse
    and a round zoom handle that sets how many history values the compressor produces per second.
    Dragging sets the threshold. */
class HistoryGraph : public ColorShiftingComponent,
                     public juce::Timer
{
public:
    /** Round handle: dragging right or up raises the compressor's history rate (100..2000). */
    class ZoomButton : public juce::Component
    {
    public:
        explicit ZoomButton (CompressorProcessor& compressor);

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        /** The zoom for a drag of (dx, dy) pixels from a press at startZoom. */
        static float zoomForDrag (float startZoom, float dx, float dy) noexcept;

    private:
        CompressorProcessor& processor;
        float startZoom = 0.0f;
    };

    explicit HistoryGraph (CompressorProcessor& compressor);
    ~HistoryGraph() override;

    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override { repaint(); }

    /** Reads the new history values and draws their strip into the picture; returns how many
        values were taken (0 while fewer than 10 are ready). */
    int renderNewValues();

    int getWriteIndex() const noexcept { return writeIndex; }
    int getHistoryLength() const noexcept { return historyLength; }
    void setWriteIndexForTesting (int index) noexcept { writeIndex = index; }
    ZoomButton& getZoomButton() noexcept { return zoomButton; }
    const juce::Image& getImage() const noexcept { return image; }

private:
    CompressorProcessor& processor;
    juce::Image image;
    std::unique_ptr<juce::Graphics> imageGraphics;
    juce::Array<float> inputHistory, outputHistory, gainHistory;
    int historyLength = 500;
    int writeIndex = 0;
    float lastInput = 100.0f, lastOutput = 100.0f, lastGain = 100.0f;
    ZoomButton zoomButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryGraph)
};
