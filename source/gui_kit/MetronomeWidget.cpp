/*
 * Shows the shared tempo and sets it by tapping or typing. Both inputs hand the tempo to the
 * shared play head; the label follows when the timer polls the play head and finds a tempo other
 * than shownTempo, so changes made elsewhere show up the same way. firstTapTime holds the tap
 * state: 0 means that no tap is waiting, and the timer clears a tap left alone for longer than
 * tapTimeoutMs.
 */
#include "gui_kit/MetronomeWidget.h"
#include "gui_kit/StyleSheet.h"
#include "core/MySharedData.h"

namespace
{
    constexpr double minimumBpm = 20.0, maximumBpm = 300.0;

    /** True for text that reads as a plain decimal number ("97.5", " 120 ", "-3"). */
    bool isNumber (const juce::String& text)
    {
        const auto t = text.trim();
        return t.isNotEmpty() && t.containsOnly ("0123456789.-+") && t.containsAnyOf ("0123456789");
    }
}

MetronomeWidget::MetronomeWidget()
    : shared (getSharedData())
{
    addAndMakeVisible (tapButton);
    tapButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    setButtonColours (Palette::background);
    tapButton.addListener (this);

    addAndMakeVisible (display);
    addAndMakeVisible (bpmLabel);
    bpmLabel.setText ("120", juce::dontSendNotification);
    // One click opens the editor, and losing the focus commits the typed text instead of
    // discarding it.
    bpmLabel.setEditable (true, false, false);
    bpmLabel.addListener (this);

    startTimer (50);
}

MetronomeWidget::~MetronomeWidget()
{
    stopTimer();
    tapButton.removeListener (this);
    bpmLabel.removeListener (this);
}

void MetronomeWidget::setButtonColours (int backgroundId)
{
    tapButton.setColour (juce::TextButton::buttonColourId, findColour (backgroundId));
    tapButton.setColour (juce::TextButton::textColourOnId, findColour (Palette::text));
    tapButton.setColour (juce::TextButton::textColourOffId, findColour (Palette::text));
}

void MetronomeWidget::buttonClicked (juce::Button*)
{
    const double now = clock();

    if (firstTapTime == 0.0)
    {
        firstTapTime = now;
        tapButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffd700));
        tapButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
        tapButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
        return;
    }

    const double interval = now - firstTapTime;
    // Taps 500 ms apart give 60000 / 500 = 120 BPM; 5000 ms would give 12, which is raised to 20.
    // An interval of 0 takes the maximum instead of dividing by zero.
    const double bpm = interval > 0.0 ? juce::jlimit (minimumBpm, maximumBpm, 60000.0 / interval) : maximumBpm;

    shared->getPlayHead().setBpm ((double) (float) bpm);
    // The pair is used up: a third tap starts a new measurement.
    firstTapTime = 0.0;
    setButtonColours (Palette::panel);
}

void MetronomeWidget::labelTextChanged (juce::Label* label)
{
    const auto text = label->getText();

    // Text that is not a number changes nothing; the label shows the tempo again.
    if (! isNumber (text))
    {
        label->setText (juce::String ((int) shownTempo), juce::dontSendNotification);
        return;
    }

    // "-3" passes isNumber and ends up as 20, "400" as 300.
    shared->getPlayHead().setBpm (juce::jlimit (minimumBpm, maximumBpm, text.getDoubleValue()));
}

void MetronomeWidget::timerCallback()
{
    const auto bpm = shared->getPlayHead().getPositionInfo().getBpm();

    // A known, unchanged tempo leaves the label alone, because setText closes an editor the user
    // may be typing in. The int cast drops the fraction: 97.5 shows as 97.
    if (! bpm.hasValue() || *bpm != shownTempo)
    {
        shownTempo = bpm.orFallback (120.0);
        bpmLabel.setText (juce::String ((int) shownTempo), juce::dontSendNotification);
    }

    if (firstTapTime != 0.0 && clock() - firstTapTime > tapTimeoutMs)
    {
        firstTapTime = 0.0;
        setButtonColours (Palette::panel);
    }
}

void MetronomeWidget::paint (juce::Graphics& g)
{
    g.fillAll (findColour (Palette::background));

    g.setColour (findColour (Palette::panel));
    g.drawRect (getLocalBounds(), 1);

    g.setColour (findColour (Palette::text));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Italic", 11.0f));
    g.drawText ("BPM", juce::Rectangle<int> (3, 0, 25, getHeight()), juce::Justification::centredLeft, true);
}

void MetronomeWidget::resized()
{
    const int h = getHeight();
    tapButton.setBounds (25, 2, 30, h - 4);
    bpmLabel.setBounds (tapButton.getRight(), 3, 40, h - 6);
    // The display takes what is left: in a widget 200 wide it starts at 25 + 30 + 40 = 95 and gets
    // 200 - 95 - 3 = 102.
    display.setBounds (bpmLabel.getRight(), 4, getWidth() - bpmLabel.getRight() - 3, h - 8);
}
