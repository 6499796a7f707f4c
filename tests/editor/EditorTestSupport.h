#pragma once

// What the editor frame's tests share: a processor whose own component has a chosen size, a
// fixture that forgets remembered sizes and restores the display scale and colour scheme, and a
// screenshot of a screen area as the X server shows it.

#include "core/InternalPluginTestProcessor.h"
#include "core/MySharedData.h"
#include "editor/AP_Editor.h"
#include "support/GuiKitTestSupport.h"
#include "support/ScreenGrab.h"
#include "gui_kit/ScreenAreas.h"
#include "support/TestHelpers.h"


namespace fervor::test
{
/** An effect (or, without inputs, an instrument) whose own component is innerWidth x innerHeight. */
class EditorTestProcessor : public InternalPluginTestProcessor
{
public:
    explicit EditorTestProcessor (const juce::String& name = "Editor Test", int width = 1078, int height = 715,
                                  const BusesProperties& buses = stereoEffect())
        : InternalPluginTestProcessor (buses, name), innerWidth (width), innerHeight (height)
    {
        EffectEditorRegistry::add<EditorTestProcessor> ([] (EditorTestProcessor& p) { return p.makeInner(); });
    }

    /** The processor's own component: one button at (100, 100). */
    struct Inner : juce::Component
    {
        Inner()
        {
            setName ("inner");
            addAndMakeVisible (button);
            button.setBounds (100, 100, 80, 30);
        }

        juce::TextButton button { "inner button" };
    };

    juce::Component* makeInner()
    {
        auto* c = new Inner();
        c->setSize (innerWidth, innerHeight);
        innerButton = &c->button;
        return c;
    }

    ~EditorTestProcessor() override = default;

    int innerWidth, innerHeight;
    juce::TextButton* innerButton = nullptr;   // owned by the last inner component
};

/** A processor of a given wrapper type: the framework reads the type while constructing. */
template <typename Processor, typename... Args>
std::unique_ptr<Processor> makeWithWrapperType (juce::AudioProcessor::WrapperType type, Args&&... args)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<Processor> (std::forward<Args> (args)...);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

inline juce::Displays::Display displayOf (juce::Rectangle<int> area)
{
    juce::Displays::Display d {};
    d.isMain = true;
    d.totalArea = area;
    d.userArea = area;
    d.scale = 1.0;
    d.dpi = 96.0;
    return d;
}

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shared = getSharedData();   // (it may make a new look and feel the default)
        sheet = &defaultStyleSheet();
        savedSeed = sheet->seedColour;
        savedSaturation = sheet->saturation;
        savedContrast = sheet->accentSaturation;

        for (auto* name : { "Editor Test", "Top Editor", "Instrument" })
            shared->setWindowSize (name, {});

        shared->getProductTree().removeAllProperties (nullptr);
    }

    void TearDown() override
    {
        const juce::MessageManagerLock lock;
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        sheet->setColourScheme (savedSeed, savedSaturation, savedContrast);
        sheet->updateStandardColours();
        shared->debugMode = false;
    }

    StyleSheet* sheet = nullptr;
    juce::Colour savedSeed;
    float savedSaturation = 0.0f, savedContrast = 0.0f;
    std::shared_ptr<MySharedData> shared;
};

} // namespace fervor::test
