/*
 * Holds one effect, built-in or external, runs it on a copy of the block and blends that copy back
 * through a gain ramp. Swapping, preparing, saving and loading take slotLock; the audio thread
 * only tries it and lets the block pass dry when it fails. A released processor moves to a retired
 * list, to be deleted after the lock is let go. A built-in effect shares its parameters with the
 * slot through links, while an external plug-in has values copied both ways. Where locks nest, the
 * order is slotLock, the processor's callback lock, then relinkLock.
 */
#include "fxrack/PluginEffect.h"

#include "core/processor/InternalPlugin.h"
#include "core/MySharedData.h"
#include "core/processor/SwitchIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr juce::uint32 enabledColour = 0x80ffd700; // gold at half alpha
constexpr juce::uint32 liveColour = 0xffadd8e6;    // light blue

/** What an external plug-in is created with when its slot was never prepared (the slot's first
    prepare then prepares it properly). */
constexpr double unpreparedCreationRate = 44100.0;
constexpr int unpreparedCreationBlockSize = 512;


// Accepts "-12.5" but not "20 Hz", "-inf" or an empty text; relinkExternalParameter uses it to
// decide whether a plug-in's end values can serve as a numeric range.
bool isPlainNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789.-");
}

/** Closes the windows that show the processor's editor, so none outlives it. Windows live on the
    message thread; elsewhere (a processor let go from a thread that holds no message-manager lock)
    there is none to close. */
void closeWindowsOf (juce::AudioProcessor* processor)
{
    // Asks for the existing instance, so closing windows during shutdown does not create a message
    // manager again.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (processor != nullptr && mm != nullptr && mm->currentThreadHasLockedMessageManager()
        && InternalPlugin::pluginWindowCloser)
        InternalPlugin::pluginWindowCloser (processor);
}
} // namespace

void PluginEffect::showLoadErrorAlert (const juce::String& message)
{
    // The box is asynchronous, so the loading code does not wait for the user to dismiss it.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error", message);
}

//==============================================================================
PluginEffect::PluginEffect (EffectsHost* ownerChain)
    : owner (ownerChain),
      enabledParam ("enabled", juce::NormalisableRange<float> (0.0f, 1.0f)),
      mixParam ("Mix", juce::NormalisableRange<float> (0.0f, 1.0f)),
      liveParam ("Live", juce::NormalisableRange<float> (0.0f, 1.0f))
{
    // The length is given in samples, so it needs no rate and prepare leaves the ramp alone.
    // Starting at 0, the first effect fades in from dry.
    mixRamp.reset (mixRampSamples);
    mixRamp.setCurrentAndTargetValue (0.0f);
    midiCopy.ensureSize (4096);   // the audio thread copies each block's MIDI without allocating

    for (int i = 0; i < numListParams; ++i)
    {
        auto* param = addParam (new MidiParam ("plugEffectParam" + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f)));
        param->setDisplayName ("p" + juce::String (i));
        listenToListParam (param);
    }

    configureOwnParameters();
    enabledParam.addChangeListener (this);
    liveParam.addChangeListener (this);
}

PluginEffect::~PluginEffect()
{
    // The slot stops listening to its own parameters first, so nothing that happens during the
    // teardown calls back into it.
    enabledParam.removeChangeListener (this);
    liveParam.removeChangeListener (this);

    for (auto* param : listenedParams)
        param->removeChangeListener (this);

    if (processor != nullptr)
    {
        // Goes before the processor is deleted, because an open editor refers to it.
        closeWindowsOf (processor.get());

        // A state job of a built-in effect tells the effect's listeners when it ends, from its own
        // thread: it must be over before this listener leaves the list and goes.
        if (auto* internal = dynamic_cast<InternalPlugin*> (processor.get()))
            internal->shutDownThreads();

        processor->removeListener (this);

        {
            // Taking the callback lock waits for whoever is rendering under it; the processor is
            // suspended before its resources go.
            const juce::ScopedLock cl (processor->getCallbackLock());
            processor->suspendProcessing (true);
        }

        processor->releaseResources();
        processor.reset();
    }
}

