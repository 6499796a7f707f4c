/*
 * Exercises the kit's popups through direct mouse presses, a button click, contents that hide or
 * resize themselves and calls from worker threads, and checks who deletes what and when. Ownership
 * runs from the outside in: an overlay takes the panel or bare content it is given, and a panel
 * takes its content, so deleting the outer one has to take the rest with it. Contents raise a flag
 * when they die, and safe pointers show whether a window still exists. Some closings are complete
 * when the call returns and are checked at once; others finish through the message loop, so those
 * tests pump it until the condition holds or time runs out.
 */
#include "support/GuiKitTestSupport.h"
#include "gui_kit/DisplayWindow.h"
#include "gui_kit/Screen.h"
#include "gui_kit/ScreenAreas.h"
#include "gui_kit/SettingsWindow.h"
#include "core/SharedConstants.h"
#include "support/BareProcessor.h"
#include "support/TestHelpers.h"

#include <thread>

using fervor::test::pumpUntil;
using fervor::test::pumpFor;
using SafeComponent = juce::Component::SafePointer<juce::Component>;

namespace
{
    /** A content that reports its own deletion. */
    struct Content : public juce::Component
    {
        // The flag belongs to the caller and lets a test see the deletion without touching the
        // dead object. Passing 0 for both sizes gives a content that never chose a size.
        Content (bool* deletedFlag, int w = 200, int h = 100) : deleted (deletedFlag)   { setSize (w, h); }
        ~Content() override                                                            { if (deleted != nullptr) *deleted = true; }
        bool* deleted;
    };

    // Looks through the window's direct children only and picks the button by its text, so a
    // changed caption makes this return null; the caller asserts on that before clicking.
    juce::TextButton* findCloseButton (SettingsWindow& window)
    {
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getButtonText() == "X")
                    return button;

        return nullptr;
    }

    // Puts the style sheet and display connection in place before each popup is built, and clears
    // panels afterwards so that counts of open windows start from zero in the next test.
    struct PopupTest : public ::testing::Test
    {
        void SetUp() override
        {
            fervor::test::defaultStyleSheet();
            (void) juce::Desktop::getInstance().getDisplays();   // loads the X library
            // Follows the display query because that is what loads the X library.
            fervor::test::ignoreXErrors();
        }
        // A panel lifted off its overlay has no parent to delete it, so it is removed explicitly.
        // The short pump then lets pending messages run before the next test starts.
        void TearDown() override { SettingsWindow::removeEveryPanelFromDesktop(); pumpFor (20); }
    };
}

//==============================================================================
TEST_F (PopupTest, ScreenCoversThePrimaryWorkAreaAndCentresItsContent)
{
    bool deleted = false;
    auto* content = new Content (&deleted, 0, 0);
    auto* screen = new Screen (content);

    // The bounds are right as soon as the constructor returns; nothing is pumped here.
    EXPECT_EQ (screen->getBounds(), getPrimaryUserArea());
    EXPECT_EQ (content->getWidth(), 300);   // a content without a size is shown at 300 x 450
    EXPECT_EQ (content->getHeight(), 450);
    EXPECT_EQ (content->getBounds().getCentre(), screen->getLocalBounds().getCentre());
    // Without a display the overlay still exists and has its size but is not put on the desktop,
    // so the test also holds on a headless machine.
    EXPECT_EQ (screen->isOnDesktop(), isDisplayAvailable());

    // The content was never deleted by the test itself, so the flag shows that the overlay owned
    // it.
    delete screen;
    EXPECT_TRUE (deleted);
}

TEST_F (PopupTest, PressOnTheDimmedAreaDeletesOverlayPanelAndContent)
{
    bool deleted = false;
    auto* content = new Content (&deleted);
    SafeComponent window = new SettingsWindow ("Title", content);
    // A safe pointer is needed because the press below deletes the overlay from inside its own
    // handler; a plain pointer could not be examined afterwards.
    juce::Component::SafePointer<Screen> screen = new Screen (window.getComponent());

    // The panel is 220 x 140 and sits in the middle of the overlay, so (2, 2) is on the dimmed
    // part.
    screen->mouseDown (fervor::test::mouseEventAt (*screen, { 2.0f, 2.0f }));

    // There is no pumping between the press and these checks: overlay, panel and content must all
    // be gone when mouseDown returns.
    EXPECT_EQ (screen.getComponent(), nullptr);
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_TRUE (deleted);
}

TEST_F (PopupTest, PressOnTheContentDoesNotCloseTheOverlay)
{
    bool deleted = false;
    auto* content = new Content (&deleted);
    juce::Component::SafePointer<Screen> screen = new Screen (content);

    // The event goes to the overlay itself, at a point that lies inside the centred content. The
    // overlay therefore has to judge by position, not by which component received the press.
    screen->mouseDown (fervor::test::mouseEventAt (*screen, screen->getLocalBounds().getCentre().toFloat()));
    EXPECT_NE (screen.getComponent(), nullptr);

    // Nothing closed the overlay, so the test ends its life, and the content goes with it.
    delete screen.getComponent();
    EXPECT_TRUE (deleted);
}

