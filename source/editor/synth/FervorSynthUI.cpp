/*
 * Builds and lays out the synth's main editor: one slider per parameter, the graphs, envelopes,
 * wheels, keyboard and a centre column that shows either the preset search or the filter graphs
 * and XY pad. The constructor creates the children and sizes the editor last, because resized uses
 * them without creating any. Clicks and change messages go to the synth or its voices and end in
 * updateControls, which reads the state back into the buttons and sliders. paint takes the places
 * of its section headers from the children's bounds, so it relies on the layout made by resized.
 */
#include "editor/synth/FervorSynthUI.h"

#include "core/MySharedData.h"
#include "editor/MPE_NoteDisplay.h"
#include "editor/ModSlider.h"
#include "editor/PitchSlider.h"
#include "editor/QM_MidiKeyboardComponent.h"
#include "editor/SynthVoiceEditor.h"
#include "editor/Synth_ADSR_UI.h"
#include "editor/WaveGeneratorGraph.h"
#include "editor/synth/SynthDebugUI.h"
#include "editor/synth/SynthOscScope.h"
#include "editor/synth/Synth_Voice_Filter_Graph.h"
#include "fxrack/views/EffectsRack.h"
#include "gui_kit/Screen.h"
#include "gui_kit/views/AudioLevelIndicator.h"
#include "online/windows/SearchPanelHook.h"
#include "synth/FervorSynthAP.h"

namespace
{
// parameter is an index into the synth's parameters and so into sliders. A null tooltip leaves the
// slider's tooltip untouched.
struct Caption
{
    int parameter;
    const char* caption;
    const char* tooltip;
};

// Captions and tooltips of the sliders that have a place on the editor (the others keep the
// parameter's own name and are never sized).
constexpr Caption captions[] = {
    { 10, "Freq", nullptr },
    { 11, "Res", nullptr },
    { 13, "%", nullptr },
    { 12, "Freq", nullptr },
    { 14, "Warp", nullptr },
    { 15, "Phase", nullptr },
    { 16, "A", "Filter Attack\nhow quickly the filter sweeps up" },
    { 17, "D", "Filter Decay\nhow quickly the filter sweeps back" },
    { 18, "S", "Filter Sustain\nhow high the filter sits when the sound is held" },
    { 19, "R", "Filter Release\nhow quickly the filter falls back" },
    { 20, "%", "Filter Mod Strength\nhow far the filter sweeps" },
    { 3, "A", "Attack Time\nhow quickly the sound builds" },
    { 4, "D", "Decay Time\nhow quickly the sound falls back" },
    { 5, "S", "Sustain Level\nhow loud this is when held" },
    { 6, "R", "Release Time\nhow quickly the sound fades away" },
    { 40, "Amount", nullptr },
    { 41, "Decay", nullptr },
    { 65, "Bend", nullptr },
};

/** The synth's colour seed: green at brightness 0.2. */
const juce::Colour synthSeed = juce::Colour (0xff008000).withBrightness (0.2f);

// Changes the default style sheet itself, so other components that take their colours from that
// sheet are affected as well as this editor.
void setSynthColourScheme()
{
    MySharedData::ensureStyleSheet();
    if (auto* sheet = StyleSheet::getDefault())
    {
        sheet->setColourScheme (synthSeed, 1.0f, 0.0f);
        sheet->updateStandardColours();
    }
}
} // namespace

