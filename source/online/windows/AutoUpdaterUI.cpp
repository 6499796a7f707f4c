/*
 * Shows a row for each product that the web service lists, with a button that follows the
 * installed version and the installer on disk. Answers arrive asynchronously: askForVersions()
 * starts a request, and the web client's change message makes changeListenerCallback() store the
 * list. The timer repaints steadily and repeats the request while the list is empty. paint()
 * creates a row's link and button when the row first appears and refreshes the button on later
 * passes, so painting also reads the disk and can delete a leftover installer.
 */
#include "online/windows/AutoUpdaterUI.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "online/windows/InstallerFileForLink.h"
#include "online/windows/LinkLauncher.h"

namespace
{
juce::Time currentTime()
{
    return juce::Time::getCurrentTime();
}

bool showInFileManager (const juce::File& file)
{
   #if JUCE_LINUX || JUCE_BSD
    // Opens the folder, never the file itself, and without a shell.
    return file.existsAsFile() && launchDetached ("xdg-open", file.getParentDirectory().getFullPathName());
   #else
    if (! file.existsAsFile())
        return false;

    file.revealToUser();
    return true;
   #endif
}

// Narrows to float just as installedVersion() does, so that "1.1" from the service and 1.1 from
// the user tree compare equal. A plain decimal is read, which makes 1.10 the same version as 1.1.
float asVersion (const juce::var& value)
{
    return (float) value.toString().getDoubleValue();
}
} // namespace

UpperLayerHook<juce::Time()> AutoUpdaterUI::clock { currentTime };
UpperLayerHook<bool (const juce::String&)> AutoUpdaterUI::linkLauncher { openServiceLink };
UpperLayerHook<bool (const juce::File&)> AutoUpdaterUI::installerRevealer { showInFileManager };

/** A product's link: opens its page through the launcher, never through the framework's shell
    open. */
class AutoUpdaterUI::ProductLink : public juce::HyperlinkButton
{
public:
    using juce::HyperlinkButton::HyperlinkButton;

    void clicked() override
    {
        if (linkLauncher)
            linkLauncher (getURL().toString (true));
    }
};

AutoUpdaterUI::AutoUpdaterUI (juce::ValueTree tree)
    : shared (getSharedData())
{
    // Runs before the first paint, so a row whose installer has just been cleared away offers the
    // download again.
    removeOldInstallers (updatesFolder, clock());

    // A ValueTree is a handle to shared data, so a version record that changes later in the
    // caller's tree shows at the next repaint.
    userTree = tree;
    webClient.addChangeListener (this);
    askForVersions();

    setSize (500, 550);
    // About 15 repaints a second, which animate the waiting dots and let the buttons follow
    // installers that appear on disk.
    startTimer (66);
}

AutoUpdaterUI::~AutoUpdaterUI()
{
    stopTimer();
    webClient.removeChangeListener (this);
}

// Also the key under which changeListenerCallback() looks for the answer. Without a base address
// it is empty, and the callback then stops early.
juce::URL AutoUpdaterUI::versionsRequest() const
{
    const auto base = webClient.getBaseAddress();
    return base.isEmpty() ? juce::URL() : juce::URL (base + "updates/get_all_current_versions/");
}

void AutoUpdaterUI::askForVersions()
{
    webClient.getCurrentVersions();
    // The wait is set before it is doubled, so the gaps run 1, 2, 4, 8, 16 and 32 seconds, then
    // stay at 60.
    nextRequestTime = clock().toMilliseconds() + retryDelayMs;
    retryDelayMs = juce::jmin (retryDelayMs * 2, longestRetryDelayMs);
}

bool AutoUpdaterUI::isInstalled (const juce::String& product) const
{
    // A product's record is found by its cleaned name. A juce::Identifier must not be empty, so a
    // name with nothing left counts as not installed.
    const auto type = sanitiseIdentifier (product);
    return type.isNotEmpty() && userTree.getChildWithName (type).isValid();
}

// Gives 0 both without a record and for a record without a version. isInstalled() tells the two
// apart: the second case is offered an update as soon as the available version is above 0.
float AutoUpdaterUI::installedVersion (const juce::String& product) const
{
    const auto type = sanitiseIdentifier (product);

    if (type.isEmpty())
        return 0.0f;

    const auto record = userTree.getChildWithName (type);
    return record.hasProperty ("version") ? (float) (double) record.getProperty ("version") : 0.0f;
}