TEST_F (PopupTest, CloseButtonDeletesPanelContentAndOverlay)
{
    bool deleted = false;
    auto* window = new SettingsWindow ("Title", new Content (&deleted));
    juce::Component::SafePointer<Screen> screen = new Screen (window);

    auto* close = findCloseButton (*window);
    ASSERT_NE (close, nullptr);
    // triggerClick only posts the click, so nothing has happened yet when it returns and the
    // result has to be waited for.
    close->triggerClick();

    // Both conditions are polled together, since content and overlay need not disappear in the
    // same message.
    EXPECT_TRUE (pumpUntil ([&] { return deleted && screen == nullptr; }, 2000));
}

TEST_F (PopupTest, ContentThatHidesItselfClosesItsPanelAndTheOverlay)
{
    bool deleted = false;
    auto* content = new Content (&deleted);
    auto* window = new SettingsWindow ("Title", content);
    juce::Component::SafePointer<Screen> screen = new Screen (window);

    // Hiding is how a content asks to be closed. The panel must notice it and take itself, the
    // content and the overlay down.
    content->setVisible (false);
    EXPECT_TRUE (pumpUntil ([&] { return deleted && screen == nullptr; }, 2000));
}

TEST_F (PopupTest, BareContentThatHidesItselfClosesTheOverlayAndIsDeleted)
{
    bool deleted = false;
    auto* content = new Content (&deleted);
    juce::Component::SafePointer<Screen> screen = new Screen (content);

    // The same request without a panel in between: here the overlay has to watch the content
    // directly.
    content->setVisible (false);
    EXPECT_TRUE (pumpUntil ([&] { return deleted && screen == nullptr; }, 2000));
}

TEST_F (PopupTest, ContentDeletedByOthersIsForgottenBeforeTheOverlayGoes)
{
    bool deleted = false;
    auto* content = new Content (&deleted);
    juce::Component::SafePointer<Screen> screen = new Screen (content);

    // The content dies while the overlay still holds it. The overlay must drop its pointer at this
    // moment, or its own deletion would delete the content a second time.
    delete content;
    EXPECT_TRUE (deleted);
    EXPECT_TRUE (pumpUntil ([&] { return screen == nullptr; }, 2000));
}

TEST_F (PopupTest, PanelFollowsTheSizeOfItsContent)
{
    bool deleted = false;
    auto* content = new Content (&deleted, 200, 100);
    auto* window = new SettingsWindow ("Title", content);
    juce::Component::SafePointer<Screen> screen = new Screen (window);

    // The panel adds 10 at the left, right and bottom and 30 at the top: 200 + 20 = 220 wide and
    // 100 + 40 = 140 high, with the content at (10, 30).
    EXPECT_EQ (window->getWidth(), 220);
    EXPECT_EQ (window->getHeight(), 140);
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (10, 30, 200, 100));

    // The panel must follow within this call, as the checks come without pumping: 300 + 20 = 320
    // and 200 + 40 = 240. It must also be centred in the overlay again rather than grow from its
    // top left corner.
    content->setSize (300, 200);
    EXPECT_EQ (window->getWidth(), 320);
    EXPECT_EQ (window->getHeight(), 240);
    EXPECT_EQ (window->getBounds().getCentre(), screen->getLocalBounds().getCentre());

    delete screen.getComponent();
    EXPECT_TRUE (deleted);
}

TEST_F (PopupTest, TitleBarPressDetachesThePanelOnce)
{
    bool deleted = false;
    juce::Component::SafePointer<SettingsWindow> window = new SettingsWindow ("Title", new Content (&deleted));
    juce::Component::SafePointer<Screen> screen = new Screen (window.getComponent());
    // Taken before the press, in screen coordinates, because the panel's own position is relative
    // to the overlay and changes meaning once it has no parent.
    const auto screenBoundsBefore = window->getScreenBounds();

    // y = 10 is above the content, which starts at y = 30, so this press lands on the title bar.
    window->mouseDown (fervor::test::mouseEventAt (*window, { 20.0f, 10.0f }));

    EXPECT_TRUE (pumpUntil ([&] { return screen == nullptr; }, 2000));
    // An assertion rather than an expectation, since the following lines use the panel.
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_EQ (window->getParentComponent(), nullptr);
    EXPECT_EQ (window->isOnDesktop(), isDisplayAvailable());
    EXPECT_EQ (window->getScreenBounds(), screenBoundsBefore);   // it stays where it was shown
    // The list of open windows holds panels that were lifted off their overlay; one that is still
    // inside an overlay is not in it.
    EXPECT_EQ (SettingsWindow::getOpenWindows().size(), 1);

    // Later presses only drag; a press below the title bar does nothing.
    window->mouseDown (fervor::test::mouseEventAt (*window, { 20.0f, 10.0f }));
    // y = 60 falls in the content's part of the panel, 30 to 130.
    window->mouseDown (fervor::test::mouseEventAt (*window, { 20.0f, 60.0f }));
    EXPECT_EQ (SettingsWindow::getOpenWindows().size(), 1);
    EXPECT_FALSE (deleted);
}

