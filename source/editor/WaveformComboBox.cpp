/*
 * Draws a wave-shape picker's icons as small scope traces, stepping a phase across the box and
 * reading the waveform of an oscillator it owns at each pixel column. mirror copies settings from
 * another oscillator and, on a difference, has updateWavePath replace the whole icon list in
 * wave-type order. resized limits the height to half the width and builds the icons when there are
 * none yet. The oscillator is shared state: makeShapePath switches its wave type during a call and
 * puts it back.
 */
#include "editor/WaveformComboBox.h"

#include "gui_kit/StyleSheet.h"

#include <cmath>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr int randomWalkIcon = 69;

float wrapTwoPi (float p) noexcept
{
    // fmod keeps the sign of its input, so a negative remainder is lifted by one turn: -1 becomes
    // about 5.28.
    p = std::fmod (p, twoPi);
    return p < 0.0f ? p + twoPi : p;
}
} // namespace

WaveformComboBox::WaveformComboBox (const juce::String& name)
    : QM_IconComboBox (name)
{
    updateWavePath();
}

WaveformComboBox::~WaveformComboBox() = default;

void WaveformComboBox::resized()
{
    // A 60 x 40 box becomes 60 x 30. The nested call then finds 30 > 30 false and does the
    // remaining work, so this one returns.
    if (getHeight() > getWidth() / 2)
    {
        setBounds (getX(), getY(), getWidth(), getWidth() / 2);   // calls resized again
        return;
    }

    // While the box has no size the list stays empty and the next resize tries again. Once icons
    // exist, a resize keeps their paths and just repaints.
    if (getNumIcons() == 0)
        updateWavePath();

    repaint();
}

bool WaveformComboBox::mirror (const WaveGenerator& source)
{
    bool changed = false;

    if (oscillator.getWarp() != source.getWarp())
    {
        oscillator.setWarp (source.getWarp());
        changed = true;
    }

    if (oscillator.getPhaseOffsetTarget() != source.getPhaseOffsetTarget())
    {
        oscillator.setPhaseOffsetTarget (source.getPhaseOffsetTarget());
        changed = true;
    }

    if (oscillator.isStereo() != source.isStereo())
    {
        oscillator.setStereo (source.isStereo());
        changed = true;
    }

    if (oscillator.isHardSync() != source.isHardSync())
    {
        oscillator.setHardSync (source.isHardSync());
        changed = true;
    }

    if (std::abs (oscillator.getToneOffset() - source.getToneOffset()) > 1.0e-4f)
    {
        oscillator.setToneOffset (source.getToneOffset());
        changed = true;
    }

    if (changed)
        updateWavePath();

    return changed;
}

juce::Path WaveformComboBox::makeShapePath (int waveType, int width, int height)
{
    // Four cycles across the width, sped up by the hard-sync ratio and bent by the warp, as the
    // oscillator itself reads its shape.
    const float offset = oscillator.getPhaseOffsetTarget();
    // The tone offset counts semitones: 0 gives a ratio of 1, 12 gives 2 and -12 gives 0.5.
    const float syncRatio = std::pow (2.0f, oscillator.getToneOffset() / 12.0f);
    const int previousType = oscillator.getWaveType();
    oscillator.setWaveType (waveType);

    juce::Path path;

    for (int x = 0; x < width; ++x)
    {
        // The inner wrap restarts the phase every quarter of the width, and the outer one folds
        // the sped-up phase back into a cycle. With width 80, no offset and ratio 1.5, x = 10
        // gives pi and then 1.5 pi; x = 15 gives 1.5 pi, then 2.25 pi, folded to 0.25 pi.
        float p = wrapTwoPi (wrapTwoPi ((float) x / (float) width * 4.0f * twoPi + offset) * syncRatio);
        p = oscillator.warpPhase (p);

        // Screen y grows downwards, so the sign is turned to draw positive samples above the zero
        // line.
        const float y = -(float) height * oscillator.waveformAt (p);

        if (x == 0)
            path.startNewSubPath ((float) x, y);
        else
            path.lineTo ((float) x, y);
    }

    oscillator.setWaveType (previousType);
    return path;
}

juce::Path WaveformComboBox::makeRandomWalkIcon() const
{
    if (auto* sheet = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
        return sheet->getIcon (randomWalkIcon).getPath();

    if (auto* sheet = StyleSheet::getDefault())
        return sheet->getIcon (randomWalkIcon).getPath();

    // Without the program's look and feel: a fixed jagged line.
    juce::Path p;
    const float ys[] = { 0.5f, 0.2f, 0.6f, 0.4f, 0.9f, 0.3f, 0.7f, 0.1f, 0.5f };
    p.startNewSubPath (0.0f, ys[0]);
    for (int i = 1; i < (int) std::size (ys); ++i)
        p.lineTo ((float) i / 8.0f, ys[i]);
    return p;
}

void WaveformComboBox::updateWavePath()
{
    const int width = getWidth(), height = getHeight();

    if (width <= 0 || height <= 0)
        return;

    juce::Path paths[numWaveTypes - 1];

    for (int type = 0; type < numWaveTypes - 1; ++type)
        paths[type] = makeShapePath (type, width, height);

    if (oscillator.isStereo())
    {
        // The inverted right channel, drawn as a second trace under the first.
        const auto sineBounds = paths[WaveGenerator::sine].getBounds();
        // The sine's height sets the spacing for every shape. A sine from -50 to 50 gives a gap of
        // 120, so its flipped copy spans 70 to 170, 20 below the first trace.
        const float gap = 1.2f * sineBounds.getHeight();

        for (int type = 0; type < numWaveTypes - 1; ++type)
        {
            const bool sloped = type == WaveGenerator::fallingSaw || type == WaveGenerator::risingSaw
                             || type == WaveGenerator::triangle;
            const float e = sloped ? 0.1f : 0.0f;
            auto mirrored = paths[type];
            mirrored.applyTransform (juce::AffineTransform (1.0f, 0.0f, e, 0.0f, -1.0f, gap + e));
            paths[type].addPath (mirrored);
        }
    }

    // Rebuilding keeps the selection; the picker only repaints.
    const int selected = getSelectedIndex();
    clearIcons();

    for (auto& path : paths)
    {
        juce::DrawablePath icon;
        icon.setPath (path);
        addIcon (icon);
    }

    // Added last so that its index is 5, after the five computed shapes at 0 to 4.
    juce::DrawablePath walk;
    walk.setPath (makeRandomWalkIcon());
    addIcon (walk);

    jassert (getSelectedIndex() == selected);
    juce::ignoreUnused (selected);
    repaint();
}
