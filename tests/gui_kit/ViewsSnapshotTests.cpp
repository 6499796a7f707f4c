// Renders every control and view, checks what each picture shows (a bar ends at its value, a
// knob's arc at its angle, a meter's bar stands as high as its level, a scope's trace spans its
// amplitude) and writes it to PNG under build/<helper>/snapshots to be looked at as well.

#include "support/ControlsTestSupport.h"
#include "support/GuiKitTestSupport.h"
#include "support/ImageChecks.h"

#include "core/processor/AudioNode.h"
#include "core/dsp/SampleFifo.h"
#include "gui_kit/controls/BasicSelector.h"
#include "gui_kit/controls/CustomMenuItem.h"
#include "gui_kit/controls/IconLookup.h"
#include "gui_kit/controls/QM_Button.h"
#include "gui_kit/controls/QM_ComboBox.h"
#include "gui_kit/controls/QM_IconComboBox.h"
#include "gui_kit/controls/QM_Slider.h"
#include "gui_kit/views/AmpOscScope.h"
#include "effects/OverdriveProcessor.h"
#include "gui_kit/views/AudioLevelIndicator.h"
#include "effects/RingModProcessor.h"
#include "gui_kit/views/CircleScope.h"
#include "gui_kit/views/Goniometer.h"
#include "gui_kit/views/IR_Histogram.h"
#include "gui_kit/views/MeterMath.h"

using namespace fervor::test;
namespace px = fervor::test::pixels;

namespace
{
// Compares every second pixel with the top left one and stops at the first difference, so a
// picture filled with a single colour fails whatever that colour is. Detail that lies only on odd
// rows or columns can be missed.
bool hasVisibleContent (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            if (image.getPixelAt (x, y) != first)
                return true;
    return false;
}

/** Snapshots are taken at twice the size, the child sitting at a margin of 10 in its panel
    (see saveSnapshot and TestPanel): a point of the child in the picture. */
constexpr float snapshotScale = 2.0f;
// Must match the inset TestPanel gives its child: each point probed in these tests is shifted by
// it, so a mismatch would make the checks read the wrong pixels.
constexpr int panelMargin = 10;

// Adds the margin before scaling, because the margin is scaled along with the child: the child's
// point (4, 4) becomes (10 + 4) * 2 = 28 in both directions.
juce::Point<int> inPicture (float x, float y)
{
    return { juce::roundToInt (((float) panelMargin + x) * snapshotScale), juce::roundToInt (((float) panelMargin + y) * snapshotScale) };
}

// Rounds outwards, so pixels only partly covered by the area are included. The child area (0, 13,
// 120, 27) becomes (20, 46, 240, 54) in the picture.
juce::Rectangle<int> inPicture (juce::Rectangle<float> r)
{
    return ((r + juce::Point<float> ((float) panelMargin, (float) panelMargin)) * snapshotScale).getSmallestIntegerContainer();
}

/** The extent (in child coordinates) of the pixels along a row or column of the child that
    differ from a reference colour; an empty range when none does. */
juce::Range<float> extentAlong (const juce::Image& image, bool alongRow, float at, float from, float to, juce::Colour reference, int tolerance)
{
    // Minus one marks "nothing found yet", which works as long as the scan starts at zero or
    // above.
    float first = -1.0f, last = -1.0f;
    // Half a unit is one picture pixel at twice the size, so no pixel along the line is skipped.
    // Only the first and last differing positions are kept: a gap in between does not split the
    // range.
    for (float t = from; t <= to; t += 0.5f)
    {
        const auto p = alongRow ? inPicture (t, at) : inPicture (at, t);
        if (px::distance (image.getPixelAt (p.x, p.y), reference) > tolerance)
        {
            if (first < 0.0f)
                first = t;
            last = t;
        }
    }
    return first < 0.0f ? juce::Range<float>() : juce::Range<float> (first, last);
}

/** Where a large knob's value arc ends, in radians (clockwise from twelve o'clock, as the knob
    draws): the last angle of its sweep at which the ring is as bright as the arc. */
float arcEndAngle (const juce::Image& image, const QM_Slider& slider)
{
    // Repeats the knob's own layout, including the whole-number halving and the one-pixel shift
    // down, with the name label's height taken off when there is one. If the knob's drawing
    // changes its centre or radius, these lines must follow, or the samples leave the ring.
    const auto w = slider.getWidth(), h = slider.getHeight();
    const int labelH = slider.getNameLabel() != nullptr ? slider.getNameLabel()->getHeight() : 0;
    const auto cx = (float) (w / 2), cy = (float) (labelH / 2 + h / 2 + 1);
    const auto r = (float) (juce::jmin ((h - labelH) / 2, w / 2) - 2);
    const auto radius = 0.81f * r;   // the middle of the value ring (0.72 r .. 0.9 r)
    const auto pi = juce::MathConstants<float>::pi;

    std::vector<std::pair<float, float>> samples;   // angle, brightness
    // Walks the 270 degree sweep from lower left over the top to lower right in one-degree steps,
    // kept 0.05 radians clear of both ends. Angles run clockwise from twelve o'clock, hence sine
    // for x and minus cosine for y, as y grows downwards.
    for (float a = 1.25f * pi + 0.05f; a < 2.75f * pi - 0.05f; a += pi / 180.0f)
    {
        const auto p = inPicture (cx + radius * std::sin (a), cy - radius * std::cos (a));
        samples.emplace_back (a, image.getPixelAt (p.x, p.y).getPerceivedBrightness());
    }

    // The threshold is halfway between the darkest and brightest sample of this ring, so it adapts
    // to the knob's colour. A ring of even brightness has no sample above it, and the result then
    // stays at the start of the sweep.
    float lo = 1.0f, hi = 0.0f;
    for (auto& [a, b] : samples) { lo = juce::jmin (lo, b); hi = juce::jmax (hi, b); }
    float end = samples.front().first;
    for (auto& [a, b] : samples)
        if (b > 0.5f * (lo + hi))
            end = a;
    return end;
}

// The angle a normalised value should have: 0 gives 1.25 pi (lower left), 0.5 gives 2 pi (straight
// up) and 1 gives 2.75 pi (lower right). It uses the same unwrapped scale as arcEndAngle, so the
// two can be compared directly.
float knobAngleOf (float value) { return juce::MathConstants<float>::pi * (1.25f + 1.5f * value); }

// Hue runs from 0 to 1 around the colour circle and both limits are included. The saturation and
// brightness floors keep out greys and near blacks, whose hue means little. The range does not
// wrap, so reds just below 1 are not counted by a range that starts at 0.
int countHue (const juce::Image& image, juce::Rectangle<int> area, float hueFrom, float hueTo, float minSaturation = 0.4f)
{
    int n = 0;
    px::forEachPixel (image, area, [&] (int, int, juce::Colour c)
    {
        n += (c.getHue() >= hueFrom && c.getHue() <= hueTo && c.getSaturation() >= minSaturation
              && c.getBrightness() > 0.25f && c.getAlpha() > 128) ? 1 : 0;
    });
    return n;
}

void pushStereo (SampleFifo& l, SampleFifo& r, int n, float amp, float freq)
{
    std::vector<float> a ((size_t) n), b ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        a[(size_t) i] = amp * std::sin (freq * (float) i);
        b[(size_t) i] = amp * std::sin (freq * 1.5f * (float) i + 0.7f);
    }
    l.push (a.data(), n);
    r.push (b.data(), n);
}