// Runs at construction and again after a built-in effect is released. Value, colour and icon are
// set on the value objects, so the new objects given to enabled and mix at that point need all of
// it again. Live goes back to off as well.
void PluginEffect::configureOwnParameters()
{
    enabledParam.setDisplayName ("enabled");
    enabledParam.getValueObject()->setValue (1.0f);
    enabledParam.setDefaultValue (1.0f, true);
    enabledParam.setMidiMode (MidiParam::toggle);
    enabledParam.getValueObject()->setColour ((int) enabledColour);
    giveSwitchIcon (*enabledParam.getValueObject(), SwitchIcon::enabled);
    enabledParam.setEnabled (true);

    mixParam.setDisplayName ("Mix");
    mixParam.setRange (0.0f, 100.0f);
    mixParam.setUnits ("%");
    mixParam.getValueObject()->setValue (100.0f);
    mixParam.setDefaultValue (1.0f, true);

    liveParam.setDisplayName ("Live");
    liveParam.getValueObject()->setValue (0.0f);
    liveParam.setMidiMode (MidiParam::toggle);
    liveParam.getValueObject()->setColour ((int) liveColour);
    giveSwitchIcon (*liveParam.getValueObject(), SwitchIcon::live);
}

void PluginEffect::listenToListParam (MidiParam* param)
{
    // Each relink passes the same parameters again; the check keeps the list, from which the
    // destructor unregisters, free of duplicates.
    if (param != nullptr && ! listenedParams.contains (param))
    {
        listenedParams.add (param);
        param->addChangeListener (this);
    }
}

InternalPlugin* PluginEffect::getInternalEffect() const noexcept
{
    // The static cast is valid because the flag is set together with the processor, and is true
    // only for one that came in as an InternalPlugin. Null for an external plug-in or an empty
    // slot.
    return heldIsNative.load() ? static_cast<InternalPlugin*> (processor.get()) : nullptr;
}

//==============================================================================
void PluginEffect::prepare (double sampleRate, int blockSize)
{
    const juce::ScopedLock sl (slotLock);

    // Remembered even while the slot is empty, so that an effect put in later is prepared with the
    // same values.
    preparedRate = sampleRate;
    preparedBlockSize = juce::jmax (0, blockSize);
    AudioNode::prepare (sampleRate, blockSize);
    prepareHeldLocked();
}

void PluginEffect::prepareHeldLocked()
{
    const auto rate = preparedRate.load();
    const auto blockSize = preparedBlockSize.load();

    // Callers hold slotLock. Preparation needs both an effect and a rate; whichever arrives
    // second, through prepare or a swap, brings it about.
    if (processor == nullptr || rate <= 0.0)
        return;

    processor->prepareToPlay (rate, blockSize);

    // Room for every channel of the effect (a sidechain bus too), so a block never grows it.
    auto& node = getWorkBuffer();
    // An effect with a stereo input, a stereo sidechain and a stereo output needs four channels
    // here.
    const auto channels = juce::jmax (2, node.getNumChannels(), processor->getTotalNumInputChannels(),
                                      processor->getTotalNumOutputChannels());

    if (node.getNumChannels() < channels || node.getNumSamples() < blockSize)
        node.setSize (channels, juce::jmax (blockSize, node.getNumSamples()), true, true, true);
}

