#pragma once

// What the effect editors' tests share: each built-in processor with the editor its class
// registered, and lookups of an editor's children by parameter index, component ID or name.

#include "core/MySharedData.h"
#include "gui_kit/EffectEditorRegistry.h"
#include "core/processor/InternalPlugin.h"
#include "gui_kit/controls/QM_Slider.h"
#include "support/GuiKitTestSupport.h"
#include "support/TestHelpers.h"

#include <functional>
#include <memory>

namespace fervor::test
{
/** A processor and the component its registered editor made (the editor goes first). */
struct EditorRig
{
    std::unique_ptr<InternalPlugin> processor;
    std::unique_ptr<juce::Component> editor;

    EditorRig() = default;
    EditorRig (EditorRig&&) = default;
    EditorRig& operator= (EditorRig&&) = default;
    ~EditorRig() { editor.reset(); processor.reset(); }
};

template <typename Processor>
EditorRig makeRig()
{
    EditorRig rig;
    rig.processor = std::make_unique<Processor>();
    rig.processor->loadDefaultPreset = false;
    rig.editor.reset (EffectEditorRegistry::make (*rig.processor));
    return rig;
}

/** The direct child that shows a key: "p<i>" is the slider of the processor's parameter i, any
    other key a child whose component ID or name it is. Null when there is none. */
inline juce::Component* findChild (juce::Component& editor, InternalPlugin& processor, const juce::String& key)
{
    if (key.startsWith ("p") && key.substring (1).containsOnly ("0123456789"))
    {
        auto* param = processor.getParam (key.substring (1).getIntValue());

        for (auto* child : editor.getChildren())
            if (auto* slider = dynamic_cast<QM_Slider*> (child))
                if (param != nullptr && slider->getParam() == param)
                    return slider;

        return nullptr;
    }

    for (auto* child : editor.getChildren())
        if (child->getComponentID() == key || child->getName() == key)
            return child;

    return nullptr;
}

/** Shared set-up of the editor tests: the style sheet as look and feel, the shared data alive. */
class EffectEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shared = getSharedData();
        defaultStyleSheet();
    }

    std::shared_ptr<MySharedData> shared;
};
} // namespace fervor::test
