/*
 * Frames the processor's own component with a top bar and an optional favourites bar, and takes
 * its size from that component instead of fitting it into a given space. The star button, an added
 * component or a child that changes size leads to resized(), which may call setSize() and so run
 * again until the sizes agree. The background and the vignette are computed from the window's
 * position on the display, so they shift as it moves. Button clicks go to the processor or open
 * panels whose makers are installed from outside through FramePanels.
 */
#include "editor/AP_Layout.h"

#include "core/MySharedData.h"
#include "core/processor/InternalPlugin.h"
#include "editor/FramePanels.h"
#include "gui_kit/Screen.h"
#include "gui_kit/ScreenAreas.h"
#include "gui_kit/SettingsWindow.h"
#include "gui_kit/controls/QM_Button.h"
#include "gui_kit/views/CPU_Monitor.h"
#include "online/windows/NotificationScreen.h"

namespace
{
/** A panel from its maker, or an empty slot while the maker is not installed. */
std::unique_ptr<juce::Component> makePanel (const UpperLayerHook<FramePanels::ProcessorPanelMaker>& maker, InternalPlugin& processor)
{
    // A maker may also return null, which falls through to the empty component. The result is
    // therefore never null and the callers use it unchecked. A panel that is returned becomes
    // owned here.
    if (maker)
        if (auto* panel = maker (processor))
            return std::unique_ptr<juce::Component> (panel);

    return std::make_unique<juce::Component>();
}

std::unique_ptr<juce::Drawable> makeStar()
{
    juce::Path star;
    // Five points with radii 5 and 10 around (10, 10), so the star fits a 20 x 20 box; only its
    // yellow outline is visible.
    star.addStar ({ 10.0f, 10.0f }, 5, 5.0f, 10.0f, 0.0f);

    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (star);
    drawable->setFill (juce::Colours::transparentBlack);
    drawable->setStrokeFill (juce::Colour (0xffffff00));
    drawable->setStrokeThickness (2.0f);
    return drawable;
}
} // namespace

const juce::DrawablePath& AP_Layout::iconOf (int index)
{
    MySharedData::ensureStyleSheet();

    if (auto* sheet = StyleSheet::getDefault())
        return sheet->getIcon (index);

    // Static, because the function returns a reference that has to outlive the call.
    static const juce::DrawablePath none;
    return none;
}

AP_Layout::AP_Layout (juce::Component* inner, InternalPlugin& p)
    : innerEditor (inner), processor (p), shared (getSharedData())
{
    busyOverlay = std::make_unique<NotificationScreen> (&processor);
    addChildComponent (*busyOverlay);

    enableButton = std::make_unique<QM_Button> (&processor.enabledParam);
    liveButton = std::make_unique<QM_Button> (&processor.liveParam);
    cpuMeter = std::make_unique<CPU_Monitor> (&processor);
    addAndMakeVisible (*enableButton);
    addAndMakeVisible (*liveButton);
    addAndMakeVisible (*cpuMeter);
    tooltips.setWantsKeyboardFocus (false);
    tooltips.setOpaque (false);

    const auto star = makeStar();
    favouritesButton.setImages (star.get());
    favouritesButton.setClickingTogglesState (true);
    // resized() reads the star's toggle state to show or hide the favourites bar, and with it
    // moves the inner editor.
    favouritesButton.onClick = [this] { resized(); };
    addAndMakeVisible (favouritesButton);

    favouritesBar = makePanel (FramePanels::favouritesBar, processor);
    addChildComponent (*favouritesBar);
    // An opaque component must cover its whole area itself, which paint() does with fillAll().
    setOpaque (true);

    if (innerEditor != nullptr)
        addAndMakeVisible (*innerEditor);

    presetBox = makePanel (FramePanels::presetBox, processor);
    addAndMakeVisible (*presetBox);

    nextButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    nextButton.setTooltip ("Next Preset");
    previousButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    previousButton.setTooltip ("Previous Preset");
    saveButton.setImages (&iconOf (19));
    saveButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    saveButton.setTooltip ("Save preset");
    menuButton.setImages (&iconOf (40));
    menuButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    menuButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    menuButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    browseButton.setImages (&iconOf (61));
    browseButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    browseButton.setTooltip ("Browse presets");
    debugButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffa500));
    debugButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffa500));

    addAndMakeVisible (nextButton);
    addAndMakeVisible (previousButton);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (menuButton);
    addChildComponent (browseButton);

    for (auto* b : std::initializer_list<juce::Button*> { &nextButton, &previousButton, &saveButton, &menuButton, &browseButton, &debugButton })
        b->addListener (this);

    for (auto* b : std::initializer_list<juce::Button*> { &nextButton, &previousButton, &saveButton, &browseButton })
        b->setColour (Palette::control, juce::Colours::transparentBlack);

    // The listeners are already registered, so a notification here would act like clicks and load
    // presets or open windows.
    for (auto* b : std::initializer_list<juce::Button*> { &nextButton, &previousButton, &saveButton, &menuButton, &browseButton })
        b->setToggleState (true, juce::dontSendNotification);

    // The browse button was added hidden and becomes visible here.
    for (auto* c : std::initializer_list<juce::Component*> { presetBox.get(), &nextButton, &previousButton, &browseButton, &saveButton, &favouritesButton })
        c->setVisible (true);

    processor.addListener (this);
    processor.enabledParam.addChangeListener (this);
    processor.liveParam.addChangeListener (this);

    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    if (innerEditor != nullptr)
        setSize (innerEditor->getWidth(), innerEditor->getHeight());

    // setSize() calls resized() only when the size really changes, so this call covers a missing
    // or zero-sized inner editor.
    resized();
}

