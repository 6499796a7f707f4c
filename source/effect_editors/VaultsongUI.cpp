/*
 * Builds and runs an editor that lays fold-out controls over a picture, loads impulse responses in
 * the background and finds the picture for the current preset. The two toggle buttons hold the
 * fold-out state, and resized reads it to show or hide what belongs to each. A chosen response
 * goes through loadImpulseResponse to the one-thread loader, which calls the processor and then
 * posts a repaint. The processor's change messages lead to requestAudioInfo and the web client's
 * to applyPictureReply. Both work from the asset id in the processor's metaTree, and requestedId
 * keeps the same asset from being asked for repeatedly.
 */
#include "effect_editors/VaultsongUI.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "effects/VaultsongProcessor.h"
#include "gui_kit/EffectEditorRegistry.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"
#include "gui_kit/controls/IconLookup.h"
#include "online/windows/SearchPanelHook.h"

namespace
{
using P = VaultsongProcessor;

constexpr int fadersIcon = 68, magnifierIcon = 61, folderIcon = 56, cameraIcon = 63;
constexpr double presetVersion = 8.27;

/** The part of a file name from its last "." on; empty without one. */
juce::String extensionOf (const juce::String& path)
{
    // Only the file name is searched, so a dot in a folder name does not count: "/a.b/hall" gives
    // an empty string, while "hall.v2.wav" gives ".wav".
    const auto name = juce::File::createFileWithoutCheckingPath (path).getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : name.substring (dot);
}

// Matches substrings, so the leading dot of an extension needs no handling and "aif" also accepts
// ".aiff".
bool containsAny (const juce::String& text, std::initializer_list<const char*> parts)
{
    for (const auto* part : parts)
        if (text.contains (part))   // case-sensitive: "WAV" is not taken
            return true;

    return false;
}

void setUpDrawableButton (juce::DrawableButton& b, juce::Component& owner, int icon, const juce::String& tooltip, juce::Colour colour)
{
    if (auto* image = findStyleSheetIcon (owner, icon))
        b.setImages (image);

    b.setTooltip (tooltip);
    b.setEdgeIndent (3);
    b.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    // Both states get the same background, so toggling the button does not change its colour.
    b.setColour (juce::DrawableButton::backgroundColourId, colour);
    b.setColour (juce::DrawableButton::backgroundOnColourId, colour);
    b.setColour (Palette::control, colour);
    b.setWantsKeyboardFocus (false);
}
} // namespace

//==============================================================================
VaultsongUI::ParamPanel::ParamPanel (VaultsongProcessor& p)
    : sliders (*this, p)
{
    for (auto* s : sliders)
        s->forceKnob = true;
}

void VaultsongUI::ParamPanel::paint (juce::Graphics& g)
{
    updateShiftedColours();
    drawRoundedPanel (g, getLocalBounds().toFloat(), findColour (Palette::background).withAlpha ((juce::uint8) 230));
}

void VaultsongUI::ParamPanel::resized()
{
    const auto w = getWidth(), h = getHeight(), n = sliders.size();

    // Fewer than four sliders cannot fill this layout, and returning here also keeps the divisor n
    // - 2 above zero.
    if (n < 4)
        return;

    // The first three sliders get tall rows and the others, except the last, share the rest in
    // quarters. With h = 423 and n = 8, a is 69, so the tall rows start at 0, 69 and 138 and the
    // third ends at 203. Then b is 207 and c is 52, which puts sliders 3 to 6 at 207, 259, 311 and
    // 363.
    const auto a = (h - 8) / (n - 2);
    for (int i = 0; i < 3; ++i)
        sliders.place (i, { 4, i * a, w - 8, a - 4 });

    const auto b = sliders.bounds (2).getBottom() + 4;
    const auto c = (h - b - 8) / 4;
    for (int i = 3; i <= n - 2; ++i)
        sliders.place (i, { 4, b + (i - 3) * c, w - 8, c - 4 });

    sliders.place (n - 1, {});   // "Out": the meter's fader
}

