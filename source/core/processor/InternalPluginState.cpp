// The processor's state: building the state tree, writing and reading the host chunk, handing a
// received state to the state thread, the state thread's jobs, and dirty tracking.

#include "core/processor/InternalPlugin.h"
#include "core/AudioCallbackScope.h"

#include "core/InternalPluginChunkReader.h"
#include "core/processor/InternalPluginThreads.h"
#include "core/SharedConstants.h"

namespace
{
constexpr int stopWaitMs = 5000;

void logStateProblem (const juce::String& processorName, const juce::String& reason)
{
    juce::Logger::writeToLog (processorName + ": state refused (" + reason + ")");
}
} // namespace

//==============================================================================
juce::ValueTree InternalPlugin::getStateTree() const
{
    const juce::ScopedLock sl (stateTreeLock);
    return stateTree;
}

juce::ValueTree InternalPlugin::getState (bool withSession)
{
    juce::ValueTree state (getStateType());
    state.copyPropertiesAndChildrenFrom (metaTree, nullptr);

    // Whether the processor differs from its preset is not part of its state (a load never reads
    // it back), so a state saves back exactly as it was loaded.
    state.removeProperty ("dirty", nullptr);

    if (withSession)
    {
        juce::ValueTree session ("session");
        state.appendChild (session, nullptr);
        saveSession (session);
    }

    enabledParam.saveState (state);

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* param = getParam (i))
            if (param->getSaveMode() == 0 || (withSession && param->getSaveMode() == 1))
                param->saveState (state);

    audioNode.saveState (state);
    saveExtraState (state);
    return state;
}

void InternalPlugin::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream out (destData, false);

    // While a state is being applied, that state is this processor's state.
    if (isLoading() && stateThread->getJobKind() == PlugLoadSave::applyStateJob)
    {
        const auto applying = getStateTree();

        if (applying.isValid() && applying.getNumChildren() > 0)
        {
            applying.writeToStream (out);
            return;
        }
    }

    getState (true).writeToStream (out);
}

void InternalPlugin::setStateInformation (const void* data, int sizeInBytes)
{
    setStateFromData (data, sizeInBytes, true);
}

bool InternalPlugin::setStateFromData (const void* data, int size, bool withSession)
{
    stateGiven = true;

    if (data == nullptr || size <= 0)
    {
        logStateProblem (getName(), "empty chunk");
        return false;
    }

    if (auto xml = StateChunkReader::readXmlChunk (data, (size_t) size))
    {
        applyXmlState (*xml, withSession);
        return true;
    }

    juce::String error;
    auto tree = StateChunkReader::readBinaryValueTree (data, (size_t) size, error);

    if (! tree.isValid())
    {
        logStateProblem (getName(), error);
        return false;
    }

    applyState (tree, withSession);
    return true;
}

void InternalPlugin::applyXmlState (const juce::XmlElement& xml, bool withSession)
{
    applyState (juce::ValueTree::fromXml (xml), withSession);
}

void InternalPlugin::applyState (juce::ValueTree tree, bool withSession)
{
    if (! tree.isValid())
        return;

    // A running apply job works on a state that is now out of date: stop it. A settings load is
    // left to finish; the new state is applied straight after it.
    if (juce::Thread::getCurrentThread() != stateThread.get())
        stateThread->cancelApplyJob (stopWaitMs);

    // A host's chunk or an owner's part describes its own preset; a preset file's state leaves
    // the meta tree on the preset's index entry, which the load has already made current.
    if (! loadingPresetFile)
        takeStateDescription (tree);

    setPresetInfo (tree);

    const auto asset = tree.getChildWithName ("asset");

    if (asset.isValid() && asset.hasProperty ("id"))
        applyAssetInfo (asset);

    if (! withSession)
    {
        const auto session = tree.getChildWithName ("session");

        if (session.isValid())
            tree.removeChild (session, nullptr);
    }

    {
        const juce::ScopedLock sl (stateTreeLock);
        stateTree = tree;
    }

    if (topLevel && (float) (double) tree.getProperty ("product_version", 0.0) != productVersion)
        requestPresetRefresh (false);

    // Every parameter holds its new value before this returns (a host reads them straight after
    // handing over a state); the rest of the state follows on the state thread.
    if (juce::Thread::getCurrentThread() != stateThread.get())
    {
        applyParameterValues (tree);

        {
            const juce::ScopedLock sl (stateTreeLock);
            parametersAppliedTree = tree;
        }

        if (! shuttingDown)
            stateThread->requestApply();
    }
}

