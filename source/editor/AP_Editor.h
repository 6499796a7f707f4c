#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The editor window content of every processor: it owns the processor's own component and shows
    it filling the window, at the component's own size to begin with. */
class AP_Editor : public juce::AudioProcessorEditor
{
public:
    /** Takes ownership of the inner component (which may be null). */
    AP_Editor (juce::Component* innerEditor, juce::AudioProcessor& processor);
    ~AP_Editor() override;

    juce::Component* getInnerEditor() const noexcept { return inner.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<juce::Component> inner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Editor)
};
