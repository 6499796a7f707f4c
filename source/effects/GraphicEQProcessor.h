#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/FFTProcessor.h"
#include "effects/dsp/DesignHandover.h"
#include "effects/dsp/GraphicEqDesign.h"
#include "params/ParameterNotifier.h"

#include <array>
#include <atomic>
#include <memory>

/**
    The graphic equaliser ("Graphic Equalizer", type id 39): 31 bands at equal mel steps from
    20 Hz, each with a gain from -100 to +20 dB, and one "Q" that sets how sharp every band is.
    Each band is a band-pass at its frequency whose output, weighted by the band's distance from
    the median band gain, is added to the input weighted by that median (see
    Dsp::GraphicEqDesign): with every band at 0 dB the output is the input, with every band at
    -100 dB it is silence, and a band at -100 dB among others at 0 dB cancels its centre
    frequency. Gain changes ramp linearly over 10 ms.

    Threads: the band gains are read from their parameters at the start of every block on the
    audio thread. A new "Q" seen there asks the message thread (through the parameter notifier,
    without a lock or an allocation) for a new design; the design is built there and handed to
    the audio thread, which swaps it in lock-free at the start of a block. prepare builds the
    design for its rate directly. The response curve is written on the audio thread from the
    design and gains in use, and read by the editor; its points are atomics.
*/
class GraphicEQProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixIndex = 0,
        qIndex,
        firstBandIndex
    };

    static constexpr int bandCount = Dsp::GraphicEqDesign::numBands;
    static constexpr int numCurvePoints = Dsp::GraphicEqDesign::numCurvePoints;
    static constexpr double gainRampSeconds = 0.01;

    GraphicEQProcessor();
    ~GraphicEQProcessor() override;

    const juce::String getName() const override { return "Graphic Equalizer"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** The magnitude (linear) of the equaliser at response point p, for the design and gains in
        use at the end of the last block. */
    float getResponsePoint (int point) const noexcept { return responseCurve[(size_t) point].load (std::memory_order_relaxed); }
    static double responsePointFrequency (int point) noexcept { return Dsp::GraphicEqDesign::curvePointFrequency (point); }

    /** The centre frequency of band k. */
    static double bandFrequency (int band) noexcept { return Dsp::GraphicEqDesign::bandFrequency (band); }

    /** The Q of the design in use; 0 before the first prepare. */
    double getAppliedQ() const noexcept { return appliedQ.load(); }

    FFTProcessor analyser;

private:
    /** Delivers the audio thread's requests on the message thread. */
    struct DesignRequests : public ParameterNotifier::Client
    {
        explicit DesignRequests (GraphicEQProcessor& p) : owner (p) { notifier->add (*this); }
        ~DesignRequests() override { notifier->remove (*this); }
        void deliverPendingNotifications (juce::uint32 flags) override;

        GraphicEQProcessor& owner;
        juce::SharedResourcePointer<ParameterNotifier> notifier;
    };

    enum RequestFlags : juce::uint32
    {
        rebuildRequest = 1,
        collectRequest = 2
    };

    double currentQ() const noexcept;
    void rebuildDesign();
    void installWaitingDesign() noexcept;
    void computeResponseCurve() noexcept;

    Dsp::GraphicEqBank bank;
    std::unique_ptr<Dsp::GraphicEqDesign> design;   // audio thread once prepared
    Dsp::DesignHandover<Dsp::GraphicEqDesign> handover;
    std::atomic<double> preparedRate { 0.0 }, requestedQ { 0.0 }, appliedQ { 0.0 };
    Dsp::GraphicEqDesign::Gains curveGains {};
    std::array<std::atomic<float>, numCurvePoints> responseCurve {};
    juce::MidiBuffer analyserMidi;
    std::unique_ptr<DesignRequests> requests;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQProcessor)
};
