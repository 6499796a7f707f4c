#pragma once

#include "gui_kit/ColorShiftingComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class InternalPlugin;
class MySharedData;
class NotificationScreen;
class CPU_Monitor;
class QM_Button;

/** The frame around a processor's own control component (the inner editor), in unscaled design
    pixels: the background, the top bar (preset navigation, save and browse, favourites, the main
    menu, a CPU meter and, for effects in a plug-in host, the enable and "Live" buttons), the
    favourites bar below it and the busy overlay. It sizes itself to the inner editor plus the bar
    and a 4-pixel border; AP_Editor scales it as a whole to the window. */
class AP_Layout : public ColorShiftingComponent,
                  public juce::Button::Listener,
                  public juce::ComboBox::Listener,
                  public juce::AudioProcessorListener,
                  private juce::ChangeListener
{
public:
    /** Takes ownership of the inner editor (which may be null). */
    AP_Layout (juce::Component* innerEditor, InternalPlugin& processor);
    ~AP_Layout() override;

    /** Adds a component of the inner editor's owner to the top bar, after the browse button (not
        owned; its visibility stays its own). */
    void addToTopBar (juce::Component* component);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    //==============================================================================
    // The main menu

    /** The menu that the menu button shows, built anew for each press: the account, the device
        panel (standalone program only), the colours, the automation and the updater, and for a
        content-editor account the "Admin" submenu. */
    juce::PopupMenu createMainMenu();
    /** The menu's result callback (0: dismissed, nothing happens). */
    static void menuItemChosen (int result, AP_Layout* layout);

    void showAccountWindow();
    void showAudioMidiWindow();
    void showColourPanel();
    void showAutomationWindow();
    void showUpdater();
    void showDebug();

    //==============================================================================
    InternalPlugin& getProcessor() const noexcept            { return processor; }
    juce::Component* getInnerEditor() const noexcept         { return innerEditor.get(); }
    NotificationScreen& getBusyOverlay() const noexcept      { return *busyOverlay; }
    juce::Component& getFavouritesBar() const noexcept       { return *favouritesBar; }
    juce::Component& getPresetBox() const noexcept           { return *presetBox; }
    QM_Button& getEnableButton() const noexcept              { return *enableButton; }
    QM_Button& getLiveButton() const noexcept                { return *liveButton; }
    CPU_Monitor& getCpuMeter() const noexcept                { return *cpuMeter; }

    juce::DrawableButton favouritesButton { "favorites", juce::DrawableButton::ImageOnButtonBackground };
    juce::TextButton nextButton { ">" }, previousButton { "<" };
    juce::DrawableButton menuButton { "menu", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton saveButton { "save program", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton browseButton { "browse presets", juce::DrawableButton::ImageOnButtonBackground };
    juce::TextButton debugButton { "DEBUG" };

    /** Top of the inner editor without the favourites bar, and the bar's place. */
    static constexpr int topBarHeight = 26;
    static constexpr int favouritesBarHeight = 35;

private:
    std::unique_ptr<juce::Component> innerEditor;
    std::unique_ptr<NotificationScreen> busyOverlay;
    std::unique_ptr<CPU_Monitor> cpuMeter;
    std::unique_ptr<QM_Button> enableButton, liveButton;
    std::unique_ptr<juce::Component> favouritesBar;
    juce::Array<juce::Component*> extraComponents;
    InternalPlugin& processor;
    std::shared_ptr<MySharedData> shared;
    std::unique_ptr<juce::Component> presetBox;
    juce::TooltipWindow tooltips;

    /** Icon k of the program's look and feel (an empty icon when it has none). */
    static const juce::DrawablePath& iconOf (int index);
    bool showsEnableAndLive() const;
    /** The gradient's centre follows the display's centre as seen from the layout. */
    juce::Point<int> offsetToDisplayCentre() const;
    /** Opens a panel for the processor as a titled window in a dimming overlay (nothing for a
        null content). */
    void openWindow (const juce::String& title, juce::Component* content);
    void changeListenerCallback (juce::ChangeBroadcaster*) override   { repaint(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Layout)
};
