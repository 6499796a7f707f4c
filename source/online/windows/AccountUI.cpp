/*
 * Switches the account window between the sign-in form and three pages that share one viewport.
 * The user id in the shared data decides: -1 shows the form, another value the selector and a
 * page. The form, the selector and the profile page report through change messages, and the
 * callback runs resized(), which reads the id and the selected section afresh. Pages are held by
 * pointers that turn null on deletion, so a page is checked before use.
 */
#include "online/windows/AccountUI.h"

#include "core/MySharedData.h"
#include "online/windows/NewsList.h"
#include "online/windows/SearchPanelHook.h"
#include "online/windows/UserProfileLayout.h"

AccountUI::AccountUI (InternalPlugin* p)
    : selector (std::make_unique<SectionSelector>()),
      shared (getSharedData()),
      processor (p)
{
    addAndMakeVisible (*selector);
    addAndMakeVisible (login);

    pages[newsPage] = new NewsList();
    auto* profile = new UserProfileLayout();
    pages[accountPage] = profile;

    juce::Component* search = nullptr;

    if (processor != nullptr && SearchPanelHook::make)
        search = SearchPanelHook::make (*processor);

    // Until the preset browser provides its search panel, the page stays empty.
    pages[presetsPage] = search != nullptr ? search : new juce::Component();

    profile->addChangeListener (this);
    selector->addChangeListener (this);
    login.addChangeListener (this);

    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    setSize (400, 300);
}

AccountUI::~AccountUI()
{
    selector->removeChangeListener (this);
    login.removeChangeListener (this);
    // Detaches the page without deleting it, because the loop below deletes the pages, shown or
    // not.
    viewport.setViewedComponent (nullptr, false);

    // A profile page that is already gone gives null here, and the cast then skips it.
    if (auto* profile = dynamic_cast<UserProfileLayout*> (pages[accountPage].getComponent()))
        profile->removeChangeListener (this);

    for (auto& page : pages)
        delete page.getComponent();
}

juce::Component* AccountUI::getPage (int index) const
{
    return juce::isPositiveAndBelow (index, (int) pages.size()) ? pages[(size_t) index].getComponent() : nullptr;
}

void AccountUI::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (findColour (Palette::background));
}

void AccountUI::resized()
{
    // A different size is replaced and this call ends; the nested resized() does the layout. The
    // constructor's 400 x 300 becomes 640 x 422 this way.
    if (getWidth() != windowWidth || getHeight() != windowHeight)
    {
        setBounds (getX(), getY(), windowWidth, windowHeight);
        return;
    }

    const int width = getWidth(), height = getHeight();
    const bool signedOut = shared->getUserId() == -1;

    login.setVisible (signedOut);
    login.setBounds (20, 140, 200, height - 100);

    selector->setVisible (! signedOut);
    selector->setBounds (20, 50, 200, height - 70);

    if (! signedOut)
    {
        if (auto* page = getPage (selector->selected))
        {
            // Passing false leaves ownership with this class, so a page that is swapped out
            // survives for the next selection.
            viewport.setViewedComponent (page, false);
            page->setBounds (0, 0, width - 260, height - 40);
            page->setVisible (true);
        }

        viewport.setBounds (250, 40, width - 260, height - 50);
    }

    viewport.setVisible (! signedOut);
}

void AccountUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Called directly because signing in or choosing a section leaves the size unchanged, so no
    // resize would follow by itself.
    resized();
    repaint();
    selector->repaint();
}

//==============================================================================
const juce::StringArray AccountUI::SectionSelector::sections { "NEWS", "MY ACCOUNT", "LATEST PRESETS" };

void AccountUI::SectionSelector::mouseDown (const juce::MouseEvent& e)
{
    // At the usual height of 352 a row is 117 pixels, so a click at y = 200 selects row 1. The
    // test below avoids a division by zero.
    const int rowHeight = getHeight() / 3;

    if (rowHeight > 0)
        selected = e.getPosition().getY() / rowHeight;

    repaint();
    sendChangeMessage();
    repaint();
}

void AccountUI::SectionSelector::paint (juce::Graphics& g)
{
    const int r = getHeight() / 3;
    g.setFont (juce::Font (17.0f, juce::Font::plain));

    for (int k = 0; k < sections.size(); ++k)
    {
        const int y = k * r;

        if (k == selected)
        {
            g.setColour (findColour (Palette::control).withAlpha ((juce::uint8) 0x80));
            g.fillRect (4, y, getWidth(), r);
            g.setColour (findColour (Palette::accent));
            g.drawLine (4.0f, (float) y, 4.0f, (float) (y + r), 10.0f);
            g.setColour (findColour (Palette::accent));
        }
        else
        {
            g.setColour (findColour (Palette::text));
        }

        g.drawText (sections[k], 24, y, getWidth(), r, juce::Justification::centredLeft, true);
    }
}
