// The chorus editor's delay markers: where the centre, the LFO's swing and the base delay fall in
// an editor of a given width, and none for a negative delay.

#include "effect_editors/EffectEditorTestSupport.h"

#include "effect_editors/ChorusUI.h"

namespace
{
struct MarkerCase
{
    int width, writeIndex, ringLength;
    float delay;
    double modulation;
    bool shown;
    int centre, swing, delayX;
};

TEST (ChorusMarkers, PositionsFollowTheDelayAndTheSwing)
{
    const MarkerCase cases[] {
        { 250, 1000, 44100, 1102.0f, 50.0, true, 125, 130, 249 },
        { 250, 1000, 44100, 1102.0f, 0.0, true, 125, 125, 249 },
        { 250, 1000, 44100, 441.0f, -30.0, true, 125, 121, 175 },
        { 400, 0, 48000, 0.0f, 0.0, true, 200, 200, 200 },
        { 250, 1000, 44100, -5.0f, 0.0, false, 0, 0, 0 },    // a negative delay: no markers
    };

    for (const auto& c : cases)
    {
        const auto m = ChorusUI::markerPositions (c.width, c.writeIndex, c.ringLength, c.delay, c.modulation);
        ASSERT_EQ (m.has_value(), c.shown) << c.delay;

        if (! m)
            continue;

        EXPECT_EQ (m->centre, c.centre);
        EXPECT_EQ (m->swing, c.swing) << c.modulation;
        EXPECT_EQ (m->delay, c.delayX) << c.delay;
    }
}
} // namespace
