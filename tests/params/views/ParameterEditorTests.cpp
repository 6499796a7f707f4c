// The parameter editor, its map list and the MIDI monitor: picking a message from the monitor,
// learning it, toggling an entry between coarse and fine, and narrowing the range by dragging.

#include <gtest/gtest.h>

#include "core/MySharedData.h"
#include "support/RealMouseEvents.h"
#include "params/MidiParam.h"
#include "params/views/ParameterEditor.h"
#include "support/Snapshots.h"
#include "support/ScopedHook.h"

namespace
{
struct ParameterEditorTest : ::testing::Test
{
    std::shared_ptr<MySharedData> shared = getSharedData();
    MidiParam param { "Cutoff", { 0.0f, 100.0f } };

    const fervor::test::ScopedHook<void (const juce::String&)> quietNotices { MidiLearner::noticeShower, [] (const juce::String&) {} };

    /** Writes events into the shared monitor ring, oldest first. */
    void receive (std::initializer_list<juce::MidiMessage> events)
    {
        for (const auto& e : events)
            shared->writeMidiMonitor (e);
    }
};
} // namespace

TEST_F (ParameterEditorTest, MonitorRowsPickTheirMessageMostRecentFirst)
{
    receive ({ juce::MidiMessage::controllerEvent (1, 10, 5),
               juce::MidiMessage::noteOn (2, 64, (juce::uint8) 100),
               juce::MidiMessage::controllerEvent (3, 74, 90),
               juce::MidiMessage::pitchWheel (1, 9000) });

    MidiMonitor monitor;
    monitor.setSize (200, 200);

    // Row 2 (y 40..59) holds the third most recent message.
    monitor.mouseDown (fervor::test::makeMouseEvent (monitor, { 20.0f, 45.0f }));
    EXPECT_TRUE (monitor.selectedMessage.isNoteOn());
    EXPECT_EQ (monitor.selectedMessage.getNoteNumber(), 64);

    monitor.mouseDown (fervor::test::makeMouseEvent (monitor, { 20.0f, 5.0f }));
    EXPECT_TRUE (monitor.selectedMessage.isPitchWheel());

    // The picture: a highlighted row appears for the selected controller only.
    monitor.mouseDown (fervor::test::makeMouseEvent (monitor, { 20.0f, 25.0f }));
    ASSERT_TRUE (monitor.selectedMessage.isController());
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (image);
        monitor.paint (g);
    }

    const auto highlight = monitor.findColour (10005);
    auto rowHasHighlight = [&] (int row)
    {
        for (int y = row * 20 + 2; y < row * 20 + 18; ++y)
            for (int x = 4; x < 196; ++x)
                if (image.getPixelAt (x, y) == highlight)
                    return true;
        return false;
    };

    EXPECT_TRUE (rowHasHighlight (1));
    EXPECT_FALSE (rowHasHighlight (0));
    EXPECT_FALSE (rowHasHighlight (2));
}

TEST_F (ParameterEditorTest, LearnMapsControllersAndNotesOnly)
{
    ParameterEditor editor (&param);
    auto& monitor = editor.getMonitor();

    monitor.selectedMessage = juce::MidiMessage::pitchWheel (1, 100);
    editor.getLearnButton().triggerClick();
    fervor::test::drainMessageQueue();
    EXPECT_EQ (param.getNumEntries(), 0);

    monitor.selectedMessage = juce::MidiMessage::controllerEvent (1, 20, 2);
    editor.getLearnButton().triggerClick();
    fervor::test::drainMessageQueue();
    ASSERT_EQ (param.getNumEntries(), 1);
    const auto entry = param.getEntries()[0];
    EXPECT_TRUE (entry.device.isEmpty());
    EXPECT_EQ (entry.learnedValue, 0.0f);   // a controller value of 3 or less is learned as 0

    monitor.selectedMessage = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90);
    editor.getLearnButton().triggerClick();
    fervor::test::drainMessageQueue();
    EXPECT_EQ (param.getNumEntries(), 2);
}

