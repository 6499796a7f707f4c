// The automation list: the "add" menu starts automations and publishes them, selection publishes
// a row's automator, the delete key stops one, the processor's broadcasts bring rows back, and a
// deleted processor or list reads as absent.

#include "editor/AutomationTestSupport.h"
#include "editor/AutomationList.h"
#include "support/ImageChecks.h"
#include "gui_kit/PanelDrawing.h"
#include "support/RealMouseEvents.h"
#include "support/ProcessorWaits.h"

namespace
{
using namespace fervor::test;

class AutomationListTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        list.setSize (200, 150);
        list.attachToProcessor (&processor);
    }

    void TearDown() override
    {
        processor.releaseJobs();
        EditorTest::TearDown();
    }

    /** Chooses the parameter in the "add" menu, as its completion does. */
    void add (const juce::String& name)
    {
        AutomationList::parameterMenuItemChosen (processor.indexOf (name) + 1, &list);
    }

    ParameterAutomator* automatorOf (const juce::String& name) { return processor.named (name).findAutomator(); }

    AutomationTestProcessor processor;
    AutomationList list;
};

TEST_F (AutomationListTest, ChoosingAParameterStartsItsAutomationAndPublishesIt)
{
    ChangeCounter changes (list);
    EXPECT_EQ (list.getNumRows(), 0);
    EXPECT_EQ (list.getPublishedAutomator(), nullptr);

    add ("Resonance");
    EXPECT_TRUE (processor.named ("Resonance").isAutomationRunning());
    EXPECT_EQ (list.getNames(), juce::StringArray ("Resonance"));
    EXPECT_EQ (list.getPublishedAutomator(), automatorOf ("Resonance"));
    EXPECT_EQ (list.getSelectedRow(), 0);
    EXPECT_TRUE (pumpUntil ([&] { return changes.count > 0; }));

    // A second parameter becomes the last row and is selected and published.
    add ("Drive");
    EXPECT_EQ (list.getNames(), juce::StringArray ("Resonance", "Drive"));
    EXPECT_EQ (list.getSelectedRow(), 1);
    EXPECT_TRUE (list.isRowSelected (1));
    EXPECT_EQ (list.getPublishedAutomator(), automatorOf ("Drive"));

    // A dismissed menu, a result past the parameters, and a parameter that already runs.
    AutomationList::parameterMenuItemChosen (0, &list);
    AutomationList::parameterMenuItemChosen (processor.getNumParams() + 1, &list);
    add ("Resonance");
    EXPECT_EQ (list.getNames(), juce::StringArray ("Resonance", "Drive"));
    EXPECT_EQ (list.getPublishedAutomator(), automatorOf ("Resonance"));
}

TEST_F (AutomationListTest, MenuOffersEveryParameterWithAHeaderPerGroup)
{
    const auto menu = list.createParameterMenu();
    juce::StringArray headers;
    juce::Array<int> ids;
    juce::Array<juce::Colour> colours;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSectionHeader)
            headers.add (item.text);
        else
        {
            ids.add (item.itemID);
            EXPECT_EQ (item.text, processor.getParam (item.itemID - 1)->getName (1024));
            if (processor.getGroupName (item.itemID - 1).isNotEmpty())
                colours.add (item.colour);
        }
    }

    EXPECT_EQ (ids.size(), processor.getNumParams());
    EXPECT_EQ (ids.getFirst(), 1);
    EXPECT_EQ (ids.getLast(), processor.getNumParams());
    EXPECT_EQ (headers, juce::StringArray ("Filter", "Drive"));

    // Both parameters of the first group share a colour; the next group's hue is turned further.
    ASSERT_EQ (colours.size(), 3);
    EXPECT_EQ (colours[0], colours[1]);
    EXPECT_NE (colours[1], colours[2]);
    EXPECT_NEAR (colours[0].getSaturation(), 0.5f, 0.02f);

    // Without a processor there is nothing to offer.
    AutomationList empty;
    EXPECT_EQ (empty.createParameterMenu().getNumItems(), 0);
}

TEST_F (AutomationListTest, SelectingARowPublishesItsAutomator)
{
    add ("Cutoff");
    add ("Drive");
    ChangeCounter changes (list);

    list.selectRow (0);
    EXPECT_EQ (list.getSelectedRow(), 0);
    EXPECT_EQ (list.getPublishedAutomator(), automatorOf ("Cutoff"));
    EXPECT_TRUE (pumpUntil ([&] { return changes.count > 0; }));

    list.listBoxItemClicked (1, mouseEventAt (list, { 20.0f, 30.0f }));
    EXPECT_EQ (list.getPublishedAutomator(), automatorOf ("Drive"));

    // A click below the rows selects no row and publishes nothing new.
    list.listBoxItemClicked (5, mouseEventAt (list, { 20.0f, 120.0f }));
    EXPECT_EQ (list.getPublishedAutomator(), automatorOf ("Drive"));
}

