#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class InternalPlugin;
class MySharedData;

/** The desktop program's main window: the processor's editor in a resizable document window
    titled with the processor's name, with a 15-pixel title bar. The window follows the editor's
    size; closing it quits the program. */
class QM_Plugin_Standalone_Window : public juce::DocumentWindow
{
public:
    explicit QM_Plugin_Standalone_Window (InternalPlugin& processor);
    ~QM_Plugin_Standalone_Window() override;

    juce::AudioProcessorEditor* getEditor() const noexcept   { return editor.get(); }

    void closeButtonPressed() override;
    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::shared_ptr<MySharedData> shared;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QM_Plugin_Standalone_Window)
};
