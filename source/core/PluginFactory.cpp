// The processor factory of every deliverable: the wrapper records which format it serves, then
// calls createPluginFilter for its one top-level processor.

#include "core/InternalPlugin.h"

namespace
{
/** The top-level processor the deliverables carry until the synth processor takes its place: an
    instrument with a stereo output that passes MIDI through and makes no sound of its own. */
class PlaceholderInstrument final : public InternalPlugin
{
public:
    PlaceholderInstrument()
        : InternalPlugin (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        registerParameters();
    }

    ~PlaceholderInstrument() override { shutDownThreads(); }

    const juce::String getName() const override { return "Fervor Synth"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto out = layouts.getMainOutputChannelSet();
        return layouts.getMainInputChannelSet().isDisabled() && (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono());
    }

    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }

    juce::Component* createEffectEditor() override
    {
        auto* component = new juce::Component ("Fervor Synth");
        component->setSize (500, 200);
        return component;
    }
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new PlaceholderInstrument();
    processor->setUpTopLevel();
    processor->registerParameters();
    return processor;
}
