/*
 * Builds the controls of a convolution effect and hands a chosen audio file to its processor. A
 * click goes through buttonClicked into an asynchronous file dialog, whose callback calls
 * loadImpulseResponse. The processor is held by plain pointer, so it has to outlive the editor.
 */
#include "effect_editors/FIRImpulseFilterUI.h"

#include "effects/ConvolutionProcessor.h"
#include "gui_kit/controls/IconLookup.h"

#include <juce_audio_formats/juce_audio_formats.h>

FIRImpulseFilterUI::FIRImpulseFilterUI (ConvolutionProcessor& p)
    : processor (&p), sliders (*this, p)
{
    sliders.setStyle (7);

    if (auto* folder = findStyleSheetIcon (*this, 56))
        loadButton.setImages (folder);

    loadButton.setButtonText ("load");
    loadButton.setEdgeIndent (3);
    loadButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::black);
    loadButton.setWantsKeyboardFocus (false);
    loadButton.addListener (this);
    addAndMakeVisible (loadButton);

    histogram = std::make_unique<IR_Histogram> (&p);
    histogram->setName ("histogram");
    addAndMakeVisible (*histogram);

    setSize (300, 120);
}

FIRImpulseFilterUI::~FIRImpulseFilterUI()
{
    loadButton.removeListener (this);
    histogram.reset();
}

void FIRImpulseFilterUI::buttonClicked (juce::Button* b)
{
    if (b != &loadButton)
        return;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // launchAsync returns at once, so the chooser is a member: a local one would be destroyed, and
    // its dialog with it, at the end of this method.
    chooser = std::make_unique<juce::FileChooser> ("Load an impulse response", processor->getImpulseResponseFile(),
                                                   formats.getWildcardForAllFormats());
    juce::Component::SafePointer<FIRImpulseFilterUI> safe (this);

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe] (const juce::FileChooser& fc)
                          {
                              // The SafePointer turns null once the editor is deleted, and a
                              // cancelled dialog gives an empty File that fails existsAsFile, so
                              // both cases load nothing.
                              if (safe != nullptr && fc.getResult().existsAsFile())
                                  safe->processor->loadImpulseResponse (fc.getResult());
                          });
}

void FIRImpulseFilterUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    loadButton.setBounds (w - 42, 2, 40, 40);
    sliders.place (0, { 10, 10, 20, 100 });   // "Mix"
    histogram->setBounds (10, h - 72, w - 20, 70);
}
