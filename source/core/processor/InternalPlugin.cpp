#include "core/processor/InternalPlugin.h"

#include "core/processor/InternalPluginThreads.h"
#include "core/MySharedData.h"
#include "core/processor/SwitchIcons.h"
#include "core/SharedConstants.h"

std::atomic_flag InternalPlugin::accountRefreshDone = ATOMIC_FLAG_INIT;

/** Carries preset steps from the audio thread to the message thread without allocating: the audio
    thread pushes step codes into a small lock-free ring and triggers an update; the message thread
    runs them in order. Owned by the processor, so pending steps die with it. */
class InternalPlugin::PresetStepPoster : private juce::AsyncUpdater
{
public:
    using Step = PresetStep;

    explicit PresetStepPoster (InternalPlugin& p) : processor (p) {}
    ~PresetStepPoster() override { cancelPendingUpdate(); }

    void cancel() { cancelPendingUpdate(); }

    void post (Step step) noexcept
    {
        const auto scope = fifo.write (1);

        if (scope.blockSize1 > 0)
            steps[(size_t) scope.startIndex1] = step;
        else if (scope.blockSize2 > 0)
            steps[(size_t) scope.startIndex2] = step;
        else
            return; // more than a ring's worth of steps in flight: drop the extra ones

        triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override
    {
        const juce::WeakReference<InternalPlugin> guard (&processor);

        for (;;)
        {
            Step step = Step::next;
            {
                const auto scope = fifo.read (1);

                if (scope.blockSize1 > 0)
                    step = steps[(size_t) scope.startIndex1];
                else if (scope.blockSize2 > 0)
                    step = steps[(size_t) scope.startIndex2];
                else
                    return;
            }

            if (guard == nullptr)
                return;

            switch (step)
            {
                case Step::loadDefault: processor.loadPresetByName (processor.defaultPresetName); break;
                case Step::next:        processor.loadNextPreset(); break;
                case Step::previous:    processor.loadPreviousPreset(); break;
            }
        }
    }

    InternalPlugin& processor;
    juce::AbstractFifo fifo { 64 };
    std::array<Step, 64> steps {};
};

//==============================================================================
InternalPlugin::InternalPlugin (const BusesProperties& buses)
    : juce::AudioPluginInstance (buses),
      shared (getSharedData()),
      enabledParam ("intPlugEnabled", juce::NormalisableRange<float> (0.0f, 1.0f)),
      mixParam ("Mix", juce::NormalisableRange<float> (0.0f, 1.0f)),
      liveParam ("live", juce::NormalisableRange<float> (0.0f, 1.0f))
{
    configureBaseParameters();

    typeId = -1;
    stateThread = std::make_unique<PlugLoadSave> (*this);
    presetSearcher = std::make_unique<PresetSearcher> (*this);
    presetStepPoster = std::make_unique<PresetStepPoster> (*this);

    webClient.addChangeListener (this);
    loadRequest.addChangeListener (this);
    metaTree.addListener (this);
    stateTree.addListener (this);

    API_Adaptor::setAccountTree (shared->getUserTree());
}

void InternalPlugin::configureBaseParameters()
{
    mixParam.setRange (0.0f, 100.0f);
    mixParam.setUnits ("%");
    mixParam.setNormalisedValue (1.0f, true, 0.0);
    mixParam.setMidiMode (MidiParam::absolute);
    mixParam.setDefaultValue (1.0f, true);

    liveParam.setDisplayName ("Live");
    liveParam.getValueObject()->setValue (0.0f);
    liveParam.setMidiMode (MidiParam::toggle);
    liveParam.getValueObject()->setColour ((int) liveColour);
    giveSwitchIcon (*liveParam.getValueObject(), SwitchIcon::live);
    liveParam.addChangeListener (this);

    enabledParam.setDisplayName ("Enabled");
    enabledParam.getValueObject()->setValue (1.0f);
    enabledParam.setMidiMode (MidiParam::toggle);
    enabledParam.setSaveMode (1);
    enabledParam.setDefaultValue (1.0f, true);
    enabledParam.getValueObject()->setColour ((int) juce::Colour (enabledColour).withAlpha ((juce::uint8) 0x80).getARGB());
    giveSwitchIcon (*enabledParam.getValueObject(), SwitchIcon::enabled);
    enabledParam.sendChangeMessage();
}

void InternalPlugin::shutDownThreads()
{
    shuttingDown = true;

    presetSearcher->signalThreadShouldExit();
    presetSearcher->waitForThreadToExit (3000);

    if (stateThread->isThreadRunning())
    {
        stateThread->signalThreadShouldExit();

        // A job calls into the subclass, so it must be over before any part of the processor goes.
        if (! stateThread->waitForThreadToExit (3000))
            stateThread->waitForThreadToExit (-1);
    }

    if (presetStepPoster != nullptr)
        presetStepPoster->cancel();
}

InternalPlugin::~InternalPlugin()
{
    // No window may show an editor of this processor (or, for the top-level processor, of any
    // effect it hosts) once it starts to go.
    closePluginWindows();
    shutDownThreads();
    presetStepPoster.reset();
    masterReference.clear();

    liveParam.removeChangeListener (this);
    loadRequest.removeChangeListener (this);
    webClient.removeChangeListener (this);
    metaTree.removeListener (this);
    stateTree.removeListener (this);

    // Every processor's panels go with it (an effect in a rack may own some too).
    closeSettingsWindows();

    if (topLevel)
        saveSettings();

    // The framework owns (and frees) every parameter registered with the host; entries that were
    // never registered are still ours to delete.
    releaseParams (getParameters().size());
}

void InternalPlugin::postPresetStep (PresetStep step)
{
    presetStepPoster->post (step);
}

//==============================================================================
void InternalPlugin::setUpTopLevel()
{
    topLevel = true;

    if (getSampleRate() > 0.0)
        sizeDryBuffer();

    if (effectsHost == nullptr)
    {
        effectsHost = EffectsChain::make ("FXHost", "Effects Host");

        if (effectsHost != nullptr)
            effectsHost->addChangeListener (this);
    }

    startSettingsLoad();
}

void InternalPlugin::registerParameters()
{
    const auto firstNew = getParameters().size();

    for (int i = firstNew; i < getNumParams(); ++i)
    {
        if (auto* param = getParam (i))
        {
            // The plug-in instance hides addParameter; registering our own parameters is still ours.
            static_cast<juce::AudioProcessor&> (*this).addParameter (param);
            param->addListener (this);
            param->markRegisteredWithProcessor();
        }
    }

    watchParameterActivity (firstNew);

    if (! accountRefreshDone.test_and_set())
    {
        auto user = shared->getUserTree();
        const auto email = user.getProperty ("email").toString();

        if (email.isNotEmpty() && ! user.hasProperty ("userId"))
            webClient.getUserInfo (email, false);
    }
}

//==============================================================================
void InternalPlugin::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &loadRequest)
    {
        if (! shuttingDown)
            stateThread->requestApply();
    }
    else if (source == &webClient)
    {
        handleWebReply();
    }
    else if (source == &liveParam)
    {
        setLiveState (liveParam.getPlainValue() != 0.0f);
    }
    else if (effectsHost != nullptr && source == effectsHost.get())
    {
        if (auto* head = currentPlayHead.load())
            effectsHost->setPlayHead (head);
    }
}
