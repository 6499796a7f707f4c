// The audio road every processor runs around its own DSP: denormals, levels, per-block MIDI and
// parameter work, silence while the state thread works, the broken-sample guard, the dry/wet output
// stage and the CPU load. Nothing here allocates once prepareToPlay has sized the buffers.

#include "core/processor/InternalPlugin.h"

#include "core/processor/InternalPluginThreads.h"
#include "core/AudioCallbackScope.h"
#include "core/MySharedData.h"
#include "core/dsp/BlockMath.h"
#include "core/dsp/ChangeBits.h"
#include "params/ParameterAutomator.h"

namespace
{
/** Room for the per-block MIDI copies, reserved in prepare so a normal block never allocates. */
constexpr size_t midiBytesReserved = 16384;
}

void InternalPlugin::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (getCallbackLock());

    setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);

    workingMidi.ensureSize (midiBytesReserved);
    learnMidi.ensureSize (midiBytesReserved);
    sliceMidi.ensureSize (midiBytesReserved);
    slicedMidiOut.ensureSize (midiBytesReserved);
    preparedBlockSize = juce::jmax (0, maximumExpectedSamplesPerBlock);

    audioNode.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    setParamsSampleRate (sampleRate);

    for (auto* p : { &enabledParam, &mixParam, &liveParam })
        p->setProcessSampleRate (sampleRate);

    if (topLevel)
    {
        MidiParam::updateHostGestureMode();

        shared->setDeviceSetupRateAndBlockSize (sampleRate, maximumExpectedSamplesPerBlock);
    }

    prepare (sampleRate, maximumExpectedSamplesPerBlock);

    // After the subclass's prepare, which may have made this the top level.
    sizeDryBuffer();
}

void InternalPlugin::setKeepsDryCopy (bool shouldKeep)
{
    dryCopyRequested = shouldKeep;

    if (getSampleRate() > 0.0)
        sizeDryBuffer();
}

void InternalPlugin::sizeDryBuffer()
{
    const juce::ScopedLock sl (getCallbackLock());

    const auto channels = keepsDryCopy() ? 2 : 0;
    const auto length = keepsDryCopy() ? 2 * preparedBlockSize : 0;

    if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != length)
        dryBuffer.setSize (channels, length);
}

void InternalPlugin::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // The standalone program's player hands out a play head that lives for one callback only;
    // there the shared transport, which runs its own clock, is the play head.
    if (wrapperType == wrapperType_Standalone)
        newPlayHead = &shared->getPlayHead();

    if (newPlayHead == nullptr)
        return;

    if (currentPlayHead.exchange (newPlayHead) != newPlayHead)
        juce::AudioPluginInstance::setPlayHead (newPlayHead);
}

//==============================================================================
void InternalPlugin::zeroBrokenChannels (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.hasBeenCleared())
        return;

    const auto n = buffer.getNumSamples();

    // getMagnitude hides a NaN (it compares), so every sample is looked at, in one pass.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (! blockmath::allWithin (buffer.getReadPointer (ch), n, 20.0f))
            buffer.clear (ch, 0, n);
}

void InternalPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const AudioCallbackScope audioCallback;
    const auto n = buffer.getNumSamples();
    const auto slice = preparedBlockSize;

    if (slice <= 0 || n <= slice)
    {
        processSlice (buffer, midi);
        return;
    }

    // A host block longer than prepared runs as consecutive slices of the prepared size, each
    // with its own events, into buffers that prepareToPlay sized.
    slicedMidiOut.clear();

    for (int start = 0; start < n; start += slice)
    {
        const auto length = juce::jmin (slice, n - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);

        sliceMidi.clear();
        sliceMidi.addEvents (midi, start, length, -start);
        processSlice (view, sliceMidi);
        slicedMidiOut.addEvents (sliceMidi, 0, length, start);
    }

    midi.clear();
    midi.addEvents (slicedMidiOut, 0, n, 0);
}

void InternalPlugin::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const AudioCallbackScope audioCallback;

    // The host hands over its buffer as it is: an output channel that no input fills holds
    // whatever the host left there (for an instrument, stale memory), so it is cleared here.
    const auto n = buffer.getNumSamples();

    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    if (topLevel)
        zeroBrokenChannels (buffer);
}

