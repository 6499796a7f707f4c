#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/controls/QM_Slider.h"
#include "gui_kit/views/BandedAudioLevelIndicators.h"

class MBandCompressorProcessor;

/** The multiband compressor's editor: the "Mid Mix", "Hi Mix" and "Lo Ratio" knobs beside the
    banded meters, on which each band's threshold and ratio are dragged. */
class MBandCompressorUI : public ColorShiftingComponent
{
public:
    explicit MBandCompressorUI (MBandCompressorProcessor& processor);
    ~MBandCompressorUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    MBandCompressorProcessor* processor;
    std::unique_ptr<QM_Slider> midMix, hiMix, loRatio;
    std::unique_ptr<BandedAudioLevelIndicators> meters;
};
