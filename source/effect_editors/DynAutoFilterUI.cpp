/*
 * Lets the user swap the filter design while the processor keeps its parameters. A choice in
 * either list passes through comboBoxChanged to createFilter, which builds a matching pair, one
 * design for the audio and one for the display, and then to rebuildControls, which renames the
 * sliders and picks the handle's parameters. A change message from the processor enters at
 * rebuildControls and builds no filter.
 */
#include "effect_editors/DynAutoFilterUI.h"

#include "effect_editors/FilterCatalogueLists.h"
#include "effects/DynFilterProcessor.h"
#include "gui_kit/StyleSheet.h"

DynAutoFilterUI::DynAutoFilterUI (DynFilterProcessor& p)
    : processor (&p), sliders (*this, p)
{
    setName ("tt filter control");
    processor->addChangeListener (this);

    fillFilterFamilyList (familyList);
    // The lists are filled and selected before the listener is attached and without notification,
    // so opening the editor does not build a design.
    familyList.setSelectedId (p.designFamily, juce::dontSendNotification);
    fillFilterTypeList (typeList, p.designFamily);
    typeList.setSelectedId (p.designType, juce::dontSendNotification);
    lastTypeId = p.designType;
    familyList.addListener (this);
    typeList.addListener (this);

    sliders.setStyle (7);

    display = std::make_unique<DynFilterDisplay> (p);
    display->setName ("display");
    display->xParam = p.getParam (0);
    display->yParam = p.getParam (1);
    display->setDesign (Dsp::Catalogue::createDisplayDesign (p.designFamily, p.designType));
    addAndMakeVisible (*display);

    addAndMakeVisible (familyList);
    addAndMakeVisible (typeList);

    setSize (400, 200);
    rebuildControls();
}

DynAutoFilterUI::~DynAutoFilterUI()
{
    processor->removeChangeListener (this);
    familyList.removeListener (this);
    typeList.removeListener (this);
    display.reset();
}

void DynAutoFilterUI::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &familyList)
    {
        fillFilterTypeList (typeList, familyList.getSelectedId());
        // The selection is made silently because createFilter below handles the new family and
        // type together, as one change.
        typeList.setSelectedId (typeIdAfterFamilyChange (typeList, lastTypeId), juce::dontSendNotification);
    }
    else if (box == &typeList)
    {
        if (typeList.getSelectedId() == 0)   // the list was just cleared
            return;

        // Remembered so that a later family change can start from the last type the user had.
        lastTypeId = typeList.getSelectedId();
    }
    else
    {
        return;
    }

    createFilter();
    rebuildControls();
}

void DynAutoFilterUI::createFilter()
{
    const auto family = familyList.getSelectedId(), type = typeList.getSelectedId();

    // Picking the running pair again must not replace the filter, which would reset the design's
    // other settings to defaults.
    if (family == processor->designFamily && type == processor->designType)
        return;

    auto pair = Dsp::Catalogue::createDesignPair (family, type);

    // Without both halves nothing has been changed yet, so the processor and the display keep
    // their previous design.
    if (pair.display == nullptr || pair.audio == nullptr)
        return;

    // The slots take the parameters' values at the start of every block, so the settings carry
    // over; the rest of the design starts at its defaults.
    pair.display->setParams (pair.display->getDefaultParams());
    // Must come before the move into setFilter, which leaves pair.audio empty.
    pair.audio->copyParamsFrom (pair.display.get());

    processor->designFamily = family;
    processor->designType = type;
    processor->setFilter (std::move (pair.audio));
    processor->configureShapeParam();
    display->setDesign (std::move (pair.display));
}

void DynAutoFilterUI::rebuildControls()
{
    const auto n = processor->getNumParams();

    for (int i = 0; i < n; ++i)
    {
        auto* s = sliders[i];

        if (s == nullptr)
        {
            // The constructor's setStyle reached just the sliders that existed then, so one added
            // here needs its style set.
            s = &sliders.add (*processor, i);
            s->style = 7;
        }

        s->setDisplayName (processor->getParam (i)->getName (10));
    }

    for (int i = n; i < sliders.size(); ++i)
        sliders[i]->setVisible (false);

    MidiParam* x = nullptr;
    MidiParam* y = nullptr;

    // The last match wins: names in the order Fc, Gain, Q give Fc across and Q up.
    for (int i = 0; i < n; ++i)
    {
        const auto name = processor->getParam (i)->getName (10);

        if (name == "Fc")
            x = processor->getParam (i);
        else if (name == "BW" || name == "Gain" || name == "Q")
            y = processor->getParam (i);
    }

    // Both are needed, otherwise the handle keeps its earlier pair, at first parameters 0 and 1.
    if (x != nullptr && y != nullptr)
    {
        display->xParam = x;
        display->yParam = y;
    }

    // An empty selection has id 0 and must not overwrite the remembered type.
    lastTypeId = typeList.getSelectedId() != 0 ? typeList.getSelectedId() : lastTypeId;
    resized();
}

void DynAutoFilterUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == processor)
        rebuildControls();
}

void DynAutoFilterUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    familyList.setBounds (5, 0, 100, 20);
    typeList.setBounds (5, 35, 100, 20);

    // Columns are 25 wide from x = 5, so four of them end at 105, where the display begins.
    for (int i = 0; i < sliders.size(); ++i)
        sliders.place (i, { i * 25 + 5, 60, 25, h - 60 });

    display->setBounds (105, 0, w - 110, h);
}

void DynAutoFilterUI::paint (juce::Graphics& g)
{
    g.fillAll (findColour (Palette::background));
}