struct ViewsSnapshot : public ::testing::Test
{
    // Runs before each test body, so the style sheet is there before the first control is built.
    void SetUp() override { ensureStyleSheet(); }
};

TEST_F (ViewsSnapshot, Sliders)
{
    enum class Check { knobArc, knobFollowsValue, roundKnob, barEnd, barTop, thumbAcross, thumbUpDown };
    struct Shape { const char* name; int w, h, style; bool forceKnob; float value; Check check; };
    // Style 7 picks its look from the proportions: a knob at 80 x 90, a bar at 160 x 24 or 24 x
    // 140, unless forceKnob is set. Style 1 draws a track with a thumb. Each row names the check
    // that suits its look, and its value is normalised.
    const Shape shapes[] = {
        { "slider_knob_large", 80, 90, 7, false, 0.65f, Check::knobArc },
        { "slider_knob_small", 30, 34, 7, false, 0.3f, Check::knobFollowsValue },
        { "slider_bar_horizontal", 160, 24, 7, false, 0.4f, Check::barEnd },
        { "slider_bar_vertical", 24, 140, 7, false, 0.7f, Check::barTop },
        { "slider_classic_horizontal", 160, 24, 1, false, 0.4f, Check::thumbAcross },
        { "slider_classic_vertical", 30, 140, 1, false, 0.7f, Check::thumbUpDown },
        { "slider_forced_knob", 120, 40, 7, true, 0.5f, Check::roundKnob },
    };

    for (const auto& s : shapes)
    {
        SCOPED_TRACE (s.name);
        MidiParam p ("Cutoff", juce::NormalisableRange<float> (0.0f, 1.0f));
        p.setRange (20.0f, 20000.0f);
        p.setUnits ("Hz");
        // The value is set in normalised form, after the range. The geometry checks below compare
        // against this 0..1 position and not against the hertz value.
        p.setNormalisedValue (s.value, false, 0.0);
        QM_Slider slider (&p);
        slider.style = s.style;
        slider.forceKnob = s.forceKnob;
        TestPanel panel (slider, s.w, s.h);
        slider.setDisplayName ("Cutoff");
        // With the label's timer stopped and its text set by hand, the picture does not depend on
        // when the timer would have fired.
        slider.getNameLabel()->stopTimer();
        slider.getNameLabel()->setText ("Cutoff", juce::dontSendNotification);
        const auto image = saveSnapshot (panel, s.name);
        EXPECT_TRUE (hasVisibleContent (image));

        const auto w = (float) s.w, h = (float) s.h, v = s.value;
        const auto panelColour = panel.findColour (10001);

        switch (s.check)
        {
            case Check::knobArc:
                EXPECT_NEAR (arcEndAngle (image, slider), knobAngleOf (v), 0.15f) << "the value arc ends at the value's angle";
                break;

            case Check::knobFollowsValue:
            {
                // Too small for an arc: its pointer shows the value.
                const auto atValue = render (panel);
                // Mirrors the value, 0.3 to 0.7. The label is put back to the name before the
                // second picture, so that a changed text cannot make the images differ in place of
                // the pointer.
                p.setNormalisedValue (1.0f - v, false, 0.0);
                slider.getNameLabel()->stopTimer();
                slider.getNameLabel()->setText ("Cutoff", juce::dontSendNotification);
                EXPECT_FALSE (sameImages (atValue, render (panel))) << "the small knob shows its value";
                break;
            }

            case Check::roundKnob:
            {
                // A wide slider forced to be a knob draws a round knob in its middle, not a bar.
                const auto knob = px::boundsOfDiffering (image, inPicture ({ 0.0f, 13.0f, w, h - 13.0f }), panelColour, 8);
                // An empty area means no knob was drawn. Stopping here keeps the size checks below
                // from judging an empty rectangle.
                ASSERT_FALSE (knob.isEmpty());
                // Sizes here are in picture pixels: at 120 x 40 the knob must be narrower than 120
                // pixels and taller than about 32. A bar across the slider would break the first
                // limit. The centre may be off by 8 pixels, which is 4 units.
                EXPECT_LT (knob.getWidth(), juce::roundToInt (0.5f * w * snapshotScale)) << "drawn across like a bar";
                EXPECT_GT (knob.getHeight(), juce::roundToInt (0.6f * (h - 13.0f) * snapshotScale));
                EXPECT_NEAR (knob.getCentreX(), inPicture (w / 2.0f, 0.0f).x, 4 * snapshotScale) << "not in the middle";
                break;
            }

            case Check::barEnd:
            {
                // Along a row above the name, the bar runs from the left to the value.
                const auto well = image.getPixelAt (inPicture (w - 5.0f, 4.0f).x, inPicture (w - 5.0f, 4.0f).y);
                // The well colour was read near the right end, which a value of 0.4 leaves
                // unfilled. A shape with a value close to 1 would have its bar there, and the scan
                // would then compare the bar with itself.
                const auto bar = extentAlong (image, true, 4.0f, 4.0f, w - 5.0f, well, 10);
                // The bar's track is inset by 3 on both sides: at width 160 and value 0.4 it ends
                // at 3 + 154 * 0.4 = 64.6. The start check then demands that the very first sample
                // already lies on the bar.
                EXPECT_NEAR (bar.getEnd(), 3.0f + (w - 6.0f) * v, 1.5f) << "the bar ends at the value";
                EXPECT_LE (bar.getStart(), 4.0f);
                break;
            }

            case Check::barTop:
            {
                // Along a column left of the name, the bar rises from the bottom to the value.
                const auto well = image.getPixelAt (inPicture (4.0f, 5.0f).x, inPicture (4.0f, 5.0f).y);
                const auto bar = extentAlong (image, false, 4.0f, 5.0f, h - 4.0f, well, 10);
                // Counted from the top, so the value is turned round: at height 140 and value 0.7
                // the bar begins at 3 + 134 * 0.3 = 43.2. Its end must be the last sample of the
                // scan, otherwise the bar does not reach the bottom.
                EXPECT_NEAR (bar.getStart(), 3.0f + (h - 6.0f) * (1.0f - v), 1.5f) << "the bar's top is at the value";
                EXPECT_GE (bar.getEnd(), h - 4.0f);
                break;
            }

            case Check::thumbAcross:
            {
                // Below the track only the thumb covers the panel: it is centred at the value.
                const auto thumb = extentAlong (image, true, h - 3.0f, 0.0f, w - 1.0f, panelColour, 8);
                EXPECT_NEAR (thumb.getLength(), 11.0f, 2.0f);
                // The thumb's centre is held 6 units away from either end, so at very low or high
                // values it stops short of the exact position. Here 160 * 0.4 = 64 lies well
                // inside the limits.
                EXPECT_NEAR (thumb.getStart() + thumb.getLength() / 2.0f, juce::jlimit (6.0f, w - 6.0f, w * v), 1.5f)
                    << "the thumb sits at the value";
                break;
            }

            case Check::thumbUpDown:
            {
                // Left of the track only the thumb covers the panel: it is centred at the value.
                const auto thumb = extentAlong (image, false, 3.0f, 14.0f, h - 1.0f, panelColour, 8);
                // High values sit at the top: 140 * (1 - 0.7) = 42.
                EXPECT_NEAR (thumb.getStart() + thumb.getLength() / 2.0f, h * (1.0f - v), 1.5f) << "the thumb sits at the value";
                break;
            }
        }
    }
}

