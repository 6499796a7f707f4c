#pragma once

// What the web client's tests share: a fixture with a fake web service as the base address and
// the shared user tree as the account, a counter of change messages, and a text form of value
// trees for comparing replies.

#include <gtest/gtest.h>

#include "core/MySharedData.h"
#include "online/API_Adaptor.h"
#include "core/SharedConstants.h"
#include "support/FakeWebService.h"
#include "support/ScopedHook.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <optional>

namespace fervor::test
{
/** A value tree as text: type, then "[name=value:type,...]" in property order, then
    "{child,...}" in child order. */
inline juce::String describeTree (const juce::ValueTree& tree)
{
    auto typeName = [] (const juce::var& v) -> juce::String
    {
        if (v.isVoid())   return "void";
        if (v.isBool())   return "bool";
        if (v.isInt())    return "int";
        if (v.isInt64())  return "int64";
        if (v.isDouble()) return "double";
        if (v.isString()) return "string";
        return "other";
    };

    juce::String text = tree.getType().toString();
    juce::StringArray properties, children;

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto& value = tree.getProperty (name);
        properties.add (name.toString() + "=" + value.toString() + ":" + typeName (value));
    }

    for (const auto& child : tree)
        children.add (describeTree (child));

    if (! properties.isEmpty())
        text << "[" << properties.joinIntoString (",") << "]";

    if (! children.isEmpty())
        text << "{" << children.joinIntoString (",") << "}";

    return text;
}

/** Counts the change messages of a broadcaster (message thread). */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b)   { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override                                              { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override        { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    std::atomic<int> count { 0 };
};

/** A web client test: the fake service is the base address, the shared user tree is the
    account (nobody signed in at the start), and every data folder starts empty. */
class WebClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        userDataFolder.deleteRecursively();
        shared = getSharedData();
        API_Adaptor::setAccountTree (shared->getUserTree());
        shared->clearUserData();
        setBaseAddress (server.baseAddress());
    }

    void TearDown() override
    {
        messageCapture.reset();
        setBaseAddress ({});
        shared->clearUserData();
        API_Adaptor::millisecondClock = clock;
    }

    /** From here to the end of the test, what the user's message window would show is kept in
        shownMessages() instead, starting empty. */
    void captureMessages()
    {
        messageCapture.emplace (messageWindowMaker, [] (const juce::String& text) { shownMessages().add (text); });
        shownMessages().clear();
    }

    static juce::StringArray& shownMessages()
    {
        static juce::StringArray messages;
        return messages;
    }

    void setBaseAddress (const juce::String& address)
    {
        shared->getSettings().setValue (SettingsKeys::apiBaseAddress, address);
    }

    void signIn (const juce::String& email)
    {
        shared->getUserTree().setProperty ("email", email, nullptr);
    }

    juce::String placeholder() const   { return shared->getPlaceholderAccountEmail(); }

    /** Runs the message loop until the service has seen that many requests. */
    bool waitForRequests (int count, int timeoutMs = 10000)
    {
        return pumpUntil ([&] { return server.numRequests() >= count; }, timeoutMs);
    }

    /** Runs the message loop until the client's queue is worked off and its worker has ended. */
    static bool waitUntilIdle (API_Adaptor& client, int timeoutMs = 10000)
    {
        return pumpUntil ([&] { return client.getNumQueuedJobs() == 0 && ! client.isThreadRunning(); }, timeoutMs)
            && drainMessageQueue();
    }

    FakeWebService server;
    std::shared_ptr<MySharedData> shared;
    const API_Adaptor::MillisecondClock clock = API_Adaptor::millisecondClock;
    std::optional<ScopedHook<void (const juce::String&)>> messageCapture;
};
} // namespace fervor::test
