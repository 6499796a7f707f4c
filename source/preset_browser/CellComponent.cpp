/*
 * Draws one property of a table row and turns mouse actions on it into focus changes, purchases,
 * drags and store edits. Painting asks textColour for the state of the item, then cellText for the
 * words. The row is a juce::ValueTree handle sharing its data with the table's tree, so "owned"
 * and "path" written here are seen there too. Answers that arrive later hold the cell by a
 * SafePointer, because the list can delete it or give it another row meanwhile.
 */
#include "preset_browser/CellComponent.h"

#include "core/SharedConstants.h"
#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"
#include "gui_kit/controls/IconLookup.h"
#include "online/LinkToLocalFile.h"
#include "preset_browser/OpenUrlStreamWithTimeout.h"
#include "preset_browser/ValueTreeTable.h"

#include <cmath>

namespace
{
constexpr int padlockIcon = 58;
constexpr int dollarIcon = 59;
constexpr int checkMarkIcon = 60;

// The order of names is their priority, and presence decides: an existing but empty property still
// wins. With none present the result is a void var.
juce::var firstPropertyOf (const juce::ValueTree& row, std::initializer_list<const char*> names)
{
    for (auto* name : names)
        if (row.hasProperty (name))
            return row.getProperty (name);

    return {};
}

bool hasAnyOf (const juce::ValueTree& row, std::initializer_list<const char*> names)
{
    for (auto* name : names)
        if (row.hasProperty (name))
            return true;

    return false;
}

juce::String twoDigits (int n)
{
    return juce::String (n).paddedLeft ('0', 2);
}

// Negative lengths count as 0, as does the "-" placeholder, giving "00:00". Hours appear from 3600
// seconds on: 3725 is 1 hour, 62 % 60 = 2 minutes and 5 seconds, shown as "1:02:05", while 65
// gives "01:05".
juce::String lengthText (const juce::var& seconds)
{
    const auto total = juce::jmax (0, (int) (double) seconds);
    const auto hours = total / 3600, minutes = (total / 60) % 60, rest = total % 60;

    if (hours > 0)
        return juce::String (hours) + ":" + twoDigits (minutes) + ":" + twoDigits (rest);

    return twoDigits (minutes) + ":" + twoDigits (rest);
}

// An owned row, a missing price and a price of 0 all read "Owned". Whole prices drop the decimals:
// 5.0 gives "$5", 4.5 gives "$4.50".
juce::String priceText (const juce::ValueTree& row, const juce::var& value)
{
    const auto price = (double) value;

    if ((bool) row.getProperty ("owned", false) || value.toString() == "-" || price == 0.0)
        return "Owned";

    if (price == std::floor (price))
        return "$" + juce::String ((juce::int64) price);

    return "$" + juce::String (price, 2);
}

bool isWebAddress (const juce::String& text)
{
    return juce::URL::isProbablyAWebsiteURL (text);
}

juce::Colour scaledBrightness (juce::Colour c, float factor)
{
    return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * factor));
}
} // namespace

CellComponent::CellComponent (ValueTreeTable* ownerTable, juce::ValueTree shownRow, juce::String key)
    : row (std::move (shownRow)),
      columnKey (std::move (key)),
      owner (ownerTable),
      sharedData (getSharedData())
{
    setRepaintsOnMouseActivity (true);
    setInterceptsMouseClicks (true, true);

    // In other columns the button is never made visible, and paint reads that visibility to choose
    // the left margin of the text.
    if (isPriceCell())
    {
        auto padlock = copyStyleSheetIcon (*this, padlockIcon);
        auto dollar = copyStyleSheetIcon (*this, dollarIcon);
        auto check = copyStyleSheetIcon (*this, checkMarkIcon);
        // The button copies the drawables, so the local icons may go at the end of this block. The
        // dollar shows under the mouse; the check mark belongs to the disabled state, which paint
        // sets for owned items.
        buyButton.setImages (padlock.get(), dollar.get(), nullptr, check.get(), padlock.get());
        buyButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        buyButton.setColour (Palette::control, juce::Colours::transparentBlack);
        buyButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        buyButton.addListener (this);
        addAndMakeVisible (buyButton);
    }
}

CellComponent::~CellComponent()
{
    buyButton.removeListener (this);
}

bool CellComponent::isPriceCell() const
{
    return columnKey.equalsIgnoreCase ("price");
}

void CellComponent::setRow (const juce::ValueTree& newRow)
{
    row = newRow;
    repaint();
}