// Takes one knob through its states in a fixed order, and each picture is judged against an
// earlier one. The narrowed range set early on stays in force for the later pictures, so moving a
// step changes what the following comparisons measure.
TEST_F (ViewsSnapshot, SliderStates)
{
    MidiParam p ("Drive", juce::NormalisableRange<float> (0.0f, 1.0f));
    p.setNormalisedValue (0.5f, false, 0.0);
    p.getValueObject()->setColour ((int) 0xffff8000);
    QM_Slider slider (&p);
    TestPanel panel (slider, 80, 90);
    slider.setDisplayName ("Drive");
    // The slider's bounds include its place in the panel. They are moved to the origin because
    // inPicture adds the margin itself.
    const auto knobArea = inPicture (slider.getBounds().toFloat().withPosition (0.0f, 0.0f));
    // The parameter colour ff8000 has a hue of about 0.083, inside the orange window, and the
    // yellow window begins above it so the two are never counted together. Green is counted over
    // the whole picture, because the learning glow reaches beyond the knob.
    const auto orange = [&] (const juce::Image& image) { return countHue (image, knobArea, 0.03f, 0.12f); };
    const auto green = [&] (const juce::Image& image) { return countHue (image, image.getBounds(), 0.25f, 0.42f); };
    const auto yellow = [&] (const juce::Image& image) { return countHue (image, knobArea, 0.13f, 0.19f); };

    const auto coloured = saveSnapshot (panel, "slider_knob_coloured");
    EXPECT_GT (orange (coloured), 500) << "the knob takes its parameter's orange";
    EXPECT_NEAR (arcEndAngle (coloured, slider), knobAngleOf (0.5f), 0.15f);

    p.getValueObject()->setCurrentRange (0.2f, 0.8f);
    const auto narrowed = saveSnapshot (panel, "slider_knob_narrowed");
    EXPECT_GT (yellow (narrowed), yellow (coloured) + 300) << "the narrowed range is marked in yellow";
    EXPECT_TRUE (sameImages (narrowed.getClippedImage (inPicture ({ 0.0f, 78.0f, 80.0f, 12.0f })),
                             coloured.getClippedImage (inPicture ({ 0.0f, 78.0f, 80.0f, 12.0f }))))
        << "the mark stays on the ring (the gap below the knob is unchanged)";

    p.startLearning();
    slider.refresh();
    const auto learning = saveSnapshot (panel, "slider_knob_learning");
    EXPECT_GT (green (learning), green (narrowed) + 500) << "learning tints the knob and its glow green";
    // Clearing the map must also end the learning look. The count is checked against a small fixed
    // limit, since a few greenish edge pixels may remain.
    p.clearMap();
    slider.refresh();
    const auto afterLearning = render (panel);
    EXPECT_LT (green (afterLearning), 50);

    // Unlike the silent setter used before, this change makes the label show the number in place
    // of the name. The arc should now end at pi * (1.25 + 1.5 * 0.75) = 2.375 pi.
    p.setValueNotifyingHost (0.75f);
    const auto valueText = saveSnapshot (panel, "slider_knob_value_text");
    EXPECT_NEAR (arcEndAngle (valueText, slider), knobAngleOf (0.75f), 0.15f) << "the arc follows the new value";
    EXPECT_EQ (slider.getNameLabel()->getText().trim(), "0.75");
    const auto labelArea = inPicture (slider.getNameLabel()->getBounds().toFloat());
    EXPECT_FALSE (sameImages (valueText.getClippedImage (labelArea), narrowed.getClippedImage (labelArea)))
        << "the label shows the new value";

    // Compared with the picture just before, which has the same value and so the same length of
    // arc: a drop in orange can only come from the greying.
    slider.setEnabled (false);
    const auto disabled = saveSnapshot (panel, "slider_knob_disabled");
    EXPECT_LT (orange (disabled), orange (valueText) / 2) << "a disabled knob is greyed";
}

