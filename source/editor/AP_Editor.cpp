/*
 * Wraps a processor's layout in a resizable window and keeps window size, desktop scale and stored
 * settings in agreement. The constructor sets the desktop scale before it picks the window size,
 * because screen areas are measured in units that depend on that scale. After that, size changes
 * run both ways: a new window width rescales the layout through resized(), and a layout that
 * changes its own size comes back through childBoundsChanged(). The destructor writes the window
 * size, the colours and the OpenGL choice to the shared data for the next editor.
 */
#include "editor/AP_Editor.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "core/processor/InternalPlugin.h"
#include "gui_kit/ScreenAreas.h"
#include "gui_kit/StyleSheet.h"

namespace
{
const juce::Identifier seedKey ("UISeedColor"), contrastKey ("contrast"), saturationKey ("sat"), useGLKey ("useGL");

/** The seed colour as stored: lower-case hexadecimal ARGB without leading zeros. */
juce::String seedText (juce::Colour colour)
{
    // Leading zeros drop out, so the text has one to eight digits: 0x00ff8000 gives "ff8000".
    return juce::String::toHexString ((juce::int64) colour.getARGB());
}

// A ValueTree is a handle to shared data, so the copy passed here still changes the caller's tree.
// The null undo manager keeps the change out of the undo history.
void setIfDifferent (juce::ValueTree tree, const juce::Identifier& key, const juce::var& value)
{
    if (! tree.hasProperty (key) || tree.getProperty (key) != value)
        tree.setProperty (key, value, nullptr);
}

/** The displays' user areas in the desktop's current logical units (a host without a reported
    display gets the fallback area, so the editor never shrinks to nothing). */
juce::Array<juce::Rectangle<int>> reportedUserAreas()
{
    juce::Array<juce::Rectangle<int>> areas;

    for (const auto& display : getReportedDisplays())
        if (! display.userArea.isEmpty())
            areas.add (display.userArea);

    if (areas.isEmpty())
        areas.add (fallbackMonitorArea);

    return areas;
}
} // namespace

void AP_Editor::CustomOpenGlRenderer::renderOpenGL()
{
    if (juce::OpenGLContext::getCurrentContext() == nullptr)
        return;

    juce::OpenGLHelpers::clear (juce::Colour (0xff000000));
    // JUCE normally renders on a thread of its own while getFramesRendered() may be called from
    // another, hence the atomic counter.
    ++framesRendered;
}

float AP_Editor::displayScaleFor (const juce::Array<int>& userAreaWidths)
{
    // Starting from the design width caps the result at 1: widths 1920 and 1024 give 1024 / 1280 =
    // 0.8, while 2560 alone or an empty list gives 1.
    int w = designWidth;

    for (auto width : userAreaWidths)
        if (width > 0 && (w == 0 || w > width))
            w = width;

    return (float) w / (float) designWidth;
}

AP_Editor::AP_Editor (juce::Component* innerEditor, InternalPlugin& p)
    : juce::AudioProcessorEditor (p),
      layout (innerEditor, p),
      processor (p),
      shared (getSharedData())
{
    addAndMakeVisible (layout);
    // The renderer has to be set before the context is attached, which may happen a few lines
    // below.
    glContext.setRenderer (&renderer);

    if (processor.isTopLevel())
    {
        auto productTree = shared->getProductTree();
        bool useGL = false;

        if (productTree.isValid())
        {
            applySavedColourScheme (productTree);
            useGL = (bool) productTree.getProperty (useGLKey, true);

            if (useGL)
                glContext.attachTo (*this);

            if (auto* top = getTopLevelComponent())
                top->sendLookAndFeelChange();
        }

        setUpOpenGLButton (useGL);
    }

    setProcessWideDisplayScale();

    const auto w = layout.getWidth(), h = layout.getHeight();
    // Integer limits: a layout of 800 x 500 may go from 533 x 333 to 1600 x 1000.
    setResizeLimits (w * 2 / 3, h * 2 / 3, w * 2, h * 2);
    setResizable (true, true);

    // A ratio of 0 switches the constraint off, which also avoids dividing by a zero height.
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (h > 0 ? juce::jmax (0.0, (double) w / (double) h) : 0.0);

    setInitialSize();

    removeMouseListener (this);
    // The true asks for the events of nested children too, so a press on a control inside the
    // layout reaches mouseDown() and mouseUp().
    addMouseListener (this, true);
    startTimer (100);
}

