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
    controls are bound to nothing and the graph shows no oscillator. The frame shows the editor in
    a window that its processor owns, so the editor goes with the processor, before its
    parameters; the list's weak references make a deleted automator read as absent. Message
    thread only.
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
