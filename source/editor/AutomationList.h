#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class InternalPlugin;
class MidiParam;
class ParameterAutomator;

/**
    The parameters of one processor whose automation runs, one row per parameter name, with an
    "add" button that offers every parameter of the processor.

    Choosing a parameter in the "add" menu starts its automator and adds its row; selecting a row
    publishes that parameter's automator (the editor around the list binds its controls to it and
    hears of it through this list's change messages); the delete key stops the selected row's
    automation and removes the row. The list follows the processor's change broadcasts (a state
    load brings running automations back as rows).

    A row stands for the first parameter of the processor with that name. The processor and the
    published automator are held by weak reference: once either is deleted it reads as absent.
    Message thread only.
*/
class AutomationList : public juce::ListBoxModel,
                       public juce::ListBox,
                       public juce::ChangeBroadcaster,
                       public juce::ChangeListener,
                       public juce::Button::Listener
{
public:
    AutomationList();
    ~AutomationList() override;

    /** Follows another processor (null: none): its parameters become the candidates and its
        running automations the rows. */
    void attachToProcessor (InternalPlugin* processor);

    /** Rebuilds the rows from the running automations of the processor's parameters. */
    void refreshRows();

    /** Starts (on) or stops (off) the automation of parameter i and adds or removes its row. */
    void setAutomationActive (int parameterIndex, bool on);

    /** The automator that the editor shows (null when none, or once it is deleted). */
    ParameterAutomator* getPublishedAutomator() const noexcept   { return published.get(); }
    InternalPlugin* getProcessor() const noexcept                { return processor.get(); }
    int getSelectedRow() const noexcept                          { return selected; }
    const juce::StringArray& getNames() const noexcept           { return names; }
    juce::DrawableButton& getAddButton() noexcept                { return addButton; }

    //==============================================================================
    // The "add" menu

    /** Every parameter of the processor (result = index + 1), with a header and a colour per
        parameter group; empty without a processor. */
    juce::PopupMenu createParameterMenu();

    /** Opens the parameter menu at the "add" button (nothing without a processor). */
    void showParameterMenu();

    /** The menu's completion: a result above 0 starts that parameter's automation and selects
        its row. Nothing happens when the list is gone by then. */
    static void parameterMenuItemChosen (int result, juce::WeakReference<AutomationList> list);

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override   { refreshRows(); }
    void buttonClicked (juce::Button*) override                       { showParameterMenu(); }

    /** The hint shown while there is no row. */
    static constexpr const char* emptyHint = "Add Automation";

private:
    /** The first parameter of the processor with that name (null when none). */
    MidiParam* findFirstParameterNamed (const juce::String& name) const;
    /** Publishes the automator of the row's parameter (created when absent) with a change message;
        nothing when the row names no parameter. */
    void publishRow (int row);
    /** Forgets the rows and the published automator. */
    void clearRows();
    /** Brings the list box up to date: content, selection, layout, picture. */
    void updateRows();

    juce::StringArray names;
    juce::DrawableButton addButton { "add", juce::DrawableButton::ImageOnButtonBackground };
    juce::WeakReference<ParameterAutomator> published;
    int selected = -1;
    juce::WeakReference<InternalPlugin> processor;
    bool refreshing = false;   // refreshRows brings the list box up to date once at its end

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutomationList)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationList)
};
