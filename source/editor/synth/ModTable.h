#pragma once

#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/controls/QM_Slider.h"
#include "params/MidiParam.h"
#include "synth/ModulationList.h"

class InternalPlugin;

/** The list of the synth parameters that one modulation source drives. The "add" button opens
    the "Add Mods" menu of every parameter, Delete removes the selected row, the "%" slider edits
    the selected entry's depth (-100..100 %) and the second slider the parameter itself. A meter
    between the sliders shows the entry's live modulation, repainted while an entry is shown.
    The lists, depths and MPE mode are the synth's; the table keeps nothing of its own.
    Message thread only; the synth's lists are read entry by entry without waiting. */
class ModTable : public ColorShiftingComponent,
                 public juce::ListBoxModel,
                 public juce::ChangeBroadcaster,
                 public juce::ChangeListener,
                 public juce::Button::Listener,
                 public juce::Timer
{
public:
    static constexpr int timerMs = 66;

    ModTable();
    ~ModTable() override;

    /** Takes the synth's list of the current source (a synth with voices only). */
    void selectList();
    void setSource (int newSource);
    int getSource() const noexcept                 { return source; }
    /** Rebuilds the rows and binds the sliders to the selected entry. */
    void refresh();

    /** The processor whose lists the table edits (set by the owner, then selectList). */
    InternalPlugin* processor = nullptr;

    /** The "Add Mods" menu (item ids: parameter index + 10001). */
    juce::PopupMenu buildAddMenu();
    /** What a choice of that menu does (result < 1: dismissed). */
    void menuItemChosen (int result);
    /** Removes the selected entry (the Delete key in the list). */
    void deleteKeyPressed (int lastRowSelected) override;

    juce::ListBox& getListBox() noexcept           { return listBox; }
    juce::DrawableButton& getAddButton() noexcept  { return addButton; }
    MidiParam& getAmountParam() noexcept           { return modAmountParam; }
    QM_Slider& getAmountSlider() noexcept          { return amountSlider; }
    QM_Slider& getValueSlider() noexcept           { return valueSlider; }
    MidiParam* getCurrentEntry() const noexcept    { return currentEntry; }
    const juce::StringArray& getNames() const noexcept { return names; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override                      { return names.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

private:
    static void menuFinished (int result, ModTable* table);
    bool isProcessorParameter (MidiParam* p) const;
    void placeAddButton();

    juce::StringArray names;
    juce::DrawableButton addButton { "add", juce::DrawableButton::ImageOnButtonBackground };
    int selectedRow = -1;
    MidiParam modAmountParam { "Mod Amount", juce::NormalisableRange<float> (-100.0f, 100.0f) };
    MidiParam valueParam { "Value", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam* boundParam = &valueParam;
    QM_Slider amountSlider { &modAmountParam };
    QM_Slider valueSlider { boundParam };
    juce::ListBox listBox;
    ModulationList* modList = nullptr;
    MidiParam* currentEntry = nullptr;
    int source = 0;
    float lastShownOffset = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModTable)
};
