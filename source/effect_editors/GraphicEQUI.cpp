/*
 * Turns pointer strokes into band gains and draws the faders over a spectrum. The editor listens
 * to its children, so a press on a fader also ends up in drawBand, which maps x to a band and y to
 * a value. The touched set records which parameters have an open change gesture, and endStroke
 * closes them on release or on destruction. Slider and parameter indices are the same.
 */
#include "effect_editors/GraphicEQUI.h"

#include "effects/GraphicEQProcessor.h"

GraphicEQUI::GraphicEQUI (GraphicEQProcessor& p)
    : processor (&p)
{
    for (int i = 0; i < p.getNumParams(); ++i)
    {
        auto* s = sliders.add (new EQSlider (p.getParam (i)));
        addAndMakeVisible (s);

        if (auto* label = s->getNameLabel())
            label->setVisible (false);
    }

    spectrum = std::make_unique<FFTGraphView> (&p.analyser);
    spectrum->setImageFade (0.0f);
    spectrum->setName ("spectrum");
    addAndMakeVisible (*spectrum);
    // Puts the spectrum behind the faders, which were added before it and would otherwise be
    // covered.
    spectrum->toBack();

    // With true, events of nested children arrive as well. The faders' own mouse handlers are
    // empty, so this is how a press on them draws.
    addMouseListener (this, true);
    setSize (450, 150);
}

GraphicEQUI::~GraphicEQUI()
{
    removeMouseListener (this);
    // Closes gestures still open if the editor goes away in the middle of a drag.
    endStroke();
    spectrum.reset();
    sliders.clear();
}

void GraphicEQUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    spectrum->setBounds (4, 4, w - 8, h - 8);

    const auto n = getNumBands();

    // Prevents a division by zero below.
    if (n == 0)
        return;

    const auto b = (float) (w - 8) / (float) n;

    for (int c = 0; c < n; ++c)
        sliders[c + GraphicEQProcessor::firstBandIndex]->setBounds ((int) ((float) c * b + 4.0f), 4, (int) b, h - 8);
}

int GraphicEQUI::bandAt (float x) const
{
    const auto n = getNumBands();
    const auto span = (float) juce::jmax (1, getWidth() - 8);
    // The inverse of the fader layout: with 10 bands at width 450, x = 100 gives 96 / 442 * 10 =
    // 2.17, so band 2.
    return juce::jlimit (0, juce::jmax (0, n - 1), (int) ((x - 4.0f) / span * (float) n));
}

void GraphicEQUI::drawBand (const juce::MouseEvent& e)
{
    if (getNumBands() == 0 || getHeight() <= 0)
        return;

    // The mouse listener hears the faders' events too: work in the editor's coordinates.
    const auto at = e.getEventRelativeTo (this).position;
    const auto index = bandAt (at.x) + GraphicEQProcessor::firstBandIndex;
    auto* param = processor->getParam (index);

    if (param == nullptr)
        return;

    // insert reports true only for an index not yet in the set, so a press that arrives twice
    // still opens one gesture.
    if (touched.insert (index).second)
        param->beginChangeGesture();

    // The clamp covers drags that leave the editor. At height 150, y = 30 gives 0.8.
    param->setNormalisedValue (juce::jlimit (0.0f, 1.0f, 1.0f - at.y / (float) getHeight()), true, 0.0);
}

void GraphicEQUI::endStroke()
{
    for (auto index : touched)
        if (auto* param = processor->getParam (index))
            param->endChangeGesture();

    // Emptying the set makes a second delivery of the same release do nothing.
    touched.clear();
}

// The editor listens to itself and every child, so its own presses arrive twice (as the
// component and as its listener); setting a band twice to the same value is harmless.
void GraphicEQUI::mouseDown (const juce::MouseEvent& e) { drawBand (e); }
void GraphicEQUI::mouseDrag (const juce::MouseEvent& e) { drawBand (e); }
void GraphicEQUI::mouseUp (const juce::MouseEvent&)     { endStroke(); }

void GraphicEQUI::paint (juce::Graphics& g)
{
    updateShiftedColours();
    drawRoundedPanel (g, getLocalBounds().toFloat(), findColour (Palette::well));
}

//==============================================================================
void GraphicEQUI::EQSlider::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    if (w < 10 || h < 10)
        return;

    if (auto* label = getNameLabel())
        label->setVisible (false);

    const auto v = juce::jlimit (0.0f, 1.0f, param != nullptr ? param->getNormalisedValue() : 0.0f);
    // Stopping at h - 2 leaves a bar 1 px high at value 0.
    const auto top = juce::jlimit (0.0f, (float) (h - 2), (1.0f - v) * (float) h);

    const auto* parent = getParentComponent();
    // Shifts the hue with the fader's position, by up to 0.15 across the editor, so neighbouring
    // bars differ.
    const auto p = parent != nullptr && parent->getWidth() > 0 ? (float) getX() * 0.15f / (float) parent->getWidth() : 0.0f;

    const auto c1 = findColour (Palette::outline).withBrightness (v * 0.5f + 0.5f);
    const auto c2 = c1.withHue (c1.getHue() + v * 0.1f + p);

    const juce::Rectangle<float> bar (1.0f, top, (float) (w - 2), (float) h - top - 1.0f);
    g.setColour (c2.withAlpha ((juce::uint8) 0x26));
    g.fillRect (bar);
    g.setColour (c2.withSaturation (0.5f).withAlpha ((juce::uint8) 0xb2));
    g.drawRect (bar, 1.0f);
}