FervorSynthUI::FervorSynthUI (FervorSynthAP& s)
    : synth (&s),
      shared (getSharedData()),
      xyPad (s.keyboardState)
{
    // Has to run before the keyboard is set up below, where the white-key colour is computed once
    // from Palette::text.
    setSynthColourScheme();
    saturationScale = 1.1f;
    baseHueShift = -0.03f;

    waveButton.setName ("Wave");
    waveButton.setTooltip ("Wave");

    synth->addChangeListener (this);

    // The two mode buttons and a spacer sit in the frame's top bar.
    browseButton = std::make_unique<juce::TextButton> ("BROWSE");
    playButton = std::make_unique<juce::TextButton> ("PLAY");
    spacer.setVisible (false);
    spacer.setSize (290, 20);
    for (auto* b : { browseButton.get(), playButton.get() })
    {
        b->setVisible (true);
        b->setClickingTogglesState (true);
        b->setConnectedEdges (juce::Button::ConnectedOnBottom);
    }
    browseButton->setToggleState (true, juce::dontSendNotification);
    playButton->setToggleState (false, juce::dontSendNotification);
    // The clicked button has already toggled when this runs. The other one takes the opposite
    // state without a notification, so one of the two is on and neither handler sets off the
    // other. Clicking BROWSE while it is on therefore switches to PLAY.
    browseButton->onClick = [this]
    {
        playButton->setToggleState (! browseButton->getToggleState(), juce::dontSendNotification);
        showBrowse (browseButton->getToggleState());
    };
    playButton->onClick = [this]
    {
        browseButton->setToggleState (! playButton->getToggleState(), juce::dontSendNotification);
        showBrowse (browseButton->getToggleState());
    };
    browseButton->setBounds (500, 2, 70, 20);
    playButton->setBounds (570, 2, 70, 20);

    // The preset search panel comes from the browser above; until it is there the centre is empty.
    if (SearchPanelHook::make)
        searchPanel.reset (SearchPanelHook::make (*synth));
    // The plain component stands in when there is no hook or the hook returns null, so resized and
    // paint can use searchPanel without a check.
    if (searchPanel == nullptr)
        searchPanel = std::make_unique<juce::Component> ("search panel");
    addAndMakeVisible (*searchPanel);

    // Added in parameter order: sliders[i] edits parameter i. The numbers in captions, resized and
    // paint depend on this, so inserting a parameter before the end shifts them all.
    for (int i = 0; i < synth->getParameters().size(); ++i)
        addAndMakeVisible (sliders.add (new QM_Slider (synth->getParam (i))));

    addAndMakeVisible (xyPad);
    // The pad moves the same two parameters as the wheels built further down: its pitch fraction
    // goes to the pitch bend and its vertical position to the mod wheel.
    xyPad.setBendTarget (synth->getParam (FervorSynthAP::pitchBendParam));
    xyPad.getYSlider().owner = synth;
    xyPad.getYParam().linkTo (synth->getParam (FervorSynthAP::modWheelParam), true);

    scope = std::make_unique<SynthOscScope> (*synth);
    addAndMakeVisible (*scope);

    // The meter polls these functions, which read atomics of the synth. They hold a copy of the
    // synth pointer, so the synth must outlive the meter.
    meter = std::make_unique<AudioLevelIndicator> ([s = synth] { return s->rmsLeft.load(); },
                                                   [s = synth] { return s->rmsRight.load(); });
    meter->setName ({});
    meter->setPeakLevels ([s = synth] { return s->peakLeft.load(); }, [s = synth] { return s->peakRight.load(); });
    meter->setGainParam (synth->getParam (FervorSynthAP::volumeParam), true);
    addAndMakeVisible (*meter);

    addAndMakeVisible (modEditor);
    modEditor.getTable().processor = synth;
    modEditor.getTable().selectList();
    modEditor.saturationScale = 1.01f;
    modEditor.baseHueShift = 0.3f;

    addAndMakeVisible (lfoEditor);
    lfoEditor.setProcessor (synth);
    lfoEditor.saturationScale = 1.01f;
    lfoEditor.baseHueShift = -0.5f;

    keyboard = std::make_unique<QM_MidiKeyboardComponent> (synth->keyboardState);
    addAndMakeVisible (*keyboard);
    // Takes a reference to the keyboard component, which therefore has to exist first.
    mpeOverlay = std::make_unique<MPE_NoteDisplay> (synth->getInstrument(), *keyboard);
    addAndMakeVisible (*mpeOverlay);
    {
        const auto text = findColour (Palette::text);
        keyboard->setColour (QM_MidiKeyboardComponent::whiteNoteColourId,
                             text.withBrightness (juce::jmin (1.0f, text.getBrightness() * 0.7f)));
    }

    gainEnvelope = std::make_unique<Synth_ADSR_UI> (*synth, Synth_ADSR_UI::volumeEnvelope);
    filterEnvelope = std::make_unique<Synth_ADSR_UI> (*synth, Synth_ADSR_UI::filterEnvelope);
    addAndMakeVisible (*gainEnvelope);
    addAndMakeVisible (*filterEnvelope);

    setRepaintsOnMouseActivity (true);

    filterGraph = std::make_unique<Synth_Voice_Filter_Graph> (*synth);
    addAndMakeVisible (*filterGraph);
    filterGraph->getTypeSelector().addChangeListener (this);

    auto& lfo = synth->filterLfo;
    filterLfoGraph = std::make_unique<WaveGeneratorGraph> (&lfo.generator);
    // Parameter 0 is the rate. The depth is passed when the LFO has a second parameter; otherwise
    // null tells the graph there is none.
    filterLfoGraph->setParameters (lfo.getParam (0), lfo.getNumParams() > 1 ? lfo.getParam (1) : nullptr);
    addAndMakeVisible (*filterLfoGraph);
    // The graph passes a new shape to the generator it shows, that of synth->filterLfo. The voices
    // have LFOs of their own, so this editor listens too and sends them the shape in
    // applyFilterLfoWave.
    filterLfoGraph->getWaveSelector().addChangeListener (this);

    addAndMakeVisible (polyButton);
    polyButton.setClickingTogglesState (true);
    polyButton.setToggleState (synth->isPoly(), juce::dontSendNotification);
    polyButton.addListener (this);
    polyButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    polyButton.setTooltip ("Mono/Poly\nPoly mode uses multiple voices, mono is just one");

    oscillatorPanel = std::make_unique<SynthVoiceEditor> (synth);
    addAndMakeVisible (*oscillatorPanel);

    int k = 0;
    for (auto* b : { &osc1, &osc2, &osc3 })
    {
        addAndMakeVisible (b);
        b->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        // k is captured by value, so the buttons keep the indices 0, 1 and 2. The selection is
        // changed first because updateControls asks the panel which oscillator is selected when it
        // lights the buttons.
        b->onClick = [this, k]
        {
            oscillatorPanel->setSelectedOscillator (k);
            oscillatorPanel->refresh();
            updateControls();
        };
        ++k;
    }

    modWheel = std::make_unique<ModSlider> (" ", synth->getParam (FervorSynthAP::modWheelParam));
    addAndMakeVisible (*modWheel);
    modWheel->setDisplayName ({});
    modWheel->owner = synth;

    pitchWheel = std::make_unique<PitchSlider> (" ", synth->getParam (FervorSynthAP::pitchBendParam), &synth->getSynthesiser());
    addAndMakeVisible (*pitchWheel);
    pitchWheel->setDisplayName ({});
    pitchWheel->owner = synth;

    addAndMakeVisible (waveButton);
    waveButton.setColour (Palette::control, juce::Colour (0xffffa500));
    waveButton.addListener (this);
    waveButton.setToggleState (true, juce::dontSendNotification);

    // Without an effects host there is no rack; resized and paint test for null.
    if (synth->getEffectsHost() != nullptr)
    {
        effectsRack = std::make_unique<EffectsRack> (*synth->getEffectsHost());
        addAndMakeVisible (*effectsRack);
    }

    for (const auto& c : captions)
    {
        // A caption whose parameter has no slider is skipped.
        if (auto* slider = sliders[c.parameter])
        {
            slider->setDisplayName (c.caption);
            if (c.tooltip != nullptr)
                slider->setTooltip (c.tooltip);
        }
    }

    // Setting the size calls resized at once, and that uses nearly every child, so this stays
    // after their creation.
    setSize (designWidth, designHeight);
    updateControls();
}