TEST_F (ViewsSnapshot, VerticalLabelReadsUpwards)
{
    MidiParam p ("Level", juce::NormalisableRange<float> (0.0f, 1.0f));
    p.setNormalisedValue (0.6f, false, 0.0);
    QM_Slider slider (&p);
    TestPanel panel (slider, 24, 160);
    slider.setDisplayName ("Level");
    slider.getNameLabel()->stopTimer();
    slider.getNameLabel()->setText ("", juce::dontSendNotification);
    // Snapshot of the bar alone with an empty label, at the same scale but without the panel's
    // margin. The other picture is cropped to the slider below, so both are 48 x 320 pixels and
    // can be compared pixel by pixel.
    const auto withoutText = slider.createComponentSnapshot (slider.getLocalBounds(), true, 2.0f);
    slider.getNameLabel()->setText ("Level", juce::dontSendNotification);
    const auto image = saveSnapshot (panel, "slider_bar_vertical_label");

    // The name's pixels (what the text adds to the bar) stand upright: a column, not a row.
    const auto bar = image.getClippedImage (inPicture ({ 0.0f, 0.0f, 24.0f, 160.0f }));
    // Grows into the box around all pixels the text changed. The first hit has to replace the
    // empty rectangle, not be joined to it.
    juce::Rectangle<int> text;
    for (int y = 0; y < bar.getHeight(); ++y)
        for (int x = 0; x < bar.getWidth(); ++x)
            if (px::distance (bar.getPixelAt (x, y), withoutText.getPixelAt (x, y)) > 40)
                text = text.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : text.getUnion ({ x, y, 1, 1 });
    ASSERT_FALSE (text.isEmpty()) << "no name drawn";
    EXPECT_GT (text.getHeight(), 2 * text.getWidth()) << "the name runs along the bar";
    EXPECT_LT (text.getWidth(), bar.getWidth());
}

