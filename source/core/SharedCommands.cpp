/*
 * Wires the shared menu commands to hooks that other layers install: registration asks this target
 * for its ids and menu texts, and a later invocation comes back through perform, which calls the
 * matching hook.
 */
#include "core/SharedCommands.h"

#include "core/MySharedData.h"

SharedCommands::SharedCommands (MySharedData& owner)
    : shared (owner)
{
    commandManager.registerAllCommandsForTarget (this);
    commandManager.setFirstCommandTarget (this);
}

SharedCommands::~SharedCommands()
{
    // The manager is a member and outlives this body, so it must let go of the target that is
    // being destroyed.
    commandManager.setFirstCommandTarget (nullptr);
}

void SharedCommands::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (MySharedData::managePluginsCommand);
    commands.add (MySharedData::downloadPluginsCommand);
}

void SharedCommands::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    switch (commandID)
    {
        case MySharedData::managePluginsCommand:
            result.setInfo ("Manage Plugins", "Manage the plugin list", "General", 0);
            break;

        case MySharedData::downloadPluginsCommand:
            result.setInfo ("Download Plugins", {}, "General", 0);
            break;

        default:
            break;
    }
}

bool SharedCommands::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case MySharedData::managePluginsCommand:
            // With an empty hook the command does nothing, yet it still counts as handled, so the
            // search for a target ends here.
            if (MySharedData::pluginListWindowOpener)
                MySharedData::pluginListWindowOpener();
            return true;

        case MySharedData::downloadPluginsCommand:
            if (MySharedData::webPageLauncher)
                MySharedData::webPageLauncher (shared.getProductsPageAddress());
            return true;

        default:
            return false;
    }
}