juce::String AutoUpdaterUI::productPageFor (const juce::String& product) const
{
    return (shared != nullptr ? shared->getWebsiteAddress() : juce::String()) + "products/" + sanitiseIdentifier (product);
}

void AutoUpdaterUI::paint (juce::Graphics& g)
{
    updateShiftedColours();

    const auto textColour = findColour (Palette::text);
    // Four equal columns inside a margin of 20. At a width of 500, c is 115, the cells are 113
    // wide and the columns start at 20, 135, 250 and 365.
    const float c = (float) (getWidth() - 40) / 4.0f;
    const int cellWidth = (int) c - 2;

    if (! productList.isValid() || productList.getNumChildren() == 0)
    {
        // One dot more for each quarter of a second: 0 to 249 ms shows one, 750 to 999 ms shows
        // four.
        const int dots = (int) ((juce::Time::getMillisecondCounter() % 1000) / 250) + 1;
        g.setColour (textColour);
        g.setFont (juce::Font (15.0f));
        g.drawText (" Checking Online " + juce::String::repeatedString (".", dots), getLocalBounds(),
                    juce::Justification::centred, true);
    }

    g.setColour (textColour);
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::italic));
    g.drawText ("Software",  juce::Rectangle<float> (20.0f, 10.0f, c, 20.0f), juce::Justification::centred);
    g.drawText ("Installed", juce::Rectangle<float> (c + 20.0f, 10.0f, c, 20.0f), juce::Justification::centred);
    g.drawText ("Available", juce::Rectangle<float> (2.0f * c + 20.0f, 10.0f, c, 20.0f), juce::Justification::centred);

    const int numRecords = productList.isValid() ? productList.getNumChildren() : 0;
    const auto base = findColour (Palette::well);

    for (int j = 0; j < numRecords; ++j)
    {
        const auto record = productList.getChild (j);
        const auto product = record.getProperty ("product").toString();
        const int y = 34 + 22 * j;

        // Each row shifts the hue by 0.02, and taking off the whole part wraps it round: 1.01
        // becomes 0.01.
        float hue = base.getHue() + 0.02f * (float) j;
        hue -= std::floor (hue);
        const auto cellColour = juce::Colour::fromHSV (hue, base.getSaturation(), base.getBrightness(), (juce::uint8) 230);

        g.setColour (cellColour);
        g.fillRect (20, y, cellWidth, 20);

        // True just once for a row, when exactly j links exist; later paints reuse the link.
        if (j == linkButtons.size())
        {
            const auto page = productPageFor (product);
            auto* link = linkButtons.add (new ProductLink (product, juce::URL (page)));
            link->setMouseCursor (juce::MouseCursor::PointingHandCursor);
            link->setTooltip (page);
            addAndMakeVisible (link);
            link->setBounds (20, y, cellWidth, 20);
        }

        g.setFont (juce::Font (15.0f));
        g.setColour (cellColour);
        g.fillRect ((int) (c + 20.0f), y, cellWidth, 20);
        g.setColour (textColour);
        g.drawText (juce::String (installedVersion (product), 2), (int) (c + 20.0f), y, cellWidth, 20, juce::Justification::centred);

        g.setColour (cellColour);
        g.fillRect ((int) (2.0f * c + 20.0f), y, cellWidth, 20);
        g.setColour (textColour);
        g.drawText (juce::String (asVersion (record.getProperty ("version")), 2), (int) (2.0f * c + 20.0f), y, cellWidth, 20,
                    juce::Justification::centred);

        // Buttons are added in row order, and buttonClicked() relies on a button's index being its
        // product's index in the list.
        if (j == actionButtons.size())
        {
            auto* button = actionButtons.add (new juce::TextButton ("Download"));
            button->setButtonText ("Download");
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffa500));
            button->setToggleState (true, juce::dontSendNotification);
            addAndMakeVisible (button);
            button->setConnectedEdges (juce::Button::ConnectedOnLeft);
            button->addListener (this);
        }

        auto* button = actionButtons[j];
        updateActionButton (*button, record);
        button->setBounds ((int) (3.0f * c + 20.0f), y, cellWidth, 20);
    }

    const int bottom = 34 + 22 * numRecords;

    // Grows the window when the rows no longer fit and never shrinks it. At a height of 550, 21
    // rows need 541 and fit, while 22 need 563. After the resize the test is false, so painting
    // does not keep resizing.
    if (bottom + 45 > getHeight())
        setSize (getWidth(), bottom + 45);
}