TEST_F (ViewsSnapshot, Buttons)
{
    RecordingHost host;
    auto& plain = host.add ("Sync");
    auto& coloured = host.add ("Mute");
    coloured.getValueObject()->setColour ((int) 0xffffd700);
    // Keyed by the on state, so that the pictures of both passes are still there to be compared
    // after the loop.
    std::map<bool, juce::Image> named, square;

    for (auto on : { false, true })
    {
        plain.setNormalisedValue (on ? 1.0f : 0.0f, false, 0.0);
        coloured.setNormalisedValue (on ? 1.0f : 0.0f, false, 0.0);

        QM_Button a (&plain);
        TestPanel pa (a, 60, 24);
        named[on] = saveSnapshot (pa, juce::String ("button_name_") + (on ? "on" : "off"));

        QM_Button b (&coloured);
        b.setSquareStyle();
        TestPanel pb (b, 30, 30);
        square[on] = saveSnapshot (pb, juce::String ("button_square_coloured_") + (on ? "on" : "off"));
    }

    // The name is written in the middle; an "on" button's face is more saturated than an "off" one's.
    const auto face = [] (const juce::Image& image, float w, float h) { return inPicture ({ 4.0f, h - 7.0f, w - 8.0f, 3.0f }); };
    for (auto on : { false, true })
    {
        const auto& image = named[on];
        // The reference colour is read at (8, 12), on the face to the left of the name. What
        // differs from it clearly in the inner area is the lettering, whose middle must lie within
        // 4 pixels of 80, the button's centre in the picture.
        const auto name = px::boundsOfDiffering (image, inPicture ({ 5.0f, 5.0f, 50.0f, 14.0f }), image.getPixelAt (inPicture (8.0f, 12.0f).x, inPicture (8.0f, 12.0f).y), 40);
        EXPECT_FALSE (name.isEmpty()) << "no name on the button";
        EXPECT_NEAR (name.getCentreX(), inPicture (30.0f, 0.0f).x, 4);
    }
    EXPECT_GT (px::average (named[true], face (named[true], 60.0f, 24.0f)).getSaturation(),
               px::average (named[false], face (named[false], 60.0f, 24.0f)).getSaturation() + 0.1f);
    // The gold ffd700 has a hue of about 0.14. It is looked for in a thin strip near the lower
    // edge, which leaves out the middle where the name is written.
    EXPECT_GT (countHue (square[true], face (square[true], 30.0f, 30.0f), 0.1f, 0.2f), 50) << "the on face is the parameter's gold";
    EXPECT_GT (px::average (square[true], face (square[true], 30.0f, 30.0f)).getSaturation(),
               px::average (square[false], face (square[false], 30.0f, 30.0f)).getSaturation() + 0.1f);

    // Under ten pixels wide a button draws neither its shape nor its name: the panel shows.
    QM_Button narrow (&plain);
    TestPanel pn (narrow, 9, 24);
    const auto narrowImage = saveSnapshot (pn, "button_narrow");
    // With a tolerance of 0 even a faint outline or shadow over the panel colour would count.
    EXPECT_EQ (px::countDiffering (narrowImage, {}, pn.findColour (10001), 0), 0);
}

