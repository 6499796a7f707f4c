#pragma once

#include "editor/AutomationList.h"
#include "editor/WaveGeneratorGraph.h"
#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/controls/QM_Slider.h"
#include "params/MidiParam.h"

class InternalPlugin;

/**
    The automation editor: the list of a processor's running automations beside controls for the
    automator that the list publishes and a graph of its oscillator (whose selector sets the wave
    shape and whose pad sets rate and depth). The value control edits the automated parameter itself
    (its automation base while the automation runs); the depth ("%"), rate ("Freq"), skew and
    phase controls edit the automator's own value objects.

    Without a published automator the value control shows an own "Base" and the other four
    controls are bound to nothing and the graph shows no oscillator. When the processor goes while the editor is shown, the editor
    lets go of it and of its parameters (processorClosing); the list's weak references make a
    deleted processor or automator read as absent. Message thread only.
*/
class AutomationControl : public ColorShiftingComponent,
                          public juce::ChangeListener,
                          public juce::TooltipClient
{
public:
    AutomationControl();
    ~AutomationControl() override;

    /** Shows the automations of the processor (null: none). */
    void setProcessor (InternalPlugin* processor);
    InternalPlugin* getProcessor() const noexcept       { return processor.get(); }

    /** Binds the controls to the automator the list publishes, or lets them go when there is none. */
    void showAutomator();

    /** Called while a processor is being deleted (on the message thread, its parameters still
        alive): every editor showing it lets it go. */
    static void processorClosing (InternalPlugin* processor);

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    juce::String getTooltip() override   { return "Automation Control\nAutomate this parameter"; }

    AutomationList& getList() noexcept                  { return list; }
    WaveGeneratorGraph& getGraph() noexcept             { return graph; }
    MidiParam* getValueParameter() const noexcept       { return valueParameter; }
    QM_Slider& getValueControl() noexcept               { return valueControl; }
    QM_Slider& getRangeControl() noexcept               { return rangeControl; }
    QM_Slider& getRateControl() noexcept                { return rateControl; }
    QM_Slider& getSkewControl() noexcept                { return skewControl; }
    QM_Slider& getPhaseControl() noexcept               { return phaseControl; }

    /** Whether paint draws the rounded panel behind everything (off inside a window of its own). */
    bool drawsPanel = true;

    /** A design taller than this share of its width is cut down to it. */
    static constexpr double maxHeightRatio = 0.66;

private:
    WaveGeneratorGraph graph { nullptr };
    juce::WeakReference<InternalPlugin> processor;
    InternalPlugin* attachedProcessor = nullptr;   // identity only, for processorClosing

    MidiParam base { "Base", { 0.0f, 1.0f } };
    MidiParam freq { "Freq", { 0.0f, 1.0f } };
    MidiParam skew { "Skew", { 0.0f, 1.0f } };
    MidiParam phase { "Phase", { 0.0f, 1.0f } };
    MidiParam range { "Range", { 0.0f, 1.0f } };

    MidiParam* valueParameter = &base;

    QM_Slider valueControl { &base };
    QM_Slider rangeControl { &range };
    QM_Slider rateControl { &freq };
    QM_Slider skewControl { &skew };
    QM_Slider phaseControl { &phase };

    AutomationList list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationControl)
};
