#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <functional>
#include <memory>

class AudioNode;
class MidiParam;
class MySharedData;
class QM_Slider;

/** Stereo level meter: two vertical bars with falling peak markers, optionally carrying a
    parameter's fader (usually the node's "Volume") on top. Repaints every 40 ms and reads the
    levels that the audio thread writes, without a lock. */
class AudioLevelIndicator : public ColorShiftingComponent,
                            public juce::Timer
{
public:
    /** Shows the node's smoothed RMS levels (output or input) with its volume fader. */
    AudioLevelIndicator (AudioNode* node, const juce::String& name, bool showOutput);
    /** Shows two level floats of a processor; no fader. */
    AudioLevelIndicator (float* left, float* right);
    /** Shows two levels that a processor publishes (read on each repaint); no fader. */
    AudioLevelIndicator (std::function<float()> left, std::function<float()> right);
    ~AudioLevelIndicator() override;

    /** Puts a fader for the parameter on the meter; with useParamRange the meter's scale
        follows the parameter's full range. */
    void setGainParam (MidiParam* param, bool useParamRange);

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Repaints while there is something to show: a level above silence or a falling peak. */
    void timerCallback() override;

    /** A second pair of levels (usually the peaks beside RMS levels): the peak markers never fall
        below them. */
    void setPeakLevels (std::function<float()> left, std::function<float()> right);

    QM_Slider* getGainSlider() const noexcept { return gainSlider.get(); }
    float getPeak (int channel) const noexcept { return peak[channel == 0 ? 0 : 1]; }

    float minDb = -80.0f;
    float maxDb = 0.0f;
    bool showGainSlider = true;

private:
    std::function<float()> levelLeft, levelRight, peakLeft, peakRight;
    AudioNode* meteredNode = nullptr;   // registered as its meter reader while this exists
    std::shared_ptr<MySharedData> sharedData;
    juce::ColourGradient meterGradient;
    std::unique_ptr<QM_Slider> gainSlider;
    float peak[2] = { 0.0f, 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioLevelIndicator)
};