//==============================================================================
VaultsongUI::VaultsongUI (VaultsongProcessor& p)
    : processor (&p),
      panel (p),
      meter ([&p] { return p.getOutputLevel (0); }, [&p] { return p.getOutputLevel (1); })
{
    picture.setName ("picture");
    picture.setOpaque (true);
    picture.displayMode = 0;
    addAndMakeVisible (picture);

    setUpDrawableButton (controlsButton, *this, fadersIcon, "Show Controls", juce::Colour (0xff008000));
    setUpDrawableButton (browserButton, *this, magnifierIcon, "Show Browser", juce::Colour (0xffffa500));
    setUpDrawableButton (loadButton, *this, folderIcon, "Load IR\nLoad your own impulse responses!", juce::Colour (0xff000000));
    setUpDrawableButton (artButton, *this, cameraIcon, "Image\nAdd an image of the space", juce::Colour (0xff008000));

    for (auto* b : { &controlsButton, &browserButton })
        b->setClickingTogglesState (true);

    // All four are added hidden. The two toggles are shown just below, and resized decides about
    // the other two.
    for (auto* b : { &controlsButton, &browserButton, &loadButton, &artButton })
    {
        b->addListener (this);
        addChildComponent (*b);
    }

    controlsButton.setVisible (true);
    browserButton.setVisible (true);

    panel.setName ("panel");
    panel.setAlpha (0.85f);
    addChildComponent (panel);

    meter.setName ("meter");
    meter.setGainParam (p.getParam (P::outIndex), false);
    addChildComponent (meter);

    // The preset search panel, once the preset browser has filled its hook.
    if (SearchPanelHook::make)
        searchPanel.reset (SearchPanelHook::make (p));

    if (searchPanel != nullptr)
    {
        searchPanel->setName ("search");
        searchPanel->setAlpha (0.9f);
        addChildComponent (*searchPanel);
    }

    // The content editor's tools.
    if (getSharedData()->isPrivilegedUser())
    {
        // Built only for a privileged user. Otherwise both pointers stay null, which is why
        // resized tests them before use.
        compressorCurve = std::make_unique<DynamicsCurveGraph> (p.compressor);
        compressorCurve->setName ("compressor curve");
        addChildComponent (*compressorCurve);
        equaliserEditor.reset (EffectEditorRegistry::make (p.eq));
        if (equaliserEditor != nullptr)
        {
            equaliserEditor->setName ("equaliser");
            addChildComponent (*equaliserEditor);
        }
    }

    processor->addChangeListener (this);
    webClient.addChangeListener (this);
    // Runs resized, so the children it places must have been created by now.
    setSize (920, 460);
    // Comes after the listeners are registered, so that the reply's change message reaches
    // changeListenerCallback.
    requestAudioInfo();
}

VaultsongUI::~VaultsongUI()
{
    webClient.removeChangeListener (this);
    processor->removeChangeListener (this);
    // Drops queued loads and waits up to 20 seconds for a running one without asking it to stop,
    // because the job works on the processor through a plain pointer.
    loader.removeAllJobs (false, 20000);

    for (auto* b : { &controlsButton, &browserButton, &loadButton, &artButton })
        b->removeListener (this);

    chooser.reset();
    equaliserEditor.reset();
    compressorCurve.reset();
    searchPanel.reset();
}

//==============================================================================
void VaultsongUI::buttonClicked (juce::Button* b)
{
    // The choosers answer later, perhaps after the editor has been deleted. This pointer turns
    // null in that case, and the callbacks test it first.
    const juce::Component::SafePointer<VaultsongUI> safe (this);

    if (b == &loadButton)
    {
        // Held in a member because an asynchronous chooser must outlive this call. Destroying it
        // would end the dialog.
        chooser = std::make_unique<juce::FileChooser> ("Load Impulse Response", juce::File(), "*.wav;*.aif;*.aiff;*.mp3");
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectDirectories,
                              [safe] (const juce::FileChooser& fc)
                              {
                                  if (safe != nullptr)
                                      safe->loadImpulseResponse (fc.getResult().getFullPathName());
                              });
    }
    else if (b == &artButton)
    {
        chooser = std::make_unique<juce::FileChooser> ("Load Impulse Response", juce::File(), "*.png;*.jpeg;*.jpg");
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe] (const juce::FileChooser& fc)
                              {
                                  if (safe != nullptr)
                                      safe->setImage (fc.getResult().getFullPathName());
                              });
    }
    else if (b == &controlsButton || b == &browserButton)
    {
        // The button has already flipped its toggle state when this runs, so a fresh layout is
        // enough to open or close its side.
        resized();
    }
}

