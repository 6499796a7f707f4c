/*
 * Checks how a ParameterValueObject keeps its off and on icons and on which thread it obtains
 * them. Icons are handed over directly or as source functions, which run at once on the message
 * thread and otherwise wait until that thread handles its messages. In both ways, giving only an
 * off icon leaves the on icon empty. The tests with a worker thread join it first and pump
 * messages afterwards, so they can look at the state in between.
 */
#include "params/ParameterValueObject.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using fervor::test::pumpUntil;

namespace
{
// The x position tells the icons apart, since paths are compared by their content; the colours are
// the same in each.
ParameterIcon squareIcon (float x)
{
    ParameterIcon icon;
    icon.path.addRectangle (x, 0.0f, 5.0f, 5.0f);
    icon.fill = juce::Colours::red;
    icon.strokeFill = juce::Colours::blue;
    return icon;
}
} // namespace

TEST (IconValueObject, StartsWithoutIconsAndKeepsWhatIsSet)
{
    ParameterValueObject::Ptr vo = new ParameterValueObject();
    EXPECT_TRUE (vo->getOffIcon().path.isEmpty());
    EXPECT_TRUE (vo->getOnIcon().path.isEmpty());

    vo->setIcons (squareIcon (0.0f), squareIcon (10.0f));
    EXPECT_EQ (vo->getOffIcon().path, squareIcon (0.0f).path);
    EXPECT_EQ (vo->getOnIcon().path, squareIcon (10.0f).path);
    EXPECT_EQ (vo->getOffIcon().fill.colour, juce::Colours::red);
    EXPECT_EQ (vo->getOffIcon().strokeFill.colour, juce::Colours::blue);

    // Setting only the off icon clears the on icon.
    vo->setIcons (squareIcon (3.0f));
    EXPECT_EQ (vo->getOffIcon().path, squareIcon (3.0f).path);
    EXPECT_TRUE (vo->getOnIcon().path.isEmpty());
}

TEST (IconValueObject, FillAndStrokeDefaultToOpaqueBlackLikeAFreshDrawable)
{
    const ParameterIcon icon;
    EXPECT_EQ (icon.fill.colour, juce::Colours::black);
    EXPECT_EQ (icon.strokeFill.colour, juce::Colours::black);
}

TEST (IconValueObject, SourcesRunAtOnceOnTheMessageThread)
{
    // A value object that nothing holds by reference must survive being given icons.
    ParameterValueObject vo;
    // Taking and dropping a counted reference here would bring the count back to zero and delete
    // an object on the stack. Both sources have run when the call returns, so nothing is pumped.
    vo.setIconsOnMessageThread ([] { return squareIcon (1.0f); }, [] { return squareIcon (2.0f); });
    EXPECT_EQ (vo.getOffIcon().path, squareIcon (1.0f).path);
    EXPECT_EQ (vo.getOnIcon().path, squareIcon (2.0f).path);

    vo.setIconsOnMessageThread ([] { return squareIcon (4.0f); });
    EXPECT_EQ (vo.getOffIcon().path, squareIcon (4.0f).path);
    EXPECT_TRUE (vo.getOnIcon().path.isEmpty());
}

TEST (IconValueObject, SourcesGivenOnAnotherThreadRunOnTheMessageThreadLater)
{
    ParameterValueObject::Ptr vo = new ParameterValueObject();
    std::atomic<bool> ranOnMessageThread { false };

    std::thread worker ([&]
    {
        vo->setIconsOnMessageThread ([&]
        {
            ranOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            return squareIcon (1.0f);
        });
    });
    // The message thread is blocked here, so the call on the worker must return without waiting
    // for the source to run.
    worker.join();

    EXPECT_TRUE (vo->getOffIcon().path.isEmpty());
    ASSERT_TRUE (pumpUntil ([&] { return ! vo->getOffIcon().path.isEmpty(); }, 2000));
    EXPECT_TRUE (ranOnMessageThread.load());
    EXPECT_EQ (vo->getOffIcon().path, squareIcon (1.0f).path);
}

TEST (IconValueObject, PendingIconsKeepTheObjectAliveAfterItsOwnerLetsGo)
{
    juce::WeakReference<ParameterValueObject> weak;
    std::atomic<bool> ran { false };

    std::thread worker ([&]
    {
        ParameterValueObject::Ptr vo = new ParameterValueObject();
        weak = vo.get();
        vo->setIconsOnMessageThread ([&] { ran = true; return squareIcon (1.0f); });
    });
    worker.join();

    // The worker's own reference is gone after the join, so only the pending call can still hold
    // the object.
    EXPECT_NE (weak.get(), nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return ran.load(); }, 2000));
    // The flag is set inside the source, before its icon is handed over, so the release of the
    // object needs a wait of its own.
    EXPECT_TRUE (pumpUntil ([&] { return weak.get() == nullptr; }, 2000));
}