// Hands an external plug-in the slot values that differ from those last handed over. Comparing
// with the last pushed value, not with the plug-in's own, protects changes the plug-in makes
// itself: if 0.3 was pushed and the plug-in moves to 0.5, the slot's unchanged 0.3 is not sent
// again.
void PluginEffect::pushMovedValuesToPlugin() noexcept
{
    const auto& pluginParams = processor->getParameters();
    // The three lists can differ in length; pushedValues gets its size in the last relink.
    const auto count = juce::jmin (params.size(), pluginParams.size(), (int) pushedValues.size());

    for (int i = 0; i < count; ++i)
    {
        const auto value = params.getUnchecked (i)->getNormalisedValue();

        if (value == pushedValues[(size_t) i])
            continue;

        pushedValues[(size_t) i] = value;

        // A change the plug-in reported itself is already in place there, so it is not echoed
        // back.
        if (auto* target = pluginParams.getUnchecked (i); target->getValue() != value)
            target->setValue (value);
    }
}

void PluginEffect::process (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const auto n = block.getNumSamples();

    // A swap in progress: this block passes dry, never waiting on the message thread.
    const juce::ScopedTryLock sl (slotLock);

    // An empty slot leaves through here too, with the MIDI buffer untouched, so the events reach
    // the next slot.
    if (! sl.isLocked() || processor == nullptr || n == 0)
        return;

    // The events move to the copy and the caller's buffer is emptied; what the effect leaves in
    // the copy replaces them after processing.
    midiCopy.clear();
    midiCopy.addEvents (midi, 0, -1, 0);
    midi.clear();

    const juce::String anyDevice;
    mixParam.processMidi (midiCopy, anyDevice, -1.0f);
    enabledParam.processMidi (midiCopy, anyDevice, -1.0f);

    for (auto* param : params)
        param->processMidi (midiCopy, anyDevice, -1.0f);

    // Live mode: the slot is on exactly while one of the effect's parameters is being moved.
    if (liveParam.getPlainValue() != 0.0f && ! enabledParam.isInGesture())
    {
        auto* enabledValue = enabledParam.getValueObject();
        bool active = false;

        for (auto* param : params)
        {
            // A list parameter that shares the enabled switch's value object is left out, or
            // operating the switch would itself count as movement.
            if (param->getValueObject() != enabledValue && param->isInGesture())
            {
                active = true;
                break;
            }
        }

        const auto wanted = active ? 1.0f : 0.0f;

        // Written only when it changes, so a steady state sets nothing from block to block.
        if (enabledParam.getPlainValue() != wanted)
            enabledParam.setNormalisedValue (wanted, true, 0.0);
    }

    auto& node = getWorkBuffer();
    const auto needed = juce::jmax (block.getNumChannels(), processor->getTotalNumInputChannels(),
                                    processor->getTotalNumOutputChannels());

    // The length has to match exactly, since the effect takes the number of samples to render from
    // this buffer.
    if (node.getNumSamples() != n || node.getNumChannels() < needed)
        node.setSize (juce::jmax (needed, node.getNumChannels()), n, true, true, true);

    for (int ch = 0; ch < node.getNumChannels(); ++ch)
    {
        if (ch < block.getNumChannels())
            node.copyFrom (ch, 0, block, ch, 0, n);
        else
            node.clear (ch, 0, n);
    }

    updateGains();

    // A built-in effect needs no push, because its parameters are linked to the slot's.
    if (! heldIsNative.load())
        pushMovedValuesToPlugin();

    processor->processBlock (node, midiCopy);
    // Takes over events at positions 0 to n - 1; any the effect placed beyond the block are
    // dropped.
    midi.addEvents (midiCopy, 0, n, 0);

    mixBack (block, n);
    measureOwnBuffer();
}