//==============================================================================
// Texts and links

juce::String CellComponent::cellText() const
{
    return cellText (row, columnKey);
}

// Static so that the table can measure texts without making cells. The value is looked up as a
// property, then as the first property of a child node, else stays "-"; then the column's own rule
// may replace or format it.
juce::String CellComponent::cellText (const juce::ValueTree& row, const juce::String& columnKey)
{
    // The table shortens "user_name" to the title "user" and passes titles as keys, so the full
    // name is restored here.
    const auto key = columnKey.equalsIgnoreCase ("user") ? juce::String ("user_name") : columnKey;

    juce::var value ("-");

    if (key.isNotEmpty() && row.hasProperty (key))
    {
        value = row.getProperty (key);
    }
    else if (key.isNotEmpty())
    {
        const auto child = row.getChildWithName (key);

        if (child.isValid())
            value = child.getNumProperties() > 0 ? child.getProperty (child.getPropertyName (0)) : juce::var ("-");
    }

    const auto isMissing = [&value] { return value.toString() == "-"; };

    if (key.equalsIgnoreCase ("name"))
    {
        if (isMissing())
            value = row.getProperty ("title");
    }
    else if (key.equalsIgnoreCase ("preset"))
    {
        // The presence test keeps the "-" when no alternative exists; firstPropertyOf alone would
        // replace it with a void value.
        if (isMissing() && hasAnyOf (row, { "preset", "preset_name", "presetName" }))
            value = firstPropertyOf (row, { "preset", "preset_name", "presetName" });
    }
    else if (key.equalsIgnoreCase ("bpm"))
    {
        value = (juce::int64) (double) value;
    }
    else if (key.equalsIgnoreCase ("price"))
    {
        value = priceText (row, value);
    }
    else if (key.equalsIgnoreCase ("length"))
    {
        value = lengthText (value);
    }
    else if (key.equalsIgnoreCase ("creator") || key.equalsIgnoreCase ("user_name")
             || key.equalsIgnoreCase ("producer") || key.equalsIgnoreCase ("artist"))
    {
        static const auto names = { "producer", "artist", "producer_name", "username", "user_name" };

        if (isMissing() && hasAnyOf (row, names))
            value = firstPropertyOf (row, names);
    }
    else if (key.equalsIgnoreCase ("pack"))
    {
        // Unlike the creator columns, this replaces a value that is present: "pack" itself shows
        // only when neither alternative exists.
        if (row.hasProperty ("pack_name"))
            value = row.getProperty ("pack_name");
        else if (row.hasProperty ("pack_subdir"))
            value = row.getProperty ("pack_subdir");
    }
    else if (key.equalsIgnoreCase ("group"))
    {
        if (hasAnyOf (row, { "group_subdir", "group_name", "group" }))
            value = firstPropertyOf (row, { "group_subdir", "group_name", "group" });
    }

    return capitaliseFirstLetter (value.toString());
}

juce::String CellComponent::itemLink() const
{
    // An empty "path" therefore hides a filled "download_link" and gives an empty link, which
    // textColour treats as no link.
    for (auto* key : { "path", "download_link", "preview_link" })
        if (row.hasProperty (key))
            return row.getProperty (key).toString();

    return {};
}

juce::String CellComponent::downloadUrl() const
{
    // Judges content rather than presence, so an empty or absent property is passed over and the
    // next key gets its turn.
    for (auto* key : { "download_link", "preview_link", "path" })
    {
        const auto text = row.getProperty (key).toString();

        if (isWebAddress (text))
            return text;
    }

    const auto id = (int) row.getProperty ("id", 0);

    if (id > 0)
    {
        const auto base = owner != nullptr ? owner->getWebClient().getBaseAddress() : juce::String();
        return base + "audioclip/download/" + juce::String (id);
    }

    return row.getProperty ("path").toString();
}

juce::File CellComponent::downloadsFileFor (const juce::String& address)
{
    juce::String decoded;

    // Decoding comes before the folder test, so that the test sees the path segments in their
    // final form. A failed decode gives an empty juce::File.
    if (! LocalFiles::decodeEscapes (LocalFiles::pathBelowHost (address), decoded))
        return {};

    // No file for a path that would leave the Downloads folder (".." segments, absolute parts).
    return LocalFiles::childWithin (downloadsFolder, decoded);
}

//==============================================================================
// Painting

