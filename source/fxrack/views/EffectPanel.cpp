/*
 * Keeps one rack panel in step with the effect slot it shows and divides its area among the
 * controls. Slot changes, rebinding and newly made sliders lead to applySlotState, which sets each
 * slider's owner and enables the buttons depending on the held processor. The size alone picks one
 * of three layouts; the list layout creates sliders, and the other two reuse those that exist.
 * Drops and clicks act on the slot, the plug-in window or the preset browser.
 */
#include "fxrack/views/EffectPanel.h"

#include "core/MySharedData.h"
#include "core/processor/InternalPlugin.h"
#include "editor/FramePanels.h"
#include "fxrack/views/PluginWindow.h"
#include "gui_kit/Screen.h"
#include "gui_kit/SettingsWindow.h"

namespace
{
constexpr int viewIcon = 37;
constexpr int presetsIcon = 61;
constexpr int tallPanelHeight = 100;

void setIcon (juce::DrawableButton& button, int index)
{
    MySharedData::ensureStyleSheet();

    if (auto* sheet = StyleSheet::getDefault())
        button.setImages (&sheet->getIcon (index));
}

MidiParam* macro (PluginReferencer& slot, int index)
{
    return slot.getParam (index);
}
} // namespace

// slot is declared before selector and pad, so it is already set when their initialisers use it.
// The closing setSize matters too: 50 by 200 is an aspect of 0.25, so resized takes the list
// layout and creates three sliders, which the compact and pad layouts rely on because they create
// none.
EffectPanel::EffectPanel (PluginReferencer::Ptr s)
    : slot (std::move (s)),
      selector (std::make_unique<EffectSelector> (slot)),
      shared (getSharedData()),
      pad (macro (*slot, 0), macro (*slot, 1))
{
    jassert (slot != nullptr);
    makeEnableButton();

    setName ("Effects");
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    addMouseListener (this, true);
    setRepaintsOnMouseActivity (true);

    addAndMakeVisible (*selector);
    addAndMakeVisible (pad);

    addAndMakeVisible (viewButton);
    viewButton.setButtonText ("viewPlugin");
    viewButton.addListener (this);
    viewButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    viewButton.setEdgeIndent (3);
    setIcon (viewButton, viewIcon);
    viewButton.setAlwaysOnTop (true);
    viewButton.setWantsKeyboardFocus (false);
    viewButton.setTooltip ("View plugin controls and UI");
    viewButton.setColour (Palette::control, juce::Colours::transparentBlack);

    addAndMakeVisible (presetsButton);
    presetsButton.addListener (this);
    presetsButton.setEdgeIndent (3);
    setIcon (presetsButton, presetsIcon);
    presetsButton.setTooltip ("browse presets");
    presetsButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    presetsButton.setColour (Palette::control, juce::Colours::transparentBlack);

    slot->addChangeListener (this);
    applySlotState();
    setSize (50, 200);
}

// The slot is reference counted and can outlive the panel, so the panel has to leave its listener
// list here.
EffectPanel::~EffectPanel()
{
    removeMouseListener (this);
    slot->removeChangeListener (this);
    viewButton.removeListener (this);
    presetsButton.removeListener (this);
}

// Another slot gets a new button, because the parameter is handed over on construction. The old
// button's bounds and visibility carry over; the first one starts visible with empty bounds until
// a layout places it.
void EffectPanel::makeEnableButton()
{
    const auto bounds = enableButton != nullptr ? enableButton->getBounds() : juce::Rectangle<int>();
    const auto visible = enableButton == nullptr || enableButton->isVisible();

    enableButton = std::make_unique<QM_Button> (&slot->getEffect().getEnabledParam());
    enableButton->setBounds (bounds);
    addChildComponent (*enableButton);
    enableButton->setVisible (visible);
}

//==============================================================================
void EffectPanel::setSlot (PluginReferencer::Ptr newSlot)
{
    if (newSlot == nullptr)
        return;

    if (newSlot != slot)
    {
        slot->removeChangeListener (this);
        slot = std::move (newSlot);
        slot->addChangeListener (this);

        selector->setSlot (slot);
        makeEnableButton();
        pad.setParams (macro (*slot, 0), macro (*slot, 1));

        // Hidden sliders are rebound as well, since a later layout shows them again without
        // recreating them. Their owner still belongs to the former slot until refreshFromSlot runs
        // below.
        for (int k = 0; k < sliders.size(); ++k)
            if (auto* param = macro (*slot, k))
                sliders[k]->setParam (param);
    }

    refreshFromSlot();
}

