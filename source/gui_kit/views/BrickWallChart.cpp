/*
 * Plots a filter's magnitude response and lets the mouse set two of the stage's parameters. Every
 * paint rebuilds the curve from the current filter, and the transform made there also places the
 * unity line, so buildCurve has to run first. Filter type changes travel both ways through
 * changeListenerCallback: the picker sets the stage, and the stage updates the picker. The type
 * and the picker index are converted by a pair of static functions, because the two numberings
 * differ.
 */
#include "gui_kit/views/BrickWallChart.h"

#include "gui_kit/EffectEditorRegistry.h"
#include "gui_kit/StyleSheet.h"
#include "core/MySharedData.h"
#include "effects/AutoFilterProcessor.h"
#include "gui_kit/controls/IconLookup.h"
#include "gui_kit/views/XYPad.h"
#include "params/MidiParam.h"

#include <cmath>

BrickWallChart::BrickWallChart (AutoFilterProcessor& stage)
    : processor (stage), sharedData (getSharedData())
{
    // Either pointer stays null when the stage has too few parameters; buildCurve and paint check
    // for that.
    xParam = processor.getNumParams() >= 3 ? processor.getParam (2) : nullptr;
    yParam = processor.getNumParams() >= 4 ? processor.getParam (3) : nullptr;

    spectrumView.reset (EffectEditorRegistry::make (processor.analyser));
    if (spectrumView != nullptr)
    {
        // Clicks pass through the spectrum view, so drags over it still reach the chart.
        spectrumView->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (spectrumView.get());
    }

    // Icons are added in ascending order because their position is the picker index that the type
    // mapping relies on.
    for (int k = 76; k <= 82; ++k)
        if (auto* icon = findStyleSheetIcon (*this, k))
            typeSelector.addIcon (*icon);
    // Added hidden; it appears on mouse enter or through enableTypeSelector.
    addChildComponent (typeSelector);

    setOpaque (true);
    setWantsKeyboardFocus (false);
    // JUCE 7.0.5 builds its Linux dragging-hand cursor from an embedded GIF whose decoder reads
    // out of bounds; the pad uses the crosshair, which needs no image.
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    typeSelector.addChangeListener (this);
    processor.addChangeListener (this);
    startTimer (50);
}

BrickWallChart::~BrickWallChart()
{
    stopTimer();
    processor.removeChangeListener (this);
    typeSelector.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    spectrumView.reset();
}

// Types 1, 2, 4 and 5 give indices 0, 1, 2 and 3. Type 3 shares index 1 with type 2, and type 0 or
// below gives -1.
int BrickWallChart::pickerIndexForType (int filterType)
{
    const auto a = filterType > 2 ? filterType - 1 : filterType;
    return a > 0 ? a - 1 : -1;
}

// Skips type 3: index 1 gives type 2, and index 2 gives type 4.
int BrickWallChart::typeForPickerIndex (int index)
{
    const auto k = index + 1;
    return k > 2 ? k + 1 : k;
}

void BrickWallChart::enableTypeSelector()
{
    typeSelector.setVisible (true);
    typeSelector.toFront (false);
    typeSelectorEnabled = true;
    const auto index = pickerIndexForType (processor.getFilterType());
    if (index >= 0)
        typeSelector.setSelectedIndex (index);
}

