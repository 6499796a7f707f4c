#pragma once

#include "fxrack/PluginReferencer.h"
#include "gui_kit/ColorShiftingComponent.h"

#include <memory>

class MySharedData;

/**
    The effect name of a rack panel and, on a press, the menu of the known effect plug-ins (built-in
    and scanned ones) that chooses the slot's effect, with "Manage Plugins" and the "Sort By"
    choices. The sort method is shared by every selector of the process.
*/
class EffectSelector : public ColorShiftingComponent,
                       public juce::ChangeListener
{
public:
    explicit EffectSelector (PluginReferencer::Ptr slot);
    ~EffectSelector() override;

    /** Follows another slot (the panel was rebound). */
    void setSlot (PluginReferencer::Ptr newSlot);
    PluginReferencer* getSlot() const noexcept          { return slot.get(); }

    /** The name shown: the held processor's name, or "Effect". */
    juce::String getDisplayedName() const;

    /** The effect menu as the press shows it. */
    juce::PopupMenu buildEffectMenu() const;
    void showEffectMenu();

    /** What a menu result does to the slot: 0 and "Manage Plugins" nothing (the command manager
        runs that command itself), the "Sort By" items set the sort method, anything else chooses
        an effect from the list. */
    static void handleMenuResult (PluginReferencer& slot, int result);

    /** The framework's known-plug-in sort method used by every selector's next menu. */
    static inline int sortMethod = juce::KnownPluginList::sortByManufacturer;

    /** The framework's first menu id of plug-in entries. */
    static constexpr int firstPluginMenuId = 0x324503f4;
    static constexpr int firstSortMenuId = 1000;
    static constexpr int lastSortMenuId = 1100;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

private:
    PluginReferencer::Ptr slot;
    std::shared_ptr<MySharedData> shared;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectSelector)
};
