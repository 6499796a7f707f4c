#pragma once

// What the preset browser's tests share: the web client fixture (the fake service as the base
// address, the shared user tree as the account), the program's look and feel, and the transient
// messages caught instead of shown.

#include "online/OnlineTestSupport.h"
#include "support/ControlsTestSupport.h"
#include "support/GuiKitTestSupport.h"
#include "support/ImageChecks.h"
#include "support/Snapshots.h"

namespace fervor::test
{
class BrowserTest : public WebClientTest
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
        server.releaseStalls();
        drainMessageQueue (2);
        WebClientTest::TearDown();
    }

    void signInAs (const juce::String& email, int userId)
    {
        signIn (email);
        shared->getUserTree().setProperty ("id", userId, nullptr);
    }

    void makeContentEditor (const juce::String& email)
    {
        shared->getSettings().setValue (SettingsKeys::contentEditorAccounts, email);
        signInAs (email, 7);
    }

public:

    /** A row of the given properties, in order. */
    static juce::ValueTree makeRow (std::initializer_list<std::pair<const char*, juce::var>> properties,
                                    const char* type = "Preset")
    {
        juce::ValueTree row (type);

        for (const auto& [name, value] : properties)
            row.setProperty (name, value, nullptr);

        return row;
    }

protected:
};
} // namespace fervor::test
