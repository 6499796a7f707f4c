#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MySharedData;

/** The commands every window of a process shares ("Manage Plugins", "Download Plugins"): their
    command manager and the target it reaches first. Owned by the shared object; the menus of the
    views above add its commands. Message thread. */
class SharedCommands : public juce::ApplicationCommandTarget
{
public:
    explicit SharedCommands (MySharedData& owner);
    ~SharedCommands() override;

    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

private:
    MySharedData& shared;
    juce::ApplicationCommandManager commandManager;

    JUCE_DECLARE_NON_COPYABLE (SharedCommands)
};