FervorSynthUI::~FervorSynthUI()
{
    // The synth outlives the editor and would otherwise call a deleted listener.
    synth->removeChangeListener (this);
    filterGraph->getTypeSelector().removeChangeListener (this);
    filterLfoGraph->getWaveSelector().removeChangeListener (this);
    polyButton.removeListener (this);
    waveButton.removeListener (this);
    // Deleting a component also takes it out of its parent, so the bar showing these buttons is
    // left without dangling children.
    playButton.reset();
    browseButton.reset();
}

// The editor keeps ownership of these three. They are not its own children; whoever shows them
// adds them to a bar and must not delete them.
juce::Array<juce::Component*> FervorSynthUI::getTopBarComponents()
{
    return { &spacer, browseButton.get(), playButton.get() };
}

//==============================================================================
void FervorSynthUI::updateControls()
{
    // Set without a notification, since this method runs at the end of buttonClicked and a
    // notification would lead back there.
    polyButton.setToggleState (synth->isPoly(), juce::dontSendNotification);

    int k = 0;
    // Counts in the same order as the constructor's click handlers, so the lit button is the one
    // that selected the panel's oscillator.
    for (auto* b : { &osc1, &osc2, &osc3 })
        b->setToggleState (oscillatorPanel->getSelectedOscillator() == k++, juce::dontSendNotification);

    // The bend amount can be edited while MPE is off, and portamento while the synth is mono. Both
    // are worked out from the synth's state on every call, so a mode changed elsewhere shows once
    // the synth sends a change message.
    setSliderEnabled (FervorSynthAP::pitchBendAmountParam, ! synth->isMpeEnabled());
    setSliderEnabled (FervorSynthAP::portamentoParam, ! synth->isPoly());

    if (synth->getNumVoices() > 0)
        modEditor.updateButtons();
}

