#pragma once

#include "core/processor/InternalPlugin.h"

/** The processor's state thread "Plug Load-Save Thread". It runs one job at a time under the
    processor's state lock: load the settings file (the top-level processor, once) or apply the state
    tree handed to it. A state that arrives while a job runs is remembered and applied as soon as the
    running job ends, so the parameters always end on the newest state. */
class InternalPlugin::PlugLoadSave : public juce::Thread
{
public:
    enum JobKind
    {
        loadSettingsJob,
        applyStateJob
    };

    explicit PlugLoadSave (InternalPlugin& owner);
    ~PlugLoadSave() override;

    /** Starts the settings load, or has it follow the job that is running. */
    void startSettingsJob();
    /** Hands the processor's newest state to the thread: starts it when idle, otherwise marks the
        state as pending so the running job picks it up when it ends. Message thread. */
    void requestApply();
    /** Asks a running apply job to give up (its state is out of date) and waits for it to end.
        A settings load is left to finish. */
    void cancelApplyJob (int timeoutMs);
    /** The running job should end early (the processor goes, or a newer state replaces its own). */
    bool jobShouldStop() const;
    /** Waits until the thread has finished its current job and any pending one (tests, shut-down). */
    bool waitUntilIdle (int timeoutMs);

    JobKind getJobKind() const noexcept { return jobKind.load(); }

    void run() override;

private:
    InternalPlugin& processor;
    juce::ValueTree heldTree;
    std::atomic<JobKind> jobKind { applyStateJob };

    juce::CriticalSection handoffLock;
    bool pendingApply = false;
    bool pendingSettings = false;
    std::atomic<bool> cancelRequested { false };
    bool acceptingPending = false;

    JUCE_DECLARE_NON_COPYABLE (PlugLoadSave)
};

/** The preset-index thread "Preset Searching": runs one rebuild of the processor's preset index
    per start (rebuildPresetIndex). Nothing starts it until the preset list is refreshed; a refresh
    while a rebuild runs does not start another. */
class InternalPlugin::PresetSearcher : public juce::Thread
{
public:
    enum class Mode { idle, rebuild };

    explicit PresetSearcher (InternalPlugin& owner);
    ~PresetSearcher() override;

    /** Starts a rebuild unless one is running (background priority). */
    void startRebuild();
    /** Waits until a running rebuild has ended (tests, the benchmark). */
    bool waitForRebuild (int timeoutMs) { return waitForThreadToExit (timeoutMs); }

    void run() override;

private:
    InternalPlugin& processor;
    std::shared_ptr<MySharedData> shared;   // keeps the content library alive while a rebuild runs
    Mode mode = Mode::idle;
    juce::CriticalSection startLock;

    JUCE_DECLARE_NON_COPYABLE (PresetSearcher)
};
