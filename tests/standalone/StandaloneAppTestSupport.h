#pragma once

// The desktop program's application object run inside the test process: its devices come from the
// tests' own device type, added before anything asks for the platform's types.

#include "core/MySharedData.h"
#include "core/factory/UpperLayers.h"
#include "core/processor/InternalPlugin.h"
#include "gui_kit/ScreenAreas.h"
#include "standalone/QM_PluginStandaloneApp.h"
#include "standalone/QM_Plugin_Standalone_Window.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <dlfcn.h>

namespace fervor::test
{
/** The framework's application base expects the program's entry to have registered a maker. */
inline juce::JUCEApplicationBase* noApplicationMaker() { return nullptr; }

class StandaloneAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedCheck = MySharedData::runsAsStandaloneProgram;
        savedMaker = juce::JUCEApplicationBase::createInstance;

        if (! isDisplayAvailable())
            GTEST_SKIP() << "needs a display";

        // Mesa unloads its driver when the editor's last OpenGL context goes; what the driver
        // keeps for the process is then reported as a leak that no suppression can name.
        for (auto* driver : { "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so" })
            if (dlopen (driver, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL) != nullptr)
                break;

        installUpperLayers();
        juce::JUCEApplicationBase::createInstance = noApplicationMaker;
    }

    void TearDown() override
    {
        if (app != nullptr)
            quitApp();

        shared.reset();
        MySharedData::runsAsStandaloneProgram = savedCheck;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        juce::JUCEApplicationBase::createInstance = savedMaker;
        drainMessageQueue();
    }

    /** The shared data object with the test device type, then the program started on it. */
    QM_PluginStandaloneApp& startApp (bool devicesCallBack = false)
    {
        shared = getSharedData();
        auto type = std::make_unique<TestAudioDeviceType> (devicesCallBack);
        deviceType = type.get();
        deviceType->onOpen = [this] (double, int) { processorAtDeviceOpen = app != nullptr && app->getProcessor() != nullptr;
                                                    windowAtDeviceOpen = app != nullptr && app->getMainWindow() != nullptr; };
        shared->getDeviceManager().addAudioDeviceType (std::move (type));

        app = std::make_unique<QM_PluginStandaloneApp>();
        app->initialise ({});
        return *app;
    }

    /** Shut-down and destruction as the framework runs them. */
    void quitApp()
    {
        app->shutdown();
        app.reset();
    }

    juce::AudioDeviceManager& devices() { return shared->getDeviceManager(); }

    std::shared_ptr<MySharedData> shared;
    std::unique_ptr<QM_PluginStandaloneApp> app;
    TestAudioDeviceType* deviceType = nullptr;
    bool processorAtDeviceOpen = true, windowAtDeviceOpen = true;

private:
    MySharedData::ProcessCheck savedCheck = nullptr;
    juce::JUCEApplicationBase::CreateInstanceFunction savedMaker = nullptr;
};
} // namespace fervor::test
