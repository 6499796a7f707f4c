#pragma once

// What the online windows' tests share: the web client fixture (fake service as the base address,
// the shared user tree as the account) with the transient messages caught instead of shown.

#include "online/OnlineTestSupport.h"
#include "online/windows/AccountSession.h"
#include "support/GuiKitTestSupport.h"
#include "support/ImageChecks.h"
#include "support/Snapshots.h"

namespace fervor::test
{
class OnlineWindowTest : public WebClientTest
{
protected:
    void SetUp() override
    {
        WebClientTest::SetUp();
        defaultStyleSheet();
        captureMessages();
    }

    void TearDown() override
    {
        // Nothing a test started may still be talking to the service.
        EXPECT_TRUE (pumpUntil ([] { return AccountSession::getNumRunning() == 0; }, 30000));
        drainMessageQueue (2);
        WebClientTest::TearDown();
    }

    /** Waits until every background account request has delivered its result. */
    static bool waitForAccountRequests (int timeoutMs = 20000)
    {
        return pumpUntil ([] { return AccountSession::getNumRunning() == 0; }, timeoutMs) && drainMessageQueue (2);
    }

};
} // namespace fervor::test
