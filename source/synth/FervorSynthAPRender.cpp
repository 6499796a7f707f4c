// The synth's per-block DSP: keyboard events, the voices in sub-blocks cut at events, the output
// chain (high-pass, analyser, filter LFO, effects chain), master volume and pan with per-block gain
// smoothing, meters, the soft clip and the scope feed. Nothing here allocates once prepared.

#include "synth/FervorSynthAP.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "core/dsp/BlockMath.h"

#include <cmath>

namespace
{
// Compared with the left and right RMS added together: 0.0004 and 0.0005 give 0.0009, which counts
// as silence.
constexpr float nearSilence = 0.001f;
constexpr float volumeFloorDb = -100.0f;
constexpr int scopeDecimation = 10;

// A buffer flagged as cleared is known to be zero, so its samples are not read.
float rmsOf (const juce::AudioBuffer<float>& buffer, int ch, int n) noexcept
{
    return buffer.hasBeenCleared() ? 0.0f : blockmath::rms (buffer.getReadPointer (ch), n);
}
} // namespace

void FervorSynthAP::prepare (double r, int b)
{
    setUpTopLevel();

    synthesiser->setCurrentPlaybackSampleRate (r);

    for (int n = 0; n < synthesiser->getNumVoices(); ++n)
        if (auto* voice = synthesiser->getSynthVoice (n))
            voice->prepare (r, b);

    // Dropping the remembered values makes the next updateParameters copy every synth value to the
    // freshly prepared voices, changed or not.
    forgetPushedValues();

    getEffectsHost()->prepare (r, b);
    filterLfo.prepareToPlay (r, b);
    analyser.prepareToPlay (r, b);
    outputCompressor.prepareToPlay (r, b);

    // A filter cannot be designed for a rate of zero, so until a real rate arrives the high-pass
    // keeps the coefficients it has.
    if (r > 0.0)
    {
        const auto coefficients = juce::IIRCoefficients::makeHighPass (r, 20.0, 1.0 / juce::MathConstants<double>::sqrt2);
        highPass.setCoefficients (coefficients);
    }

    keyboardState.reset();
}

void FervorSynthAP::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);

    if (effectsHost != nullptr)
        getEffectsHost()->setPlayHead (newPlayHead);

    filterLfo.setPlayHead (newPlayHead);
    analyser.setPlayHead (newPlayHead);
    outputCompressor.setPlayHead (newPlayHead);

    for (int n = 0; n < synthesiser->getNumVoices(); ++n)
    {
        // The lock is taken anew for each voice, so it is held only briefly at a time.
        const juce::ScopedLock sl (synthesiser->getVoicesLock());
        if (auto* voice = synthesiser->getSynthVoice (n))
            voice->filter.setPlayHead (newPlayHead);
    }
}

void FervorSynthAP::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Cleared before the early return, so a synth without voices or a mono buffer gives silence
    // instead of whatever the host left there.
    buffer.clear();
    const auto n = buffer.getNumSamples();

    if (synthesiser->getNumVoices() == 0 || buffer.getNumChannels() < 2)
        return;

    // Posted events join the block first, so keyboardState sees them too. The final true lets
    // keyboardState add its own pending key presses to midi before the voices render.
    synthesiser->getPostedMidi().moveTo (midi, 0);
    keyboardState.processNextMidiBuffer (midi, 0, n, true);

    // Must come before rendering, so that the voices use this block's automation settings.
    mirrorAutomators();

    synthesiser->renderNextBlock (buffer, midi, 0, n);

    buffer.setNotClear();
    highPass.process (buffer.getWritePointer (0), buffer.getWritePointer (1), n);

    outputCompressor.processBlock (buffer, midi);
    if (analyser.isEnabled())
        analyser.processBlock (buffer, midi);

    filterLfo.renderBlock (n);

    getEffectsHost()->process (buffer, midi);

    // Once the output has died away, parameters drop their modulation. This is measured before the
    // master stage, so a volume turned right down does not trigger it.
    if (rmsOf (buffer, 1, n) + rmsOf (buffer, 0, n) < nearSilence)
        for (int i = 0; i < getNumParams(); ++i)
            if (auto* p = getParam (i))
                p->endModulation (true);

    applyMasterStage (buffer, n);

    for (int ch = 0; ch < 2; ++ch)
    {
        buffer.setNotClear();
        softClip (buffer.getWritePointer (ch), n);
    }

    feedScope (buffer, n);

    midi.clear();
}

