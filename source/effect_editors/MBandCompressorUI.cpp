/*
 * Creates three knobs and the banded meters from the processor's parameters and lays them out at
 * fixed positions, with only the meters' width following the editor's. The painted headings are
 * placed from the right edge, so they move with that width.
 */
#include "effect_editors/MBandCompressorUI.h"

#include "effects/MBandCompressorProcessor.h"
#include "gui_kit/StyleSheet.h"

namespace
{
using P = MBandCompressorProcessor;
}

MBandCompressorUI::MBandCompressorUI (MBandCompressorProcessor& p)
    : processor (&p)
{
    midMix = std::make_unique<QM_Slider> (p.getParam (P::midMixIndex));
    hiMix = std::make_unique<QM_Slider> (p.getParam (P::hiMixIndex));
    loRatio = std::make_unique<QM_Slider> (p.getParam (P::firstBandIndex + 1));
    meters = std::make_unique<BandedAudioLevelIndicators> (&p);
    meters->setName ("meters");

    // The casts give the list one element type, since the four pointers differ.
    for (juce::Component* c : { (juce::Component*) midMix.get(), (juce::Component*) hiMix.get(),
                                (juce::Component*) loRatio.get(), (juce::Component*) meters.get() })
        addAndMakeVisible (c);

    // The processor's editor factory gives the size (400 x 200); the editor sets none.
}

// The children go in the reverse order of their creation, while this parent still exists for them
// to detach from.
MBandCompressorUI::~MBandCompressorUI()
{
    meters.reset();
    loRatio.reset();
    hiMix.reset();
    midMix.reset();
}

void MBandCompressorUI::resized()
{
    midMix->setBounds (10, 20, 35, 35);
    hiMix->setBounds (10, 60, 35, 35);
    loRatio->setBounds (10, 100, 35, 35);
    // At a width of 400 the meters are 260 wide and end at x = 310, leaving 90 pixels on the
    // right.
    meters->setBounds (50, 20, getWidth() - 140, 120);
}

void MBandCompressorUI::paint (juce::Graphics& g)
{
    updateShiftedColours();
    const auto w = getWidth();
    g.fillAll (findColour (Palette::background));
    g.setColour (findColour (Palette::text));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("slope", juce::Rectangle<int> (w - 100, 10, 70, 17), juce::Justification::centred);
    g.drawText ("thres", juce::Rectangle<int> (w - 70, 10, 70, 17), juce::Justification::centred);
}
