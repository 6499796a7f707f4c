#include "support/ControlsTestSupport.h"

#include "gui_kit/controls/QM_Button.h"

using namespace fervor::test;

namespace
{
// Icons drawn in a 0..20 box, marked out by two short strokes in opposite corners (the button
// scales an icon by its stroked outline, so the marks must have length).
juce::Path box()
{
    juce::Path p;
    p.startNewSubPath (0.0f, 0.0f);
    p.lineTo (0.5f, 0.0f);
    p.startNewSubPath (20.0f, 20.0f);
    p.lineTo (19.5f, 20.0f);
    return p;
}

juce::Path inBox (juce::Rectangle<float> square)
{
    auto p = box();
    p.addRectangle (square);
    return p;
}

ParameterIcon icon (juce::Path path)
{
    ParameterIcon i;
    i.path = std::move (path);
    i.fill = juce::Colours::white;
    i.strokeFill = juce::Colours::white;
    return i;
}

// The reference icon: only the corner marks, so the button draws an icon (not its name) with
// nothing in the probed areas.
ParameterIcon cornerTick()
{
    return icon (box());
}

const auto leftSquare = inBox ({ 1.0f, 2.0f, 7.0f, 16.0f });
const auto rightSquare = inBox ({ 12.0f, 2.0f, 7.0f, 16.0f });

// A 120 x 40 button draws its icon within (8, 8, 104, 24): the box becomes x 48..72, y 8..32.
const juce::Rectangle<int> leftProbe { 50, 11, 7, 18 };
const juce::Rectangle<int> rightProbe { 63, 11, 7, 18 };
const juce::Rectangle<int> iconArea { 48, 8, 24, 24 };

/** A fresh 120 x 40 button's first render: the panel colours drift from paint to paint, so
    renders are compared only between buttons painted the same number of times. */
juce::Image render (MidiParam& p, const juce::String& snapshotName = {})
{
    QM_Button b (&p);
    b.setBounds (0, 0, 120, 40);
    if (snapshotName.isNotEmpty())
        return saveSnapshot (b, snapshotName);
    return b.createComponentSnapshot (b.getLocalBounds(), true, 1.0f);
}

/** Sum of the colour differences of two renders over an area. */
int difference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int sum = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pa = a.getPixelAt (x, y), pb = b.getPixelAt (x, y);
            sum += std::abs (pa.getRed() - pb.getRed()) + std::abs (pa.getGreen() - pb.getGreen())
                 + std::abs (pa.getBlue() - pb.getBlue());
        }
    return sum;
}

struct IconButton : public ::testing::Test
{
    void SetUp() override { ensureStyleSheet(); }

    /** Renders the button in its current state with the given icons, then with the reference. */
    std::pair<juce::Image, juce::Image> renderAgainstReference (MidiParam& p, const ParameterIcon& off, const ParameterIcon& on)
    {
        auto* vo = p.getValueObject();
        vo->setIcons (cornerTick(), cornerTick());
        auto reference = render (p);
        vo->setIcons (off, on);
        return { render (p), reference };
    }

    RecordingHost host;
};
} // namespace

TEST_F (IconButton, ShowsTheOffIconWhileOffAndTheOnIconWhileOn)
{
    auto& p = host.add ("Switch");

    struct Case { float value; bool onIconSet; bool expectLeft; };
    const Case cases[] = {
        { 0.0f, true,  true },    // off: the off icon
        { 1.0f, true,  false },   // on: the on icon
        { 1.0f, false, true },    // on without an on icon: still the off icon
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("value ") + juce::String (c.value) + (c.onIconSet ? " with" : " without") + " on icon");
        p.getValueObject()->setValue (c.value);
        const auto [image, reference] = renderAgainstReference (p, icon (leftSquare), c.onIconSet ? icon (rightSquare) : ParameterIcon());

        const auto left = difference (image, reference, leftProbe);
        const auto right = difference (image, reference, rightProbe);
        const auto& drawn = c.expectLeft ? left : right;
        const auto& empty = c.expectLeft ? right : left;

        EXPECT_GT (drawn, 20 * leftProbe.getWidth() * leftProbe.getHeight());
        EXPECT_LT (empty, drawn / 20);
    }
}

TEST_F (IconButton, LiveSwitchDrawsTheLightningBoltInBothStates)
{
    auto& p = host.add ("Live");
    p.setMidiMode (MidiParam::toggle);
    p.getValueObject()->setColour ((int) 0xffadd8e6);

    ParameterIcon bolt;
    bolt.path = static_cast<const StyleSheet*> (StyleSheet::getDefault())->getIcon (2).getPath();
    ASSERT_GT (bolt.path.getLength(), 0.0f);

    for (const float value : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (value);
        p.getValueObject()->setValue (value);
        const auto [image, reference] = renderAgainstReference (p, bolt, {});
        // A thin outline, faint while off: at least some ten pixels' worth of full contrast
        // inside the icon's area, nothing outside it.
        EXPECT_GT (difference (image, reference, iconArea), 10 * 255);
        EXPECT_EQ (difference (image, reference, { 0, 0, 40, 40 }), 0);
        EXPECT_EQ (difference (image, reference, { 80, 0, 40, 40 }), 0);
        render (p, value > 0.0f ? "IconButton_live_on" : "IconButton_live_off");
    }
}

TEST_F (IconButton, ShowsItsNameWhenTheIconHasNoOutline)
{
    auto& p = host.add ("Named");

    // Icons whose paths have no length count as no icon: the name is drawn across the middle.
    const auto [named, reference] = renderAgainstReference (p, ParameterIcon(), ParameterIcon());
    EXPECT_GT (difference (named, reference, { 40, 14, 40, 12 }), 0);
}