TEST_F (AutomationListTest, DeleteKeyStopsTheSelectedAutomation)
{
    add ("Cutoff");
    add ("Drive");
    list.selectRow (0);
    ASSERT_EQ (list.getPublishedAutomator(), automatorOf ("Cutoff"));

    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (processor.named ("Cutoff").isAutomationRunning());
    EXPECT_TRUE (processor.named ("Drive").isAutomationRunning());
    EXPECT_EQ (list.getNames(), juce::StringArray ("Drive"));
    EXPECT_EQ (list.getSelectedRow(), -1);
    EXPECT_EQ (list.getNumSelectedRows(), 0);
    // The editor keeps showing the stopped automator until another one is chosen.
    EXPECT_EQ (list.getPublishedAutomator(), automatorOf ("Cutoff"));

    // With nothing selected the key does nothing.
    list.deleteKeyPressed (-1);
    list.deleteKeyPressed (3);
    EXPECT_EQ (list.getNames(), juce::StringArray ("Drive"));
}

TEST_F (AutomationListTest, ProcessorBroadcastsBringRunningAutomationsBack)
{
    // As a state load leaves it: automations run that the list has not seen.
    processor.named ("Drive").getAutomator()->setRunning (true);
    processor.named ("Cutoff").getAutomator()->setRunning (true);
    processor.sendChangeMessage();

    ASSERT_TRUE (pumpUntil ([&] { return list.getNumRows() == 2; }));
    EXPECT_EQ (list.getNames(), juce::StringArray ("Cutoff", "Drive"));   // in parameter order
    EXPECT_EQ (list.getPublishedAutomator(), automatorOf ("Cutoff"));

    // A stop made elsewhere removes the row at the next broadcast.
    processor.named ("Cutoff").getAutomator()->setRunning (false);
    processor.sendChangeMessage();
    ASSERT_TRUE (pumpUntil ([&] { return list.getNumRows() == 1; }));
    EXPECT_EQ (list.getNames(), juce::StringArray ("Drive"));
}

TEST_F (AutomationListTest, LoadedStateBringsItsAutomationsBackAsRows)
{
    add ("Drive");
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    list.selectRow (0);
    list.deleteKeyPressed (0);
    ASSERT_EQ (list.getNumRows(), 0);

    processor.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (waitUntilIdle (processor));
    EXPECT_TRUE (processor.named ("Drive").isAutomationRunning());
    EXPECT_TRUE (pumpUntil ([&] { return list.getNames() == juce::StringArray ("Drive"); }));
}

TEST_F (AutomationListTest, DeletedProcessorReadsAsAbsent)
{
    auto other = std::make_unique<AutomationTestProcessor>();
    list.attachToProcessor (other.get());
    AutomationList::parameterMenuItemChosen (other->indexOf ("Drive") + 1, &list);
    ASSERT_NE (list.getPublishedAutomator(), nullptr);

    other.reset();
    EXPECT_EQ (list.getProcessor(), nullptr);
    EXPECT_EQ (list.getPublishedAutomator(), nullptr);

    // Everything that would reach the processor now does nothing.
    list.refreshRows();
    list.selectRow (0);
    list.listBoxItemClicked (0, mouseEventAt (list, { 20.0f, 5.0f }));
    list.deleteKeyPressed (0);
    list.showParameterMenu();
    EXPECT_EQ (list.getPublishedAutomator(), nullptr);
    EXPECT_FALSE (render (list).isNull());

    // Attaching a live processor again starts from its own rows.
    list.attachToProcessor (&processor);
    EXPECT_EQ (list.getNumRows(), 0);
}

TEST_F (AutomationListTest, MenuCompletionAfterTheListIsGoneDoesNothing)
{
    auto gone = std::make_unique<AutomationList>();
    gone->attachToProcessor (&processor);
    const juce::WeakReference<AutomationList> ref (gone.get());
    gone.reset();

    AutomationList::parameterMenuItemChosen (processor.indexOf ("Drive") + 1, ref);
    EXPECT_FALSE (processor.named ("Drive").isAutomationRunning());
}

/** Pixels of the region whose brightness stands clearly apart from the colour's: what reads. */
int contrastingPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int n = 0;
    pixels::forEachPixel (image, area, [&] (int, int, juce::Colour c)
    {
        n += std::abs (c.getBrightness() - background.getBrightness()) > 0.3f ? 1 : 0;
    });
    return n;
}

