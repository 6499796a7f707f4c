/*
 * Shows the children of a value tree as table rows, with a CellComponent for each cell. Columns
 * come from setColumns or from the properties of the first row to arrive. Changes to the tree come
 * back through the listener methods: on the message thread they refresh the list directly, on
 * other threads they wait for handleAsyncUpdate. Focusing a row puts a copy of it into
 * focusedItem, and a double-click also sends a change message. Wheel and drag at the bottom of the
 * list ask for the next page.
 */
#include "preset_browser/ValueTreeTable.h"

#include "preset_browser/CellComponent.h"
#include "preset_library/LibraryManager.h"

#include <cmath>

namespace
{
constexpr int standardFlags = juce::TableHeaderComponent::defaultFlags;
constexpr int maximumColumnWidth = 250;

int textWidth (const juce::String& text)
{
    // Rounds up so that the text is not cut; the font size matches the one the cells paint with.
    return (int) std::ceil (juce::Font (14.0f).getStringWidthFloat (text));
}

/** A key up to its first "_" (empty when it starts with one). */
juce::String titleOfKey (const juce::String& key)
{
    // "group_subdir" becomes "group". The title is more than a label: it is also the cell's column
    // key and, in lower case, the sort key.
    return key.contains ("_") ? key.upToFirstOccurrenceOf ("_", false, false) : key;
}

int presetWidthForKey (const juce::String& key, int measured)
{
    static const std::pair<const char*, int> widths[] = {
        { "name", 85 }, { "title", 100 }, { "group", 40 }, { "price", 50 },
        { "artist", 200 }, { "producer", 200 }, { "user", 100 }
    };

    for (const auto& [name, width] : widths)
        if (key.equalsIgnoreCase (name))
            return width;

    return measured + 8;
}

bool isWideValueName (const juce::String& name)
{
    for (auto* wide : { "name", "title", "artist", "producer", "user" })
        if (name.equalsIgnoreCase (wide))
            return true;

    return false;
}
} // namespace

ValueTreeTable::ValueTreeTable (juce::ValueTree rows)
    : tree (std::move (rows)),
      sharedData (getSharedData())
{
    table.setModel (this);

    // Only the first row's properties make columns here, under their full names. Ids start at 1,
    // because the header uses 0 for "no column", as sortOrderChanged expects.
    if (tree.getNumChildren() > 0)
    {
        const auto first = tree.getChild (0);

        for (int i = 0; i < first.getNumProperties(); ++i)
            table.getHeader().addColumn (first.getPropertyName (i).toString(), i + 1, 150, 150, 300, standardFlags);
    }

    // Mirrors the header's state so that valueTreeChildAdded can ask for it off the message thread
    // without touching the header.
    hasColumns = table.getHeader().getNumColumns (false) > 0;

    table.setHeaderHeight (headerHeight);
    table.setOutlineThickness (2);
    table.setColour (juce::ListBox::outlineColourId,
                     findColour (Palette::panel).interpolatedWith (findColour (Palette::control), 0.5f));
    table.setOpaque (false);
    addAndMakeVisible (table);

    comparator.setSortKey ("title", true);
    table.getHeader().setSortColumnId (1, true);   // reaches sortOrderChanged later, when column 1 exists

    table.setMultipleSelectionEnabled (false);
    table.setRowSelectedOnMouseDown (true);
    table.updateContent();

    // The true brings in events from all nested children, so wheel and drag movements over the
    // cells reach this class's own handlers too.
    addMouseListener (this, true);
    setRepaintsOnMouseActivity (true);
    // Both trees report to the same callbacks, so filling focusedItem in setFocusedItem also runs
    // valueTreeChildAdded.
    tree.addListener (this);
    focusedItem.addListener (this);
}

ValueTreeTable::~ValueTreeTable()
{
    // The listeners go first, so that no tree change can trigger a new update after the pending
    // one is cancelled. The model is cleared last, so the table cannot call back while it is
    // destroyed.
    focusedItem.removeListener (this);
    tree.removeListener (this);
    cancelPendingUpdate();
    table.setModel (nullptr);
}

//==============================================================================
// Columns