void InternalPlugin::processSlice (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto sampleRate = getSampleRate();

    if (sampleRate <= 0.0)
        return;

    const auto startTicks = juce::Time::getHighResolutionTicks();
    const auto n = buffer.getNumSamples();

    if (n == 0)
        return;

    // A nested processor's meters serve nobody unless a meter shows them; the top level keeps
    // its own.
    const bool metered = topLevel || audioNode.hasMeterReaders();

    if (metered)
        audioNode.processInput (buffer);

    auto* playHead = currentPlayHead.load();

    if (playHead == nullptr)
    {
        buffer.clear();
        return;
    }

    if (topLevel)
    {
        if (loadDefaultPreset && ! stateGiven.load() && ! isBusy() && ! hasPresetName.load())
        {
            stateGiven = true;
            postPresetStep (PresetStep::loadDefault);
        }

        if (wrapperType == wrapperType_Standalone)
            shared->getPlayHead().advance (n, (float) sampleRate);
        else
            shared->getPlayHead().copyFrom (playHead);
    }

    workingMidi.clear();
    workingMidi.addEvents (midi, 0, -1, 0);
    processMidiAndAutomation (n, workingMidi);
    midi.clear();

    if (isBusy())
    {
        audioNode.getWorkBuffer().clear();
        buffer.clear();
        return;
    }

    if (topLevel)
        zeroBrokenChannels (buffer);

    // Only the output stage reads the dry copy; prepare sized it when something will.
    if (dryBuffer.getNumChannels() != 0)
        dryBuffer.makeCopyOf (buffer, true);

    updateParameters();
    process (buffer, workingMidi);

    if (topLevel)
    {
        zeroBrokenChannels (buffer);
        applyOutputStage (buffer);
    }

    midi.addEvents (workingMidi, 0, n, 0);

    bool hadEvents = false;
    float value = 0.0f;

    for (const auto metadata : midi)
    {
        hadEvents = true;
        value = activityValue (metadata.getMessage(), value);
    }

    midiOutLevel = followLevel (midiOutLevel, hadEvents, value);

    if (metered)
        audioNode.processOutput (buffer);

    if (n > 64)
    {
        const auto elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
        cpuLoad.store ((float) (elapsed / ((double) n / sampleRate)), std::memory_order_relaxed);
    }
}

//==============================================================================
float InternalPlugin::activityValue (const juce::MidiMessage& message, float previous) noexcept
{
    if (message.isNoteOn())
        return (float) message.getVelocity() * 0.007874016f;

    if (message.isController())
        return (float) message.getControllerValue() / 127.0f;

    if (message.isPitchWheel())
        return (float) message.getPitchWheelValue() / 16129.0f;

    if (message.isAftertouch())
        return (float) message.getAfterTouchValue() / 127.0f;

    return previous;
}

float InternalPlugin::followLevel (float level, bool hadEvents, float value) noexcept
{
    double l = level;

    if (hadEvents)
    {
        l = (double) value > l ? (double) value : 0.9 * l + 0.1 * (double) value;

        if (l < 0.05)
            l = 0.0;
    }
    else if (l > 0.0)
    {
        l *= 0.9;

        if (l < 0.1)
            l = 0.0;
    }

    return (float) l;
}


void InternalPlugin::writeMonitorEvent (const juce::MidiMessage& message)
{
    shared->writeMidiMonitor (message);
}