void InternalPlugin::applyParameterValues (const juce::ValueTree& tree)
{
    if (! tree.isValid() || tree.getNumChildren() == 0)
        return;

    // No report to the host runs while the values change: one that read a value before the load
    // would reach the host after it.
    const juce::SharedResourcePointer<ParameterNotifier> notifier;
    const ParameterNotifier::DeliveryHold hold (*notifier);

    // The top-level processor's "Enabled" is saved but never restored from a state.
    const auto* enabledValue = enabledParam.getValueObject();

    if (! topLevel)
        enabledParam.loadState (tree);

    const auto session = tree.getChildWithName ("session");

    for (int i = 0; i < getNumParams(); ++i)
    {
        auto* param = getParam (i);

        if (param == nullptr || (topLevel && param->getValueObject() == enabledValue))
            continue;

        if (param->getSaveMode() == 0 || (param->getSaveMode() == 1 && session.isValid()))
            param->loadState (tree);
    }

    audioNode.loadState (tree);
    loadExtraParameterValues (tree);
}

void InternalPlugin::copyStateUnderLock (juce::ValueTree parent)
{
    // Whichever thread asks (a host's, the state thread), the inner state is built right here:
    // waiting for the message thread could deadlock a host and would drop the state when it fails.
    const juce::ScopedLock sl (stateTreeLock);
    parent.addChild (getState (false), 0, nullptr);
}

void InternalPlugin::applyStateTree (juce::ValueTree parent)
{
    if (juce::Thread::getCurrentThread() != stateThread.get())
        stateThread->cancelApplyJob (stopWaitMs);

    const auto child = parent.getChildWithName (getStateType());

    if (! child.isValid())
        resetPresetInfo();

    // A copy of its own: several processors (one per voice) load from one parent tree on their own
    // threads, and each keeps the tree it applies and writes its flags into it.
    if (child.isValid())
        applyState (child.createCopy(), false);
}

bool InternalPlugin::isLoading() const
{
    return stateThread != nullptr && stateThread->isThreadRunning();
}

//==============================================================================
void InternalPlugin::runApplyStateJob (juce::ValueTree heldTree)
{
    const auto shouldStop = [this] { return stateThread->jobShouldStop(); };

    if (! heldTree.isValid() || heldTree.getNumChildren() == 0 || shouldStop())
        return;

    // A state handed over by a host or a control already set its parameters before the job was
    // asked for: setting them again here would undo whatever the host wrote in between.
    bool alreadyApplied = false;
    {
        const juce::ScopedLock sl (stateTreeLock);
        alreadyApplied = parametersAppliedTree == heldTree;

        // The job reads a copy of its own: the message thread writes flags into the shared tree.
        heldTree = heldTree.createCopy();
    }

    if (! alreadyApplied)
        applyParameterValues (heldTree);

    if (shouldStop())
        return;

    const auto session = heldTree.getChildWithName ("session");

    if (session.isValid())
        loadSession (session);

    loadExtraState (heldTree);

    if (defaultPresetName == getCurrentPresetName())
        setPresetOwned (true);

    rememberAppliedValues();
    setDirty (false);
    sendChangeMessage();
    updateHostDisplay (ChangeDetails().withLatencyChanged (true).withParameterInfoChanged (true).withProgramChanged (true));
}

//==============================================================================
bool InternalPlugin::isDirty() const
{
    return dirtyFlag.load();
}

void InternalPlugin::setDirty (bool dirty)
{
    dirtyFlag.store (dirty);

    // The trees belong to the message thread; other threads (a host's, the audio or the state
    // thread) and audio callbacks run on the message thread have the flag written into them there.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        mm != nullptr && (! mm->isThisTheMessageThread() || AudioCallbackScope::isActive()))
    {
        dirtySync->requestDelivery (1);
        return;
    }

    writeDirtyFlagToTrees();
}

void InternalPlugin::writeDirtyFlagToTrees()
{
    const auto dirty = dirtyFlag.load();

    {
        // Under the lock that a state thread holds while it hands a new tree over.
        const juce::ScopedLock sl (stateTreeLock);

        if (metaTree.isValid())
            metaTree.setProperty ("dirty", dirty, nullptr);

        if (stateTree.isValid())
            stateTree.setProperty ("dirty", dirty, nullptr);
    }

    sendChangeMessage();
}

