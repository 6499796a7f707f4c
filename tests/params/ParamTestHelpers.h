#pragma once

#include "support/BareProcessor.h"

#include "params/MidiParam.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace fervor::test
{
/** The smallest processor that registers parameters with the host side (giving them host indices). */
struct HostProcessor : BareProcessor
{
    /** Registers the parameter (the processor owns it from now on) and returns it. */
    MidiParam* add (MidiParam* p) { addParameter (p); p->markRegisteredWithProcessor(); return p; }
};

/** Records what the host side hears: value changes and gestures, with the time they came. */
struct HostRecorder : juce::AudioProcessorListener
{
    struct Event
    {
        enum Kind { valueChange, gestureBegin, gestureEnd } kind;
        int index;
        float value;
        juce::uint32 timeMs;
    };

    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float v) override
    {
        events.push_back ({ Event::valueChange, index, v, juce::Time::getMillisecondCounter() });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Event::gestureBegin, index, 0.0f, juce::Time::getMillisecondCounter() });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Event::gestureEnd, index, 0.0f, juce::Time::getMillisecondCounter() });
    }

    int count (Event::Kind kind, int index = -1) const
    {
        int n = 0;
        for (const auto& e : events)
            n += (e.kind == kind && (index < 0 || e.index == index)) ? 1 : 0;
        return n;
    }

    const Event* last (Event::Kind kind) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }

    juce::AudioProcessor& processor;
    std::vector<Event> events;
};

inline juce::MidiBuffer midiBuffer (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer b;
    int pos = 0;
    for (const auto& m : messages)
        b.addEvent (m, pos++);
    return b;
}
} // namespace fervor::test
