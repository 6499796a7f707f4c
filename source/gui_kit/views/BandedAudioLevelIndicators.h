#pragma once

#include "gui_kit/ColorShiftingComponent.h"

class MBandCompressorProcessor;
class MidiParam;

/** The multiband compressor's display: one row per band (Lo at the bottom, Hi at the top) with
    the band's threshold and ratio as a bar and its input level as a line. Dragging in a row sets
    that band's threshold. Repaints every 50 ms; reads the levels the audio thread writes without
    a lock. */
class BandedAudioLevelIndicators : public ColorShiftingComponent,
                                   public juce::Timer
{
public:
    explicit BandedAudioLevelIndicators (MBandCompressorProcessor* processor);
    ~BandedAudioLevelIndicators() override;

    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override { repaint(); }

    /** The band (MBandCompressorProcessor::lo, mid, hi) of the row at y; -1 outside the rows. */
    int bandAtY (int y) const noexcept;

    /** A band's threshold and ratio as the bar shows them: fractions 0..1 of their ranges. */
    float getThresholdFraction (int band) const noexcept;
    float getRatioFraction (int band) const noexcept;

private:
    MidiParam* bandParam (int band, int offset) const noexcept;
    void setThresholdFromMouse (const juce::MouseEvent& e);
    void endGesture();

    MBandCompressorProcessor* processor = nullptr;
    MidiParam* gestureParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandedAudioLevelIndicators)
};
