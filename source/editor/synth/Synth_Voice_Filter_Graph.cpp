/*
 * Plots a filter's gain against the cutoff parameter's range and lets the mouse set cutoff and
 * resonance on the same area. updateCurve() samples the response into lastGains and derives from
 * it a path in gain units and a transform to pixels; paint() only combines the two. The timer and
 * resized() call it and repaint when it reports a change. Mouse events write to the parameters
 * directly, and the type selector is hidden during a press so that it does not cover the pad.
 */
#include "editor/synth/Synth_Voice_Filter_Graph.h"

#include "gui_kit/EffectEditorRegistry.h"
#include "gui_kit/controls/IconLookup.h"
#include "gui_kit/views/XYPad.h"
#include "params/MidiParam.h"
#include "synth/FervorSynthAP.h"

#include <cmath>

namespace
{
constexpr int firstFilterIcon = 76, numFilterIcons = 7;
}

Synth_Voice_Filter_Graph::Synth_Voice_Filter_Graph (FervorSynthAP& s)
    : synth (s)
{
    // A synth with too few parameters leaves these null, so the code that reads their values
    // checks first.
    cutoff = synth.getNumParams() > FervorSynthAP::filterFreqParam ? synth.getParam (FervorSynthAP::filterFreqParam) : nullptr;
    resonance = synth.getNumParams() > FervorSynthAP::filterResParam ? synth.getParam (FervorSynthAP::filterResParam) : nullptr;

    addAndMakeVisible (typeSelector);
    for (int k = 0; k < numFilterIcons; ++k)
        if (auto* icon = findStyleSheetIcon (*this, firstFilterIcon + k))
            typeSelector.addIcon (*icon);

    analyserView.reset (EffectEditorRegistry::make (synth.analyser));
    if (analyserView != nullptr)
    {
        // The spectrum view covers nearly the whole graph; letting clicks through keeps the pad
        // underneath usable.
        analyserView->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (analyserView.get());
    }

    // JUCE 7.0.5 builds its Linux dragging-hand cursor from an embedded GIF whose decoder reads
    // out of bounds; the pad uses the crosshair, which needs no image.
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    typeSelector.setVisible (true);
    // The spectrum view was added after the selector and would otherwise lie on top of it.
    typeSelector.toFront (false);
    startTimer (timerMs);
}

Synth_Voice_Filter_Graph::~Synth_Voice_Filter_Graph()
{
    stopTimer();
    animator.cancelAllAnimations (false);
    analyserView.reset();
}

int Synth_Voice_Filter_Graph::filterTypeForIndex (int index) noexcept
{
    // Type 3 is skipped and 9 is not reached: indexes 0 and 1 give 1 and 2, while 2 to 6 give 4 to
    // 8.
    return index < 2 ? index + 1 : index + 2;
}

FervSynthVoice* Synth_Voice_Filter_Graph::pickVoice() const
{
    // With no voice active, the first one stands in so that the graph still has a filter to show.
    if (auto* voice = synth.getActiveVoice())
        return voice;

    return synth.getVoice (0);
}

bool Synth_Voice_Filter_Graph::updateCurve()
{
    const auto w = getWidth();
    auto* voice = pickVoice();

    if (voice == nullptr || w < 20 || cutoff == nullptr)
        return false;

    juce::Array<float> gains;
    gains.ensureStorageAllocated (w);

    {
        // The display design is kept apart from the one the audio thread runs; it changes only
        // under the filter's lock.
        const juce::ScopedLock sl (voice->filter.getFilterLock());
        auto* design = voice->filter.getFilter();
        const auto fs = voice->filter.getSampleRate();

        if (design == nullptr || ! (fs > 0.0))
            return false;

        const auto& range = cutoff->getNormalisableRange();

        for (int i = 0; i < w; ++i)
        {
            const auto u = (float) i / (float) w;
            // Columns go through the cutoff parameter's own range, so a frequency sits at the same
            // fraction of the width as the marker for that cutoff. The response takes frequency as
            // a fraction of the sample rate: 4410 Hz at 44100 Hz is 0.1.
            const auto f = range.snapToLegalValue (range.convertFrom0to1 (u));
            const auto g = (float) std::abs (design->response ((double) f / fs));

            // Gains are collected in a local array, so giving up halfway leaves the last complete
            // curve in place.
            if (std::isnan (g))
                return false;

            gains.add (g);
        }
    }

    const float marker[2] = { cutoff->getValue(), resonance != nullptr ? resonance->getValue() : 0.0f };

    // The comparison is exact, and an unchanged result costs no repaint. The empty-curve test lets
    // the first curve through.
    if (gains == lastGains && marker[0] == lastMarker[0] && marker[1] == lastMarker[1] && ! curve.isEmpty())
        return false;

    lastGains.swapWith (gains);
    lastMarker[0] = marker[0];
    lastMarker[1] = marker[1];

    juce::Path response;
    for (int i = 0; i < lastGains.size(); ++i)
    {
        const auto u = (float) i / (float) w;
        if (i == 0)
            response.startNewSubPath (u, lastGains.getUnchecked (i));
        else
            response.lineTo (u, lastGains.getUnchecked (i));
    }

    // The vertical scale shows at least the gains 0.5 to 1.5 and grows with the response.
    auto bounds = response.isEmpty() ? juce::Rectangle<float> (1.0f, 0.5f, 0.0f, 0.0f)
                                     : response.getBounds().getUnion ({ 1.0f, 0.5f, 0.0f, 0.0f });
    response.startNewSubPath (1.0f, 0.5f);
    response.startNewSubPath (1.0f, 1.5f);
    bounds = bounds.getUnion ({ 1.0f, 0.5f, 0.0f, 1.0f });

    const auto fw = (float) w;
    const auto fh = (float) juce::jmax (1, getHeight());
    // Moves the bounds to the origin, stretches them to the component, flips y so that higher gain
    // is drawn higher, then leaves a 4-pixel margin. At a width of 200, x runs from 4 to 196.
    curveTransform = juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                         .scaled (fw / juce::jmax (0.001f, bounds.getWidth()), fh / juce::jmax (0.001f, bounds.getHeight()))
                         .scaled (1.0f, -1.0f)
                         .translated (0.0f, fh)
                         .scaled (1.0f - 8.0f / fw, 1.0f - 8.0f / fh)
                         .translated (4.0f, 4.0f);
    curve = response;
    return true;
}

