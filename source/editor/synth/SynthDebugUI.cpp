/*
 * Timer ticks request repaints and paint() does the work: it copies a voice's work buffer under
 * the voices lock, builds a path from the copy after letting the lock go, strokes it into an
 * off-screen image of fixed size and stretches that over the component. With no voice or no
 * samples, only the background is filled.
 */
#include "editor/synth/SynthDebugUI.h"

#include "synth/FervorSynthAP.h"

SynthDebugUI::SynthDebugUI (FervorSynthAP& s)
    : synth (s)
{
    imageGraphics = std::make_unique<juce::Graphics> (image);
    setOpaque (true);
    startTimer (timerMs);
    setSize (800, 500);
}

SynthDebugUI::~SynthDebugUI()
{
    stopTimer();
    imageGraphics.reset();
}

void SynthDebugUI::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::background));

    {
        auto& synthesiser = synth.getSynthesiser();
        const juce::ScopedLock sl (synthesiser.getVoicesLock());
        auto* voice = synthesiser.getNumVoices() > 0 ? synth.getVoice (0) : nullptr;
        if (voice == nullptr)
            return;

        const auto& work = voice->oscillators[0].getWorkBuffer();
        samples.assign (work.begin(), work.end());
    }

    if (samples.empty())
        return;

    // The two lone points stretch the path's bounds to cover 0 to 1, so a silent buffer still has
    // a height to scale by. The fit does not flip y: for samples within 0 to 1, 0 lands at y = 5
    // and 1 at y = 295 of the 300-pixel image.
    juce::Path plot;
    plot.startNewSubPath (0.0f, 0.0f);
    plot.startNewSubPath (0.0f, 1.0f);
    plot.startNewSubPath (0.0f, samples[0]);
    for (size_t j = 0; j < samples.size(); ++j)
        plot.lineTo ((float) j, samples[j]);

    const auto b = plot.getBounds();
    // One sample gives a plot of zero width, which cannot be scaled to fit.
    if (! (b.getWidth() >= 0.01f))
        return;

    const auto iw = image.getWidth(), ih = image.getHeight();
    plot.applyTransform (plot.getTransformToScaleToFit ({ 5.0f, 5.0f, (float) iw - 10.0f, (float) ih - 10.0f }, false));

    image.clear (image.getBounds(), juce::Colours::black);
    imageGraphics->setGradientFill (juce::ColourGradient (findColour (Palette::text), (float) (iw / 2), (float) (ih / 2),
                                                          findColour (Palette::control), 0.0f, (float) (ih / 2), true));
    imageGraphics->strokePath (plot, juce::PathStrokeType (1.1f));

    g.drawImage (image, juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f));
    drawInsetBox (g, *this);
}