void FervorSynthUI::setSliderEnabled (int index, bool enabled)
{
    if (auto* slider = sliders[index])
        slider->setEnabled (enabled);
}

void FervorSynthUI::placeSlider (int index, int x, int y, int w, int h)
{
    if (auto* slider = sliders[index])
        slider->setBounds (x, y, w, h);
}

void FervorSynthUI::showBrowse (bool browse)
{
    // The size stays the same when the mode changes, so the framework would not call resized by
    // itself; the new layout has to be asked for.
    browsing = browse;
    resized();
}

void FervorSynthUI::applyFilterType (int selectorIndex)
{
    // The selector's index is a position in its list and is translated to a filter type once,
    // before the loop gives every voice the same type.
    const auto type = Synth_Voice_Filter_Graph::filterTypeForIndex (selectorIndex);

    // The filter builds the new design here and hands it over; the audio thread takes it at the
    // start of the voice's next block.
    for (int i = 0; i < synth->getNumVoices(); ++i)
        if (auto* voice = synth->getVoice (i))
            voice->filter.setFilterType (type);
}

// Brings the voices' own filter LFOs in line with the shape picked on the graph, whose generator
// is a separate one.
void FervorSynthUI::applyFilterLfoWave (int waveType)
{
    // The shape is an atomic the LFO reads as it renders; the dropped corrections are a request
    // that its next block carries out.
    for (int i = 0; i < synth->getNumVoices(); ++i)
        if (auto* voice = synth->getVoice (i))
        {
            voice->filter.lfo.generator.setWaveType (waveType);
            voice->filter.lfo.generator.clear();
        }
}

void FervorSynthUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The two selectors are told apart by address. Any other source, such as the synth, just
    // refreshes the controls below.
    if (source == &filterGraph->getTypeSelector())
        applyFilterType (filterGraph->getTypeSelector().getSelectedIndex());
    else if (source == &filterLfoGraph->getWaveSelector())
        applyFilterLfoWave (filterLfoGraph->getWaveSelector().getSelectedIndex());

    updateControls();
}

void FervorSynthUI::buttonClicked (juce::Button* button)
{
    if (button == &polyButton)
    {
        // The button toggles itself before this call, so its state is already the wanted mode.
        synth->setPoly (polyButton.getToggleState());
        setSliderEnabled (FervorSynthAP::portamentoParam, ! synth->isPoly());
    }
    else if (button == &waveButton)
    {
        new Screen (new SynthDebugUI (*synth));
    }

    updateControls();
}

bool FervorSynthUI::isInterestedInDragSource (const SourceDetails& details)
{
    // The description is compared as text: one of three fixed tags, an absolute file path, or
    // something that looks like a web address.
    const auto text = details.description.toString();
    return text == "File Tree" || text == "sample" || text == "drum"
        || juce::File::isAbsolutePath (text) || juce::URL::isProbablyAWebsiteURL (text);
}