TEST_F (ViewsSnapshot, PickersAndSelectors)
{
    QM_IconComboBox picker ("Filter");
    // Icons the style sheet lacks are skipped, so the list may be shorter than seven. Indices 2
    // and 3 used below need at least four of them to be found.
    for (int k = 76; k <= 82; ++k)
        if (auto* icon = findStyleSheetIcon (picker, k))
            picker.addIcon (*icon);
    picker.setSelectedIndex (2);
    TestPanel pp (picker, 80, 40);
    const auto pickerImage = saveSnapshot (pp, "icon_combo");
    EXPECT_TRUE (hasVisibleContent (pickerImage));
    picker.setSelectedIndex (3);
    EXPECT_FALSE (sameImages (pickerImage, pp.createComponentSnapshot (pp.getLocalBounds(), true, 2.0f)))
        << "the picker shows the selected icon";

    // Too small to draw: the panel shows through untouched.
    QM_IconComboBox tiny ("Tiny");
    if (auto* icon = findStyleSheetIcon (tiny, 76))
        tiny.addIcon (*icon);
    TestPanel pt (tiny, 12, 6);
    const auto tinyImage = saveSnapshot (pt, "icon_combo_tiny");
    EXPECT_EQ (px::countDiffering (tinyImage, {}, pt.findColour (10001), 0), 0);

    // The selected row's name in the accent colour, no other.
    BasicSelector selector;
    // The index is zero based, so selecting 1 below marks "Band 2".
    for (auto* s : { "Band 1", "Band 2", "Band 3", "Band 4" })
        selector.addItem (s);
    selector.selectedIndex = 1;
    TestPanel ps (selector, 70, 90);
    const auto selectorImage = saveSnapshot (ps, "basic_selector");
    const auto accent = selector.findColour (Palette::accent);
    for (int row = 0; row < 4; ++row)
    {
        // Rows are 17 units high: row 1 is probed from y = 19 to 32, two units inside its borders,
        // so that lettering of a neighbouring row is not counted.
        const auto count = px::countNear (selectorImage, inPicture ({ 2.0f, 17.0f * (float) row + 2.0f, 60.0f, 13.0f }), accent, 30);
        if (row == 1)
            EXPECT_GT (count, 30) << "the selected row is not in the accent colour";
        else
            EXPECT_EQ (count, 0) << "row " << row << " is drawn as selected";
    }

    QM_ComboBox box ("Wave");
    // Item ids start at 1 because a combo box uses 0 to mean that nothing is selected.
    box.addItem ("Sine", 1);
    box.addItem ("Saw", 2);
    box.setSelectedId (2);
    TestPanel pc (box, 120, 24);
    const auto boxImage = saveSnapshot (pc, "combo_box");
    box.setSelectedId (1);
    EXPECT_FALSE (sameImages (boxImage, pc.createComponentSnapshot (pc.getLocalBounds(), true, 2.0f)))
        << "the box shows the selected item's text";

    juce::DrawablePath invertIcon;
    // If the icon is not found the path stays empty. Both items below share the same icon and
    // text, so the tick is the one thing that can make their pictures differ.
    if (auto* icon = findStyleSheetIcon (box, 32))
        invertIcon.setPath (icon->getPath());
    CustomMenuItem item (invertIcon, "Invert", true);
    TestPanel pi (item, 100, 25);
    const auto itemImage = saveSnapshot (pi, "custom_menu_item");
    CustomMenuItem unticked (invertIcon, "Invert", false);
    TestPanel pu (unticked, 100, 25);
    EXPECT_TRUE (hasVisibleContent (itemImage));
    EXPECT_FALSE (sameImages (itemImage, pu.createComponentSnapshot (pu.getLocalBounds(), true, 2.0f))) << "the tick shows";
}

/** The top of a meter's solid bar (in component coordinates): scanning the column at x upwards
    from inside the bar, where the panel first shows through. */
float barTop (const juce::Image& image, float x, float h, juce::Colour panel)
{
    // Starts at three quarters of the height, so the bar must cover at least the lowest quarter
    // for the result to mean anything. The first gap ends the scan, which keeps a peak marker
    // floating higher up from being taken for the bar. A bar without any gap gives 0.
    for (float y = 0.75f * h; y >= 0.0f; y -= 0.5f)
    {
        const auto p = inPicture (x, y);
        if (px::distance (image.getPixelAt (p.x, p.y), panel) <= 24)
            return y + 0.5f;
    }
    return 0.0f;
}

/** The top of the peak marker (the highest drawn point of the column). */
float peakTop (const juce::Image& image, float x, float h, juce::Colour panel)
{
    return extentAlong (image, false, x, 0.0f, h - 1.0f, panel, 24).getStart();
}