AP_Layout::~AP_Layout()
{
    processor.liveParam.removeChangeListener (this);
    processor.enabledParam.removeChangeListener (this);
    processor.removeListener (this);

    // The extra components are raw pointers that the layout detaches but does not delete, so they
    // must still exist at this point.
    for (auto* c : extraComponents)
        removeChildComponent (c);
}

void AP_Layout::addToTopBar (juce::Component* component)
{
    // Null and repeated components are ignored, so a component takes only one place in the bar.
    if (component == nullptr || extraComponents.contains (component))
        return;

    extraComponents.add (component);
    // Added without being made visible: whether it shows is up to the caller.
    addChildComponent (component);
    resized();
}

// The two switches appear only for effects inside a host; instruments and the standalone wrapper
// go without.
bool AP_Layout::showsEnableAndLive() const
{
    juce::PluginDescription description;
    processor.fillInPluginDescription (description);
    return ! description.isInstrument && processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone;
}

void AP_Layout::resized()
{
    constexpr int size = 18, top = 4;

    // The right-hand group is placed from the right edge: at width 800 the menu button starts at
    // 778, the CPU meter at 724 and the debug button at 689.
    menuButton.setBounds (getWidth() - 22, top, size, size);
    menuButton.toFront (false);
    cpuMeter->setBounds (menuButton.getX() - 54, top, 50, size);

    int x = 4;

    if (showsEnableAndLive())
    {
        enableButton->setBounds (4, top, size, size);
        liveButton->setBounds (22, top, size, size);
        // With both switches the preset row starts at 44, otherwise at 4. From 44 the previous
        // button ends at 62, the preset box at 162, the next button at 180, and the star at 238.
        x = liveButton->getRight() + 4;
    }
    else
    {
        // Empty bounds take the switches off the screen without touching their visibility flags.
        enableButton->setBounds ({});
        liveButton->setBounds ({});
    }

    if (presetBox->isVisible())
    {
        previousButton.setBounds (x, top, size, size);
        presetBox->setBounds (previousButton.getRight(), top, 100, size);
        nextButton.setBounds (presetBox->getRight(), top, size, size);
        saveButton.setVisible (true);
        saveButton.setBounds (nextButton.getRight() + 4, top, size, size);
        browseButton.setBounds (saveButton.getRight(), top, size, size);
        favouritesButton.setBounds (browseButton.getRight(), top, size, size);
    }

    if (shared->debugMode)
    {
        addAndMakeVisible (debugButton);
        debugButton.setBounds (cpuMeter->getX() - 35, top, 35, size);

        // The inner editor's size is unchanged, so it has to be told directly to lay itself out
        // again.
        if (innerEditor != nullptr)
            innerEditor->resized();
    }

    // Measured from the browse button, but 25 pixels leave room for the 18-pixel star: a browse
    // button ending at 220 puts the first extra at 245, past the star's end at 238.
    int extraX = browseButton.getRight() + 25;

    for (auto* c : extraComponents)
    {
        // Each extra keeps its own width, while its height is limited to 5..20 so that it stays
        // within the bar.
        c->setBounds (extraX, 5, c->getWidth(), juce::jlimit (5, 20, c->getHeight()));
        extraX += c->getWidth();
    }

    favouritesBar->setVisible (favouritesButton.getToggleState());

    if (favouritesBar->isVisible())
        favouritesBar->setBounds (4, 25, getWidth() - 8, favouritesBarHeight);

    // Read after the favourites bar has been placed, since its bottom edge decides where the inner
    // editor starts.
    const int innerTop = favouritesBar->isVisible() ? favouritesBar->getBottom() + 4 : topBarHeight;
    int innerWidth = 0, innerBottom = innerTop;

    if (innerEditor != nullptr)
    {
        innerEditor->setTopLeftPosition (4, innerTop);
        innerWidth = innerEditor->getWidth();
        innerBottom = innerEditor->getBottom();
    }

    busyOverlay->setBounds (getLocalBounds());

    // An inner editor 792 wide makes the layout 800 wide. The nested setSize() runs resized() once
    // more, which moves the right-hand group and the overlay to the new size, then finds the sizes
    // equal and stops.
    if (getWidth() != innerWidth + 8 || getHeight() != innerBottom + 8)
        setSize (innerWidth + 8, innerBottom + 8);
}

