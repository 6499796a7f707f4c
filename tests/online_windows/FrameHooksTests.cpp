// The editor frame's "My Account" and "Get Updates" open these windows: start-up installs them.

#include "online_windows/OnlineWindowsTestSupport.h"
#include "core/InternalPluginTestProcessor.h"
#include "editor/FramePanels.h"
#include "online/windows/AccountUI.h"
#include "online/windows/AutoUpdaterUI.h"

namespace
{
using namespace fervor::test;

// Adds nothing to the base fixture and serves to group the test under its own name.
class FrameHooks : public OnlineWindowTest {};

TEST_F (FrameHooks, TheFrameOpensTheAccountAndUpdaterWindows)
{
    // Both hooks must be filled before they are called below, so the test stops here if one is
    // empty.
    ASSERT_TRUE (FramePanels::accountWindow);
    ASSERT_TRUE (FramePanels::updaterWindow);

    InternalPluginTestProcessor processor;
    // The caller owns the window a hook returns. Declared after the processor, it is destroyed
    // first and never outlives it.
    std::unique_ptr<juce::Component> account (FramePanels::accountWindow (processor));
    auto* window = dynamic_cast<AccountUI*> (account.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getBounds().getWidth(), 640);
    EXPECT_EQ (window->getBounds().getHeight(), 422);

    std::unique_ptr<juce::Component> updater (FramePanels::updaterWindow());
    ASSERT_NE (dynamic_cast<AutoUpdaterUI*> (updater.get()), nullptr);
    EXPECT_EQ (updater->getWidth(), 500);
    // The width is fixed, but the height only has a lower limit.
    EXPECT_GE (updater->getHeight(), 550);
}
} // namespace