TEST_F (PopupTest, ClosingAnOwnerDeletesItsPanelsLiftedOrNotAndKeepsOthers)
{
    // Two plug-in instances in one process; the second, like the program's processors, has
    // more than one base class, so its processor part does not start at its own address.
    struct ProcessorWithMoreBases : public juce::ChangeBroadcaster, public fervor::test::BareProcessor {};
    fervor::test::BareProcessor ownerA;
    ProcessorWithMoreBases ownerB;
    // Guards the test itself: if both addresses were equal, the later check with another base
    // class of the owner would prove nothing.
    ASSERT_NE (static_cast<const void*> (&ownerB), static_cast<const void*> (static_cast<juce::AudioProcessor*> (&ownerB)));
    bool deletedLifted = false, deletedInOverlay = false, deletedOther = false, deletedOwnerless = false;

    juce::Component::SafePointer<SettingsWindow> lifted = new SettingsWindow ("A1", new Content (&deletedLifted));
    lifted->setOwner (&ownerA);
    new Screen (lifted.getComponent());
    // The press lifts this panel off its overlay, which then goes by itself; that is why the
    // overlay is not kept in a variable.
    lifted->mouseDown (fervor::test::mouseEventAt (*lifted, { 20.0f, 10.0f }));

    auto* inOverlay = new SettingsWindow ("A2", new Content (&deletedInOverlay));
    inOverlay->setOwner (&ownerA);
    // This one is not pressed, so it stays inside its overlay while its owner closes.
    juce::Component::SafePointer<Screen> screen = new Screen (inOverlay);

    juce::Component::SafePointer<SettingsWindow> other = new SettingsWindow ("B", new Content (&deletedOther));
    other->setOwner (&ownerB);
    new Screen (other.getComponent());
    other->mouseDown (fervor::test::mouseEventAt (*other, { 20.0f, 10.0f }));

    juce::Component::SafePointer<SettingsWindow> ownerless = new SettingsWindow ("Nobody's", new Content (&deletedOwnerless));
    new Screen (ownerless.getComponent());
    ownerless->mouseDown (fervor::test::mouseEventAt (*ownerless, { 20.0f, 10.0f }));
    pumpFor (20);

    // Three of the four panels: A1, B and the ownerless one were lifted, A2 is still in its
    // overlay and is not listed.
    ASSERT_EQ (SettingsWindow::getOpenWindows().size(), 3);

    // Closing must reach A2 as well, although the list of open windows does not contain it. Both
    // panels are gone when the call returns; only A2's overlay may take until later messages.
    SettingsWindow::removeAllFromDesktop (&ownerA);

    EXPECT_TRUE (deletedLifted);
    EXPECT_TRUE (deletedInOverlay);
    EXPECT_FALSE (deletedOther) << "another instance's panel stays open";
    EXPECT_FALSE (deletedOwnerless) << "a panel without an owner is nobody's to close";
    EXPECT_EQ (lifted.getComponent(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return screen == nullptr; }, 2000));
    // Only A1 left the list: 3 - 1 = 2.
    EXPECT_EQ (SettingsWindow::getOpenWindows().size(), 2);
    ASSERT_NE (other.getComponent(), nullptr);
    EXPECT_EQ (other->isOnDesktop(), isDisplayAvailable());
    EXPECT_EQ (other->getOwner(), &ownerB);

    // The same owner held by another of its classes is the same owner.
    const fervor::test::BareProcessor& asBare = ownerB;
    // The owner was set from a ProcessorWithMoreBases pointer and is now named by a pointer to its
    // BareProcessor part. Both have to lead to the same owner, which comparing raw addresses of
    // different parts would not give.
    SettingsWindow::removeAllFromDesktop (&asBare);
    EXPECT_TRUE (deletedOther);
    EXPECT_FALSE (deletedOwnerless);
    EXPECT_EQ (SettingsWindow::getOpenWindows().size(), 1);

    // No owner closes nothing; only the explicit call closes every panel.
    SettingsWindow::removeAllFromDesktop (nullptr);
    // The ownerless panel's owner is null too, so a plain comparison with the argument would have
    // closed it.
    EXPECT_FALSE (deletedOwnerless);
    ASSERT_NE (ownerless.getComponent(), nullptr);

    SettingsWindow::removeEveryPanelFromDesktop();
    EXPECT_TRUE (deletedOwnerless);
    EXPECT_TRUE (SettingsWindow::getOpenWindows().isEmpty());

    // Nothing left: nothing changes.
    SettingsWindow::removeEveryPanelFromDesktop();
    EXPECT_TRUE (SettingsWindow::getOpenWindows().isEmpty());
}