//==============================================================================
void FervorSynthUI::resized()
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    // The grid: a and b are the left edges of the centre and right columns, h and g bound the
    // envelope row, and l is where the keyboard area starts. For 1000 x 600 that is a = 350, b =
    // 700, h = 252, g = 336 and l = 480.
    const auto a = 0.35f * W, b = 0.7f * W, g = 0.56f * H, h = 0.42f * H, l = 0.8f * H;
    // d is the centre column's width, v half the left column, q half of that, and r a quarter of
    // the centre less a gap of 6. The 30 taken from u leaves room under an envelope for two slider
    // rows of 12 and 6 spare. For 1000 x 600: d = 350, v = 167, q = 83.5, u = 54, r = 86.
    const auto d = b - a, v = (a - 16.0f) / 2.0f, q = v / 2.0f, u = g - h - 30.0f, r = (a - 6.0f) / 4.0f;
    const auto ia = (int) a, iq = (int) q;

    scope->setBounds (4, 13, (int) (a - 12.0f), (int) (0.17f * H));
    // The meter lies over the right end of the scope (298 to 338 within 4 to 342 at width 1000),
    // so the scope has to stay behind it.
    scope->toBack();
    meter->setBounds ((int) (a - 52.0f), scope->getY() + 6, 40, scope->getHeight() - 12);

    waveButton.setBounds (10, 53, 60, 24);
    waveButton.toFront (false);
    // Debug mode is read during layout, so switching it shows at the next call of resized.
    waveButton.setVisible (shared != nullptr && shared->debugMode.load());

    const auto o = scope->getBottom() + 16;
    oscillatorPanel->setBounds (4, o, (int) (a - 12.0f), (int) (h - (float) o - 16.0f));
    osc1.setBounds (5, o - 8, 30, 16);
    osc2.setBounds (36, o - 8, 30, 16);
    osc3.setBounds (67, o - 8, 30, 16);
    // The buttons start 8 pixels above the panel and are 16 high, so their lower half overlaps it;
    // without this the panel could cover them.
    for (auto* button : { &osc1, &osc2, &osc3 })
        button->toFront (false);

    gainEnvelope->setBounds (4, (int) h, (int) v, (int) u);
    {
        const auto e = gainEnvelope->getBottom();
        // Attack sits above decay on the left, sustain above release on the right, in two rows of
        // 12 directly below the graph.
        placeSlider (3, 4, e, iq, 12);
        placeSlider (4, 4, e + 12, iq, 12);
        placeSlider (5, iq + 4, e, iq, 12);
        placeSlider (6, iq + 4, e + 12, iq, 12);
    }

    const auto x = (int) (2.0f * q + 10.0f);
    // Narrower than its half by 12, the width of the vertical strength slider (20) placed at its
    // right edge.
    filterEnvelope->setBounds (x, (int) h, (int) (v - 12.0f), (int) u);
    {
        const auto e = filterEnvelope->getBottom();
        placeSlider (16, x, e, iq, 12);
        placeSlider (17, x, e + 12, iq, 12);
        placeSlider (18, (int) (q + (float) x), e, iq, 12);
        placeSlider (19, (int) (q + (float) x), e + 12, iq, 12);
        placeSlider (20, filterEnvelope->getRight(), filterEnvelope->getY(), 12, filterEnvelope->getHeight());
    }

    // The 10 pixels above hold the section header that paint draws there; the effects, LFO and XY
    // sections leave the same space.
    modEditor.setBounds (6, (int) (g + 10.0f), (int) (a - 12.0f), (int) (l - g - 10.0f));

    // The search panel and these graphs share the centre column, so one set is hidden while the
    // other shows. Sliders 10 to 15 belong to the graphs and go with them; the bending and detune
    // sliders below stay visible in both modes.
    for (auto* c : std::initializer_list<juce::Component*> { filterGraph.get(), filterLfoGraph.get(), &xyPad })
        c->setVisible (! browsing);
    for (int i = 10; i <= 15; ++i)
        if (auto* slider = sliders[i])
            slider->setVisible (! browsing);
    searchPanel->setVisible (browsing);

    if (browsing)
    {
        searchPanel->setBounds (ia, 6, (int) d, (int) (l - 46.0f));
        searchPanel->toFront (false);
    }
    else
    {
        // The 12 pixels left of the graph hold its vertical slider (11), and the height leaves
        // room for the horizontal one (10) below. The LFO graph uses the same scheme with 13 and
        // 12.
        filterGraph->setBounds ((int) (a + 12.0f), 3, (int) (d - 12.0f), (int) (h - 21.0f));
        placeSlider (11, ia, filterGraph->getY(), 12, filterGraph->getHeight());
        placeSlider (10, filterGraph->getX(), filterGraph->getBottom(), filterGraph->getWidth(), 12);

        filterLfoGraph->setBounds ((int) (a + 12.0f), (int) h, (int) (d - 12.0f), (int) u);
        const auto lfoArea = filterLfoGraph->getBounds();
        placeSlider (13, lfoArea.getX() - 12, lfoArea.getY(), 12, lfoArea.getHeight());
        placeSlider (12, lfoArea.getX(), lfoArea.getBottom(), lfoArea.getWidth(), 12);
        const auto rateBottom = lfoArea.getBottom() + 12;
        placeSlider (14, lfoArea.getX(), rateBottom, lfoArea.getWidth() / 2, 12);
        // Placed from the right edge, so with an odd width the spare pixel falls between the two
        // sliders.
        placeSlider (15, lfoArea.getRight() - lfoArea.getWidth() / 2, rateBottom, lfoArea.getWidth() / 2, 12);

        // Ends at l - 28, just above the header strip of the bottom sliders, which starts at l -
        // 26.
        xyPad.setBounds (ia, (int) (g + 10.0f), (int) d, (int) (l - g - 38.0f));
    }

    const auto bottomY = (int) (l - 16.0f);
    const auto ir = (int) r;
    placeSlider (65, ia, bottomY, ir, 12);
    placeSlider (66, (int) (a + r), bottomY, ir, 12);
    // The extra 6 separates the detune pair from the bending pair. At width 1000 the four start at
    // 350, 436, 528 and 614 and end at 700.
    placeSlider (40, (int) (a + 2.0f * r + 6.0f), bottomY, ir, 12);
    placeSlider (41, (int) (a + 3.0f * r + 6.0f), bottomY, ir, 12);

    if (effectsRack != nullptr)
        effectsRack->setBounds ((int) (b + 6.0f), 13, (int) (W - b - 6.0f), (int) (g - 19.0f));
    lfoEditor.setBounds ((int) (b + 6.0f), (int) (g + 10.0f), (int) (W - b - 6.0f), (int) (l - g - 10.0f));

    polyButton.setBounds (4, (int) (l + 6.0f), 60, 20);
    const auto wheelTop = polyButton.getBottom();
    pitchWheel->setBounds (4, wheelTop, 30, getHeight() - wheelTop);
    modWheel->setBounds (pitchWheel->getRight(), wheelTop, 30, getHeight() - wheelTop);

    keyboard->setBounds (modWheel->getRight() + 6, (int) (l + 6.0f), getWidth() - modWheel->getRight() - 6, (int) (H - l - 6.0f));
    // Same bounds as the keyboard and in front of it, so that what the overlay draws lines up with
    // the keys and is not hidden by them.
    mpeOverlay->setBounds (keyboard->getBounds());
    mpeOverlay->toFront (false);

    // The headers and the search backdrop are painted from the children's bounds, so they have to
    // be redrawn after every layout.
    repaint();
}

