#pragma once

#include "core/MySharedData.h"
#include "effects/EffectTable.h"
#include "synth/FervorSynthAP.h"

#include <cmath>
#include <memory>
#include <vector>

namespace fervor::test::engine
{
/** A processor of the engine as a host holds one: the synth or a built-in effect, made by name,
    prepared at a rate, fed blocks through its audio callback. Needs no message loop. */
class Processor
{
public:
    static constexpr int blockSize = 512;

    /** "Fervor Synth" or the name of a built-in effect; null for an unknown name. */
    static std::unique_ptr<Processor> make (const juce::String& name, double sampleRate)
    {
        std::unique_ptr<InternalPlugin> p;

        if (name == "Fervor Synth")
        {
            auto synth = std::make_unique<FervorSynthAP>();
            synth->loadDefaultPreset = false;
            p = std::move (synth);
        }
        else
        {
            for (const auto* entry = EffectTable::begin(); entry != EffectTable::end(); ++entry)
                if (name == entry->name)
                    p = entry->make();

            if (p == nullptr)
                return {};

            p->registerParameters();
        }

        return std::unique_ptr<Processor> (new Processor (std::move (p), sampleRate));
    }

    InternalPlugin& get() noexcept { return *processor; }
    FervorSynthAP* synth() noexcept { return dynamic_cast<FervorSynthAP*> (processor.get()); }
    double getSampleRate() const noexcept { return rate; }

    /** Runs one block through the audio callback, as a host's audio thread does. */
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->processBlock (buffer, midi);
    }

    /** Renders numBlocks blocks of the input (silence when none), with the events at the start of
        the first block; returns the output, channel by channel. */
    juce::AudioBuffer<float> render (int numBlocks, const juce::MidiBuffer& events = {},
                                     const juce::AudioBuffer<float>* input = nullptr)
    {
        const auto channels = juce::jmax (2, processor->getTotalNumOutputChannels(), processor->getTotalNumInputChannels());
        juce::AudioBuffer<float> out (2, numBlocks * blockSize);
        juce::AudioBuffer<float> block (channels, blockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            block.clear();

            if (input != nullptr)
                for (int ch = 0; ch < juce::jmin (channels, input->getNumChannels()); ++ch)
                    block.copyFrom (ch, 0, *input, ch, b * blockSize, blockSize);

            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvents (events, 0, -1, 0);

            process (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, b * blockSize, block, juce::jmin (ch, block.getNumChannels() - 1), 0, blockSize);
        }

        return out;
    }

    void renderSilence (int numBlocks) { render (numBlocks); }

    ~Processor()
    {
        processor->releaseResources();
        processor.reset();
    }

private:
    Processor (std::unique_ptr<InternalPlugin> p, double sampleRate)
        : shared (getSharedData()), processor (std::move (p)), rate (sampleRate)
    {
        processor->setPlayHead (&shared->getPlayHead());
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        // A new processor sets its first state on its state thread and renders silence until then:
        // the measurements start once it has (polled: no message loop runs here).
        for (int waited = 0; processor->isBusy() && waited < 10000; ++waited)
            juce::Thread::sleep (1);
    }

    std::shared_ptr<MySharedData> shared;
    std::unique_ptr<InternalPlugin> processor;
    double rate;
};
} // namespace fervor::test::engine
