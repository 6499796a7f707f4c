#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <typeindex>

class InternalPlugin;

/**
    The editor components of the processors live above the engine, which knows nothing of them.
    The editor layers register one maker per processor class once at start-up; the editor frame and
    the editors that embed another processor's view ask here for a new component built on a
    processor. Processors whose class has no maker offer no component.
*/
class EffectEditorRegistry
{
public:
    using Maker = std::function<juce::Component* (InternalPlugin&)>;

    /** Registers the maker of the editor of one processor class (replacing an earlier one). */
    template <typename Processor, typename EditorMaker>
    static void add (EditorMaker makeEditor)
    {
        add (typeid (Processor), [makeEditor] (InternalPlugin& p) -> juce::Component*
        {
            return makeEditor (static_cast<Processor&> (p));
        });
    }

    /** Registers an editor class whose constructor takes the processor. */
    template <typename Processor, typename Editor>
    static void add()
    {
        add<Processor> ([] (Processor& p) -> juce::Component* { return new Editor (p); });
    }

    static void add (std::type_index processorClass, Maker maker);

    /** A new component for the processor (owned by the caller), or null when its class has no
        registered maker. Message thread. */
    static juce::Component* make (InternalPlugin& processor);
};