void VaultsongUI::loadImpulseResponse (const juce::String& path)
{
    // A cancelled chooser arrives here as an empty path. The extension test is case-sensitive, so
    // "Hall.WAV" is turned away as well.
    if (path.isEmpty() || ! containsAny (extensionOf (path), { "wav", "aif", "mp3", "aiff" }))
        return;

    // Read and prepared off the message and audio threads; the processor switches to it at a
    // block boundary and saves it with its state.
    const juce::File file (path);

    if (file.existsAsFile())
    {
        // The job gets its own copy of the processor pointer, so it does not have to reach through
        // the editor from the loader thread.
        auto* effect = processor;
        const juce::Component::SafePointer<VaultsongUI> safe (this);
        loader.addJob ([effect, file, safe]
                       {
                           effect->loadImpulseResponse (file);
                           // Components belong to the message thread, so the repaint is posted
                           // there, and the editor's existence is checked there too, when the
                           // message is delivered.
                           juce::MessageManager::callAsync ([safe] { if (safe != nullptr) safe->repaint(); });
                       });
    }

    // A new, unsaved preset named after the file.
    picture.setImageSource ({});
    // A copied ValueTree refers to the same shared data, so the edits made through info change the
    // processor's own metaTree.
    auto info = processor->metaTree;
    info.removeAllProperties (nullptr);
    processor->setDirty (true);
    processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));

    const auto name = file.getFileNameWithoutExtension();
    info.setProperty ("product_name", processor->getName(), nullptr);
    info.setProperty ("product_version", presetVersion, nullptr);
    info.setProperty ("name", name, nullptr);
    info.setProperty ("preset_name", name, nullptr);
    info.removeProperty ("id", nullptr);
}

void VaultsongUI::setImage (const juce::String& path)
{
    if (path.isEmpty() || ! containsAny (extensionOf (path), { "png", "jpg", "jpeg" }))
        return;

    picture.setImageSource (path);
}

//==============================================================================
int VaultsongUI::getAssetId() const
{
    // A missing child comes back as an invalid tree, which has no properties, so a missing "asset"
    // and an "asset" without an id both end in -1.
    const auto asset = processor->metaTree.getChildWithName ("asset");
    return asset.hasProperty ("id") ? (int) asset.getProperty ("id") : -1;
}

juce::File VaultsongUI::findLocalPicture (const juce::String& presetName)
{
    // A preset called "Great Hall" is looked up as "GreatHall.png", then with the other
    // extensions. The first file that exists wins.
    const auto name = presetName.removeCharacters (" ");

    // The name becomes part of a path, so separators and ".." are refused to keep the lookup
    // inside the picture folder.
    if (name.isEmpty() || name.containsAnyOf ("/\\") || name.contains (".."))
        return {};

    const auto folder = downloadsMediaFolder.getChildFile ("30").getChildFile ("Vaultsong");

    for (const auto* extension : { ".png", ".jpeg", ".jpg", ".JPG" })
    {
        const auto file = folder.getChildFile (name + extension);

        if (file.existsAsFile())
            return file;
    }

    return {};
}

juce::URL VaultsongUI::audioInfoAddress() const
{
    return juce::URL (webClient.getBaseAddress() + "audioclip/get_audio_info/");
}

void VaultsongUI::requestAudioInfo()
{
    const auto id = getAssetId();

    if (id == -1)
    {
        // Remembering -1 here means that going back to the earlier asset later counts as a change
        // and sends a new request.
        requestedId = id;
        picture.setImageSource ({});
        return;
    }

    // Queued: the reply comes with a change message of the web client. Asked again only when the
    // preset's asset changed.
    if (id != requestedId)
    {
        // Stored before asking, so further change messages for the same asset queue nothing more.
        // The initial -2 matches neither a missing asset nor an ordinary id, so the first asset is
        // requested.
        requestedId = id;
        webClient.getAudioOwnership (id, false);
    }

    // Uses a reply the client already holds at once. Without one, this shows the local picture for
    // the time being.
    applyPictureReply();
}