void ValueTreeTable::setColumns (const juce::StringArray& keys)
{
    auto& header = table.getHeader();
    header.removeAllColumns();

    for (int i = 0; i < keys.size(); ++i)
    {
        const auto& key = keys[i];
        const auto measured = textWidth (key);
        const auto wide = (int) (1.5 * measured);
        const auto preset = presetWidthForKey (key, measured);
        // The preset width wins unless 1.5 times the title is wider. An unlisted key measuring 40
        // has preset 48 against 60 and gets 60 + 10 = 70; "artist" gets 200 + 10 = 210.
        const auto width = (preset < wide ? wide : juce::jmin (preset, 200)) + 10;

        header.addColumn (titleOfKey (key), i + 1, width, width, maximumColumnWidth, standardFlags);
    }

    header.setColumnWidth (1, 120);
    header.setColumnWidth (2, 65);
    header.setColumnWidth (3, 70);

    if (header.isStretchToFitActive())
        header.resizeAllColumnsToFit (table.getVisibleContentWidth());

    hasColumns = header.getNumColumns (false) > 0;
}

void ValueTreeTable::addColumnsForRow (const juce::ValueTree& row)
{
    addColumnsForSnapshot (snapshotOf (row));
}

// Copies names and values as plain strings in property order, so the result can cross threads
// without any tie to the row.
ValueTreeTable::RowSnapshot ValueTreeTable::snapshotOf (const juce::ValueTree& row)
{
    RowSnapshot snapshot;

    for (int i = 0; i < row.getNumProperties(); ++i)
    {
        const auto name = row.getPropertyName (i);
        snapshot.emplace_back (name.toString(), row.getProperty (name).toString());
    }

    return snapshot;
}

void ValueTreeTable::addColumnsForSnapshot (const RowSnapshot& row)
{
    auto& header = table.getHeader();

    // Each column is appended on the right, so counting down puts the last property leftmost. The
    // ids still follow the property order: three properties give 3, 2, 1 from the left.
    for (int k = (int) row.size(); --k >= 0;)
    {
        const auto& [name, value] = row[(size_t) k];
        const auto wide = (int) (1.5 * textWidth (name));
        // Names with long values count as 100 instead of being measured. A value of 240 wants 248
        // and is held to 200, unless 1.5 times the name is wider than 248.
        const auto wanted = (isWideValueName (name) ? 100 : textWidth (value)) + 8;
        const auto width = wanted >= wide ? juce::jmin (wanted, 200) : wide;

        header.addColumn (titleOfKey (name), k + 1, width, width, maximumColumnWidth, standardFlags);
    }

    hasColumns = header.getNumColumns (false) > 0;
}

juce::String ValueTreeTable::getColumnTitle (int columnId) const
{
    auto& header = const_cast<juce::TableListBox&> (table).getHeader();

    for (int i = 0; i < header.getNumColumns (false); ++i)
        if (header.getColumnIdOfIndex (i, false) == columnId)
            return header.getColumnName (columnId);

    return {};
}

int ValueTreeTable::getColumnAutoSizeWidth (int columnId)
{
    const auto title = getColumnTitle (columnId);

    if (title.contains ("artist"))
        return 100;

    if (title.contains ("title"))
        return 130;

    // The widest text the column's cells show.
    int widest = 20;

    for (const auto& row : tree)
        widest = juce::jmax (widest, textWidth (CellComponent::cellText (row, title)));

    return widest + 8;
}

//==============================================================================
// Rows

juce::ValueTree ValueTreeTable::rowAt (int index) const
{
    // An index out of range, such as the -1 of an empty selection, gives an invalid tree.
    return tree.isValid() ? tree.getChild (index) : juce::ValueTree();
}

int ValueTreeTable::getNumRows()
{
    return tree.isValid() ? tree.getNumChildren() : 0;
}

void ValueTreeTable::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    const auto base = findColour (Palette::panel);

    if (rowIsSelected)
        g.fillAll (base.interpolatedWith (findColour (Palette::accent), 0.5f));
    else if (rowNumber % 2 == 1)
        g.fillAll (base);
    else
        g.fillAll (base.contrasting (0.1f));
}