TEST_F (AutomationListTest, AddButtonMenuStartsTheChosenParameterUnlessTheListIsGone)
{
    if (! isDisplayAvailable())
        GTEST_SKIP() << "needs a display";

    auto* modal = juce::ModalComponentManager::getInstance();
    auto& first = *processor.getParam (0);

    /** Opens the list's menu and chooses its first item with the keyboard. */
    auto chooseFirstItem = [&] (AutomationList& l)
    {
        const auto before = modal->getNumModalComponents();
        l.getAddButton().triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return modal->getNumModalComponents() > before; }));
        auto* menu = modal->getModalComponent (0);
        EXPECT_NE (menu, nullptr);
        if (menu != nullptr)
        {
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        }
    };

    // The list goes while the menu's answer is on its way: the answer is dropped.
    {
        auto gone = std::make_unique<AutomationList>();
        gone->attachToProcessor (&processor);
        chooseFirstItem (*gone);
        gone.reset();
    }
    EXPECT_TRUE (pumpUntil ([&] { return modal->getNumModalComponents() == 0; }));
    EXPECT_TRUE (drainMessageQueue (2));
    EXPECT_FALSE (first.isAutomationRunning());

    chooseFirstItem (list);
    EXPECT_TRUE (pumpUntil ([&] { return first.isAutomationRunning(); }));
    EXPECT_EQ (list.getNames(), juce::StringArray (first.getName (1024)));
}

TEST_F (AutomationListTest, EmptyListShowsTheHintAndEveryRowReadsInDarkAndLightSchemes)
{
    struct Scheme { const char* name; juce::Colour seed; };

    for (auto scheme : { Scheme { "dark", savedSeed }, Scheme { "light", juce::Colour (0xffd8dce0) } })
    {
        SCOPED_TRACE (scheme.name);
        sheet->setColourScheme (scheme.seed, savedSaturation, savedContrast);
        sheet->updateStandardColours();

        AutomationTestProcessor p;
        AutomationList l;
        l.setSize (200, 150);
        l.attachToProcessor (&p);
        EXPECT_EQ (l.getAddButton().getBounds(), juce::Rectangle<int> (93, 52, 15, 15));

        const auto background = l.findColour (Palette::outline);
        const juce::Rectangle<int> hintBand (20, 68, 160, 16);   // the centred line of text

        const auto empty = l.createComponentSnapshot (l.getLocalBounds(), true, 1.0f);
        savePng (empty, juce::String ("AutomationList-empty-") + scheme.name);
        const auto hintPixels = contrastingPixels (empty, hintBand, background);
        EXPECT_GT (hintPixels, 40) << "the hint does not stand out from the list's background";

        // The button shows its plus: the centre of the button differs from its background corner.
        const auto button = l.getAddButton().getBounds();
        EXPECT_GT (pixels::distance (empty.getPixelAt (button.getCentreX(), button.getCentreY()),
                                     empty.getPixelAt (button.getX() + 3, button.getY() + 3)), 40);

        // With rows the hint goes and the button moves to the right end under the last row; every
        // row's name reads, the selected one on a dark band of the text colour mixed with the accent.
        for (auto* name : { "Cutoff", "Drive" })
            AutomationList::parameterMenuItemChosen (p.indexOf (name) + 1, &l);

        const auto rowHeight = l.getRowHeight();
        EXPECT_EQ (l.getAddButton().getBounds(), juce::Rectangle<int> (181, 2 * rowHeight + 4, 15, 15));

        const auto withRows = l.createComponentSnapshot (l.getLocalBounds(), true, 1.0f);
        savePng (withRows, juce::String ("AutomationList-rows-") + scheme.name);
        EXPECT_LT (contrastingPixels (withRows, hintBand, background), hintPixels / 4);

        const juce::Rectangle<int> firstName (10, 2, 60, rowHeight - 4), secondName (10, rowHeight + 2, 60, rowHeight - 4);
        EXPECT_GT (contrastingPixels (withRows, firstName, background), 20) << "unselected row unreadable";

        const auto band = l.findColour (Palette::text).interpolatedWith (l.findColour (Palette::accent), 0.5f)
                                                      .withBrightness (0.2f);
        EXPECT_GT (pixels::shareNear (withRows, secondName.withX (80).withWidth (60), band, 12), 0.5f);
        EXPECT_GT (contrastingPixels (withRows, secondName, band), 20) << "selected row unreadable";
    }
}
} // namespace