TEST_F (ViewsSnapshot, Meters)
{
    // The meter is given the addresses of these two levels, so changing a variable later is enough
    // to change the next picture.
    float left = 0.5f, right = 0.05f;
    AudioLevelIndicator meter (&left, &right);
    meter.stopTimer();
    TestPanel panel (meter, 24, 120);
    const auto panelColour = panel.findColour (10001);
    const auto h = 120.0f;
    // Converts a level to a height using the meter's own decibel limits. The fraction counts from
    // the bottom and y from the top, hence the subtraction: fraction 1 is y = 0 and fraction 0 is
    // y = 120.
    const auto expectedTop = [&] (float level) { return (1.0f - MeterMath::levelToFraction (level, meter.minDb, meter.maxDb)) * h; };

    // Each bar stands as high as its level on the meter's decibel scale (the peak marker sits on it).
    const auto quiet = saveSnapshot (panel, "meter_levels");
    // The columns 6 and 18 are the middles of the left and right halves of the 24 wide meter.
    EXPECT_NEAR (barTop (quiet, 6.0f, h, panelColour), expectedTop (0.5f), 2.0f);
    EXPECT_NEAR (barTop (quiet, 18.0f, h, panelColour), expectedTop (0.05f), 2.0f);
    EXPECT_NEAR (peakTop (quiet, 6.0f, h, panelColour), expectedTop (0.5f), 1.0f) << "the peak marker jumps to the level";

    left = 0.9f;
    const auto louder = saveSnapshot (panel, "meter_levels_louder");
    EXPECT_NEAR (barTop (louder, 6.0f, h, panelColour), expectedTop (0.9f), 2.0f);
    EXPECT_LT (barTop (louder, 6.0f, h, panelColour), barTop (quiet, 6.0f, h, panelColour)) << "a louder level stands higher";
    EXPECT_NEAR (barTop (louder, 18.0f, h, panelColour), expectedTop (0.05f), 2.0f) << "the other channel stays";

    // A silent node shows no bar, only its fader.
    AudioNode node;
    AudioLevelIndicator nodeMeter (&node, "Out", true);
    nodeMeter.stopTimer();
    TestPanel np (nodeMeter, 30, 140);
    const auto silent = saveSnapshot (np, "meter_with_fader");
    const auto meterColours = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        return countHue (image, area, 0.0f, 0.45f, 0.7f);   // the meter's red, orange, yellow, green
    };
    EXPECT_EQ (meterColours (silent, inPicture ({ 0.0f, 0.0f, 30.0f, 140.0f })), 0);
    // The same colour count on the meter that does have a signal, to show that the zero above is
    // not just a hue window that never matches.
    EXPECT_GT (meterColours (quiet, inPicture ({ 0.0f, 0.0f, 24.0f, 120.0f })), 1000);
    ASSERT_NE (nodeMeter.getGainSlider(), nullptr);
    EXPECT_TRUE (nodeMeter.getGainSlider()->isVisible());
    EXPECT_GT (px::distinctColours (silent, inPicture ({ 0.0f, 20.0f, 30.0f, 100.0f })), 20) << "no fader drawn";
}