AP_Editor::~AP_Editor()
{
    stopTimer();
    removeMouseListener (this);
    shared->setWindowSize (processor.getName(), getBounds());
    // Must come before detach(), because the OpenGL choice is read from whether the context still
    // has a target.
    saveColourScheme();
    // Stops rendering while the renderer still exists: it is declared after the context and so is
    // destroyed before it.
    glContext.detach();
}

void AP_Editor::applySavedColourScheme (juce::ValueTree productTree)
{
    MySharedData::ensureStyleSheet();
    auto* sheet = StyleSheet::getDefault();

    if (sheet == nullptr)
        return;

    // A scheme never saved keeps the look and feel's own amounts.
    const auto seed = productTree.getProperty (seedKey, seedText (findColour (Palette::seed))).toString();
    // The property named contrast carries the sheet's accentSaturation, both here and in
    // saveColourScheme().
    const auto contrast = (float) (double) productTree.getProperty (contrastKey, (double) sheet->accentSaturation);
    const auto saturation = (float) (double) productTree.getProperty (saturationKey, (double) sheet->saturation);

    // Empty text would parse as 0, a fully transparent seed, so the current scheme is left alone.
    if (seed.isEmpty())
        return;

    sheet->setColourScheme (juce::Colour ((juce::uint32) seed.getHexValue64()), saturation, contrast);
    sheet->updateStandardColours();
}

void AP_Editor::saveColourScheme()
{
    auto productTree = shared->getProductTree();

    if (! productTree.isValid())
        return;

    if (auto* sheet = StyleSheet::getDefault())
    {
        setIfDifferent (productTree, seedKey, seedText (sheet->findColour (Palette::seed)));
        setIfDifferent (productTree, contrastKey, (double) sheet->accentSaturation);
        setIfDifferent (productTree, saturationKey, (double) sheet->saturation);
    }

    // Only the top-level editor may render through OpenGL: the others never decide it. What is
    // stored is the user's choice (attached), whether or not the window reached the screen.
    if (processor.isTopLevel())
        setIfDifferent (productTree, useGLKey, glContext.getTargetComponent() != nullptr);
}

void AP_Editor::setUpOpenGLButton (bool on)
{
    addChildComponent (openGLButton);
    openGLButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff006400));
    openGLButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff008000));
    openGLButton.setColour (Palette::control, juce::Colour (0xff008000));
    openGLButton.setClickingTogglesState (true);
    openGLButton.setToggleState (on, juce::dontSendNotification);
    // The click has already flipped the toggle state when this runs, so the state is the one just
    // chosen.
    openGLButton.onClick = [this]
    {
        if (openGLButton.getToggleState())
            glContext.attachTo (*this);
        else
            glContext.detach();
    };
}

void AP_Editor::setProcessWideDisplayScale()
{
    // The desktop's logical units shrink as the global scale grows: measuring the widths at
    // scale 1 brings every editor to the same scale instead of undoing the previous one's.
    auto& desktop = juce::Desktop::getInstance();
    juce::Array<int> widths;

    // At scale 0.8 a screen 1024 pixels wide reports 1280 units; 1280 * 0.8 gives 1024 again, and
    // so the same scale.
    for (const auto& area : reportedUserAreas())
        widths.add (juce::roundToInt ((float) area.getWidth() * desktop.getGlobalScaleFactor()));

    const auto scale = displayScaleFor (widths);

    if (! juce::approximatelyEqual (desktop.getGlobalScaleFactor(), scale))
        desktop.setGlobalScaleFactor (scale);
}

