#pragma once

#include "gui_kit/ColorShiftingComponent.h"

/** A picker that shows one vector icon and opens a popup menu of all its icons. Owners learn of
    a choice through the change message and read getSelectedIndex. */
class QM_IconComboBox : public ColorShiftingComponent,
                        public juce::ChangeBroadcaster
{
public:
    explicit QM_IconComboBox (const juce::String& name);
    ~QM_IconComboBox() override;

    void addIcon (const juce::DrawablePath& icon);
    /** Removes every icon; the selected index stays (owners rebuild the list in place). */
    void clearIcons();
    /** Stores, repaints and sends a change message when the index differs. No range check. */
    void setSelectedIndex (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getNumIcons() const noexcept { return icons.size(); }
    const juce::DrawablePath* getIcon (int index) const noexcept { return icons[index]; }

    /** The popup of all icons, ids icon index + 1. */
    juce::PopupMenu buildMenu();
    /** Completion of the popup: r > 0 selects icon r - 1. */
    void menuFinished (int result);

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

private:
    int selectedIndex = 0;
    juce::OwnedArray<juce::DrawablePath> icons;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QM_IconComboBox)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QM_IconComboBox)
};