void FervorSynthUI::paint (juce::Graphics& gr)
{
    updateShiftedColours();
    gr.setFont (juce::Font (10.0f, juce::Font::italic));
    gr.fillAll (findColour (Palette::background));

    // Fills the 10 pixels directly above top, the strip resized keeps free over each section.
    const auto header = [&] (const juce::String& title, int left, int right, int top)
    {
        drawSectionHeader (gr, *this, title, juce::Rectangle<int> (left, top - 10, right - left, 10).toFloat());
    };
    const auto over = [&] (const juce::String& title, const juce::Component& c)
    {
        header (title, c.getX(), c.getRight(), c.getY());
    };

    over ("Oscillators", *oscillatorPanel);
    over ("Gain ADSR", *gainEnvelope);
    // The title spans from the attack slider to the strength slider, which lies outside the
    // envelope's own bounds. The pairs below are spanned in the same way.
    if (sliders[16] != nullptr && sliders[20] != nullptr)
        header ("Filter ADSR", sliders[16]->getX(), sliders[20]->getRight(), filterEnvelope->getY());
    if (sliders[40] != nullptr && sliders[41] != nullptr)
        header ("Detune", sliders[40]->getX(), sliders[41]->getRight(), sliders[40]->getY());
    if (sliders[65] != nullptr && sliders[66] != nullptr)
        header ("Bending", sliders[65]->getX(), sliders[66]->getRight(), sliders[65]->getY());
    if (effectsRack != nullptr)
        over ("Effects", *effectsRack);
    over ("Output", *scope);
    over ("Mods", modEditor);
    over ("LFOs", lfoEditor);
    // In browse mode the pad is hidden and keeps its old bounds, so a header there would land on
    // the search area.
    if (xyPad.isVisible())
        over ("XY Player", xyPad);

    if (browsing)
    {
        // A backdrop at 168/255 opacity, 8 pixels lower than the panel. A parent paints before its
        // children, so the panel appears on top of it.
        gr.setColour (findColour (Palette::well).withAlpha ((juce::uint8) 0xa8));
        gr.fillRoundedRectangle (searchPanel->getBounds().translated (0, 8).toFloat(), 6.0f);
    }
}
