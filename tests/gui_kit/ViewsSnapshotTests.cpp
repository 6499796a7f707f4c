// Renders every control and view to PNG under build/<helper>/snapshots for inspection. The
// checks here are coarse (something was drawn where it should be); the pictures are looked at.

#include "ControlsTestSupport.h"

#include "core/AudioNode.h"
#include "core/SampleFifo.h"
#include "gui_kit/controls/BasicSelector.h"
#include "gui_kit/controls/CustomMenuItem.h"
#include "gui_kit/controls/IconLookup.h"
#include "gui_kit/controls/QM_Button.h"
#include "gui_kit/controls/QM_ComboBox.h"
#include "gui_kit/controls/QM_IconComboBox.h"
#include "gui_kit/controls/QM_Slider.h"
#include "gui_kit/views/AmpOscScope.h"
#include "gui_kit/views/AudioLevelIndicator.h"
#include "gui_kit/views/CircleScope.h"
#include "gui_kit/views/Goniometer.h"
#include "gui_kit/views/IR_Histogram.h"

using namespace fervor::test;

namespace
{
bool hasVisibleContent (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            if (image.getPixelAt (x, y) != first)
                return true;
    return false;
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
    void SetUp() override { ensureStyleSheet(); }
};

TEST_F (ViewsSnapshot, Sliders)
{
    struct Shape { const char* name; int w, h, style; bool forceKnob; float value; };
    const Shape shapes[] = {
        { "slider_knob_large", 80, 90, 7, false, 0.65f },
        { "slider_knob_small", 30, 34, 7, false, 0.3f },
        { "slider_bar_horizontal", 160, 24, 7, false, 0.4f },
        { "slider_bar_vertical", 24, 140, 7, false, 0.7f },
        { "slider_classic_horizontal", 160, 24, 1, false, 0.4f },
        { "slider_classic_vertical", 30, 140, 1, false, 0.7f },
        { "slider_forced_knob", 120, 40, 7, true, 0.5f },
    };

    for (const auto& s : shapes)
    {
        MidiParam p ("Cutoff", juce::NormalisableRange<float> (0.0f, 1.0f));
        p.setRange (20.0f, 20000.0f);
        p.setUnits ("Hz");
        p.setNormalisedValue (s.value, false, 0.0);
        QM_Slider slider (&p);
        slider.style = s.style;
        slider.forceKnob = s.forceKnob;
        TestPanel panel (slider, s.w, s.h);
        slider.setDisplayName ("Cutoff");
        slider.getNameLabel()->stopTimer();
        slider.getNameLabel()->setText ("Cutoff", juce::dontSendNotification);
        EXPECT_TRUE (hasVisibleContent (saveSnapshot (panel, s.name))) << s.name;
    }
}

TEST_F (ViewsSnapshot, SliderStates)
{
    MidiParam p ("Drive", juce::NormalisableRange<float> (0.0f, 1.0f));
    p.setNormalisedValue (0.5f, false, 0.0);
    p.getValueObject()->setColour ((int) 0xffff8000);
    QM_Slider slider (&p);
    TestPanel panel (slider, 80, 90);
    slider.setDisplayName ("Drive");
    saveSnapshot (panel, "slider_knob_coloured");

    p.getValueObject()->setCurrentRange (0.2f, 0.8f);
    saveSnapshot (panel, "slider_knob_narrowed");

    p.startLearning();
    slider.refresh();
    saveSnapshot (panel, "slider_knob_learning");
    p.clearMap();
    slider.refresh();

    p.setValueNotifyingHost (0.75f);
    saveSnapshot (panel, "slider_knob_value_text");

    slider.setEnabled (false);
    saveSnapshot (panel, "slider_knob_disabled");
}

TEST_F (ViewsSnapshot, VerticalLabelReadsUpwards)
{
    MidiParam p ("Level", juce::NormalisableRange<float> (0.0f, 1.0f));
    p.setNormalisedValue (0.6f, false, 0.0);
    QM_Slider slider (&p);
    TestPanel panel (slider, 24, 160);
    slider.setDisplayName ("Level");
    slider.getNameLabel()->stopTimer();
    slider.getNameLabel()->setText ("Level", juce::dontSendNotification);
    saveSnapshot (panel, "slider_bar_vertical_label");
}

TEST_F (ViewsSnapshot, Buttons)
{
    RecordingHost host;
    auto& plain = host.add ("Sync");
    auto& coloured = host.add ("Mute");
    coloured.getValueObject()->setColour ((int) 0xffffd700);

    for (auto on : { false, true })
    {
        plain.setNormalisedValue (on ? 1.0f : 0.0f, false, 0.0);
        coloured.setNormalisedValue (on ? 1.0f : 0.0f, false, 0.0);

        QM_Button a (&plain);
        TestPanel pa (a, 60, 24);
        saveSnapshot (pa, juce::String ("button_name_") + (on ? "on" : "off"));

        QM_Button b (&coloured);
        b.setSquareStyle();
        TestPanel pb (b, 30, 30);
        saveSnapshot (pb, juce::String ("button_square_coloured_") + (on ? "on" : "off"));
    }

    QM_Button narrow (&plain);
    TestPanel pn (narrow, 9, 24);
    saveSnapshot (pn, "button_narrow");
}

TEST_F (ViewsSnapshot, PickersAndSelectors)
{
    QM_IconComboBox picker ("Filter");
    for (int k = 76; k <= 82; ++k)
        if (auto* icon = findStyleSheetIcon (picker, k))
            picker.addIcon (*icon);
    picker.setSelectedIndex (2);
    TestPanel pp (picker, 80, 40);
    saveSnapshot (pp, "icon_combo");

    QM_IconComboBox tiny ("Tiny");
    if (auto* icon = findStyleSheetIcon (tiny, 76))
        tiny.addIcon (*icon);
    TestPanel pt (tiny, 12, 6);
    saveSnapshot (pt, "icon_combo_tiny");

    BasicSelector selector;
    for (auto* s : { "Band 1", "Band 2", "Band 3", "Band 4" })
        selector.addItem (s);
    selector.selectedIndex = 1;
    TestPanel ps (selector, 70, 90);
    saveSnapshot (ps, "basic_selector");

    QM_ComboBox box ("Wave");
    box.addItem ("Sine", 1);
    box.addItem ("Saw", 2);
    box.setSelectedId (2);
    TestPanel pc (box, 120, 24);
    saveSnapshot (pc, "combo_box");

    juce::DrawablePath invertIcon;
    if (auto* icon = findStyleSheetIcon (box, 32))
        invertIcon.setPath (icon->getPath());
    CustomMenuItem item (invertIcon, "Invert", true);
    TestPanel pi (item, 100, 25);
    saveSnapshot (pi, "custom_menu_item");
}

TEST_F (ViewsSnapshot, Meters)
{
    float left = 0.5f, right = 0.05f;
    AudioLevelIndicator meter (&left, &right);
    TestPanel panel (meter, 24, 120);
    saveSnapshot (panel, "meter_levels");
    left = 0.9f;
    saveSnapshot (panel, "meter_levels_louder");

    AudioNode node;
    AudioLevelIndicator nodeMeter (&node, "Out", true);
    TestPanel np (nodeMeter, 30, 140);
    saveSnapshot (np, "meter_with_fader");
}

TEST_F (ViewsSnapshot, Scopes)
{
    SampleFifo left, right;
    Goniometer gonio (left, right);
    gonio.stopTimer();
    TestPanel gp (gonio, 200, 200);
    for (int frame = 0; frame < 12; ++frame)
    {
        pushStereo (left, right, 400, 0.8f, 0.05f + 0.01f * (float) frame);
        gonio.renderFrame();
    }
    EXPECT_TRUE (hasVisibleContent (saveSnapshot (gp, "goniometer")));

    SampleFifo scopeFifo, unused;
    AmpOscScope osc (&scopeFifo);
    osc.stopTimer();
    TestPanel op (osc, 300, 80);
    for (int frame = 0; frame < 6; ++frame)
    {
        pushStereo (scopeFifo, unused, 300, 0.9f, 0.06f);
        saveSnapshot (op, "amp_osc_scope");
        osc.timerCallback();
    }

    RecordingHost host;
    auto& x = host.add ("X");
    auto& y = host.add ("Y");
    x.setNormalisedValue (0.3f, false, 0.0);
    y.setNormalisedValue (0.7f, false, 0.0);
    SampleFifo ringFifo;
    CircleScope circle (&ringFifo);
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
    juce::Image composed (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (composed);
        g.fillAll (circle.findColour (10034));
        g.drawImage (circle.getImage(), juce::Rectangle<float> (1.0f, 1.0f, 198.0f, 198.0f));
    }
    juce::FileOutputStream out (juce::File (FERVOR_BINARY_DIR).getChildFile ("snapshots/circle_scope_image.png"));
    juce::PNGImageFormat().writeImageToStream (composed, out);

    IR_Histogram strip (nullptr);
    TestPanel hp (strip, 300, 30);
    saveSnapshot (hp, "ir_histogram");
}
} // namespace