void AP_Layout::childBoundsChanged (juce::Component* child)
{
    // Only these two children affect the layout's size. Reacting to the buttons that resized()
    // itself moves would start needless rounds.
    if (child != nullptr && (child == innerEditor.get() || child == favouritesBar.get()))
        resized();
}

// The vector from the layout's centre to its display's centre: with centres at (500, 400) and
// (960, 540) it is (460, 140).
juce::Point<int> AP_Layout::offsetToDisplayCentre() const
{
    return getMonitorAreaFor (*this).getCentre() - getScreenBounds().getCentre();
}

void AP_Layout::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::background));

    const auto a = findColour (Palette::panel);
    // The outer colour has three quarters of the brightness and a hue that drifts with the width:
    // 800 / 15000 turns it by about 5 % of the colour circle.
    const auto b = a.withBrightness (juce::jmin (1.0f, a.getBrightness() * 0.75f)).withRotatedHue ((float) getWidth() / 15000.0f);
    const auto boundsCentre = getBounds().getCentre();
    const auto c = boundsCentre + offsetToDisplayCentre();

    // The gradient is centred on the display, not on the window. Its two points differ by
    // boundsCentre, so the radius stays the same wherever the window is: about 472 for an 800 x
    // 500 layout at the origin.
    juce::ColourGradient gradient (a, c.toFloat(), b, (c - boundsCentre).toFloat(), true);
    gradient.addColour (0.66, b.withBrightness (juce::jmin (1.0f, b.getBrightness() * 1.2f)));
    g.setGradientFill (gradient);
    g.fillAll();
}

void AP_Layout::paintOverChildren (juce::Graphics& g)
{
    const auto background = findColour (Palette::background);

    if (processor.enabledParam.getPlainValue() == 0.0f)
    {
        const auto live = processor.liveParam.getPlainValue() != 0.0f;
        // A disabled processor is veiled at about 75 %, or only 35 % while "Live" is on. The veil
        // starts at y = 24, which leaves the top bar with its switches clear.
        g.setColour (background.withAlpha ((juce::uint8) (live ? 0x59 : 0xbf)));
        g.fillRect (0, 24, getWidth(), getHeight() - 24);
    }

    const auto boundsCentre = getBounds().getCentre();
    // A sixth of the offset makes the vignette move less than the background: (460, 140) becomes
    // (76, 23).
    const auto c = boundsCentre + offsetToDisplayCentre() / 6;

    juce::ColourGradient vignette (background.withAlpha ((juce::uint8) 0), c.toFloat(),
                                   background.withAlpha ((juce::uint8) 0xa8), (c + boundsCentre).toFloat(), true);
    // Up to 30 % of the radius nothing is tinted. From there the opacity rises to about 66 % at
    // the rim, passing through a turned hue on the way.
    vignette.addColour (0.3, background.withRotatedHue (0.25f).withAlpha ((juce::uint8) 0));
    g.setGradientFill (vignette);
    g.fillAll();
}

void AP_Layout::openWindow (const juce::String& title, juce::Component* content)
{
    // A panel maker may return null, in which case no window opens.
    if (content == nullptr)
        return;

    auto* window = new SettingsWindow (title, content);
    window->setOwner (&processor);
    new Screen (window);
}

void AP_Layout::buttonClicked (juce::Button* button)
{
    if (button == &nextButton)
    {
        processor.loadNextPreset();
    }
    else if (button == &previousButton)
    {
        processor.loadPreviousPreset();
    }
    else if (button == &saveButton)
    {
        // The maker is an optional hook, so without one the click opens nothing.
        if (FramePanels::presetSavePanel)
            openWindow ("Save Preset", FramePanels::presetSavePanel (processor));

        resized();
    }
    else if (button == &browseButton)
    {
        if (FramePanels::presetBrowser)
            openWindow (processor.getName() + " Presets", FramePanels::presetBrowser (processor));
    }
    else if (button == &menuButton)
    {
        // The menu returns at once and the choice arrives later. forComponent() tracks the layout
        // weakly, so menuItemChosen gets a null pointer if the layout has been deleted by then.
        createMainMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton),
                                        juce::ModalCallbackFunction::forComponent (menuItemChosen, this));
    }
}