TEST_F (ParameterEditorTest, MapListClicksToggleFineAndIgnoreEmptyRows)
{
    param.saveMap (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 20, 64)));
    param.saveMap (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 21, 64)));

    ParameterEditor editor (&param);
    auto& list = editor.getMapList();

    list.mouseDown (fervor::test::makeMouseEvent (list, { 10.0f, 25.0f }));   // second row
    EXPECT_FALSE (param.getEntries()[0].fine);
    EXPECT_TRUE (param.getEntries()[1].fine);

    list.mouseDown (fervor::test::makeMouseEvent (list, { 10.0f, 25.0f }));
    EXPECT_FALSE (param.getEntries()[1].fine);

    list.mouseDown (fervor::test::makeMouseEvent (list, { 10.0f, 150.0f }));  // below the last entry
    EXPECT_FALSE (param.getEntries()[0].fine);
    EXPECT_FALSE (param.getEntries()[1].fine);
}

TEST_F (ParameterEditorTest, RangeFollowsOnlyTheUsersDrag)
{
    ParameterEditor editor (&param);
    editor.setSize (420, 400);
    auto& slider = editor.getRangeSlider();

    // A change that no mouse makes (a host, a state) is not taken as an edit.
    slider.setMinAndMaxValues (10.0, 90.0, juce::sendNotificationSync);
    EXPECT_EQ (param.getCurrentRangeStart(), 0.0f);
    EXPECT_EQ (param.getCurrentRangeEnd(), 100.0f);

    fervor::test::OnDesktop desktop (editor);

    if (! desktop.onDesktop())
        GTEST_SKIP() << "no display";

    desktop.press ({ 300.0f, 380.0f }, juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (editor.isMouseButtonDown (true));
    slider.setMinAndMaxValues (20.0, 80.0, juce::sendNotificationSync);
    EXPECT_NEAR (param.getCurrentRangeStart(), 20.0f, 1.0e-3f);
    EXPECT_NEAR (param.getCurrentRangeEnd(), 80.0f, 1.0e-3f);

    // The lower thumb dragged past the upper one: the range keeps a width of 1 % of travel.
    slider.setMinAndMaxValues (70.0, 70.0, juce::sendNotificationSync);
    EXPECT_NEAR (param.getCurrentRangeStart(), 70.0f, 1.0e-3f);
    EXPECT_NEAR (param.getCurrentRangeEnd(), 71.0f, 1.0e-3f);
    desktop.release ({ 300.0f, 380.0f });
}

TEST_F (ParameterEditorTest, EditorDrawsItsMonitorAndMapWithFineEntriesInGreen)
{
    param.saveMap (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 20, 64)));
    param.saveMap (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 21, 64)));
    param.setFine (param.getEntries()[1].message, true);
    receive ({ juce::MidiMessage::controllerEvent (1, 10, 5) });

    ParameterEditor editor (&param);
    editor.setSize (420, 400);
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (fervor::test::savePng (image, "parameter_editor"));

    // One map row every 22 pixels: a coarse entry's text is white, a fine entry's green (the text
    // is smoothed, so its pixels are judged by their hue rather than matched exactly).
    auto rowHas = [&] (int row, auto isTextColour)
    {
        const auto& list = editor.getMapList();
        for (int y = list.getY() + row * 22 + 2; y < list.getY() + row * 22 + 20; ++y)
            for (int x = list.getX() + 4; x < list.getRight() - 4; ++x)
                if (isTextColour (image.getPixelAt (x, y)))
                    return true;
        return false;
    };

    const auto whitish = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; };
    const auto greenish = [] (juce::Colour c) { return c.getGreen() > c.getRed() + 50 && c.getGreen() > c.getBlue() + 50; };
    EXPECT_TRUE (rowHas (0, whitish));
    EXPECT_FALSE (rowHas (0, greenish));
    EXPECT_TRUE (rowHas (1, greenish));
    EXPECT_FALSE (rowHas (1, whitish));
    EXPECT_FALSE (rowHas (2, whitish));
    EXPECT_FALSE (rowHas (2, greenish));
}