// The effect has already run at this point, even when switched off, so its internal state keeps
// moving while only its share of the output is 0.
void PluginEffect::mixBack (juce::AudioBuffer<float>& block, int n)
{
    auto target = mixParam.getNormalisedValue();
    const auto* enabledValue = enabledParam.getValueObject();

    // The order decides: off wins over everything, then a loading effect stays dry. An effect that
    // applies the mix itself is taken fully wet, since applying 30 % in both places would leave 9
    // % of the wet signal.
    if (enabledValue == nullptr || enabledValue->getValue() == 0.0f)
        target = 0.0f;
    else if (auto* effect = getInternalEffect(); effect != nullptr && effect->isLoading())
        target = 0.0f;
    else if (effect != nullptr && effect->appliesItsOwnMix())
        target = 1.0f;

    const auto g0 = mixRamp.getCurrentValue();
    // Every change of target goes through the ramp, so switching, loading and mix moves all fade
    // instead of clicking.
    mixRamp.setTargetValue (juce::jlimit (0.0f, 1.0f, target));
    mixRamp.skip (n);
    const auto g1 = mixRamp.getCurrentValue();

    auto& node = getWorkBuffer();
    // At most two channels are blended: further block channels keep their input, and further
    // effect channels, such as a sidechain, are discarded.
    const auto channels = juce::jmin (2, block.getNumChannels(), node.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        if (juce::approximatelyEqual (g0, g1))
        {
            // Dry and wet gains add up to 1; at a gain of 0 the block comes out as it went in.
            block.applyGain (ch, 0, n, 1.0f - g0);
            block.addFrom (ch, 0, node, ch, 0, n, g0);
        }
        else
        {
            block.applyGainRamp (ch, 0, n, 1.0f - g0, 1.0f - g1);
            block.addFromWithRamp (ch, 0, node.getReadPointer (ch), n, g0, g1);
        }
    }
}

//==============================================================================
void PluginEffect::setInternalEffect (std::unique_ptr<InternalPlugin> effect)
{
    if (effect == nullptr)
    {
        releaseProcessor();
        return;
    }

    {
        const juce::ScopedLock sl (slotLock);

        // Release and replacement happen under one lock, so no block runs on a half-exchanged
        // slot.
        releaseProcessorLocked();
        // Undoes the disabling that goes with releasing the previous effect.
        enabledParam.setEnabled (true);
        // Read here because the effect pointer is moved away further down.
        identifier = effect->getPluginDescription().createIdentifierString();

        effect->addListener (this);
        effect->setPlayHead (&shared->getPlayHead());

        holdProcessorLocked (std::move (effect), true);
        prepareHeldLocked();
        processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
        relinkParametersLocked();
    }

    // Deleting can take long; outside the lock it does not make the audio thread miss blocks.
    deleteRetiredProcessors();
    sendChangeMessage();
}

void PluginEffect::loadExternalPlugin()
{
    auto description = shared->knownPluginList.getTypeForIdentifierString (identifier);

    // An identifier the list does not know changes nothing: whatever the slot holds stays.
    if (description == nullptr)
        return;

    // The held plug-in's windows close before another one is loaded in its place.
    closeWindowsOf (processor.get());

    juce::AudioPluginFormatManager formats;
    // VST3 is the one format registered here, so a description of another format ends in the error
    // path below.
    formats.addFormat (new juce::VST3PluginFormat());

    const auto rate = preparedRate.load();
    const auto blockSize = preparedBlockSize.load();

    juce::String error;
    auto instance = formats.createPluginInstance (*description, rate > 0.0 ? rate : unpreparedCreationRate,
                                                  blockSize > 0 ? blockSize : unpreparedCreationBlockSize, error);

    if (instance != nullptr && error.isEmpty())
    {
        juce::AudioProcessor::BusesLayout layout;

        // An instrument is asked for a stereo output and no input bus.
        if (! description->isInstrument)
            layout.inputBuses.add (juce::AudioChannelSet::stereo());

        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        // A plug-in may refuse this layout and keep its own, which is why the work buffer is sized
        // from its actual channel counts.
        instance->setBusesLayout (layout);

        setExternalInstance (std::move (instance));
        return;
    }

    // A plug-in that cannot be loaded leaves the slot empty rather than holding a half-made effect.
    instance.reset();
    releaseProcessor();

    // A load that fails on another thread leaves without a report.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread() && loadErrorReporter)
        loadErrorReporter ("Sorry, Plugin cannot load.\n\n" + error);
}