//==============================================================================
int BrickWallChart::buildCurve()
{
    const auto w = getWidth();
    const auto h = getHeight();
    int evaluated = 0;

    {
        // The design may be replaced from another thread: evaluate it only under the stage's lock.
        const juce::ScopedLock sl (processor.getFilterLock());
        curve.clear();
        auto* filter = processor.getFilter();
        // With no filter or no xParam the curve stays empty, and curveTransform keeps its value
        // from the last full build.
        if (filter == nullptr || xParam == nullptr)
            return 0;

        // One point per pixel inside a three-pixel margin on both sides, matching the spectrum
        // view's bounds.
        const auto n = w < 7 ? 0 : w - 6;
        auto sampleRate = processor.getSampleRate();
        // The negated test also catches NaN. The shared rate is tried next, then 44100.
        if (! (sampleRate > 0.0))
            sampleRate = sharedData != nullptr && sharedData->getSampleRate() > 0.0 ? sharedData->getSampleRate() : 44100.0;

        for (int i = 0; i < n; ++i)
        {
            const auto p = (float) i / (float) n;
            // Equal steps across the chart go through the parameter's own mapping, so the axis
            // follows its skew.
            const auto f = xParam->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p));
            // The filter takes frequency as a fraction of the sample rate: 11025 at a rate of
            // 44100 is 0.25.
            const auto m = (float) std::abs (filter->response ((double) f / sampleRate));
            ++evaluated;
            // One NaN discards the whole curve, as it would spoil the bounds that the scaling is
            // based on.
            if (std::isnan (m))
            {
                curve.clear();
                break;
            }
            if (i == 0)
                curve.startNewSubPath (p, m);
            else
                curve.lineTo (p, m);
        }
    }

    // These invisible points stretch the bounds to x = 1 and to magnitudes 0.5..1.5, so unity gain
    // stays on the chart and a flat response has a height to scale by.
    curve.startNewSubPath (1.0f, 0.5f);
    curve.startNewSubPath (1.0f, 1.5f);

    const auto b = curve.getBounds();
    const auto fw = (float) juce::jmax (1, w);
    const auto fh = (float) juce::jmax (1, h);
    // Moves the bounds to the origin, scales them to the component, flips y so that gain rises,
    // then shrinks to leave four pixels around. At height 108 with magnitudes 0..2, magnitude 2
    // lands at y = 4 and 0 at y = 104.
    curveTransform = juce::AffineTransform::translation (-b.getX(), -b.getY())
                         .scaled (fw / juce::jmax (0.001f, b.getWidth()), fh / juce::jmax (0.001f, b.getHeight()))
                         .scaled (1.0f, -1.0f)
                         .translated (0.0f, fh)
                         .scaled (1.0f - 8.0f / fw, 1.0f - 8.0f / fh)
                         .translated (4.0f, 4.0f);
    curve.applyTransform (curveTransform);
    return evaluated;
}

void BrickWallChart::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (w < 20 || h < 20)
        return;

    buildCurve();
    updateShiftedColours();
    drawCurveGraphBackground (g, *this, curve);

    // The unity line is the point with magnitude 1 sent through the curve's transform; within two
    // pixels of the top it is left out.
    float ux = 0.0f, uy = 1.0f;
    curveTransform.transformPoint (ux, uy);
    const auto y1 = (int) uy;
    if (y1 > 2)
    {
        g.setColour (findColour (Palette::panel).withAlpha ((juce::uint8) 178));
        g.drawLine (4.0f, (float) y1, (float) w - 8.0f, (float) y1, 1.0f);
    }

    if (xParam != nullptr && yParam != nullptr)
        drawAccentMarker (g, *this, xParam->getValue(), yParam->getValue());

    drawGraphBackground (g, *this);
}

void BrickWallChart::resized()
{
    if (spectrumView != nullptr)
        spectrumView->setBounds (3, 3, getWidth() - 6, getHeight() - 6);
    typeSelector.setBounds (getWidth() - 42, 2, 40, 20);
}

void BrickWallChart::timerCallback()
{
    if (sharedData != nullptr && sharedData->getSampleRate() == 0.0)
        return;
    repaint();
}

//==============================================================================
void BrickWallChart::mouseEnter (const juce::MouseEvent&)
{
    typeSelector.toFront (false);
    animator.fadeIn (&typeSelector, 250);
}

void BrickWallChart::mouseExit (const juce::MouseEvent&)
{
    // Moving onto a child such as the picker also ends the hover on the chart itself, so the fade
    // starts only when the mouse has left both.
    if (isMouseOver (true))
        return;
    animator.fadeOut (&typeSelector, 1000);
}

void BrickWallChart::mouseDown (const juce::MouseEvent& e)
{
    // The binding is a temporary built for each event, so nothing held in it lasts from press to
    // release.
    XYPadBinding { xParam, yParam }.press (e.getPosition(), getLocalBounds());
    // An enabled picker fades away during a drag so that it does not cover the curve; mouseUp
    // brings it back.
    if (typeSelectorEnabled)
        animator.fadeOut (&typeSelector, 500);
}

void BrickWallChart::mouseDrag (const juce::MouseEvent& e)
{
    XYPadBinding { xParam, yParam }.drag (e.getPosition(), getLocalBounds());
}

void BrickWallChart::mouseUp (const juce::MouseEvent&)
{
    if (typeSelectorEnabled)
        animator.fadeIn (&typeSelector, 500);
    XYPadBinding { xParam, yParam }.release();
}

void BrickWallChart::focusLost (FocusChangeType)
{
    XYPadBinding { xParam, yParam }.release();
}

void BrickWallChart::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &typeSelector)
    {
        processor.setFilterType (typeForPickerIndex (typeSelector.getSelectedIndex()));
    }
    else if (source == &processor)
    {
        const auto index = pickerIndexForType (processor.getFilterType());
        if (index >= 0)
            typeSelector.setSelectedIndex (index);
    }
}