void InternalPlugin::rememberAppliedValues()
{
    const juce::ScopedLock sl (appliedValuesLock);
    appliedValues.clearQuick();

    for (int i = 0; i < getParameters().size(); ++i)
        appliedValues.add (getParam (i) != nullptr ? getParam (i)->getValue() : -1.0f);
}

bool InternalPlugin::isEchoOfAppliedState (int parameterIndex, float newValue)
{
    const juce::ScopedLock sl (appliedValuesLock);

    if (! juce::isPositiveAndBelow (parameterIndex, appliedValues.size()))
        return false;

    const auto applied = appliedValues.getReference (parameterIndex);
    appliedValues.set (parameterIndex, -1.0f);
    return applied >= 0.0f && std::abs (applied - newValue) < 1.0e-6f;
}

void InternalPlugin::parameterValueChanged (int parameterIndex, float newValue)
{
    // The host hears of every value an apply job set, on the message thread after the job:
    // that echo is not a change of the state.
    if (parameterIndex == -1 || isEchoOfAppliedState (parameterIndex, newValue) || isDirty() || isBusy())
        return;

    if (auto* param = getParam (parameterIndex))
        if (! param->isMetaParameter())
            setDirty (true);
}

void InternalPlugin::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (isDirty() || isBusy())
        return;

    if (property.toString().equalsIgnoreCase ("dirty") && (bool) tree.getProperty (property))
        setDirty (true);
}

//==============================================================================
InternalPlugin::PlugLoadSave::PlugLoadSave (InternalPlugin& owner)
    : juce::Thread ("Plug Load-Save Thread"), processor (owner)
{
}

InternalPlugin::PlugLoadSave::~PlugLoadSave()
{
    signalThreadShouldExit();

    // Never kill the thread: it may hold the state lock. Jobs check the stop flag between
    // parameters, so this wait is short in practice.
    if (! waitForThreadToExit (10000))
        waitForThreadToExit (-1);
}

void InternalPlugin::PlugLoadSave::startSettingsJob()
{
    const juce::ScopedLock hl (handoffLock);

    if (acceptingPending)
    {
        // A job is running; the settings load follows it.
        pendingSettings = true;
        return;
    }

    waitForThreadToExit (stopWaitMs);

    jobKind = loadSettingsJob;
    cancelRequested = false;
    acceptingPending = true;

    if (! startThread())
        acceptingPending = false;
}

void InternalPlugin::PlugLoadSave::requestApply()
{
    const juce::ScopedLock hl (handoffLock);

    if (acceptingPending)
    {
        // A job is running; it picks up the newest state when it ends (even when it was asked to
        // give up its own, older state).
        pendingApply = true;
        cancelRequested = false;
        return;
    }

    // Either idle or past its last look at the pending flag and about to end.
    waitForThreadToExit (stopWaitMs);

    jobKind = applyStateJob;
    heldTree = processor.getStateTree();
    pendingApply = false;
    cancelRequested = false;
    acceptingPending = true;

    if (! startThread())
    {
        acceptingPending = false;
        pendingApply = true;
    }
}

void InternalPlugin::PlugLoadSave::cancelApplyJob (int timeoutMs)
{
    if (! isThreadRunning() || jobKind != applyStateJob)
        return;

    cancelRequested = true;
    waitForThreadToExit (timeoutMs);
}

bool InternalPlugin::PlugLoadSave::jobShouldStop() const
{
    return threadShouldExit() || cancelRequested.load();
}

bool InternalPlugin::PlugLoadSave::waitUntilIdle (int timeoutMs)
{
    return waitForThreadToExit (timeoutMs);
}

void InternalPlugin::PlugLoadSave::run()
{
    for (;;)
    {
        JobKind kind;
        juce::ValueTree tree;

        {
            const juce::ScopedLock hl (handoffLock);
            kind = jobKind;
            tree = heldTree;
        }

        {
            const juce::ScopedLock sl (processor.stateLock);

            if (kind == applyStateJob)
            {
                processor.runApplyStateJob (tree);
            }
            else
            {
                processor.loadSettings();
                processor.sendChangeMessage();
            }
        }

        const juce::ScopedLock hl (handoffLock);

        if (pendingSettings && ! threadShouldExit() && ! processor.shuttingDown)
        {
            pendingSettings = false;
            jobKind = loadSettingsJob;
            continue;
        }

        if (pendingApply && ! threadShouldExit() && ! cancelRequested && ! processor.shuttingDown)
        {
            pendingApply = false;
            jobKind = applyStateJob;
            heldTree = processor.getStateTree();
            continue;
        }

        acceptingPending = false;
        return;
    }
}
