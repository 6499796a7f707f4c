/*
 * Fills the registry that maps a processor class to a way of building its editor, so code that
 * holds a processor can get its editor without naming the editor class. Most entries pair two
 * types and rely on the editor's constructor accepting the processor by reference. The analyser
 * has a maker of its own because FFTGraphView is built from a pointer.
 */
#include "effect_editors/EffectEditors.h"

#include "gui_kit/EffectEditorRegistry.h"
#include "effects/FFTProcessor.h"
#include "effect_editors/BitCrusherUI.h"
#include "effect_editors/DynAutoFilterUI.h"
#include "effect_editors/GraphicEQUI.h"
#include "effect_editors/MultiBandEQ_UI.h"
#include "effect_editors/ParaEQControls.h"
#include "effect_editors/SkewboxUI.h"
#include "effects/BitCrusherProcessor.h"
#include "effects/DynFilterProcessor.h"
#include "effects/GraphicEQProcessor.h"
#include "effects/MultiBandEQProcessor.h"
#include "effects/ParametricEQProcessor.h"
#include "effects/SkewboxProcessor.h"
#include "effect_editors/AutoFilterUI.h"
#include "effect_editors/ChorusUI.h"
#include "effect_editors/DelayUI.h"
#include "effect_editors/EnvFollowerUI.h"
#include "effect_editors/FIRImpulseFilterUI.h"
#include "effect_editors/FlangerUI.h"
#include "effect_editors/GainUI.h"
#include "effect_editors/LFOUI.h"
#include "effect_editors/Reverb_Editor.h"
#include "effect_editors/TremoloUI.h"
#include "effect_editors/VibratoUI.h"
#include "effect_editors/VocoderUI.h"
#include "effects/AutoFilterProcessor.h"
#include "effects/ChorusProcessor.h"
#include "effects/ConvolutionProcessor.h"
#include "effects/DelayProcessor.h"
#include "effects/EnvFollowerProcessor.h"
#include "effects/FlangerProcessor.h"
#include "effects/GainProcessor.h"
#include "effects/ReverbProcessor.h"
#include "effects/TremoloProcessor.h"
#include "effects/VibratoProcessor.h"
#include "effects/Vocoder.h"
#include "synth/lfo/WaveGenProcessor.h"
#include "gui_kit/views/FFTGraphView.h"

// Has to run before an editor is requested through EffectEditorRegistry::make, as
// EmbertineProcessorUI does for its equaliser. Makers return a newly allocated component, and the
// caller takes ownership; that editor puts the result straight into a unique_ptr.
void installEffectEditors()
{
    // One line per built-in processor class: add<Processor, Editor>() when the editor's
    // constructor takes the processor, or a maker for anything else.
    EffectEditorRegistry::add<FFTProcessor> ([] (FFTProcessor& analyser) -> juce::Component* { return new FFTGraphView (&analyser); });
    // The short form needs the full definitions of both classes, so a new line here also needs the
    // headers of its processor and its editor.
    EffectEditorRegistry::add<GainProcessor, GainUI>();
    EffectEditorRegistry::add<ReverbProcessor, Reverb_Editor>();
    EffectEditorRegistry::add<Vocoder, VocoderUI>();
    EffectEditorRegistry::add<VibratoProcessor, VibratoUI>();
    EffectEditorRegistry::add<TremoloProcessor, TremoloUI>();
    EffectEditorRegistry::add<ChorusProcessor, ChorusUI>();
    EffectEditorRegistry::add<FlangerProcessor, FlangerUI>();
    // DelayUI shows the shape the short form expects: a constructor whose one argument is a
    // reference to the processor class.
    EffectEditorRegistry::add<DelayProcessor, DelayUI>();
    EffectEditorRegistry::add<WaveGenProcessor, LFOUI>();
    EffectEditorRegistry::add<ConvolutionProcessor, FIRImpulseFilterUI>();
    EffectEditorRegistry::add<EnvFollowerProcessor, EnvFollowerUI>();
    EffectEditorRegistry::add<AutoFilterProcessor, AutoFilterUI>();
    EffectEditorRegistry::add<GraphicEQProcessor, GraphicEQUI>();
    EffectEditorRegistry::add<MultiBandEQProcessor, MultiBandEQ_UI>();
    EffectEditorRegistry::add<ParametricEQProcessor, ParaEQControls>();
    // DynAutoFilterUI registers itself as a change listener on the processor it is given, so that
    // processor has to outlive the editor.
    EffectEditorRegistry::add<DynFilterProcessor, DynAutoFilterUI>();
    EffectEditorRegistry::add<BitCrusherProcessor, BitCrusherUI>();
    EffectEditorRegistry::add<SkewboxProcessor, SkewboxUI>();
}