juce::Colour CellComponent::textColour()
{
    // Later steps build on or replace earlier ones: link state, then the mouse highlight, then the
    // fixed colour for a local copy, which overrides everything before it. The row's "path" may be
    // written on the way.
    auto colour = findColour (Palette::text);

    if (row.hasProperty ("download_link"))
        colour = scaledBrightness (colour, 1.2f).withRotatedHue (-0.15f);
    else
        colour = colour.withMultipliedSaturation (0.5f);

    const auto link = itemLink();

    if (link.isEmpty() || link == "null")
    {
        colour = juce::Colour::fromHSV (0.0f, 0.3f, 1.0f, 1.0f);
    }
    else if (isWebAddress (link))
    {
        const auto local = downloadsFileFor (link);

        if (row.hasProperty ("download_link") && local != juce::File() && local.existsAsFile())
        {
            // From now on itemLink finds this path ahead of the links. If the row belongs to the
            // table's tree, the write also reaches its property listener, which refreshes the list
            // in the middle of painting.
            row.setProperty ("path", local.getFullPathName(), nullptr);
            colour = scaledBrightness (colour, 1.2f);
        }
        else
        {
            colour = scaledBrightness (colour, 0.66f);
        }
    }

    if (isMouseOverOrDragging (true))
        colour = scaledBrightness (colour.withRotatedHue (0.125f), 1.25f);

    const auto url = downloadUrl();

    if (url.isNotEmpty())
    {
        const auto localCopy = linkToLocalFile (juce::URL (url));

        if (localCopy != juce::File() && localCopy.existsAsFile())
            colour = juce::Colour (localCopyColour);
    }

    return colour;
}

void CellComponent::paint (juce::Graphics& g)
{
    // Must come before the text: it may write "path" into the row, and a "path" column then shows
    // the new value in this same paint.
    const auto colour = textColour();

    auto text = cellText();

    if (juce::File::isAbsolutePath (text))
        text = "../" + juce::File (text).getParentDirectory().getFileName();

    if (isPriceCell())
    {
        const auto price = (int) (double) row.getProperty ("price", 0);
        buyButton.setEnabled (! (bool) row.getProperty ("owned", false) && price != 0);
    }

    // The button is a square as high as the cell. In a cell 100 wide and 20 high the text starts
    // at 24 and is 100 - 24 - 4 = 72 wide.
    const auto x = buyButton.isVisible() ? getHeight() + 4 : 4;
    g.setColour (colour);
    g.setFont (juce::Font (14.0f, juce::Font::plain));
    g.drawText (text, juce::Rectangle<int> (x, 4, getWidth() - x - 4, getHeight() - 8),
                juce::Justification::centredLeft, true);

    g.setColour (findColour (Palette::panel).withAlpha ((juce::uint8) 204));
    g.fillRect (getWidth() - 1, 0, 1, getHeight());
}

void CellComponent::resized()
{
    buyButton.setBounds (0, 0, getHeight(), getHeight());
}

//==============================================================================
// The buy button

void CellComponent::buttonClicked (juce::Button*)
{
    if (! isPriceCell() || owner == nullptr)
        return;

    // The callback keeps its own handle to the bought row, because the cell may show another row
    // or be gone when the answer comes. The handle shares the row's data, so the flag still
    // reaches the tree.
    auto markOwned = [bought = row, cell = juce::Component::SafePointer<CellComponent> (this)] (bool owned) mutable
    {
        if (! owned)
            return;

        bought.setProperty ("owned", true, nullptr);

        if (cell != nullptr)
            cell->repaint();
    };

    const auto id = (int) row.getProperty ("id", -1);

    // Presets go straight to the web client; clips go through the table, which also confirms the
    // purchase. Other types do nothing. Without "searchtype" a row counts as a clip, provided it
    // has an "id".
    if (row.hasProperty ("searchtype"))
    {
        const auto type = row.getProperty ("searchtype").toString();

        if (type == "presets")
            owner->getWebClient().purchasePreset (id, std::move (markOwned));
        else if (type == "clips")
            owner->purchaseClip (id, std::move (markOwned));
    }
    else if (row.hasProperty ("id"))
    {
        owner->purchaseClip (id, std::move (markOwned));
    }
}

//==============================================================================
// Mouse

void CellComponent::mouseDown (const juce::MouseEvent& e)
{
    if (owner == nullptr)
        return;

    owner->setFocusedItem (row, false);

    if (sharedData->isPrivilegedUser() && e.mods.isRightButtonDown())
        requestEditorMenu();
}

void CellComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (owner != nullptr)
        owner->setFocusedItem (row, true);
}

