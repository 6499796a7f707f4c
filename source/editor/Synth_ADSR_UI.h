#pragma once

#include "editor/ADSR_GenGraph.h"

class FervorSynthAP;

/** The synth editor's envelope graph: always shows the envelope of the voice that started last
    (the volume envelope or the filter envelope) and writes every drag into the synth's own
    parameters, from where the synth hands the values to every voice. */
class Synth_ADSR_UI : public ADSR_GenGraph,
                      public juce::Value::Listener
{
public:
    enum Envelope
    {
        volumeEnvelope = 0,
        filterEnvelope = 1
    };

    Synth_ADSR_UI (FervorSynthAP& synth, int envelopeIndex);
    ~Synth_ADSR_UI() override;

    /** The synth parameter indices of Attack Slope, Decay Slope, Sustain and Release Slope. */
    static std::array<int, 4> synthParameterIndices (int envelopeIndex) noexcept;

    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void valueChanged (juce::Value&) override    { repaint(); }

private:
    /** Binds the envelope of the voice that started last (voice 0 when none has). */
    void bindActiveVoice();

    FervorSynthAP& synth;
    const int envelope;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Synth_ADSR_UI)
};
