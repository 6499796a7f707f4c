/*
 * Draws the equaliser's response on a logarithmic frequency axis, with a numbered handle for each
 * band. A timer compares a snapshot of the size and settings with the last one drawn, and only a
 * difference rebuilds the response path; paint() just strokes the stored path. Dragging a handle
 * writes the band's frequency and gain parameters, and the picture then follows through that same
 * timer. The selection is a pointer into the processor's bands, null when there is none.
 */
#include "effect_editors/ParaFreqGraph.h"

#include "gui_kit/EffectEditorRegistry.h"
#include "effects/ParametricEQProcessor.h"

#include <cmath>

namespace
{
constexpr float handleRadius = 6.0f;
constexpr juce::uint32 selectedColour = 0xffff4500, handleColour = 0xffff8c00;
} // namespace

ParaFreqGraph::ParaFreqGraph (ParametricEQProcessor& p)
    : processor (&p)
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);   // the framework's hand cursor is a GIF its decoder misreads

    spectrum.reset (EffectEditorRegistry::make (p.getAnalyser()));

    if (spectrum != nullptr)
    {
        // The spectrum covers the whole graph and would otherwise receive the presses meant for
        // the handles.
        spectrum->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*spectrum);
    }

    startTimer (50);
}

ParaFreqGraph::~ParaFreqGraph()
{
    stopTimer();
    // Closing the editor in the middle of a drag must still end the parameters' open gestures.
    endDrag();
    spectrum.reset();
}

//==============================================================================
double ParaFreqGraph::positionOfFrequency (double hz)
{
    // Equal frequency ratios take equal distances: lowestHz gives 0, highestHz gives 1 and their
    // geometric mean 0.5. Lower input is held at 0, which also keeps the logarithm defined for
    // zero, but higher input goes past 1.
    return std::log (juce::jmax (lowestHz, hz) / lowestHz) / std::log (highestHz / lowestHz);
}

double ParaFreqGraph::frequencyAtPosition (double position)
{
    // This is the inverse of positionOfFrequency(), with the position limited at both ends, so a
    // drag beyond the graph's sides yields lowestHz or highestHz.
    return lowestHz * std::pow (highestHz / lowestHz, juce::jlimit (0.0, 1.0, position));
}

MidiParam* ParaFreqGraph::frequencyParam (DynFilterProcessor& band) { return band.getParam (DynFilterProcessor::freqIndex); }
MidiParam* ParaFreqGraph::gainParam (DynFilterProcessor& band)      { return band.getParam (DynFilterProcessor::gainIndex); }

// The position is computed from the current parameter values, so painting and hit testing agree. A
// gain of topDb lies at the top edge, and one rangeDb lower at the bottom edge.
juce::Point<float> ParaFreqGraph::handlePosition (int b) const
{
    auto& band = processor->getBand (b);
    const auto hz = (double) frequencyParam (band)->getPlainValue();
    const auto db = gainParam (band)->getPlainValue();
    return { (float) (getWidth() * positionOfFrequency (hz)),
             (topDb - db) / rangeDb * (float) getHeight() };
}

//==============================================================================
std::vector<float> ParaFreqGraph::settings() const
{
    // The size is part of the snapshot because the path is stored in pixels, so a resize has to
    // rebuild it as well.
    std::vector<float> values { (float) getWidth(), (float) getHeight(), processor->enabledParam.getPlainValue() };

    for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
    {
        auto& band = processor->getBand (b);
        values.push_back (band.enabledParam.getPlainValue());

        for (int i = 0; i < band.getNumParams(); ++i)
            values.push_back (band.getParam (i)->getPlainValue());
    }

    return values;
}

void ParaFreqGraph::timerCallback()
{
    auto now = settings();

    // The values are compared exactly, so even the smallest parameter change counts, while an idle
    // graph costs only the snapshot.
    if (now == drawnSettings)
        return;

    drawnSettings = std::move (now);
    rebuildResponse();
    repaint();
}

// Computes one point per pixel column and returns their number, 0 when the graph is too narrow.
int ParaFreqGraph::rebuildResponse()
{
    ++rebuilds;
    responsePath.clear();

    const auto w = getWidth(), h = getHeight();
    // Eight columns are left out, four on each side, and paint() shifts the path right by 4 to
    // match. A width of 300 gives 292 points; below 9 there are none.
    const auto n = w >= 9 ? w - 8 : 0;
    const auto rate = processor->getBand (0).getPreparedRate();
    // A rate that is not yet positive is replaced by 44100, which keeps the division below valid.
    const auto nyquist = (rate > 0.0 ? rate : 44100.0) / 2.0;

    for (int i = 0; i < n; ++i)
    {
        const auto hz = frequencyAtPosition ((double) i / (double) n);
        // The frequency is passed as a fraction of half the sample rate, capped at 1: at 44100,
        // 11025 Hz gives 0.5.
        const auto m = processor->getMagnitudeResponse (juce::jmin (1.0, hz / nyquist));
        // A magnitude of 0.5 gives about -6 dB. Zero, negative or non-finite results become -100
        // dB, so no infinite or undefined coordinate enters the path.
        const auto level = m > 0.0 && std::isfinite (m) ? juce::jmax (-100.0, 20.0 * std::log10 (m)) : -100.0;
        const juce::Point<float> point ((float) i, (float) ((topDb - level) / rangeDb * h));

        if (i == 0)
            responsePath.startNewSubPath (point);
        else
            responsePath.lineTo (point);
    }

    return n;
}

