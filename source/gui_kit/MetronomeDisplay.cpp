/*
 * Repaints on a timer and reads the transport afresh each time, so no beat is stored. getLitCells
 * turns a position into a count, and paint fills that many cells from the left. A count above 0
 * also assures paint of a time signature with a positive numerator to divide by.
 */
#include "gui_kit/MetronomeDisplay.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"
#include "core/MySharedData.h"

MetronomeDisplay::MetronomeDisplay()
    : shared (getSharedData())
{
    startTimer (50);
}

MetronomeDisplay::~MetronomeDisplay()
{
    stopTimer();
}

int MetronomeDisplay::getLitCells (const juce::AudioPlayHead::PositionInfo& position)
{
    if (auto bpm = position.getBpm(); bpm.hasValue() && *bpm == 0.0)
        return 0;

    const auto signature = position.getTimeSignature();

    if (! signature.hasValue() || signature->numerator <= 0)
        return 0;

    const int n = signature->numerator;
    const auto ppq = position.getPpqPosition().orFallback (0.0);
    // In a bar of 4, position 5.5 gives 5 % 4 + 1 = 2 cells. Before the start the remainder can be
    // negative: -2.5 gives -2 + 1 = -1, which is returned as 0.
    const int beat = ((int) (float) ppq) % n + 1;

    return beat > 0 ? beat : 0;
}

void MetronomeDisplay::paint (juce::Graphics& g)
{
    const auto position = shared->getPlayHead().getPositionInfo();
    const int beat = getLitCells (position);

    if (beat <= 0)
        return;

    const int n = position.getTimeSignature()->numerator;
    const float cellWidth = (float) getWidth() / (float) n;
    const float h = (float) getHeight();
    const bool light = isLightScheme();

    auto colour = findColour (Palette::accent);

    for (int i = 0; i < beat; ++i)
    {
        // The change builds up along the row: the third cell is rotated by 0.06 and keeps about
        // 86% of the brightness.
        colour = colour.withRotatedHue (0.02f).withMultipliedBrightness (0.95f);
        const juce::Rectangle<float> cell ((float) i * cellWidth, 0.0f, cellWidth - 1.0f, h);

        g.setColour (colour);
        g.fillRect (cell);

        if (light)
        {
            g.setColour (colour.withMultipliedBrightness (0.5f));
            g.drawRect (cell, 1.0f);
        }
    }
}