// Has to run again whenever the slot, its effect or the set of sliders changes, because each
// slider holds the effect as its owner. For an empty slot the cast of the null processor also
// gives null, which disables the presets button.
void EffectPanel::applySlotState()
{
    auto* processor = slot->getProcessor();
    const auto hasEffect = processor != nullptr;

    for (auto* slider : sliders)
    {
        if (hasEffect)
        {
            slider->owner = &slot->getEffect();
            slider->refresh();
        }
        else
        {
            slider->owner = nullptr;
            slider->setDisplayName ("-");
        }
    }

    enableButton->setEnabled (hasEffect);
    viewButton.setEnabled (hasEffect);
    // Only built-in effects have presets in the program's library.
    presetsButton.setEnabled (dynamic_cast<InternalPlugin*> (processor) != nullptr);
}

void EffectPanel::refreshFromSlot()
{
    applySlotState();
    resized();
    repaint();
}

void EffectPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == slot.get())
        refreshFromSlot();
}

//==============================================================================
EffectPanel::Arrangement EffectPanel::arrangementFor (int width, int height)
{
    if (height < tallPanelHeight)
        return Arrangement::compact;

    // At an aspect of exactly 0.5 or 1.5 the panel is still a tall or wide one.
    const auto aspect = (double) width / (double) height;
    // At a height of 200, widths 101 to 299 give the pad, while 100 and 300 give the list.
    return aspect > 0.5 && aspect < 1.5 ? Arrangement::pad : Arrangement::list;
}

void EffectPanel::resized()
{
    switch (arrangementFor (getWidth(), getHeight()))
    {
        case Arrangement::compact: layOutCompact(); break;
        case Arrangement::list:    layOutList();    break;
        case Arrangement::pad:     layOutPad();     break;
    }
}

void EffectPanel::setButtonsVisible (bool visible)
{
    enableButton->setVisible (visible);
    viewButton.setVisible (visible);
    presetsButton.setVisible (visible);
}

void EffectPanel::layOutCompact()
{
    selector->setBounds (2, 0, getWidth() - 4, 15);

    setButtonsVisible (false);

    pad.setVisible (false);

    for (int k = 1; k < sliders.size(); ++k)
        sliders[k]->setVisible (false);

    if (auto* first = sliders[0])
    {
        first->setBounds (0, selector->getBottom(), getWidth(), getWidth());
        first->setVisible (true);
    }
}

// Stacks the selector, a button row and as many sliders as fit. For 50 by 200, top is 36, room 164
// and nominal 37.5, so (164 - 4) / 41.5 gives 3 sliders, stretched to (164 - 12) / 3 = 50.67 each
// and placed at y 36, 90 and 145.
void EffectPanel::layOutList()
{
    const auto width = getWidth();
    selector->setBounds (2, 4, width - 4, 15);

    const auto rowY = selector->getBottom() + 2;
    const auto c = (width - 8) / 3;
    const auto buttonHeight = selector->getWidth() / 4;
    enableButton->setBounds (4, rowY, c, buttonHeight);
    presetsButton.setBounds (c + 4, rowY, c, buttonHeight);
    viewButton.setBounds (2 * c + 4, rowY, c, buttonHeight);

    setButtonsVisible (true);

    // The pad belongs to the pad arrangement only; here it would cover the sliders.
    pad.setVisible (false);

    const auto top = enableButton->getBottom() + 4;
    const auto room = (double) (getHeight() - top);
    const auto nominal = juce::jlimit (20.0, 45.0, 0.75 * width);
    // Too little room gives zero sliders: at 200 by 100 the buttons are 49 high, top is 74, and
    // (26 - 4) / 49 truncates to 0. The test on the next line then avoids a division by zero.
    const auto count = juce::jlimit (0, maxSliders, (int) ((room - 4.0) / (nominal + 4.0)));
    const auto sliderHeight = count > 0 ? (room - 4.0 * count) / count : 0.0;
    bool created = false;

    for (int k = 0; k < count; ++k)
    {
        if (k >= sliders.size())
        {
            auto* slider = sliders.add (std::make_unique<QM_Slider> (macro (*slot, k)));
            addAndMakeVisible (slider);
            created = true;
        }

        sliders[k]->setBounds (8, (int) (k * (sliderHeight + 4.0) + top), (int) (width - 16), (int) sliderHeight);
        sliders[k]->setVisible (true);
    }

    // Surplus sliders are hidden, not deleted, so a panel that grows again reuses them.
    for (int k = count; k < sliders.size(); ++k)
        sliders[k]->setVisible (false);

    // New sliders still lack the owner and name state that applySlotState gives them.
    if (created)
        applySlotState();
}

