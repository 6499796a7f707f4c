/*
 * Shows each band's threshold, ratio and input level, and turns drags into threshold changes.
 * Painting reads parameters by their position in the multiband processor, while dragging goes
 * through the band's own compressor. A change gesture opens on the first drag event and is tracked
 * in gestureParam, so that it is closed once, whether by mouse up, a move to another row or
 * destruction.
 */
#include "gui_kit/views/BandedAudioLevelIndicators.h"

#include "effects/MBandCompressorProcessor.h"
#include "gui_kit/views/MeterMath.h"

#include <utility>

namespace
{
// Indexed by band. The bars sit centred in 40-pixel rows, which match the thirds used by bandAtY
// when the component is 120 high.
constexpr int rowTop[] = { 85, 45, 5 };       // Lo, Mid, Hi bars
constexpr int levelLineY[] = { 100, 60, 20 };  // Lo, Mid, Hi level lines
constexpr int barHeight = 30;
} // namespace

BandedAudioLevelIndicators::BandedAudioLevelIndicators (MBandCompressorProcessor* p) : processor (p)
{
    startTimer (50);
}

BandedAudioLevelIndicators::~BandedAudioLevelIndicators()
{
    stopTimer();
    // Destruction in mid-drag must still close the gesture that was begun.
    endGesture();
}

MidiParam* BandedAudioLevelIndicators::bandParam (int band, int offset) const noexcept
{
    if (processor == nullptr || band < 0 || band >= MBandCompressorProcessor::numBands)
        return nullptr;

    // The parameters of a band follow the three mix entries.
    const auto perBand = (processor->getNumParams() - 3) / 3;
    // With 24 parameters, for example, each band has (24 - 3) / 3 = 7, so band 1 with offset 1 is
    // parameter 3 + 7 + 1 = 11.
    auto* param = processor->getParam (3 + band * perBand + offset);
    // A parameter without a value object is treated as absent, and the fraction getters then
    // return 0.
    return param != nullptr && param->getValueObject() != nullptr ? param : nullptr;
}

float BandedAudioLevelIndicators::getThresholdFraction (int band) const noexcept
{
    auto* p = bandParam (band, 0);
    return p != nullptr ? p->getNormalisedValue() : 0.0f;
}

float BandedAudioLevelIndicators::getRatioFraction (int band) const noexcept
{
    auto* p = bandParam (band, 1);
    return p != nullptr ? p->getNormalisedValue() : 0.0f;
}

int BandedAudioLevelIndicators::bandAtY (int y) const noexcept
{
    const auto rowHeight = getHeight() / 3;

    if (rowHeight <= 0)
        return -1;

    // Truncated toward zero: the top row reaches a little above the component.
    switch ((int) ((float) y / (float) rowHeight))
    {
        case 0:  return MBandCompressorProcessor::hi;
        case 1:  return MBandCompressorProcessor::mid;
        case 2:  return MBandCompressorProcessor::lo;
        default: return -1;
    }
}

void BandedAudioLevelIndicators::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = getHeight();

    g.setGradientFill (juce::ColourGradient (findColour (10020), 0.0f, 0.0f, findColour (10000), w, 0.0f, false));
    g.fillAll();

    if (processor != nullptr)
    {
        for (int band = 0; band < MBandCompressorProcessor::numBands; ++band)
        {
            const auto t = getThresholdFraction (band);
            const auto r = getRatioFraction (band);
            // The bar covers the part of the range above the threshold, from t * w to the right
            // edge.
            const auto length = (1.0f - t) * w;
            const auto y = (float) rowTop[band];

            // A higher ratio reaches black sooner: w = 200 and t = r = 0.5 start at 100 and end at
            // 151. The extra pixel keeps the two gradient points apart even at r = 1.
            g.setGradientFill (juce::ColourGradient (findColour (10020), t * w, 0.0f,
                                                     juce::Colour (0xff000000), w + 1.0f - r * length, 0.0f, false));
            g.fillRect (t * w, y, length, (float) barHeight);

            g.setColour (findColour (10020));
            g.drawRect (t * w, y, length + 1.0f, (float) barHeight, 1.0f);
        }

        auto colour = juce::Colour (0xff008000);

        for (int band = 0; band < MBandCompressorProcessor::numBands; ++band)
        {
            const auto level = processor->getBandCompressor (band).meanInputLevel.load (std::memory_order_relaxed);

            // Red is mixed in above 0.5: a level of 0.75 gives an amount of one half.
            if (level > 0.5f)
                colour = colour.interpolatedWith (juce::Colour (0xffff0000), juce::jmin (1.0f, (level - 0.5f) * 2.0f));

            const auto db = MeterMath::levelToDb (level);
            // -40 dB ends at x = 10 and 0 dB at w - 10; at w = 220, -20 dB ends at 110. Lower
            // levels shrink to 0 but never go negative.
            const auto end = juce::jmax (0.0f, (w - 20.0f) * (db + 40.0f) / 40.0f + 10.0f);
            const auto y = (float) levelLineY[band];

            g.setColour (colour);
            g.drawLine (0.0f, y, end, y, 15.0f);
        }
    }

    g.setColour (findColour (10006));
    g.drawRect (0, 0, getWidth(), h - 1, 1);
}

//==============================================================================
void BandedAudioLevelIndicators::setThresholdFromMouse (const juce::MouseEvent& e)
{
    const auto band = bandAtY (e.y);

    // Outside the rows nothing changes, but an open gesture stays open until mouse up or a move
    // into another band's row.
    if (band < 0 || getWidth() <= 0)
        return;

    auto& compressor = processor->getBandCompressor (band);

    if (compressor.getNumParams() < 2)
        return;

    auto* threshold = compressor.getParam (CompressorProcessor::thresholdParam);

    // A drag that moves into another row hands the gesture on to that band's threshold.
    if (threshold != gestureParam)
    {
        endGesture();
        gestureParam = threshold;
        gestureParam->beginChangeGesture();
    }

    // Dragging past the left or right edge pins the threshold at 0 or 1.
    threshold->setNormalisedValue (juce::jlimit (0.0f, 1.0f, (float) e.x / (float) getWidth()), true, 0.0);
}

void BandedAudioLevelIndicators::endGesture()
{
    if (gestureParam != nullptr)
        std::exchange (gestureParam, nullptr)->endChangeGesture();
}

void BandedAudioLevelIndicators::mouseDrag (const juce::MouseEvent& e)
{
    if (processor != nullptr)
        setThresholdFromMouse (e);
}

void BandedAudioLevelIndicators::mouseUp (const juce::MouseEvent&)
{
    endGesture();
}
