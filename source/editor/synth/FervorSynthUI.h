#pragma once

#include "editor/AutomationControl.h"
#include "editor/OscButton.h"
#include "editor/TopBarExtras.h"
#include "editor/XYSynthPad.h"
#include "editor/synth/ModSelectUI.h"
#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/controls/QM_Slider.h"

#include <memory>

class AudioLevelIndicator;
class EffectsRack;
class FervorSynthAP;
class MPE_NoteDisplay;
class MySharedData;
class ModSlider;
class PitchSlider;
class QM_MidiKeyboardComponent;
class SynthOscScope;
class SynthVoiceEditor;
class Synth_ADSR_UI;
class Synth_Voice_Filter_Graph;
class WaveGeneratorGraph;

/**
    The synth's own editor at its design size of 1078 x 715: the output scope and meter, the
    oscillator panel, the gain and filter envelopes, the modulation editor, the effects rack, the
    per-parameter LFO editor, the wheels and the on-screen keyboard with its MPE overlay, and in
    the centre either the preset search panel (BROWSE) or the voice filter, its LFO and the XY pad
    (PLAY). Every synth parameter has a slider; the ones without a place are never sized.

    The frame puts the editor's spacer and its "BROWSE" and "PLAY" buttons into its top bar. The
    voices' filter type and filter-LFO shape chosen here are settings of the voices: the audio
    thread takes them at the start of its next block. Message thread only; the synth outlives the
    editor.
*/
class FervorSynthUI : public ColorShiftingComponent,
                      public juce::DragAndDropTarget,
                      public juce::Button::Listener,
                      public juce::ComboBox::Listener,
                      public juce::ChangeListener,
                      public juce::Slider::Listener,
                      public TopBarExtras
{
public:
    static constexpr int designWidth = 1078, designHeight = 715;

    explicit FervorSynthUI (FervorSynthAP& synth);
    ~FervorSynthUI() override;

    /** Brings the switches and enablements in line with the synth. */
    void updateControls();

    /** The spacer, BROWSE and PLAY, for the frame's top bar. */
    juce::Array<juce::Component*> getTopBarComponents() override;

    /** Voices are sent every filter type and filter-LFO shape the editor's selectors show. */
    void applyFilterType (int selectorIndex);
    void applyFilterLfoWave (int waveType);

    bool isBrowsing() const noexcept                         { return browsing; }

    // The parts, for the frame and for tests.
    QM_Slider* getSlider (int parameterIndex) const          { return sliders[parameterIndex]; }
    int getNumSliders() const noexcept                       { return sliders.size(); }
    juce::Component& getSearchPanel() const noexcept         { return *searchPanel; }
    SynthOscScope& getScope() const noexcept                 { return *scope; }
    AudioLevelIndicator& getMeter() const noexcept           { return *meter; }
    SynthVoiceEditor& getOscillatorPanel() const noexcept    { return *oscillatorPanel; }
    OscButton& getOscButton (int index) noexcept             { return index == 0 ? osc1 : (index == 1 ? osc2 : osc3); }
    Synth_ADSR_UI& getGainEnvelope() const noexcept          { return *gainEnvelope; }
    Synth_ADSR_UI& getFilterEnvelope() const noexcept        { return *filterEnvelope; }
    ModSelectUI& getModulationEditor() noexcept              { return modEditor; }
    Synth_Voice_Filter_Graph& getFilterGraph() const noexcept { return *filterGraph; }
    WaveGeneratorGraph& getFilterLfoGraph() const noexcept   { return *filterLfoGraph; }
    XYSynthPad& getXYPad() noexcept                          { return xyPad; }
    EffectsRack& getEffectsRack() const noexcept             { return *effectsRack; }
    AutomationControl& getLfoEditor() noexcept               { return lfoEditor; }
    juce::TextButton& getPolyButton() noexcept               { return polyButton; }
    PitchSlider& getPitchWheel() const noexcept              { return *pitchWheel; }
    ModSlider& getModWheel() const noexcept                  { return *modWheel; }
    QM_MidiKeyboardComponent& getKeyboard() const noexcept   { return *keyboard; }
    MPE_NoteDisplay& getMpeOverlay() const noexcept          { return *mpeOverlay; }
    juce::TextButton& getWaveButton() noexcept               { return waveButton; }
    juce::TextButton& getSpacer() noexcept                   { return spacer; }
    juce::TextButton& getBrowseButton() const noexcept       { return *browseButton; }
    juce::TextButton& getPlayButton() const noexcept         { return *playButton; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override {}

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void sliderValueChanged (juce::Slider*) override {}

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override {}
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override {}
    void itemDropped (const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override              { return true; }

private:
    void showBrowse (bool browse);
    void placeSlider (int index, int x, int y, int w, int h);
    void setSliderEnabled (int index, bool enabled);

    FervorSynthAP* synth;
    std::shared_ptr<MySharedData> shared;
    juce::OwnedArray<QM_Slider> sliders;
    std::unique_ptr<SynthOscScope> scope;
    std::unique_ptr<juce::Component> searchPanel;
    juce::TextButton polyButton { "Poly" };
    std::unique_ptr<Synth_Voice_Filter_Graph> filterGraph;
    std::unique_ptr<WaveGeneratorGraph> filterLfoGraph;
    XYSynthPad xyPad;
    std::unique_ptr<QM_MidiKeyboardComponent> keyboard;
    AutomationControl lfoEditor;
    std::unique_ptr<SynthVoiceEditor> oscillatorPanel;
    OscButton osc1 { "1" }, osc2 { "2" }, osc3 { "3" };
    std::unique_ptr<PitchSlider> pitchWheel;
    std::unique_ptr<ModSlider> modWheel;
    std::unique_ptr<EffectsRack> effectsRack;
    std::unique_ptr<MPE_NoteDisplay> mpeOverlay;
    std::unique_ptr<Synth_ADSR_UI> gainEnvelope;
    std::unique_ptr<Synth_ADSR_UI> filterEnvelope;
    std::unique_ptr<AudioLevelIndicator> meter;
    ModSelectUI modEditor;
    juce::TextButton waveButton { "Wave" };
    bool browsing = true;
    juce::TextButton spacer { "spacer" };
    std::unique_ptr<juce::TextButton> browseButton, playButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FervorSynthUI)
};
