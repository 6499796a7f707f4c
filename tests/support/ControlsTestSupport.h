#pragma once

#include "support/BareProcessor.h"

// Helpers shared by the control and view tests: a StyleSheet as the default look and feel,
// synthetic mouse events, a minimal host processor that records notifications and gestures, and
// PNG snapshots of rendered components.

#include "gui_kit/StyleSheet.h"
#include "params/MidiParam.h"
#include "support/Snapshots.h"
#include "support/TestHelpers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace fervor::test
{
/** Makes a StyleSheet the default look and feel and keeps MIDI-learn notices off the desktop. */
inline StyleSheet& ensureStyleSheet()
{
    MidiLearner::noticeShower.install ([] (const juce::String&) {});

    if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        return *sheet;
    auto* sheet = new StyleSheet();
    juce::LookAndFeel::setDefaultLookAndFeel (sheet);
    return *sheet;
}

inline juce::MouseEvent makeMouseEvent (juce::Component& c, juce::Point<float> position,
                                        juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                        std::optional<juce::Point<float>> downPosition = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now,
                             downPosition.value_or (position), now, clicks, downPosition.has_value());
}

inline juce::ModifierKeys leftButton (int extra = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}

/** A processor that hosts parameters and records what reaches the host. */
class RecordingHost : public BareProcessor,
                      private juce::AudioProcessorListener
{
public:
    RecordingHost() : BareProcessor (BusesProperties()) { addListener (this); }
    ~RecordingHost() override { removeListener (this); }

    MidiParam& add (const juce::String& name)
    {
        auto* p = new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
        addParameter (p);
        p->markRegisteredWithProcessor();
        return *p;
    }

    juce::Array<float> values;
    int gestureBegins = 0, gestureEnds = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float v) override { values.add (v); }
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }
};

/** Renders the component into build/<name>/snapshots/<file>.png and returns the image. */
inline juce::Image saveSnapshot (juce::Component& c, const juce::String& fileName)
{
    auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 2.0f);
    fervor::test::savePng (image, fileName);
    return image;
}

/** A parent that holds a component at a size on a plain panel, so colour shifting has a parent. */
struct TestPanel : public juce::Component
{
    explicit TestPanel (juce::Component& child, int w, int h, int margin = 10)
    {
        setSize (w + 2 * margin, h + 2 * margin);
        addAndMakeVisible (child);
        child.setBounds (margin, margin, w, h);
    }

    void paint (juce::Graphics& g) override { g.fillAll (findColour (10001)); }
};
} // namespace fervor::test
