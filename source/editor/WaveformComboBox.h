#pragma once

#include "gui_kit/controls/QM_IconComboBox.h"
#include "synth/dsp/WaveGenerator.h"

/** The wave-shape picker of an oscillator: six icons whose index is the wave type (sine, falling
    saw, rising saw, triangle, square, random walk).

    The icons are drawn through an oscillator of the box's own, which mirrors the warp, phase
    offset, stereo mode and hard-sync tone of the oscillator being edited, so each icon previews the
    sound the shape would make. The drawing oscillator never renders; it is touched only on the
    message thread. */
class WaveformComboBox : public QM_IconComboBox
{
public:
    enum { numWaveTypes = 6 };

    explicit WaveformComboBox (const juce::String& name);
    ~WaveformComboBox() override;

    /** Rebuilds the six icons from the drawing oscillator's settings (nothing while the box has no
        size). */
    void updateWavePath();

    /** Copies the settings that shape the icons (warp, phase offset, stereo, hard sync, tone) from
        an oscillator; rebuilds the icons when any of them changed. Returns true when it rebuilt. */
    bool mirror (const WaveGenerator& source);

    /** The drawing oscillator; a caller that changes its settings calls updateWavePath. */
    WaveGenerator& getOscillator() noexcept { return oscillator; }

    void resized() override;

private:
    juce::Path makeShapePath (int waveType, int width, int height);
    juce::Path makeRandomWalkIcon() const;

    WaveGenerator oscillator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComboBox)
};