void InternalPlugin::processMidiAndAutomation (int numSamples, juce::MidiBuffer& midi)
{
    learnMidi.clear();
    learnMidi.addEvents (midi, 0, -1, 0);

    const bool hasEvents = ! midi.isEmpty();
    float value = 0.0f;

    if (hasEvents)
    {
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            value = activityValue (message, value);

            if (! topLevel)
                continue;

            if (message.isProgramChange())
            {
                const auto p = message.getProgramChangeNumber();

                if (lastProgram != -1)
                {
                    if (p > lastProgram && p <= lastProgram + 10)
                        postPresetStep (PresetStep::next);
                    else if (p < lastProgram && p >= lastProgram - 10)
                        postPresetStep (PresetStep::previous);
                }

                lastProgram = p;
            }

            writeMonitorEvent (message);
        }
    }

    midiInLevel = followLevel (midiInLevel, hasEvents, value);

    const auto numRegistered = getParameters().size();

    // Only a learning or mapped parameter does anything with the events.
    if (hasEvents)
        for (int i = 0; i < numRegistered; ++i)
            if (auto* param = getParam (i); param != nullptr && (param->isLearning() || param->hasMappings()))
                param->processMidi (learnMidi, {}, param->getValue());

    // The busy parameters, in index order: the watched ones by their bits, then any beyond.
    const auto numWatched = juce::jmin (numRegistered, numActivityWords * 64);

    for (int w = 0; w * 64 < numWatched; ++w)
    {
        auto busy = liveParams[(size_t) w] | alwaysVisited[(size_t) w] | takeChangeBits (paramActivity[(size_t) w]);

        std::uint64_t stillBusy = 0;

        for (; busy != 0; busy &= busy - 1)
        {
            const auto bit = lowestBit (busy);

            if (auto* param = getParam (w * 64 + bit); param != nullptr && runParameterBlock (*param, numSamples))
                stillBusy |= std::uint64_t { 1 } << bit;
        }

        liveParams[(size_t) w] = stillBusy;
    }

    for (int i = numWatched; i < numRegistered; ++i)
        if (auto* param = getParam (i))
            runParameterBlock (*param, numSamples);

    learnMidi.clear();
}

bool InternalPlugin::runParameterBlock (MidiParam& param, int numSamples) noexcept
{
    if (param.isAutomationRunning())
        if (auto* automator = param.findAutomator(); automator != nullptr && automator->getTarget() != nullptr && automator->isRunning())
            automator->process (numSamples, currentPlayHead.load());

    param.advanceModulation (numSamples);

    return param.isAutomationRunning() || ! param.isModulationIdle();
}

void InternalPlugin::watchParameterActivity (int firstIndex)
{
    const auto numWatched = juce::jmin (getParameters().size(), numActivityWords * 64);

    for (int i = firstIndex; i < numWatched; ++i)
    {
        if (auto* param = getParam (i))
        {
            const auto word = (size_t) (i / 64);
            const auto bit = std::uint64_t { 1 } << (i % 64);

            if (param->hasModulationActivityFlag())
                alwaysVisited[word] |= bit;
            else
                param->setModulationActivityFlag (&paramActivity[word], bit);

            paramActivity[word].fetch_or (bit);   // the first block looks at each one
        }
    }
}

//==============================================================================
void InternalPlugin::applyOutputStage (juce::AudioBuffer<float>& buffer)
{
    jassert (keepsDryCopy());   // an owner running a nested output stage asks for the copy first

    if (isBusy() || dryBuffer.getNumChannels() == 0)
        return;

    const auto m = enabledParam.getPlainValue() != 0.0f ? (appliesItsOwnMix() ? 1.0f : mixParam.getNormalisedValue()) : 0.0f;
    const auto s = mixRamp;
    const auto e = m;
    mixRamp = m;

    const auto n = buffer.getNumSamples();

    const bool constantMix = juce::approximatelyEqual (s, e);
    const bool wetIsClear = buffer.hasBeenCleared();
    const bool dryUsable = ! dryBuffer.hasBeenCleared() && n <= dryBuffer.getNumSamples();

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        if (! wetIsClear)
        {
            if (constantMix)
                buffer.applyGain (ch, 0, n, s);
            else
                buffer.applyGainRamp (ch, 0, n, s, e);
        }

        if (dryUsable && ch < dryBuffer.getNumChannels())
        {
            if (constantMix)
                buffer.addFrom (ch, 0, dryBuffer, ch, 0, n, 1.0f - s);
            else
                buffer.addFromWithRamp (ch, 0, dryBuffer.getReadPointer (ch), n, 1.0f - s, 1.0f - e);
        }
    }

    audioNode.updateGains();
    audioNode.applyGains (buffer);
}