void PluginEffect::setExternalInstance (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    if (instance == nullptr)
    {
        releaseProcessor();
        return;
    }

    // An identifier set beforehand is kept, so the slot still names the plug-in as the known list
    // does; otherwise the instance supplies it.
    auto newIdentifier = identifier.isNotEmpty() ? identifier
                                                 : instance->getPluginDescription().createIdentifierString();

    instance->setPlayHead (&shared->getPlayHead());

    {
        const juce::ScopedLock sl (slotLock);

        releaseProcessorLocked();
        identifier = newIdentifier;
        instance->addListener (this);
        holdProcessorLocked (std::move (instance), false);
        prepareHeldLocked();
        enabledParam.setEnabled (true);
        relinkParametersLocked();
    }

    deleteRetiredProcessors();
    sendChangeMessage();
}

void PluginEffect::releaseProcessor()
{
    if (processor == nullptr)
        return;

    // Taken before slotLock. The other way round, this thread could hold slotLock and wait for the
    // message thread while the message thread waits for slotLock. A thread told to exit gets no
    // lock and leaves the effect in place.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

    if (! mml.lockWasGained())
        return;

    {
        const juce::ScopedLock sl (slotLock);
        releaseProcessorLocked();
        identifier = {};
    }

    deleteRetiredProcessors();
    sendChangeMessage();
}

void PluginEffect::holdProcessorLocked (std::unique_ptr<juce::AudioPluginInstance> newProcessor, bool native)
{
    // The slot has to be empty here, so callers release the previous processor first.
    jassert (processor == nullptr);
    processor = std::move (newProcessor);
    heldIsNative = native;
}

// Takes the effect out of the slot while the caller holds slotLock. The processor is not destroyed
// here, which leaves callers to run deleteRetiredProcessors after unlocking.
void PluginEffect::releaseProcessorLocked()
{
    if (processor == nullptr)
        return;

    {
        const juce::ScopedLock cl (processor->getCallbackLock());
        closeWindowsOf (processor.get());
        // From here on, parameter reports from the processor no longer reach the slot.
        processor->removeListener (this);
    }

    const bool wasNative = heldIsNative.load();

    {
        // Keeps audioProcessorParameterChanged from writing to parameters whose value objects are
        // being exchanged.
        const juce::ScopedLock rl (relinkLock);

        if (wasNative)
        {
            // Give the slot's parameters value objects of their own again, so nothing keeps
            // following the parameters of an effect that is gone.
            enabledParam.setValueObject (new ParameterValueObject());
            mixParam.setValueObject (new ParameterValueObject());
            configureOwnParameters();
            linkParamsTo (nullptr);

            for (int i = 0; i < params.size(); ++i)
                params[i]->setDisplayName ("p" + juce::String (i));
        }
    }

    // Comes after the value objects are exchanged; before that, the slot still shares the built-in
    // effect's object and would switch off the effect's own parameter.
    enabledParam.getValueObject()->setValue (0.0f);
    enabledParam.setEnabled (false);

    processor->releaseResources();
    // Moving the pointer out leaves processor null, the sign of an empty slot for process and the
    // other methods.
    retired.push_back (std::move (processor));
    heldIsNative = false;
}

void PluginEffect::deleteRetiredProcessors()
{
    // While a hold is counted the retired processors stay alive, and a later call with no holds
    // deletes them together.
    if (retirementHolds == 0)
        retired.clear();
}

//==============================================================================
void PluginEffect::relinkParameters()
{
    const juce::ScopedLock sl (slotLock);
    relinkParametersLocked();
}