void VaultsongUI::applyPictureReply()
{
    const auto id = getAssetId();

    if (id == -1)
        return;

    // The newest reply for the address, unless it answered another asset.
    const auto reply = webClient.findResponse (audioInfoAddress()).tree;
    // A reply that carries no id is accepted. One with another id, say 12 while the preset's asset
    // is 15, leaves the link empty, and the local picture is used instead.
    const bool forThisAsset = ! reply.hasProperty ("id") || (int) reply.getProperty ("id") == id;
    const auto link = forThisAsset ? reply.getProperty ("thumb_link").toString() : juce::String();

    if (link.isNotEmpty())
    {
        // Only the last part of the link counts: one ending in "/hall.png" is looked for as
        // "hall.png" in the downloads folder, and a copy found there saves fetching it again.
        const auto local = downloadsFolder.getChildFile (juce::URL (link).getFileName());

        if (local.existsAsFile() && local.getFileName().isNotEmpty())
        {
            picture.setImageSource (local.getFullPathName());
            processor->metaTree.setProperty ("thumb_fileName", local.getFileName(), nullptr);
        }
        else
        {
            picture.setImageSource (link);   // the box downloads and shows it
        }

        return;
    }

    // No reply (yet): the local picture of the preset, or none.
    const auto local = findLocalPicture (processor->metaTree.getProperty ("preset_name").toString());
    picture.setImageSource (local.existsAsFile() ? local.getFullPathName() : juce::String());
}

void VaultsongUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A message from the web client can only bring a reply, so it is shown without asking again. A
    // message from the processor may mean another preset, so the asset id is compared anew.
    if (source == &webClient)
        applyPictureReply();
    else
        requestAudioInfo();

    repaint();
}

//==============================================================================
void VaultsongUI::resized()
{
    const auto w = getWidth(), h = getHeight();

    picture.setBounds (0, 0, w, h);
    // The picture covers the whole editor and would hide the other children if it were not at the
    // back.
    picture.toBack();

    controlsButton.setBounds (4, 4, 25, 25);
    panel.setBounds (4, 33, w / 8, h - 37);
    const bool controls = controlsButton.getToggleState();
    panel.setVisible (controls);

    browserButton.setBounds (w - 24, 4, 20, 20);
    browserButton.toFront (false);
    // At 920 by 460 the search area is 276 by 428 at (644, 28). The load button then sits above
    // its left edge at (644, 4), and the browser button is at (896, 4).
    const juce::Rectangle<int> search ((int) (0.7 * w), 28, (int) (0.3 * w), h - 32);
    const bool browser = browserButton.getToggleState();

    if (searchPanel != nullptr)
    {
        searchPanel->setBounds (search);
        searchPanel->setVisible (browser);
    }

    loadButton.setBounds (search.getX(), search.getY() - 24, 20, 20);
    loadButton.setVisible (browser);
    loadButton.toFront (false);

    // Both conditions are read again at each layout, so a change of debug mode takes effect at the
    // next resized, not at once.
    const bool tools = getSharedData()->isPrivilegedUser() && getSharedData()->debugMode.load();
    artButton.setBounds (w / 2 - 140, h - 34, 30, 30);
    artButton.setVisible (tools);

    if (compressorCurve != nullptr)
    {
        compressorCurve->setBounds (100, h - 100, 100, 100);
        compressorCurve->setVisible (tools);
    }

    if (equaliserEditor != nullptr)
    {
        equaliserEditor->setBounds (300, 50, 300, 300);
        equaliserEditor->setVisible (tools);
    }

    // Stands beside the panel in the lower third and folds out with it. At 920 by 460 the panel
    // ends at x = 119, so the meter is 25 by 149 at (123, 306).
    meter.setBounds (panel.getRight() + 4, 2 * h / 3, 25, h / 3 - 4);
    meter.setVisible (controls);
    meter.toFront (false);
}

void VaultsongUI::paintOverChildren (juce::Graphics& g)
{
    // A response whose file has gone since it was loaded.
    const auto file = processor->getImpulseResponseFile();

    // An empty File names nothing that could have gone missing, so it draws no notice, just like a
    // file that is still there.
    if (file == juce::File() || file.existsAsFile())
        return;

    const juce::Rectangle<int> box (getWidth() / 2 - 200, getHeight() / 2 - 20, 400, 40);
    g.setColour (findColour (Palette::background).withAlpha ((juce::uint8) 178));
    g.fillRect (box);
    g.setColour (juce::Colour (0xffff8c00));
    g.setFont (juce::Font (22.0f, juce::Font::plain));
    g.drawText ("-= Not Loaded =-", box, juce::Justification::centred);
}
