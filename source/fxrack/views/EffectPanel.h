#pragma once

#include "fxrack/PluginReferencer.h"
#include "fxrack/views/EffectSelector.h"
#include "fxrack/views/XY_EffectPad.h"
#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/controls/QM_Button.h"
#include "gui_kit/controls/QM_Slider.h"

#include <memory>

class MySharedData;

/**
    One slot of the rack: the effect selector, the on/off switch, buttons that open the effect's
    window and its preset browser, and the slot's first macro parameters on sliders or an XY pad.
    A plug-in dragged onto the panel (its description is the plug-in's identifier string) is put
    into the slot, switched off.

    The panel arranges itself by its size: below 100 pixels high the compact arrangement (selector
    and one knob); otherwise a tall or wide panel lists up to four sliders under the buttons, and a
    squarish one (aspect strictly between 0.5 and 1.5) shows the pad.

    When the rack rebinds the panel to another slot, everything on it follows the new slot.
*/
class EffectPanel : public ColorShiftingComponent,
                    public juce::ChangeListener,
                    public juce::Button::Listener,
                    public juce::DragAndDropTarget
{
public:
    explicit EffectPanel (PluginReferencer::Ptr slot);
    ~EffectPanel() override;

    /** Rebinds the panel (selector, switch, pad and sliders included) to another slot and refreshes
        it; the same slot only refreshes it. */
    void setSlot (PluginReferencer::Ptr newSlot);
    PluginReferencer* getSlot() const noexcept          { return slot.get(); }

    /** Brings buttons, slider names and the layout up to date with the slot. */
    void refreshFromSlot();

    enum class Arrangement { compact, list, pad };
    /** The arrangement a panel of this size takes. */
    static Arrangement arrangementFor (int width, int height);

    EffectSelector& getSelector() noexcept              { return *selector; }
    QM_Button& getEnableButton() noexcept               { return *enableButton; }
    juce::DrawableButton& getViewButton() noexcept      { return viewButton; }
    juce::DrawableButton& getPresetsButton() noexcept   { return presetsButton; }
    XY_EffectPad& getPad() noexcept                     { return pad; }
    int getNumSliders() const noexcept                  { return sliders.size(); }
    QM_Slider* getSlider (int index) const noexcept     { return sliders[index]; }

    bool isDragActive() const                           { return getProperties()["dragActive"]; }

    static constexpr int maxSliders = 4;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    /** The known plug-in whose identifier string the drag carries. */
    std::unique_ptr<juce::PluginDescription> findDraggedPlugin (const SourceDetails&) const;
    void setDragActive (bool active);
    void makeEnableButton();
    void applySlotState();
    void setButtonsVisible (bool visible);
    void layOutList();
    void layOutPad();
    void layOutCompact();
    void openPresetBrowser (juce::AudioProcessor& processor);

    PluginReferencer::Ptr slot;
    std::unique_ptr<EffectSelector> selector;
    juce::OwnedArray<QM_Slider> sliders;
    std::unique_ptr<QM_Button> enableButton;
    juce::DrawableButton viewButton { "viewPlugin", juce::DrawableButton::ImageFitted };
    juce::DrawableButton presetsButton { "browse presets", juce::DrawableButton::ImageFitted };
    std::shared_ptr<MySharedData> shared;
    XY_EffectPad pad;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectPanel)
};
