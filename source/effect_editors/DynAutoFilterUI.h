#pragma once

#include "effect_editors/DynFilterDisplay.h"
#include "effect_editors/EditorSliders.h"

class DynFilterProcessor;

/**
    The dynamic filter's editor: a family list and a type list from the filter catalogue, a
    slider per parameter (named after the current design's slots) and the response display,
    whose handle moves the cutoff ("Fc") across and the gain or width up.

    Choosing a family or a type builds that design and hands it to the processor; the
    parameters' values stay. The editor opens on the processor's current family and type and
    changes nothing until the user chooses.
*/
class DynAutoFilterUI : public juce::Component,
                        public juce::ComboBox::Listener,
                        public juce::ChangeListener
{
public:
    explicit DynAutoFilterUI (DynFilterProcessor& processor);
    ~DynAutoFilterUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Builds the chosen family and type and installs it in the processor (nothing for a pair
        the catalogue does not list). */
    void createFilter();
    /** Sliders named after the design, the display's handle parameters, the layout. */
    void rebuildControls();

    DynFilterProcessor* processor;
    std::unique_ptr<DynFilterDisplay> display;
    juce::ComboBox familyList { "family" }, typeList { "type" };
    EditorSliders sliders;
    int lastTypeId = 0;
};