void ParaFreqGraph::resized()
{
    if (spectrum != nullptr)
        spectrum->setBounds (getLocalBounds());
}

//==============================================================================
void ParaFreqGraph::paint (juce::Graphics& g)
{
    updateShiftedColours();

    const auto enabled = processor->enabledParam.getPlainValue() != 0.0f;
    const auto w = getWidth(), h = getHeight();
    const auto text = findColour (Palette::text);
    const auto grid = text.withBrightness (juce::jmin (1.0f, text.getBrightness() * 0.3f));

    g.fillAll (findColour (Palette::background));

    g.setFont (10.0f);

    // The step grows at each power of ten, so the lines fall at 10, 20 .. 100, 200 .. 1000, 2000
    // .. 10000 and 20000.
    for (int f = 10, step = 10; f <= 20000; f += step)
    {
        if (f == 100 || f == 1000 || f == 10000)
            step = f;

        const auto x = (float) w * (float) positionOfFrequency (f);
        g.setColour (grid);
        g.fillRect ((int) x, 0, 1, h);

        if (f == 100 || f == 1000 || f == 10000)
        {
            g.setColour (text);
            g.drawText (f == 100 ? "100" : f == 1000 ? "1k" : "10k", (int) (x + 2.0f), h - 12, 20, 10, juce::Justification::centredLeft);
        }
    }

    const auto dimmed = juce::Colour::fromFloatRGBA (text.getFloatRed() * 5.0f / 7.0f, text.getFloatGreen() * 5.0f / 7.0f,
                                                     text.getFloatBlue() * 5.0f / 7.0f, text.getFloatAlpha());
    g.setColour (enabled ? dimmed : grid);
    g.strokePath (responsePath, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (4.0f, 0.0f));

    g.setColour (enabled ? text : dimmed);
    g.drawRect (0, 0, w, h, 1);

    for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
    {
        const auto at = handlePosition (b);
        // The selected colour takes precedence, even while the equaliser is disabled.
        const auto colour = &processor->getBand (b) == selectedBand ? juce::Colour (selectedColour)
                          : enabled ? juce::Colour (handleColour)
                                    : findColour (Palette::control);
        g.setColour (colour);
        g.drawEllipse (at.x - handleRadius, at.y - handleRadius, 2.0f * handleRadius, 2.0f * handleRadius, 1.0f);
        g.drawText (juce::String (b + 1), (int) (at.x - 3.0f), (int) (at.y - 5.0f), 10, 10, juce::Justification::centredLeft);
    }
}

//==============================================================================
int ParaFreqGraph::getSelectedIndex() const
{
    // The selection is matched by address, so bands with equal settings are still told apart.
    for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
        if (&processor->getBand (b) == selectedBand)
            return b;

    return -1;
}

// An index out of range clears the selection. No change message is sent, so a listener that calls
// this from its own callback does not trigger itself again.
void ParaFreqGraph::selectBand (int index)
{
    selectedBand = index >= 0 && index < ParametricEQProcessor::numBands ? &processor->getBand (index) : nullptr;
    repaint();
}

void ParaFreqGraph::mouseDown (const juce::MouseEvent& e)
{
    // This has to come before the selection is cleared, because endDrag() finds the parameters
    // through selectedBand.
    endDrag();
    selectedBand = nullptr;
    // The sizes are at least 1 because they divide the distances in the hit test.
    const auto w = (float) juce::jmax (1, getWidth()), h = (float) juce::jmax (1, getHeight());

    // A press within 5 % across and 10 % up of a handle takes its band; the last one wins.
    for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
    {
        const auto at = handlePosition (b);

        if (std::abs (at.x - e.position.x) / w <= 0.05f && std::abs (at.y - e.position.y) / h <= 0.1f)
            selectedBand = &processor->getBand (b);
    }

    if (selectedBand != nullptr)
        sendChangeMessage();

    repaint();
}

void ParaFreqGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (selectedBand == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    auto* freq = frequencyParam (*selectedBand);
    auto* gain = gainParam (*selectedBand);

    // The gestures open on the first movement, not on the press, so a click that only selects a
    // band does not start a parameter change.
    if (! dragging)
    {
        dragging = true;
        freq->beginChangeGesture();
        gain->beginChangeGesture();
    }

    const auto hz = frequencyAtPosition (e.position.x / (float) getWidth());
    // The height is limited to the graph first: a quarter of the way down gives topDb - rangeDb /
    // 4, and above the top edge gives topDb.
    const auto db = topDb - juce::jlimit (0.0f, 1.0f, e.position.y / (float) getHeight()) * rangeDb;
    // A parameter's own range may be narrower than the axis, so both values are limited again
    // before they are set.
    freq->setPlainValue (juce::jlimit (freq->getFullRangeStart(), freq->getFullRangeEnd(), (float) hz));
    gain->setPlainValue (juce::jlimit (gain->getFullRangeStart(), gain->getFullRangeEnd(), db));
}

// Without an open drag this does nothing, so the destructor, mouseDown() and mouseUp() can call it
// unconditionally.
void ParaFreqGraph::endDrag()
{
    if (dragging && selectedBand != nullptr)
    {
        frequencyParam (*selectedBand)->endChangeGesture();
        gainParam (*selectedBand)->endChangeGesture();
    }

    dragging = false;
}

void ParaFreqGraph::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}
