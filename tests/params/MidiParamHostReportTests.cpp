// What the host hears of parameter values around its own writes and state loads: a report never
// carries a value that a later state load replaced, whichever thread the host uses.

#include "ParamTestHelpers.h"
#include "support/ProcessorWaits.h"

#include "params/MidiParam.h"
#include "params/ParameterNotifier.h"

#include <gtest/gtest.h>

using fervor::test::HostProcessor;
using fervor::test::HostRecorder;
using fervor::test::deliverParameterNotifications;
using Event = HostRecorder::Event;

namespace
{
struct HostReports : ::testing::Test
{
    HostProcessor host;
    MidiParam* p = host.add (new MidiParam ("Drive", { 0.0f, 1.0f }));
    HostRecorder recorder { host };

    /** A saved state that holds the given value. */
    juce::ValueTree stateWith (float value)
    {
        const auto before = p->getValue();
        p->setNormalisedValue (value, false, 0.0);
        juce::ValueTree state ("state");
        p->saveState (state);
        p->setNormalisedValue (before, false, 0.0);
        return state;
    }

    int reports() const { return recorder.count (Event::valueChange, p->getParameterIndex()); }
};
} // namespace

TEST_F (HostReports, HostWriteDropsAReportStillPending)
{
    p->setNormalisedValue (0.2f, true, 0.0);   // a change of our own: a report is pending
    p->setValue (0.7f);                        // the host writes before it goes out

    deliverParameterNotifications();
    EXPECT_EQ (reports(), 0);
    EXPECT_FLOAT_EQ (p->getValue(), 0.7f);
}

TEST_F (HostReports, ReportsWaitWhileAStateLoadHoldsThem)
{
    const juce::SharedResourcePointer<ParameterNotifier> notifier;
    p->setNormalisedValue (0.4f, true, 0.0);

    {
        const ParameterNotifier::DeliveryHold hold (*notifier);
        deliverParameterNotifications();
        EXPECT_EQ (reports(), 0);
    }

    deliverParameterNotifications();
    ASSERT_EQ (reports(), 1);
    EXPECT_FLOAT_EQ (recorder.last (Event::valueChange)->value, 0.4f);
}

TEST_F (HostReports, HostHandingBackAReportMadeBeforeALoadIsNotAnEdit)
{
    const auto saved = stateWith (0.75f);

    p->setNormalisedValue (0.25f, true, 0.0);
    deliverParameterNotifications();   // the host is told 0.25 ...
    ASSERT_EQ (reports(), 1);

    p->loadState (saved);              // ... a load sets 0.75 ...
    p->setValue (0.25f);               // ... and the host's queue hands the old report back
    EXPECT_FLOAT_EQ (p->getValue(), 0.75f);

    deliverParameterNotifications();   // the host hears of the loaded value instead
    EXPECT_FLOAT_EQ (recorder.last (Event::valueChange)->value, 0.75f);

    p->setValue (0.25f);               // a write after that is the host's own edit again
    EXPECT_FLOAT_EQ (p->getValue(), 0.25f);
}

TEST_F (HostReports, OtherHostValuesAfterALoadAreEdits)
{
    const auto saved = stateWith (0.75f);

    p->setNormalisedValue (0.25f, true, 0.0);
    deliverParameterNotifications();
    p->loadState (saved);

    p->setValue (0.5f);
    EXPECT_FLOAT_EQ (p->getValue(), 0.5f);
}