// Needs a non-null owner, which mouseDown has checked. The address is captured by the callback to
// build the reply from the answer's text.
void CellComponent::requestEditorMenu()
{
    // The pack list is fetched off the message thread; the menu opens when it has come.
    const auto url = juce::URL (owner->getWebClient().getBaseAddress() + "presets/list_packs/")
                         .withParameter ("product", API_Adaptor::withoutMakerPrefix (MySharedData::getProductName()));

    owner->getEditorRequests().add ({ url, urlStreamTimeoutMs, juce::URL::ParameterHandling::inPostData,
                                      [cell = juce::Component::SafePointer<CellComponent> (this), url] (const juce::String& answer)
                                      {
                                          if (cell != nullptr)
                                              cell->showEditorMenu (urlStreamResponse (url, answer).tree);
                                      } });
}

juce::PopupMenu CellComponent::buildEditorMenu (const juce::ValueTree& packListReply) const
{
    juce::PopupMenu packs;
    const auto rowPack = row.getProperty ("pack").toString();

    for (const auto& pack : packListReply.getChildWithName ("packs"))
    {
        const auto name = pack.getProperty ("name").toString();
        packs.addItem (packItemBase + (int) pack.getProperty ("id"), name, true, name == rowPack);
    }

    juce::PopupMenu menu;
    menu.addSubMenu ("Packs", packs);
    menu.addItem (deleteItem, "Delete");

    if (row.isValid())
    {
        menu.addSeparator();

        for (int i = 0; i < row.getNumProperties(); ++i)
        {
            const auto name = row.getPropertyName (i);
            menu.addItem (infoItemBase + i, name.toString() + ": " + row.getProperty (name).toString());
        }
    }

    return menu;
}

void CellComponent::showEditorMenu (const juce::ValueTree& packListReply)
{
    buildEditorMenu (packListReply).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [cell = juce::Component::SafePointer<CellComponent> (this)] (int result)
                        {
                            if (cell != nullptr)
                                handleEditorMenuReply (result, cell.getComponent());
                        });
}

void CellComponent::handleEditorMenuReply (int result, CellComponent* cell)
{
    if (cell == nullptr || cell->owner == nullptr)
        return;

    auto& table = *cell->owner;

    if (result == deleteItem)
    {
        // Sent in the background; the answer is not read.
        const auto url = juce::URL (table.getWebClient().getBaseAddress() + "presets/delete/")
                             .withParameter ("id", cell->row.getProperty ("id").toString())
                             .withParameter ("preset_name", cell->row.getProperty ("name").toString())
                             .withParameter ("email", cell->sharedData->getUserEmail());

        table.getEditorRequests().add ({ url, API_Adaptor::synchronousPostTimeoutMs,
                                         juce::URL::ParameterHandling::inPostData, {} });
        // Cleared only after the address was built from the row's values. This cell alone lets go
        // of the row; the table's tree keeps it.
        cell->row = juce::ValueTree();
        cell->repaint();
    }
    else if (result >= packItemBase && result < infoItemBase)
    {
        table.getWebClient().addPresetToPack ((int) cell->row.getProperty ("id", -1), result - packItemBase);
    }
}

//==============================================================================
// Dragging

juce::Image CellComponent::makeDragImage (const juce::String& label)
{
    juce::Image image (juce::Image::RGB, 200, 20, true);
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat();

    drawRoundedPanel (g, area, findColour (Palette::panel));
    g.setColour (findColour (Palette::text));
    g.setFont (juce::Font (14.0f));
    g.drawText (label, image.getBounds().reduced (4), juce::Justification::centredLeft, true);
    g.setColour (findColour (Palette::control));
    g.drawRect (image.getBounds(), 1);
    return image;
}

void CellComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Drag events keep arriving while the mouse moves, so a drag already running, in the table or
    // in this cell, ends the method.
    if (owner == nullptr || owner->isDragAndDropActive() || isDragAndDropActive()
        || juce::roundToInt (e.getDistanceFromDragStart()) < dragStartDistance)
        return;

    auto label = row.getProperty ("title").toString();

    if (label.isEmpty())
        label = row.getProperty ("name").toString();

    juce::String text;

    // Takes the first link that is not empty, unlike itemLink. When all are empty, the drag still
    // starts with an empty description.
    for (auto* key : { "path", "download_link", "preview_link" })
    {
        text = row.getProperty (key).toString();

        if (text.isNotEmpty())
            break;
    }

    startDragging (text, this, juce::ScaledImage (makeDragImage (label)), true);
}
