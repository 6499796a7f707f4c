/*
 * Lets sliders rewrite the palette live. A slider change, button click or mouse drag ends in
 * applyColours, which reads the sliders afresh, hands the result to the style sheet and then
 * refreshes the whole window. The constructor goes the other way and sets the sliders from the
 * start colour and the current palette. A timer polls the keyboard focus and deletes the panel
 * once the focus lies elsewhere, so the panel needs the focus by the first tick, about 100 ms
 * after construction.
 */
#include "gui_kit/ColorShifter.h"

ColorShifter::ColorShifter (juce::Colour start)
{
    setWantsKeyboardFocus (true);
    // Listening to nested children too brings drags on the sliders to mouseDrag.
    addMouseListener (this, true);

    auto& lf = getLookAndFeel();

    for (auto* slider : { &colourSlider, &accentSlider, &saturationSlider, &brightnessSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        addAndMakeVisible (*slider);
    }

    colourSlider.setRange (0.0, 1.0);
    colourSlider.setValue (start.getHue(), juce::dontSendNotification);

    accentSlider.setRange (0.0, 0.25);
    // This slider stays hidden, but applyColours still passes its value on, so the scheme keeps
    // the saturation gap between panel and background found here, held within 0 to 0.25.
    accentSlider.setValue (lf.findColour (Palette::panel).getSaturation() - lf.findColour (Palette::background).getSaturation(),
                           juce::dontSendNotification);
    accentSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    accentSlider.setVisible (false);

    saturationSlider.setRange (0.0, 0.33);
    saturationSlider.setValue (juce::jlimit (0.0f, 0.33f, start.getSaturation()), juce::dontSendNotification);
    saturationSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    brightnessSlider.setRange (0.05, 0.65);
    // The lower half of the travel covers 0.05 to 0.25; without the skew the middle would be 0.35.
    brightnessSlider.setSkewFactorFromMidPoint (0.25);
    brightnessSlider.setValue (start.getBrightness(), juce::dontSendNotification);
    brightnessSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    for (auto* slider : { &colourSlider, &accentSlider, &saturationSlider, &brightnessSlider })
        slider->addListener (this);

    toggleButton.setClickingTogglesState (true);
    toggleButton.addListener (this);
    addChildComponent (toggleButton);

    startTimer (100);
}

ColorShifter::~ColorShifter()
{
    removeMouseListener (this);
}

void ColorShifter::applyColours()
{
    auto& lf = getLookAndFeel();

    lastSeed = juce::Colour ((float) colourSlider.getValue(), 1.0f, (float) brightnessSlider.getValue(), 1.0f);
    repaint();

    // The palette must change before the refresh, in which components look their colours up again.
    // A look and feel that is not a StyleSheet keeps its colours.
    if (auto* sheet = dynamic_cast<StyleSheet*> (&lf))
        sheet->setColourScheme (lastSeed, (float) saturationSlider.getValue(), (float) accentSlider.getValue());

    if (auto* top = getTopLevelComponent())
        top->sendLookAndFeelChange();
}

void ColorShifter::resized()
{
    const int h = (getHeight() - 8) / 3;
    colourSlider.setBounds (4, 4, getWidth() - 8, h);
    saturationSlider.setBounds (4, 4 + h, getWidth() - 8, h);
    brightnessSlider.setBounds (4, 4 + 2 * h, getWidth() - 8, h);
    accentSlider.setVisible (false);
    repaint();
}

void ColorShifter::paint (juce::Graphics& g)
{
    g.fillAll (findColour (Palette::panel));

    const auto bar = colourSlider.getBounds();
    juce::ColourGradient hues (juce::Colour (0xffff0000), 0.0f, 0.0f, juce::Colour (0xffff0000), (float) getWidth(), 0.0f, false);

    // Red at both ends alone would give a plain red strip, so nine stops between them walk round
    // the hue circle: i = 3 puts hue 0.3 at 30% of the panel's width.
    for (int i = 1; i < 10; ++i)
        hues.addColour (0.1 * i, juce::Colour (0xffff0000).withRotatedHue (0.1f * (float) i));

    g.setGradientFill (hues);
    g.fillRect (bar.getX() + 10, bar.getBottom() - 14, bar.getWidth() - 20, 4);

    g.setColour (getLookAndFeel().findColour (Palette::text));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Italic", 12.0f));

    const std::pair<juce::Slider*, const char*> captions[] = { { &saturationSlider, "Saturation" },
                                                               { &brightnessSlider, "Brightness" },
                                                               { &colourSlider, "Color" } };
    for (auto& [slider, caption] : captions)
        g.drawText (caption, slider->getX(), slider->getY() + 2, slider->getWidth(), 12, juce::Justification::centred, true);

    drawInsetBox (g, *this);
}

void ColorShifter::mouseDrag (const juce::MouseEvent&)     { applyColours(); }
void ColorShifter::buttonClicked (juce::Button*)           { applyColours(); }
void ColorShifter::sliderValueChanged (juce::Slider*)      { applyColours(); }

void ColorShifter::timerCallback()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // isParentOf also covers deeper descendants, such as the text editor that a slider opens in
    // its value box.
    if (focused == this || isParentOf (focused))
        return;

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    delete this;
}