juce::Component* ValueTreeTable::refreshComponentForCell (int rowNumber, int columnId, bool,
                                                          juce::Component* existing)
{
    // The list may ask for rows past the end, which get a cell with an invalid row. An existing
    // cell is reused with its column key unchanged; anything else is deleted here, and the new
    // cell belongs to the list.
    const auto row = juce::isPositiveAndBelow (rowNumber, getNumRows()) ? rowAt (rowNumber) : juce::ValueTree();

    if (auto* cell = dynamic_cast<CellComponent*> (existing))
    {
        cell->setRow (row);
        return cell;
    }

    delete existing;
    return new CellComponent (this, row, getColumnTitle (columnId));
}

void ValueTreeTable::cellClicked (int, int, const juce::MouseEvent&)
{
    setFocusedItem (rowAt (table.getSelectedRow (0)), false);
}

void ValueTreeTable::cellDoubleClicked (int, int, const juce::MouseEvent&)
{
    setFocusedItem (rowAt (table.getSelectedRow (0)), true);
}

void ValueTreeTable::setFocusedItem (const juce::ValueTree& row, bool doubleClick)
{
    focusedItem.removeAllChildren (nullptr);

    // A copy is added because a tree node can have only one parent; the row itself must stay in
    // the table's tree.
    if (row.isValid())
        focusedItem.addChild (row.createCopy(), 0, nullptr);

    // Finds the row by identity, not by content, so a copy of a row gives -1 and leaves the
    // selection as it is.
    const auto index = tree.indexOf (row);

    if (index >= 0)
    {
        table.selectRow (index, false, true);
        table.scrollToEnsureRowIsOnscreen (index);
    }

    if (doubleClick)
        sendChangeMessage();

    refreshList();
}

juce::ValueTree ValueTreeTable::getFocusedItem() const
{
    return focusedItem.getNumChildren() > 0 ? focusedItem.getChild (0) : focusedItem;
}

//==============================================================================
// Sorting

void ValueTreeTable::sortOrderChanged (int newSortColumnId, bool)
{
    if (newSortColumnId == 0)
        return;

    // The header's direction is not used: the same column again inverts, another keeps it.
    if (newSortColumnId == sortColumnId)
        sortAscending = ! sortAscending;

    sortColumnId = newSortColumnId;
    comparator.setSortKey (getColumnTitle (newSortColumnId).toLowerCase(), sortAscending);
    // Reorders the tree itself, not a view of it, so other holders of the tree see the new order.
    // Equal rows may change places.
    tree.sort (comparator, nullptr, false);

    if (tree.getNumChildren() > 1)
        refreshList();
}

//==============================================================================
// Paging and dragging

bool ValueTreeTable::isViewAtBottom() const
{
    auto* viewport = const_cast<juce::TableListBox&> (table).getViewport();

    if (viewport == nullptr || viewport->getViewedComponent() == nullptr)
        return false;

    // With content 1000 and view 400 the range is 600, reached at position 600. A list that fits
    // has no range and never counts as at the bottom.
    const auto range = viewport->getViewedComponent()->getHeight() - viewport->getViewHeight();
    return range > 0 && (double) viewport->getViewPositionY() / (double) range >= 1.0;
}

void ValueTreeTable::requestNextPage()
{
    auto* library = sharedData->getLibraryManager();

    if (library == nullptr || library->webClient.isThreadRunning())
        return;

    library->webClient.nextPage();

    if (auto* viewport = table.getViewport())
    {
        const auto contentHeight = viewport->getViewedComponent() != nullptr ? viewport->getViewedComponent()->getHeight() : 0;
        // Steps back from the bottom so that the next event does not ask again at once: 0.95 *
        // (1000 - 400) = 570, short of 600.
        const auto y = juce::jmax (0, juce::roundToInt (0.95 * (contentHeight - viewport->getViewHeight())));
        viewport->setViewPosition (viewport->getViewPositionX(), y);
    }
}

void ValueTreeTable::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    if (isViewAtBottom())
        requestNextPage();
}

juce::String ValueTreeTable::selectedRowLink() const
{
    const auto row = rowAt (table.getSelectedRow (0));

    for (auto* key : { "path", "download_link", "preview_link" })
    {
        const auto text = row.getProperty (key).toString();

        if (text.isNotEmpty())
            return text;
    }

    return {};
}

