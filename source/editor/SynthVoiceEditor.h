#pragma once

#include "editor/WaveformComboBox.h"
#include "gui_kit/ColorShiftingComponent.h"
#include "gui_kit/controls/QM_Slider.h"
#include "params/MidiParam.h"

class FervorSynthAP;

/** The oscillator panel: one of the synth's three oscillators at a time (the synth editor's tabs
    choose which) with its wave shape, stereo switch, volume, pan, tone, warp, phase and overtone
    depth, and its pitch split into three whole-number controls "Octave", "Semis" and "Cents".

    Shape and stereo mode are settings of the voices, not parameters: the panel hands them to every
    voice through the synth, and the voices take them at the start of their next block. The panel
    shows voice 0's and follows every change of the oscillator parameters, whoever makes it.

    Message thread only. */
class SynthVoiceEditor : public ColorShiftingComponent,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         public juce::ChangeListener
{
public:
    /** The three pitch controls' values. */
    struct PitchSplit
    {
        int octave = 0, semis = 0, cents = 0;
        bool operator== (const PitchSplit& o) const noexcept { return octave == o.octave && semis == o.semis && cents == o.cents; }
    };

    /** Splits a pitch in semitones into octaves, semitones and whole cents (truncated), staying
        with the octave and semitone already shown while they are within reach, so that dragging
        one control does not make the others jump. Every part stays within its control's range. */
    static PitchSplit splitPitch (double semitones, PitchSplit shown) noexcept;
    /** The pitch the three controls stand for. */
    static float joinPitch (PitchSplit split) noexcept;

    explicit SynthVoiceEditor (FervorSynthAP* synth);
    ~SynthVoiceEditor() override;

    /** Rebinds the controls to the selected oscillator and shows its state. */
    void refresh();

    void setSelectedOscillator (int oscillator);
    int getSelectedOscillator() const noexcept     { return selectedOscillator; }

    MidiParam& getOctave() noexcept                { return octave; }
    MidiParam& getSemis() noexcept                 { return semis; }
    MidiParam& getCents() noexcept                 { return cents; }
    WaveformComboBox& getWaveSelector() noexcept   { return waveSelector; }
    juce::TextButton& getStereoButton() noexcept   { return stereoButton; }
    QM_Slider& getVolumeSlider() noexcept          { return volumeSlider; }
    QM_Slider& getToneSlider() noexcept            { return toneSlider; }
    QM_Slider& getDepthSlider() noexcept           { return depthSlider; }

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    static void makeWholeNumber (MidiParam& p, float low, float high);
    PitchSplit shownSplit() const noexcept;
    MidiParam* synthParam (int index) const;
    void showSplit (PitchSplit split);
    void writePitch();

    FervorSynthAP* synth;
    MidiParam octave, semis, cents;
    QM_Slider octaveSlider { &octave }, semisSlider { &semis }, centsSlider { &cents };
    WaveformComboBox waveSelector { "waveforms" };
    QM_Slider toneSlider, volumeSlider, panSlider, warpSlider, phaseSlider, depthSlider;
    juce::TextButton stereoButton { "stereo" };
    int selectedOscillator = 0;
    /** What refresh last put on the three pitch controls: their change messages that still show
        it come from the panel itself, not from the user. */
    PitchSplit lastShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthVoiceEditor)
};