TEST_F (ViewsSnapshot, Scopes)
{
    SampleFifo left, right;
    Goniometer gonio (left, right);
    gonio.stopTimer();
    TestPanel gp (gonio, 200, 200);
    // Twelve passes with slowly rising pitch, 0.05 to 0.16 radians per sample. The figure changes
    // from frame to frame and the traces build up over a good part of the scope. Samples must be
    // pushed before each frame, as that is what it draws.
    for (int frame = 0; frame < 12; ++frame)
    {
        pushStereo (left, right, 400, 0.8f, 0.05f + 0.01f * (float) frame);
        gonio.renderFrame();
    }
    const auto gonioImage = saveSnapshot (gp, "goniometer");
    EXPECT_TRUE (hasVisibleContent (gonioImage));
    // The trace (the signal's warm colours) fills a good part of the scope and stays inside it.
    const auto scopeArea = inPicture ({ 0.0f, 0.0f, 200.0f, 200.0f });
    const auto trace = countHue (gonioImage, scopeArea, 0.08f, 0.2f, 0.5f);
    // The area is 400 x 400 pixels, so at least 16000 must carry the trace. Counting again over
    // the whole picture must give the same number, or some of the trace lies in the margin.
    EXPECT_GT (trace, scopeArea.getWidth() * scopeArea.getHeight() / 10) << "no trace";
    EXPECT_EQ (countHue (gonioImage, gonioImage.getBounds(), 0.08f, 0.2f, 0.5f), trace) << "trace outside the scope";

    OverdriveProcessor overdrive;
    auto& scopeFifo = overdrive.scopeFifo;
    // Takes the second channel of pushStereo where a scope reads a single queue.
    SampleFifo unused;
    AmpOscScope osc (&overdrive);
    osc.stopTimer();
    TestPanel op (osc, 300, 80);
    juce::Image oscImage;
    for (int frame = 0; frame < 6; ++frame)
    {
        // The picture is taken after the samples arrive and before the callback, which is run by
        // hand as the timer is stopped. The image kept after the loop therefore shows the last
        // block as first painted.
        pushStereo (scopeFifo, unused, 300, 0.9f, 0.06f);
        oscImage = saveSnapshot (op, "amp_osc_scope");
        osc.timerCallback();
    }
    // The newest trace (the brightest pixels) spans the amplitude: the scope maps -1.1..1.1 onto
    // 5..95 % of its height, so a 0.9 sine reaches from 13 % to 87 %.
    {
        // Leaves out a border of 20 units at the sides and 4 above and below. The first pass finds
        // the brightest pixel, the second keeps the rows of pixels above 60 % of it, which drops
        // dimmer, older traces.
        const auto inner = inPicture ({ 20.0f, 4.0f, 260.0f, 72.0f });
        float brightest = 0.0f;
        px::forEachPixel (oscImage, inner, [&] (int, int, juce::Colour c) { brightest = juce::jmax (brightest, c.getPerceivedBrightness()); });
        int top = std::numeric_limits<int>::max(), bottom = -1;
        px::forEachPixel (oscImage, inner, [&] (int, int y, juce::Colour c)
        {
            if (c.getPerceivedBrightness() > 0.6f * brightest)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
        });
        // Undoes inPicture for a row, from picture pixels back to the scope's own units.
        const auto toLocal = [] (int y) { return (float) y / snapshotScale - (float) panelMargin; };
        ASSERT_GE (bottom, 0) << "no trace";
        // Worked out for a height of 80: the top is 80 * (0.05 + 0.9 * 0.2 / 2.2), about 10.5, and
        // the bottom 80 * (0.05 + 0.9 * 2.0 / 2.2), about 69.5.
        EXPECT_NEAR (toLocal (top), 80.0f * (0.05f + 0.9f * 0.2f / 2.2f), 3.0f);
        EXPECT_NEAR (toLocal (bottom), 80.0f * (0.05f + 0.9f * 2.0f / 2.2f), 3.0f);
    }

    RecordingHost host;
    auto& x = host.add ("X");
    auto& y = host.add ("Y");
    x.setNormalisedValue (0.3f, false, 0.0);
    y.setNormalisedValue (0.7f, false, 0.0);
    RingModProcessor ringMod;
    auto& ringFifo = ringMod.scopeFifo;
    CircleScope circle (&ringMod);
    circle.stopTimer();
    circle.xParam = &x;
    circle.yParam = &y;
    TestPanel cp (circle, 200, 200);
    for (int frame = 0; frame < 10; ++frame)
    {
        pushStereo (ringFifo, unused, 400, 0.9f, 0.03f);
        circle.renderFrame();
    }
    EXPECT_TRUE (hasVisibleContent (circle.getImage()));
    // The scope's own image is laid over its background by hand, inset by 1, at single size and
    // without a panel margin. The coordinates checked below are therefore plain pixels with the
    // middle at 100.
    juce::Image composed (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (composed);
        g.fillAll (circle.findColour (10034));
        g.drawImage (circle.getImage(), juce::Rectangle<float> (1.0f, 1.0f, 198.0f, 198.0f));
    }
    // The ring is drawn around the middle of the scope.
    const auto ring = px::boundsOfDiffering (composed, {}, circle.findColour (10034), 16);
    ASSERT_FALSE (ring.isEmpty());
    EXPECT_NEAR (ring.getCentreX(), 100, 10);
    EXPECT_NEAR (ring.getCentreY(), 100, 10);
    // The width limits catch a ring shrunk to a dot as well as one that fills the scope to its
    // edges.
    EXPECT_GT (ring.getWidth(), 40);
    EXPECT_LT (ring.getWidth(), 190);
    fervor::test::savePng (composed, "circle_scope_image");

    // Without an impulse response the strip is an empty well in its frame.
    IR_Histogram strip (nullptr);
    TestPanel hp (strip, 300, 30);
    const auto stripImage = saveSnapshot (hp, "ir_histogram");
    EXPECT_TRUE (px::isUniform (stripImage, inPicture ({ 4.0f, 4.0f, 292.0f, 22.0f }), 4)) << "something drawn without a source";
    // The uniform check leaves out a 4 unit border. This one covers the whole strip and makes sure
    // that something was painted over the panel at all.
    EXPECT_GT (px::countDiffering (stripImage, inPicture ({ 0.0f, 0.0f, 300.0f, 30.0f }), hp.findColour (10001), 8), 0);
}
} // namespace
