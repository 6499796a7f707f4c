/*
 * Moves account replies into the shared user tree and clears them out again. copyReply passes on a
 * reply stripped of its passwords and records the types of its children in a property of the tree.
 * signOut reads that record to know which children to remove, then drops the properties that do
 * not belong to the machine.
 */
#include "online/windows/AccountSession.h"

#include "core/MySharedData.h"

namespace
{
const juce::Identifier accountChildrenKey ("accountChildren");

/** Properties of the user tree that belong to this machine, not to the account. */
bool isLocalProperty (const juce::Identifier& name)
{
    return name == juce::Identifier ("directory");
}

void removePasswords (juce::ValueTree tree)
{
    tree.removeProperty ("password", nullptr);

    for (auto child : tree)
        removePasswords (child);
}
} // namespace

std::atomic<int> AccountSession::detail::numRunning { 0 };

int AccountSession::getNumRunning() noexcept
{
    return detail::numRunning.load();
}

juce::ValueTree AccountSession::withoutPassword (const juce::ValueTree& reply)
{
    // A ValueTree is a handle to shared nodes, so without the deep copy the passwords would vanish
    // from the caller's reply too.
    auto copy = reply.createCopy();
    removePasswords (copy);
    return copy;
}

bool AccountSession::isAccountReply (const juce::ValueTree& reply)
{
    return reply.isValid() && ! reply.hasProperty ("error_message") && reply.hasProperty ("id")
        && reply.getProperty ("id").toString().trim().isNotEmpty();
}

void AccountSession::copyReply (MySharedData& shared, const juce::ValueTree& reply)
{
    if (! reply.isValid())
        return;

    const auto clean = withoutPassword (reply);
    shared.setUserProperties (clean);

    auto user = shared.getUserTree();
    juce::StringArray children;
    children.addTokens (user.getProperty (accountChildrenKey).toString(), ",", {});

    // Types from earlier replies stay listed: "a,b" followed by a reply with children b and c
    // gives "a,b,c".
    for (const auto& child : clean)
        children.addIfNotAlreadyThere (child.getType().toString());

    children.removeEmptyStrings();

    if (! children.isEmpty())
        user.setProperty (accountChildrenKey, children.joinIntoString (","), nullptr);
}

void AccountSession::signOut (MySharedData& shared)
{
    auto user = shared.getUserTree();

    // Read before the property loop below, which removes this list as well.
    juce::StringArray children;
    children.addTokens (user.getProperty (accountChildrenKey).toString(), ",", {});

    for (const auto& type : children)
        if (type.isNotEmpty())
            for (auto child = user.getChildWithName (type); child.isValid(); child = user.getChildWithName (type))
                user.removeChild (child, nullptr);

    for (int i = user.getNumProperties(); --i >= 0;)
    {
        const auto name = user.getPropertyName (i);

        if (! isLocalProperty (name))
            user.removeProperty (name, nullptr);
    }
}