void Synth_Voice_Filter_Graph::timerCallback()
{
    if (isShowing() && updateCurve())
        repaint();
}

void Synth_Voice_Filter_Graph::paint (juce::Graphics& g)
{
    updateShiftedColours();

    // Works on a copy because applyTransform() changes the path itself, and the stored curve must
    // stay in gain units.
    auto shown = curve;
    shown.applyTransform (curveTransform);
    drawCurveGraphBackground (g, *this, shown);

    const auto w = getWidth();
    float ux = 0.0f, uy = 1.0f;
    curveTransform.transformPoint (ux, uy);

    // The line marks gain 1. Before the first curve the transform is the identity, which leaves uy
    // at 1, so this test draws no line then; it also drops a line that falls at or above the top
    // edge.
    if (uy > 2.0f && w - 8 > 4)
    {
        g.setColour (findColour (Palette::panel).withAlpha ((juce::uint8) 0xb2));
        g.fillRect (4.0f, uy, (float) (w - 12), 1.0f);
    }

    if (cutoff != nullptr && resonance != nullptr)
        drawAccentMarker (g, *this, cutoff->getValue(), resonance->getValue());

    drawGraphBackground (g, *this);
}

void Synth_Voice_Filter_Graph::resized()
{
    if (analyserView != nullptr)
        analyserView->setBounds (3, 3, getWidth() - 6, getHeight() - 6);

    typeSelector.setBounds (getWidth() - 44, 4, 40, 30);
    typeSelector.toFront (false);
    typeSelector.setVisible (true);
    // A resize can arrive while the selector is hidden or partly faded, so it is brought back in
    // full.
    typeSelector.setAlpha (1.0f);

    // The transform depends on the size, but the gains may not change when only the height does.
    // Clearing them makes updateCurve() rebuild both.
    lastGains.clearQuick();
    if (updateCurve())
        repaint();
}

//==============================================================================
void Synth_Voice_Filter_Graph::fadeOutSelector (int milliseconds)
{
    if (! typeSelector.isVisible())
        return;

    animator.fadeOut (&typeSelector, milliseconds);
    typeSelector.setVisible (false);
}

void Synth_Voice_Filter_Graph::fadeInSelector (int milliseconds)
{
    if (typeSelector.isVisible())
        return;

    animator.fadeIn (&typeSelector, milliseconds);
}

void Synth_Voice_Filter_Graph::mouseEnter (const juce::MouseEvent&)
{
    typeSelector.toFront (false);
    fadeInSelector (250);
}

void Synth_Voice_Filter_Graph::mouseExit (const juce::MouseEvent&)
{
    // Moving onto the selector, a child, also counts as leaving the graph; it must not fade away
    // under the pointer.
    if (isMouseOver (true))
        return;

    fadeOutSelector (1000);
}

void Synth_Voice_Filter_Graph::mouseDown (const juce::MouseEvent& e)
{
    // A new binding is built for each mouse event, so the object itself carries nothing from press
    // to drag or release.
    XYPadBinding { cutoff, resonance }.press (e.getPosition(), getLocalBounds());
    fadeOutSelector (1000);
    repaint();
}

void Synth_Voice_Filter_Graph::mouseDrag (const juce::MouseEvent& e)
{
    XYPadBinding { cutoff, resonance }.drag (e.getPosition(), getLocalBounds());
    repaint();
}

void Synth_Voice_Filter_Graph::mouseUp (const juce::MouseEvent&)
{
    fadeInSelector (500);
    XYPadBinding { cutoff, resonance }.release();
}