void AP_Editor::setInitialSize()
{
    const auto w = layout.getWidth(), h = layout.getHeight();
    const auto remembered = shared->getWindowSize (processor.getName());

    if (remembered.getWidth() < 1 || w < 1 || h < 1)
    {
        if (w < 1 || h < 1)
            setSize (100, 100);
        else
            setSize (w, h);

        return;
    }

    // Only the remembered width is used; the height follows the layout's present shape. For an 800
    // x 500 layout the aspect is 1.6, so a width of 1200 gives a height of 750.
    const auto aspect = (double) w / (double) h;
    setSize (remembered.getWidth(), (int) (remembered.getWidth() / aspect));

    int tallest = 0;

    for (const auto& area : reportedUserAreas())
        tallest = juce::jmax (tallest, area.getHeight());

    // If the tallest area is 720, a height of 750 is too much: the window becomes 95 % of 720 =
    // 684 high and 1094 wide.
    if (getHeight() > tallest)
        setSize (juce::roundToInt (aspect * 0.95 * tallest), juce::roundToInt (0.95 * tallest));
}

void AP_Editor::resized()
{
    const auto lw = layout.getWidth(), lh = layout.getHeight();

    if (lw > 0 && lh > 0)
    {
        const auto s = (float) getWidth() / (float) lw;
        // The layout keeps its own size and is only drawn larger or smaller, so its code can go on
        // working in unscaled units.
        layout.setTransform (juce::AffineTransform::scale (s, s));
        layout.setBounds (0, 0, lw, lh);

        const auto scaledHeight = (int) ((float) lh * s);

        // The nested setSize() runs resized() again, but with the same width the scaled height is
        // the same and the recursion ends. At 1094 x 684 an 800 x 500 layout scales to 683.75, so
        // the height settles at 683.
        if (getHeight() != scaledHeight)
            setSize (getWidth(), scaledHeight);
    }

    if (shared->debugMode)
    {
        openGLButton.setVisible (true);
        openGLButton.setBounds (getWidth() / 2 - 50, 30, 60, 20);
        // Called directly because the layout's size has not changed, so nothing else would make it
        // place its debug button.
        layout.resized();
    }
}

void AP_Editor::childBoundsChanged (juce::Component* child)
{
    // Moving the OpenGL button in resized() also reports here and must not start another round.
    if (child != &layout)
        return;

    if (auto* constrainer = getConstrainer(); constrainer != nullptr && layout.getHeight() > 0)
        constrainer->setFixedAspectRatio ((double) layout.getWidth() / (double) layout.getHeight());

    resized();
}

void AP_Editor::mouseDown (const juce::MouseEvent&)
{
    if (processor.liveParam.getPlainValue() != 0.0f)
        processor.enabledParam.setValue (1.0f);
}

// "Live" is read afresh on release: if it was switched off during the press, the processor stays
// enabled.
void AP_Editor::mouseUp (const juce::MouseEvent&)
{
    if (processor.liveParam.getPlainValue() != 0.0f)
        processor.enabledParam.setValue (0.0f);
}

void AP_Editor::paintOverChildren (juce::Graphics& g)
{
    const juce::Rectangle<int> stamp (getWidth() - 52, getHeight() - 20, 40, 12);
    g.setColour (findColour (Palette::background).withAlpha ((juce::uint8) 0x66));
    g.fillRect (stamp);

    g.setColour (findColour (Palette::text).withAlpha ((juce::uint8) 0xb2));
    g.setFont (juce::Font (14.0f, juce::Font::italic));
    g.drawText (juce::String (productVersion, 2), stamp.withHeight (14), juce::Justification::centred, true);
}

void AP_Editor::timerCallback()
{
    // The layout's gradients depend on where the window is on the display, and moving a window
    // does not repaint it by itself. Polling the position lets the background follow the move.
    const auto position = getTopLevelComponent()->getScreenPosition();

    if (position.x != lastScreenX || position.y != lastScreenY)
    {
        lastScreenX = position.x;
        lastScreenY = position.y;
        repaint();
    }
}
