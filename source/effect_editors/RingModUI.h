#pragma once

#include "editor/WaveGeneratorGraph.h"
#include "effect_editors/EditorSliders.h"
#include "gui_kit/views/CircleScope.h"

class RingModProcessor;

/**
    The ring modulator's editor: the carrier's wave graph with its shape selector, the circle scope
    that doubles as an XY pad (across the carrier's "Freq", up "Mix"), and the embedded flanger,
    chorus and filter as three sections, each switched by its toggle (its "Enable" parameter) with
    its three knobs greyed out while it is off.
*/
class RingModUI : public ColorShiftingComponent,
                  public juce::Button::Listener,
                  public juce::ChangeListener
{
public:
    explicit RingModUI (RingModProcessor& processor);
    ~RingModUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The selector shows the carrier's shape; each toggle its section's "Enable", and the
        section's knobs are enabled only while it is on. */
    void updateSections();

    RingModProcessor* processor;
    EditorSliders sliders;
    std::unique_ptr<WaveGeneratorGraph> waveGraph;
    std::unique_ptr<CircleScope> scope;
    juce::TextButton flangerButton { "Flanger" }, chorusButton { "Chorus" }, filterButton { "Filter" };

private:
    struct Section
    {
        juce::TextButton& toggle;
        int enableIndex;
    };

    std::array<Section, 3> sections();
    void enableSection (const Section& section, bool on);
};