void AutoUpdaterUI::updateActionButton (juce::TextButton& button, const juce::ValueTree& record)
{
    const auto product = record.getProperty ("product").toString();
    const auto installer = installerFileForLink (juce::URL (record.getProperty ("download").toString()));
    // A link without a usable file name gives an empty File, which counts as not downloaded.
    const bool haveInstaller = installer != juce::File() && installer.existsAsFile();
    const float available = asVersion (record.getProperty ("version"));

    if (isInstalled (product))
    {
        const float installed = installedVersion (product);

        // With 1.2 installed and 1.3 offered, the button reads "Install" if the installer is on
        // disk, otherwise "Get Update".
        if (available > installed)
        {
            if (haveInstaller)
            {
                button.setButtonText ("Install");
                button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0000ff));
                button.setColour (juce::TextButton::textColourOffId, findColour (Palette::accent));
                button.setColour (Palette::control, juce::Colour (0xff008000));
            }
            else
            {
                button.setButtonText ("Get Update");
                button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff008000));
                button.setColour (Palette::control, juce::Colour (0xff9acd32));
            }

            button.setToggleState (true, juce::dontSendNotification);
        }
        else if (available == installed)
        {
            button.setButtonText ("Up To Date");
            button.setEnabled (false);
            button.setColour (Palette::control, juce::Colour (0xffd3d3d3));

            // The offered version is in place, so its installer has served its purpose. The next
            // paint no longer finds the file, so the deletion is not repeated.
            if (haveInstaller)
                installer.deleteFile();
        }
        // An installed version newer than the one offered leaves the button as it is.
    }
    else if (haveInstaller)
    {
        button.setButtonText ("Install");
        button.setColour (juce::TextButton::textColourOffId, findColour (Palette::accent));
    }
    else
    {
        button.setButtonText ("Download");
    }
}

// One button serves two steps: while the installer is absent a click downloads it, and once the
// file exists a click shows it.
void AutoUpdaterUI::buttonClicked (juce::Button* clicked)
{
    const int j = actionButtons.indexOf (dynamic_cast<juce::TextButton*> (clicked));

    if (j < 0)
        return;

    // A row outside the list gives an invalid record, hence an empty link and an empty File, and
    // the method returns below.
    const auto record = productList.isValid() ? productList.getChild (j) : juce::ValueTree();
    const juce::URL link (record.getProperty ("download").toString());
    const auto installer = installerFileForLink (link);

    if (installer == juce::File())
        return;

    if (! installer.existsAsFile())
    {
        webClient.downloadToFile (link, installer);
        return;
    }

    // Nothing here can check an installer's signature, so a downloaded installer is never
    // started: the user is shown the file and decides.
    if (installerRevealer)
        installerRevealer (installer);
}

void AutoUpdaterUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &webClient)
        return;

    webClient.pruneResponses();

    // Only the versions answer is a product list: a finished installer download also reports
    // through the cache and must not empty the list.
    const auto url = versionsRequest();

    if (url.isEmpty())
        return;

    const auto reply = webClient.findResponse (url);

    // An empty answer keeps the list already shown. ValueTree's comparison asks whether both are
    // the same underlying tree, so a cached reply that was already taken is not taken again.
    if (reply.tree.isValid() && reply.tree.getNumChildren() > 0 && reply.tree != productList)
    {
        productList = reply.tree;
        retryDelayMs = firstRetryDelayMs;
    }
}

void AutoUpdaterUI::timerCallback()
{
    const bool empty = ! productList.isValid() || productList.getNumChildren() == 0;

    // A request that is running or queued is not doubled, even when the waiting time is over.
    if (empty && ! webClient.isThreadRunning() && webClient.getNumQueuedJobs() == 0
        && clock().toMilliseconds() >= nextRequestTime)
        askForVersions();

    repaint();
}
