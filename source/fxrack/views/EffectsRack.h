#pragma once

#include "fxrack/EffectsReferencer.h"
#include "fxrack/views/EffectPanel.h"
#include "gui_kit/ColorShiftingComponent.h"

/**
    The compact control surface of an effects chain: the first four slots side by side, one
    EffectPanel each. The rack follows its chain through a referencer and rebinds its panels
    whenever the chain changes. Creating a rack grows its chain to four slots.
*/
class EffectsRack : public ColorShiftingComponent,
                    public juce::TooltipClient,
                    public juce::ChangeListener
{
public:
    explicit EffectsRack (EffectsHost& host);
    ~EffectsRack() override;

    /** Rebinds each panel to the chain's slot of the same index. */
    void refreshPanels();

    static constexpr int numPanels = 4;
    EffectPanel& getPanel (int index) const             { return *panels[index]; }

    void resized() override;
    juce::String getTooltip() override                  { return "Effects Rack\nQuick control of an effects chain"; }
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    EffectsReferencer::Ptr referencer;
    juce::OwnedArray<EffectPanel> panels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsRack)
};