void ValueTreeTable::mouseDrag (const juce::MouseEvent& e)
{
    // Paging takes precedence: while the view is at the bottom, no file drag starts.
    if (isViewAtBottom())
    {
        requestNextPage();
        return;
    }

    if (isDragAndDropActive() || e.getDistanceFromDragStart() < pageTriggerDragDistance)
        return;

    // Only a press on the rows starts a file drag: not on the header, not on a scroll bar.
    const auto press = e.getEventRelativeTo (&table).getMouseDownPosition();

    if (press.y < table.getHeaderHeight())
        return;

    if (auto* viewport = table.getViewport())
    {
        for (auto* bar : { &viewport->getVerticalScrollBar(), &viewport->getHorizontalScrollBar() })
            if (bar->isShowing() && table.getLocalArea (bar, bar->getLocalBounds()).contains (press))
                return;
    }

    const auto text = selectedRowLink();

    // Only local files leave as an external drag, and the false offers them for copying, not
    // moving.
    if (! juce::URL::isProbablyAWebsiteURL (text) && juce::File::isAbsolutePath (text))
        performExternalDragDropOfFiles ({ text }, false, this);
}

juce::var ValueTreeTable::getDragSourceDescription (const juce::SparseSet<int>& selected)
{
    // A void result tells the list not to start its own drag. The first filled link decides: a web
    // address is dragged by the list, while a local path is left to mouseDrag.
    if (selected.isEmpty())
        return {};

    const auto row = rowAt (selected[0]);

    for (auto* key : { "path", "download_link", "preview_link" })
    {
        const auto text = row.getProperty (key).toString();

        if (text.isNotEmpty())
            return juce::URL::isProbablyAWebsiteURL (text) ? juce::var (text) : juce::var();
    }

    return {};
}

//==============================================================================
// Purchases

bool ValueTreeTable::purchaseClip (int clipId, API_Adaptor::PurchaseDone whenDone)
{
    return webClient.purchaseClip (clipId, [table = juce::Component::SafePointer<ValueTreeTable> (this), clipId,
                                            done = std::move (whenDone)] (bool owned)
    {
        // Both calls run whatever the answer was, but only while the table exists. The caller's
        // callback comes after them and runs even if the table is gone.
        if (table != nullptr)
        {
            table->webClient.confirmStorePurchase (clipId);
            table->webClient.getAudioOwnership (clipId, false);
        }

        if (done != nullptr)
            done (owned);
    });
}

//==============================================================================
// Tree changes

void ValueTreeTable::refreshList()
{
    table.updateContent();
    table.repaint();
}

void ValueTreeTable::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // Components may be touched only on the message thread. Elsewhere, several changes before the
    // next update merge into one.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        refreshList();
    else
        triggerAsyncUpdate();
}

void ValueTreeTable::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    valueTreePropertyChanged (parent, {});
}

void ValueTreeTable::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    valueTreePropertyChanged (parent, {});
}

void ValueTreeTable::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        if (table.getHeader().getNumColumns (false) == 0)
            addColumnsForRow (child);

        refreshList();
        resized();
        return;
    }

    // Off the message thread the row is read here, by the thread that changes it, and the
    // columns are made later on the message thread from that copy.
    if (! hasColumns.load())
    {
        const std::lock_guard<std::mutex> sl (pendingLock);

        // Only the first row is kept; later rows arriving before the update do not replace it.
        if (! pendingFirstRow.has_value())
            pendingFirstRow = snapshotOf (child);
    }

    triggerAsyncUpdate();
}

void ValueTreeTable::handleAsyncUpdate()
{
    std::optional<RowSnapshot> firstRow;

    {
        const std::lock_guard<std::mutex> sl (pendingLock);
        // Empties the shared slot under the lock, so the columns can be made without holding it.
        firstRow.swap (pendingFirstRow);
    }

    // Asks the header again, because columns may have been set since the copy was taken.
    if (firstRow.has_value() && table.getHeader().getNumColumns (false) == 0)
        addColumnsForSnapshot (*firstRow);

    refreshList();
    resized();
}

//==============================================================================

void ValueTreeTable::paint (juce::Graphics& g)
{
    updateShiftedColours();
    g.fillAll (juce::Colour (backgroundColour));
}

void ValueTreeTable::resized()
{
    table.setBounds (getLocalBounds());
}