void PluginEffect::relinkParametersLocked()
{
    if (processor == nullptr)
        return;

    const juce::ScopedLock cl (processor->getCallbackLock());
    const juce::ScopedLock rl (relinkLock);

    if (auto* effect = getInternalEffect())
    {
        // For a built-in effect the slot's switch and mix are linked to the effect's own
        // parameters, so no values need copying.
        enabledParam.linkTo (&effect->enabledParam, true);
        mixParam.linkTo (&effect->mixParam, true);
        linkParamsTo (effect);

        for (auto* param : params)
            listenToListParam (param);

        effect->sendChangeMessage();
        return;
    }

    const auto& pluginParams = processor->getParameters();

    // An external plug-in cannot be linked, so each of its parameters is described to the slot
    // parameter of the same index.
    for (int i = 0; i < pluginParams.size(); ++i)
        if (auto* source = pluginParams[i])
            relinkExternalParameter (i, *source);

    // From here on the audio thread hands over only what moves.
    pushedValues.resize ((size_t) params.size());

    // Starting from the current values, the first block after a relink pushes nothing until a
    // parameter moves.
    for (int i = 0; i < params.size(); ++i)
        pushedValues[(size_t) i] = params[i]->getNormalisedValue();

    processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withParameterInfoChanged (true));
}

void PluginEffect::relinkExternalParameter (int index, juce::AudioProcessorParameter& source)
{
    auto* param = getParam (index);

    if (param == nullptr)
    {
        // Parameters beyond the first ten get the same naming and are followed like the others.
        while (params.size() <= index)
            param = addParam (new MidiParam ("plugEffectParam" + juce::String (params.size()),
                                             juce::NormalisableRange<float> (0.0f, 1.0f)));
        listenToListParam (param);
    }

    // The texts at both ends of the travel reveal the displayed range. "0" and "100" give the slot
    // a range of 0 to 100; "-inf" and "6.0", or a range that runs downwards, fall back to 0 to 1.
    const auto lo = source.getText (0.0f, 10).trim();
    const auto hi = source.getText (1.0f, 10).trim();
    auto* valueObject = param->getValueObject();

    param->setDisplayName (source.getName (10));

    if (isPlainNumber (lo) && isPlainNumber (hi) && lo.getFloatValue() < hi.getFloatValue())
    {
        valueObject->setFullAndCurrentRange (lo.getFloatValue(), hi.getFloatValue());
        param->setRange (lo.getFloatValue(), hi.getFloatValue());
        param->setDefaultValue (source.getDefaultValue(), true);
        param->setSkew (1.0f);
        param->setUnits (source.getLabel());
    }
    else
    {
        valueObject->setFullAndCurrentRange (0.0f, 1.0f);
        param->setRange (0.0f, 1.0f);
        param->setSkew (1.0f);
        param->setUnits ({});
    }

    // Set after the range, because the value is a fraction of it: 0.25 on a range of 0 to 100
    // stands for 25.
    param->setNormalisedValue (source.getValue(), false, 0.0);
}

//==============================================================================
void PluginEffect::saveState (juce::ValueTree tree)
{
    // May run on a processor's state thread: the slot lock keeps the effect from being swapped.
    const juce::ScopedLock sl (slotLock);

    // The slot's own three parameters are saved even when it is empty.
    enabledParam.saveState (tree);
    mixParam.saveState (tree);
    liveParam.saveState (tree);

    if (processor == nullptr)
    {
        tree.setProperty ("pluginName", juce::String(), nullptr);
        return;
    }

    // An effect without an identifier could not be found again, so neither name nor state is
    // written.
    if (identifier.isEmpty())
        return;

    juce::MemoryBlock block;
    processor->getStateInformation (block);

    tree.setProperty ("pluginName", identifier, nullptr);
    // The bytes are written as hex pairs separated by spaces; loadFromHexString skips the spaces
    // when reading them back.
    tree.setProperty ("state", juce::String::toHexString (block.getData(), (int) block.getSize(), 1), nullptr);
}

