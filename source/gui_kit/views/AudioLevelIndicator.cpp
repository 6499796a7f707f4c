/*
 * Polls two level functions, maps their values to bar heights between minDb and maxDb and keeps a
 * falling peak per channel. The constructors differ mainly in where those functions read from; the
 * node version also registers as a meter reader and adds a fader. The timer only decides whether a
 * repaint is due, while paint reads the levels and advances the peaks, so peaks fall only as fast
 * as the meter is painted.
 */
#include "gui_kit/views/AudioLevelIndicator.h"

#include "core/processor/AudioNode.h"
#include "core/MySharedData.h"
#include "gui_kit/controls/QM_Slider.h"
#include "gui_kit/views/MeterMath.h"
#include "params/MidiParam.h"

AudioLevelIndicator::AudioLevelIndicator (AudioNode* node, const juce::String& name, bool showOutput)
    : meteredNode (node), sharedData (getSharedData())
{
    // The name must be set before setGainParam, which copies it to the fader.
    setName (name);
    jassert (node != nullptr);
    // Balanced by removeMeterReader in the destructor.
    node->addMeterReader();
    auto* levels = showOutput ? &node->outputRms : &node->inputRms;
    levelLeft = [levels] { return levels->get (0); };
    levelRight = [levels] { return levels->get (1); };
    setGainParam (&node->getVolumeParam(), true);
    startTimer (40);
}

AudioLevelIndicator::AudioLevelIndicator (float* left, float* right)
    : sharedData (getSharedData())
{
    setName ("Volume");
    levelLeft = [left] { return left != nullptr ? *left : 0.0f; };
    levelRight = [right] { return right != nullptr ? *right : 0.0f; };
    startTimer (40);
}

// paint calls both functions without a check while the meter is enabled, so both must be set.
AudioLevelIndicator::AudioLevelIndicator (std::function<float()> left, std::function<float()> right)
    : levelLeft (std::move (left)), levelRight (std::move (right)), sharedData (getSharedData())
{
    setName ("Volume");
    startTimer (40);
}

void AudioLevelIndicator::setPeakLevels (std::function<float()> left, std::function<float()> right)
{
    peakLeft = std::move (left);
    peakRight = std::move (right);
}

void AudioLevelIndicator::timerCallback()
{
    // An unset function counts as silent, and so does NaN, because the comparison is negated.
    const auto silent = [] (const std::function<float()>& level) { return level == nullptr || ! (level() > 0.0f); };

    // Peaks are fractions of the height: 0.001 is a fifth of a pixel on a 200-pixel meter.
    if (silent (levelLeft) && silent (levelRight) && silent (peakLeft) && silent (peakRight)
        && peak[0] < 1.0e-3f && peak[1] < 1.0e-3f)
        return;

    repaint();
}

AudioLevelIndicator::~AudioLevelIndicator()
{
    stopTimer();

    if (meteredNode != nullptr)
        meteredNode->removeMeterReader();

    gainSlider.reset();
    sharedData.reset();
}

void AudioLevelIndicator::setGainParam (MidiParam* param, bool useParamRange)
{
    if (param == nullptr)
        return;

    gainSlider = std::make_unique<QM_Slider> (param);
    addAndMakeVisible (gainSlider.get());
    gainSlider->setDisplayName (getName());
    gainSlider->style = 1;
    gainSlider->setDefaultFromPlain (0.0);

    if (useParamRange)
    {
        const auto& range = param->getNormalisableRange();
        // Each step keeps the range ordered: -80..0 with a parameter range of -60..12 becomes
        // -60..0, then -60..12.
        juce::Range<float> r (minDb, maxDb);
        r = r.withStart (range.start);
        r = r.withEnd (range.end);
        minDb = juce::jmin (r.getStart(), r.getEnd());
        maxDb = r.getEnd();
    }

    showGainSlider = true;
    // The bounds have not changed, so the new fader is laid out by calling this directly.
    resized();
}

void AudioLevelIndicator::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (gainSlider != nullptr)
    {
        gainSlider->setBounds (0, 0, w, h);
        gainSlider->setVisible (showGainSlider && w > 10 && h > 30);
    }

    const auto sat = [] (juce::Colour c) { return c.withBrightness (0.9f).withSaturation (0.9f); };
    // The gradient runs from the bottom (position 0) to the top (position 1), so a level fraction
    // is also its colour position. It depends on the height and is rebuilt here.
    meterGradient = juce::ColourGradient (juce::Colour (0xff006400).withAlpha ((juce::uint8) 0).withSaturation (0.9f),
                                          0.0f, (float) h, sat (juce::Colour (0xffff0000)), 0.0f, 0.0f, false);
    meterGradient.addColour (0.45, sat (juce::Colour (0xff008000)));
    meterGradient.addColour (0.6, sat (juce::Colour (0xffffff00)));
    meterGradient.addColour (0.8, sat (juce::Colour (0xffffa500)));
}

void AudioLevelIndicator::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    float f[2] = { 0.0f, 0.0f };

    // When disabled, the bars drop to zero and the peaks stay frozen.
    if (isEnabled())
    {
        const float levels[2] = { levelLeft(), levelRight() };
        for (int i = 0; i < 2; ++i)
        {
            f[i] = MeterMath::levelToFraction (levels[i], minDb, maxDb);
            peak[i] = MeterMath::nextPeak (peak[i], f[i]);

            if (const auto& second = i == 0 ? peakLeft : peakRight)
                peak[i] = juce::jmax (peak[i], MeterMath::levelToFraction (second(), minDb, maxDb));
        }
    }

    for (int i = 0; i < 2; ++i)
    {
        const auto cx = i == 0 ? 0.25f * w : 0.75f * w;
        g.setGradientFill (meterGradient);
        // At width 40 the bars are 19 wide, centred on 10 and 30, leaving a one-pixel gap.
        g.drawLine (cx, h, cx, (1.0f - f[i]) * h, 0.5f * w - 1.0f);

        const auto colour = meterGradient.getColourAtPosition (peak[i]).withBrightness (juce::jlimit (0.0f, 1.0f, 1.5f * peak[i]));
        g.setColour (colour);
        // A peak of 0 puts the marker at y = h, just outside the component.
        const auto y = (1.0f - peak[i]) * h;
        g.drawLine (cx, y, cx, y + 2.0f, 0.5f * w);
    }
}
