/*
 * Fetches the news entries from the web service and shows them as a column of rows. The
 * constructor sends one request; its answer arrives later as a change message, and
 * changeListenerCallback() then replaces the rows and lays them out. Each row draws its texts
 * straight from its entry's tree and passes a click on its button to one of two static hooks,
 * chosen by the ending of the address.
 */
#include "online/windows/NewsList.h"

#include "core/MySharedData.h"
#include "online/windows/LinkLauncher.h"
#include "preset_library/LibraryManager.h"

namespace
{
void downloadWithLibrary (const juce::String& link)
{
    if (auto* library = getSharedData()->getLibraryManager())
        library->downloadEntryFile (juce::URL (link));
}
} // namespace

UpperLayerHook<bool (const juce::String&)> NewsList::linkLauncher { openServiceLink };
UpperLayerHook<void (const juce::String&)> NewsList::contentDownloader { downloadWithLibrary };

NewsList::NewsList()
{
    // Registered before the request goes out, so that no answer can arrive unheard.
    webClient.addChangeListener (this);

    const auto url = newsRequest();

    if (! url.isEmpty())
        webClient.request (url.withParameter ("OS", "Windows"), false);
}

NewsList::~NewsList()
{
    webClient.removeChangeListener (this);
}

// Empty without a base address: the constructor then sends nothing and the callback matches
// nothing.
juce::URL NewsList::newsRequest() const
{
    const auto base = webClient.getBaseAddress();
    return base.isEmpty() ? juce::URL() : juce::URL (base + "marketing/get_news/");
}

void NewsList::paint (juce::Graphics& g)
{
    g.fillAll (findColour (Palette::background));
}

void NewsList::resized()
{
    if (items.isEmpty())
        return;

    const int w = getWidth();
    const float s = (float) w / 2.5f;

    // Rows repeat every w / 2.5 pixels: at width 500 the pitch is 200, so the rows start at y = 2,
    // 202, 402 and are 198 high.
    for (int i = 0; i < items.size(); ++i)
        items[i]->setBounds (2, (int) ((float) i * s + 2.0f), w - 14, (int) (s - 2.0f));

    const int bottom = items.getLast()->getBottom() + 4;

    // Grows but never shrinks. setSize() calls resized() again; by then the height equals bottom,
    // which ends the recursion.
    if (getHeight() < bottom)
        setSize (w, bottom);
}

void NewsList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (webClient.getNumResponses() > 9)
        webClient.pruneResponses();

    // Both sides leave out the query parameters, so the "OS" parameter of the request doesn't
    // spoil the match.
    const auto address = newsRequest().toString (false);

    if (address.isEmpty())
        return;

    for (const auto& reply : webClient.getAllResponses())
    {
        if (reply.url.toString (false) != address)
            continue;

        for (int i = getNumChildComponents(); --i >= 0;)
            removeChildComponent (i);

        items.clear();

        for (const auto& entry : reply.tree)
            addAndMakeVisible (items.add (new NewsItem (entry)));

        // Adding children doesn't change this component's size, so the layout has to be asked for
        // here.
        resized();
        return;
    }
}

//==============================================================================
NewsList::NewsItem::NewsItem (juce::ValueTree e)
    : entry (e), shared (getSharedData())
{
    addAndMakeVisible (picture);

    if (entry.hasProperty ("news_image"))
        picture.setImageSource (entry.getProperty ("news_image").toString());

    actionButton.addListener (this);
    addChildComponent (actionButton);
}

NewsList::NewsItem::~NewsItem()
{
    actionButton.removeListener (this);
}

void NewsList::NewsItem::paint (juce::Graphics& g)
{
    updateShiftedColours();

    // Text starts right of the square picture, which ends at h - 8, leaving a 16-pixel gap.
    const int w = getWidth(), h = getHeight(), t = h + 8;
    drawRoundedPanel (g, getLocalBounds().toFloat(), findColour (Palette::panel));

    g.setColour (findColour (Palette::text));
    g.setFont (15.0f);
    g.drawText (entry.getProperty ("headline").toString(), t, 4, w - t - 16, h / 3 - 4,
                juce::Justification::centredLeft, true);

    g.setFont (12.5f);
    g.drawFittedText (entry.getProperty ("body").toString(), t, h / 3 + 4, w - t - 16, 2 * h / 3 - 8,
                      juce::Justification::topLeft, 5);

    // The button starts hidden and gets its text and visibility here, at the first paint.
    const auto action = entry.getProperty ("action").toString();

    if (action.isNotEmpty())
    {
        actionButton.setButtonText (action);
        actionButton.setVisible (true);
    }
    else
    {
        actionButton.setVisible (false);
    }
}

void NewsList::NewsItem::resized()
{
    const int w = getWidth(), h = getHeight();
    picture.setBounds (8, 8, h - 16, h - 16);
    actionButton.setBounds (w - 110, h - 30, 100, 25);
}

void NewsList::NewsItem::buttonClicked (juce::Button*)
{
    const auto link = entry.getProperty ("action_url").toString();

    if (link.endsWith (".zip"))
    {
        if (contentDownloader)
            contentDownloader (link);

        return;
    }

    if (linkLauncher)
        linkLauncher (link);
}
