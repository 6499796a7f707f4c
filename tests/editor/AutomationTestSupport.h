#pragma once

// What the automation editor's tests share: a processor with grouped parameters, a counter of
// change messages and a PNG writer for the rendered views.

#include "editor/EditorTestSupport.h"
#include "params/ParameterAutomator.h"
#include "support/Snapshots.h"

namespace fervor::test
{
/** The editor test processor plus three parameters in two groups: "Cutoff" and "Resonance" in
    "Filter", "Drive" in "Drive". */
class AutomationTestProcessor : public EditorTestProcessor
{
public:
    AutomationTestProcessor()
    {
        const auto first = getNumParams();
        addParam (new MidiParam ("Cutoff", { 20.0f, 20000.0f }));
        addParam (new MidiParam ("Resonance", { 0.0f, 1.0f }));
        addParam (new MidiParam ("Drive", { 0.0f, 10.0f }));
        addGroup (first, first + 1, "Filter");
        addGroup (first + 2, first + 2, "Drive");
        registerParameters();
    }

    ~AutomationTestProcessor() override
    {
        releaseJobs();
        shutDownThreads();
    }

    /** The index of the first parameter with the name (-1 when none). */
    int indexOf (const juce::String& name) const
    {
        for (int i = 0; i < getNumParams(); ++i)
            if (getParam (i)->getName (1024) == name)
                return i;
        return -1;
    }

    MidiParam& named (const juce::String& name) { return *getParam (indexOf (name)); }
};

/** Counts the change messages of one broadcaster. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

} // namespace fervor::test