void FervorSynthAP::applyMasterStage (juce::AudioBuffer<float>& buffer, int n)
{
    auto* volume = getParam (volumeParam);
    const auto dB = volume->getPlainValue();
    // Decibels to linear gain: -20 dB gives 0.1 and 0 dB gives 1. At the floor or below the result
    // is exactly 0.
    auto g = dB > volumeFloorDb ? std::pow (10.0f, dB / 20.0f) : 0.0f;

    // Only the target becomes 0 while loading; masterGain still travels there through the
    // smoothing below.
    if (isLoading())
        g = 0.0f;

    auto* pan = getParam (panParam);
    const auto& panRange = pan->getNormalisableRange();
    const auto p = panRange.convertTo0to1 (panRange.snapToLegalValue (pan->getPlainValue()));
    const auto w = 2.0f * p;

    const auto r = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    const auto s = (float) (0.01 / ((double) n / r));
    const bool silent = buffer.hasBeenCleared();

    std::atomic<float>* rms[] = { &rmsLeft, &rmsRight };
    std::atomic<float>* peak[] = { &peakLeft, &peakRight };

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto x = ch == 0 ? 2.0f - w : w;
        // Pan law in decibels: x = 1 gives 0 dB, x = 0 gives +3 dB and x = 2 gives 3 - 24 = -21
        // dB.
        const auto channelDb = 3.0f - 3.0f * x * x * x;
        const auto target = channelDb > volumeFloorDb ? std::pow (10.0f, channelDb / 20.0f) * g : 0.0f;

        const auto e = masterGain[ch];
        auto next = std::abs (target - e) > s ? e + s * (target > e ? 1.0f : -1.0f) : target;
        // The pan law's boost can ask for more than 1 (+3 dB is about 1.41), but the applied gain
        // stops at 1.
        next = juce::jlimit (0.0f, 1.0f, next);

        if (! silent)
        {
            if (juce::approximatelyEqual (next, e))
                buffer.applyGain (ch, 0, n, e);
            else
                buffer.applyGainRamp (ch, 0, n, e, next);   // step (next - e) / n per sample
        }

        // Stored even when the block was silent, so the gain keeps moving and the next audible
        // block starts from an up-to-date value.
        masterGain[ch] = next;

        const bool hasChannel = ch < buffer.getNumChannels();
        // The meters read the block after gain and pan but before the soft clip.
        rms[ch]->store (silent || ! hasChannel || n == 0 ? 0.0f : rmsOf (buffer, ch, n));
        peak[ch]->store (silent || ! hasChannel ? 0.0f : buffer.getMagnitude (ch, 0, n));
    }
}

void FervorSynthAP::feedScope (const juce::AudioBuffer<float>& buffer, int n)
{
    const auto* samples = buffer.getReadPointer (0);

    // Every tenth sample, handed over in chunks rather than one at a time.
    constexpr int chunkSize = 64;
    float chunk[chunkSize];
    int count = 0;

    for (int j = 0; j < (n - scopeOffset) / scopeDecimation; ++j)
    {
        chunk[count++] = samples[scopeOffset + scopeDecimation * j];

        if (count == chunkSize)
        {
            scopeFifo.push (chunk, count);
            count = 0;
        }
    }

    // Pushes what did not fill a chunk. A block of 512 samples yields about 51 points, fewer than
    // 64, so all of them leave here.
    scopeFifo.push (chunk, count);

    scopeOffset = (scopeOffset + n) % scopeDecimation;
}
