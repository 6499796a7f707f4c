/*
 * Filters a stereo block in place through a bank of equaliser bands and keeps a drawable magnitude
 * curve in step with it. Gains pass from the parameters straight to the bank, while a changed Q
 * makes a round trip: updateParameters raises a request, the notifier callback builds the design
 * and offers it, and a later updateParameters installs it. Replaced designs travel back through
 * the handover to be collected by that callback. prepare has to run first, since process leaves
 * the audio untouched while there is no design.
 */
#include "effects/GraphicEQProcessor.h"

#include "effects/EffectParameters.h"

#include <cmath>

namespace
{
const EffectParameterRow qRow { "Q", 0.1f, 20.0f, nullptr, 5.0f, 4.3189f, EffectParameterRow::unset, 0.417712867f };

MidiParam* makeBandGain (int band)
{
    // The cast drops the fraction, so a band at 25.9 Hz is labelled 25.
    const auto hz = juce::String ((int) GraphicEQProcessor::bandFrequency (band));
    const auto name = juce::String (band) + "Band " + hz;
    auto* p = makeEffectParameter ({ name.toRawUTF8(), -100.0f, 20.0f, "dB", 0.0f, 0.0f });

    p->setDefaultValue (0.0f, false);
    p->setIdentifier ("test" + juce::String (band));
    p->setDisplayName ("Freq " + hz);
    return p;
}
} // namespace

GraphicEQProcessor::GraphicEQProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    analyser.loadDefaultPreset = false;
    typeId = 39;

    // The order of the addParam calls must match ParamIndex, because parameters are looked up by
    // position: band 3 is found at firstBandIndex + 3 = 5.
    auto* mix = addParam (new MidiParam (mixParam));
    mix->setDefaultValue (1.0f, true);
    mix->setNormalisedValue (1.0f, true, 0.0);

    addParam (makeEffectParameter (qRow));

    for (int k = 0; k < bandCount; ++k)
        addParam (makeBandGain (k));

    requests = std::make_unique<DesignRequests> (*this);

    loadDefaultPreset = false;
    registerParameters();
}

GraphicEQProcessor::~GraphicEQProcessor()
{
    // The notifier client unregisters while the handover and atomics its callback uses still
    // exist.
    shutDownThreads();
    requests.reset();
}

void GraphicEQProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    analyser.setPlayHead (newPlayHead);
}

//==============================================================================
double GraphicEQProcessor::currentQ() const noexcept
{
    // NaN would slip through the limiter and compare unequal to any requested Q, raising a rebuild
    // on each block, so non-finite values become 0.01.
    const auto* p = getParam (qIndex);
    const auto q = p != nullptr && p->getValueObject() != nullptr ? (double) p->getPlainValue() : 0.01;
    return std::isfinite (q) ? juce::jlimit (0.01, 20.0, q) : 0.01;
}

void GraphicEQProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    preparedRate.store (sampleRate);

    // Nothing runs through the processor now: the design for the new rate is built right here.
    handover.withdraw();
    handover.collect();
    const auto q = currentQ();
    design = std::make_unique<Dsp::GraphicEqDesign> (sampleRate, q);
    // Storing the same Q here keeps the updateParameters call below from requesting a second
    // design.
    requestedQ.store (q);
    appliedQ.store (design->getQ());

    bank.prepare (sampleRate, blockSize, gainRampSeconds);
    bank.setDesign (design.get());
    updateParameters();
    // The targets must be set before the ramps are skipped, so that playback and the curve begin
    // at the parameter gains.
    bank.skipRamps();
    computeResponseCurve();

    analyserMidi.ensureSize (2048);
    analyser.prepareToPlay (sampleRate, blockSize);
}

void GraphicEQProcessor::rebuildDesign()
{
    const auto rate = preparedRate.load();

    if (rate > 0.0)
        handover.offer (std::make_unique<Dsp::GraphicEqDesign> (rate, requestedQ.load()));
}

void GraphicEQProcessor::DesignRequests::deliverPendingNotifications (juce::uint32 flags)
{
    // Runs whatever the flags are, so collectRequest needs no branch of its own.
    owner.handover.collect();

    if ((flags & rebuildRequest) != 0)
        owner.rebuildDesign();
}

void GraphicEQProcessor::installWaitingDesign() noexcept
{
    auto* next = handover.take();

    if (next == nullptr)
        return;

    // A design made for an earlier rate is not used.
    if (design == nullptr || next->getSampleRate() != design->getSampleRate())
    {
        handover.giveBack (next);
    }
    else
    {
        // Releasing the old design first leaves the pointer empty, so the reset below deletes
        // nothing on the audio thread.
        handover.giveBack (design.release());
        design.reset (next);
        bank.setDesign (next);
        appliedQ.store (next->getQ());
        computeResponseCurve();
    }

    // A design that was on its way while the processor was prepared again may carry an older Q.
    const auto wrongQ = design != nullptr && design->getQ() != requestedQ.load();
    requests->requestDelivery (wrongQ ? (collectRequest | rebuildRequest) : collectRequest);
}

void GraphicEQProcessor::updateParameters()
{
    installWaitingDesign();

    const auto q = currentQ();

    // Compared with the last requested Q, not the applied one, so a design still being built is
    // not requested again.
    if (q != requestedQ.load())
    {
        // Stored before the request, as rebuildDesign reads the Q from here.
        requestedQ.store (q);
        requests->requestDelivery (rebuildRequest);
    }

    for (int k = 0; k < bandCount; ++k)
        if (auto* p = getParam (firstBandIndex + k))
            bank.setTargetGain (k, decibelParameterGain (*p));
}

void GraphicEQProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    if (n == 0 || channels == 0 || design == nullptr)
        return;

    bank.process (buffer.getArrayOfWritePointers(), channels, n);

    // Gains differ from the curve's snapshot while a ramp moves; with settled gains the curve is
    // left alone.
    if (bank.getCurrentGains() != curveGains)
        computeResponseCurve();

    // A view on the block: refers to the buffer's memory, allocates nothing.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, n);
    analyser.processBlock (view, analyserMidi);
    analyserMidi.clear();
}

void GraphicEQProcessor::computeResponseCurve() noexcept
{
    curveGains = bank.getCurrentGains();

    for (int p = 0; p < numCurvePoints; ++p)
        responseCurve[(size_t) p].store (design != nullptr ? (float) design->curveMagnitude (curveGains, p) : 0.0f,
                                         std::memory_order_relaxed);
}