void PluginEffect::loadState (juce::ValueTree tree)
{
    const juce::ScopedLock sl (slotLock);

    // The effect has to be in the slot already: this restores its values but does not create it
    // from the stored name.
    if (processor == nullptr || ! tree.isValid())
        return;

    enabledParam.loadState (tree);
    mixParam.loadState (tree);
    liveParam.loadState (tree);
    // Applied directly, so that MIDI mode and colour match the loaded flag at once.
    setLive (liveParam.getPlainValue() != 0.0f);

    const auto text = tree.getProperty ("state").toString();

    // Without stored state the slot's parameters are restored and the effect keeps its present
    // state.
    if (text.isEmpty())
        return;

    juce::MemoryBlock block;
    block.loadFromHexString (text);

    if (block.getSize() > 0)
        processor->setStateInformation (block.getData(), (int) block.getSize());
}

//==============================================================================
juce::PluginDescription PluginEffect::getDescription() const
{
    if (processor == nullptr)
        return {};

    return processor->getPluginDescription();
}

ParameterValueObject* PluginEffect::getParamValueObject (int index) const
{
    // An empty slot gives null even though its list parameters still exist.
    if (processor == nullptr)
        return nullptr;

    if (auto* param = getParam (index))
        return param->getValueObject();

    return nullptr;
}

// Brings the enabled switch's MIDI mode and colour in line with the live flag. loadState and the
// listener callback pass the value liveParam already has, so for them the first line changes
// nothing.
void PluginEffect::setLive (bool on)
{
    liveParam.getValueObject()->setValue (on ? 1.0f : 0.0f);
    enabledParam.setMidiMode (on ? MidiParam::held : MidiParam::toggle);

    auto* enabledValue = enabledParam.getValueObject();

    if (on || liveParam.getPlainValue() == 0.0f || enabledParam.getPlainValue() == 1.0f)
    {
        enabledValue->setColour ((int) (on ? liveColour : enabledColour));
    }
    else
    {
        enabledParam.setNormalisedValue (1.0f, true, 0.0);
        enabledValue->setColour ((int) enabledColour);
    }

    enabledParam.sendChangeMessage();
}

//==============================================================================
void PluginEffect::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &liveParam)
    {
        setLive (liveParam.getPlainValue() != 0.0f);
        return;
    }

    if (source == &enabledParam)
    {
        const auto on = enabledParam.getNormalisedValue() != 0.0f;

        // The list parameters are enabled and disabled together with the slot's switch.
        for (auto* param : params)
            param->setEnabled (on);

        return;
    }

    // A moved slot parameter also reaches an external plug-in from here, for the times its audio
    // is not running (the audio thread hands it over at the start of each block otherwise).
    if (processor == nullptr || isNative())
        return;

    int index = -1;

    // The cast makes both sides pointers to the same base class, so they compare as the same
    // object.
    for (int i = 0; i < params.size() && index < 0; ++i)
        if (static_cast<juce::ChangeBroadcaster*> (params[i]) == source)
            index = i;

    const auto& pluginParams = processor->getParameters();

    // Rejects the -1 of an unlisted source, and also a slot parameter beyond the plug-in's own:
    // with three plug-in parameters, index 5 goes nowhere.
    if (juce::isPositiveAndBelow (index, pluginParams.size()))
    {
        const auto value = params[index]->getNormalisedValue();

        // Setting the value makes the plug-in report back through audioProcessorParameterChanged;
        // the comparisons on both sides end that round trip.
        if (value != pluginParams[index]->getValue())
            pluginParams[index]->setValueNotifyingHost (value);
    }
}

void PluginEffect::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    // A built-in effect's parameters are linked, so its reports carry nothing the slot lacks.
    if (isNative())
        return;

    // Reported on the plug-in's own threads; a relink in progress reads the values itself.
    const juce::ScopedTryLock rl (relinkLock);

    if (! rl.isLocked())
        return;

    // An index the slot has no parameter for is ignored.
    if (auto* param = getParam (index))
        if (param->getNormalisedValue() != value)
            param->setNormalisedValue (value, false, 0.0);
}