// Frames the pad with sliders for the two macros it shows itself, 0 below and 1 at the left. At
// 200 by 200 the pad is 177 by 159 at (19, 22), the vertical slider shares its top and height, and
// the horizontal one starts at y 185.
void EffectPanel::layOutPad()
{
    const auto width = getWidth();
    const auto height = getHeight();

    enableButton->setBounds (0, 0, 17, 17);
    selector->setBounds (21, 0, width / 2, 17);
    viewButton.setBounds (width - 17, 0, 17, 17);
    presetsButton.setBounds (width - 34, 0, 17, 17);
    setButtonsVisible (true);

    for (auto* slider : sliders)
        slider->setVisible (false);

    pad.setBounds (19, 22, width - 23, height - 41);
    pad.setVisible (true);

    if (auto* horizontal = sliders[0])
    {
        horizontal->setBounds (19, height - 15, width - 23, 15);
        horizontal->setVisible (true);
    }

    if (auto* vertical = sliders[1])
    {
        vertical->setBounds (0, pad.getY(), 15, height - pad.getY() - 19);
        vertical->setVisible (true);
    }
}

//==============================================================================
void EffectPanel::paint (juce::Graphics& g)
{
    updateShiftedColours();

    if (arrangementFor (getWidth(), getHeight()) == Arrangement::list && getHeight() > tallPanelHeight)
    {
        auto colour = findColour (Palette::panel);

        // Brightness tells the slot's state: half when empty, three quarters when the effect is
        // switched off, full otherwise.
        if (slot->getProcessor() == nullptr)
            colour = colour.withMultipliedBrightness (0.5f);
        else if (slot->getEffect().getEnabledParam().getPlainValue() == 0.0f)
            colour = colour.withMultipliedBrightness (0.75f);

        drawRoundedPanel (g, getLocalBounds().toFloat(), colour);
    }

    if (isDragActive())
    {
        g.setColour (findColour (Palette::accent));
        g.drawRoundedRectangle (juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f),
                                6.0f, 2.0f);
    }
}

void EffectPanel::mouseDown (const juce::MouseEvent&)
{
    repaint();
}

void EffectPanel::buttonClicked (juce::Button* button)
{
    auto* processor = slot->getProcessor();

    if (processor == nullptr)
        return;

    if (button == &viewButton)
        PluginWindow::getWindowFor (*processor);
    else if (button == &presetsButton)
        openPresetBrowser (*processor);
}

// Opens nothing if the processor is not an InternalPlugin, no presetBrowser function is set, or
// that function returns null.
void EffectPanel::openPresetBrowser (juce::AudioProcessor& processor)
{
    auto* effect = dynamic_cast<InternalPlugin*> (&processor);

    if (effect == nullptr || ! FramePanels::presetBrowser)
        return;

    if (auto* content = FramePanels::presetBrowser (*effect))
    {
        auto* window = new SettingsWindow (effect->getName() + " Presets", content);
        window->setOwner (effect);
        new Screen (window);
    }
}

//==============================================================================
std::unique_ptr<juce::PluginDescription> EffectPanel::findDraggedPlugin (const SourceDetails& details) const
{
    // Null means the drag carries no known plug-in, which is also how isInterestedInDragSource
    // gets its answer. A match is returned as a copy because the list it is found in is a
    // temporary.
    const auto identifier = details.description.toString();

    if (identifier.isEmpty())
        return {};

    for (const auto& type : shared->knownPluginList.getTypes())   // a copy taken under the list's lock
        if (type.matchesIdentifierString (identifier))
            return std::make_unique<juce::PluginDescription> (type);

    return {};
}

bool EffectPanel::isInterestedInDragSource (const SourceDetails& details)
{
    return findDraggedPlugin (details) != nullptr;
}

// The flag lives in the component's properties, where isDragActive reads it; before the first drag
// it is absent and reads as false.
void EffectPanel::setDragActive (bool active)
{
    getProperties().set ("dragActive", active);
    repaint();
}

void EffectPanel::itemDragEnter (const SourceDetails&)
{
    setDragActive (true);
}

void EffectPanel::itemDragExit (const SourceDetails&)
{
    setDragActive (false);
}

void EffectPanel::itemDropped (const SourceDetails& details)
{
    // The plug-in is looked up again because the known list can change during the drag; without a
    // match the slot keeps its effect.
    if (auto plugin = findDraggedPlugin (details))
        slot->setDescription (*plugin, false);

    // A drop is not followed by itemDragExit, so the highlight has to be removed here, match or
    // not.
    setDragActive (false);
}