//==============================================================================
TEST_F (PopupTest, MessageWindowIsSizedByItsTextCentredAndGoneAfterTwoSeconds)
{
    // The count covers the whole process, so this and the following tests compare with the value
    // at their start instead of zero.
    const int before = DisplayWindow::getNumLiveWindows();
    juce::Component::SafePointer<DisplayWindow> window = new DisplayWindow ("0123456789");

    EXPECT_EQ (window->getWidth(), 230);
    EXPECT_EQ (window->getHeight(), 60);
    EXPECT_EQ (window->getBounds().getCentre(), getPrimaryUserArea().getCentre());
    EXPECT_FALSE (window->isOnDesktop());   // not before the first tick

    // The counter leaves zero on a timer tick, which needs the message loop; only from then on is
    // the window expected on the desktop.
    EXPECT_TRUE (pumpUntil ([&] { return window->getFadeCounter() > 0.0f; }, 1000));
    EXPECT_EQ (window->isOnDesktop(), isDisplayAvailable());

    // The clock starts after the first tick, so the measured time is a little shorter than the
    // window's life; the lower bound of 1500 ms leaves room for that.
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (pumpUntil ([&] { return window == nullptr; }, 5000));
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    EXPECT_GT (elapsed, 1500u);
    EXPECT_EQ (DisplayWindow::getNumLiveWindows(), before);
}

TEST_F (PopupTest, MessageWindowShrinksToHalfSizeAroundItsCentreAndFades)
{
    juce::Component::SafePointer<DisplayWindow> window = new DisplayWindow ("fade");
    const auto centre = window->getBounds().getCentre();
    const auto size = window->getBounds().getWidth();

    // The null test comes first because the window deletes itself, possibly between two polls.
    EXPECT_TRUE (pumpUntil ([&] { return window != nullptr && window->getAlpha() < 0.3f; }, 4000));

    if (window != nullptr)
    {
        EXPECT_LT (window->getWidth(), size);
        // Shrinking in whole pixels can shift the centre slightly, hence the tolerance of 2.
        EXPECT_LE (std::abs (window->getBounds().getCentreX() - centre.x), 2);
    }

    EXPECT_TRUE (pumpUntil ([&] { return window == nullptr; }, 4000));
}

TEST_F (PopupTest, TwoMessagesGiveTwoIndependentWindows)
{
    const int before = DisplayWindow::getNumLiveWindows();
    // The pointers are dropped on purpose: a message window deletes itself when its time is over.
    new DisplayWindow ("first");
    new DisplayWindow ("second");
    EXPECT_EQ (DisplayWindow::getNumLiveWindows(), before + 2);
    EXPECT_TRUE (pumpUntil ([&] { return DisplayWindow::getNumLiveWindows() == before; }, 5000));
}

TEST_F (PopupTest, MessagesFromOtherThreadsAreCreatedOnTheMessageThread)
{
    const int before = DisplayWindow::getNumLiveWindows();

    std::thread viaShow ([] { DisplayWindow::show ("from a worker"); });
    // The loop is not pumped before the join, so show must return without waiting for the message
    // thread; otherwise both threads would wait for each other.
    viaShow.join();
    EXPECT_EQ (DisplayWindow::getNumLiveWindows(), before);   // posted, not created on the worker

    // The posted message is handled only now, which creates exactly one window.
    EXPECT_TRUE (pumpUntil ([&] { return DisplayWindow::getNumLiveWindows() == before + 1; }, 1000));
    EXPECT_TRUE (pumpUntil ([&] { return DisplayWindow::getNumLiveWindows() == before; }, 5000));
}

TEST_F (PopupTest, ShowMessageWindowFromAWorkerThreadWhileTheMessageLoopRuns)
{
    const int before = DisplayWindow::getNumLiveWindows();
    std::atomic<bool> done { false };

    // The flag is set after the call returns and read from the message thread, so it has to be
    // atomic.
    std::thread worker ([&] { showMessageWindow ("from the state thread"); done = true; });

    // Pumping comes before the join so that a call that waits for the message thread can finish.
    EXPECT_TRUE (pumpUntil ([&] { return done.load(); }, 3000));
    worker.join();
    EXPECT_TRUE (pumpUntil ([&] { return DisplayWindow::getNumLiveWindows() == before; }, 5000));
}
