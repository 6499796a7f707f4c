#pragma once

#include "core/MySharedData.h"
#include "gui_kit/ColorShiftingComponent.h"
#include "online/API_Adaptor.h"
#include "online/BackgroundRequests.h"
#include "preset_library/PropertyComparator.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/** The table view of the search panel: the children of one value tree as rows, one column per
    property, a CellComponent in every cell (the cells draw the text, the buy button of a price
    column, and start drags).

    Sorting by a header click orders the tree's children in place. A click on a row copies it into
    the focusedItem tree (which the search panel shares); a double-click also sends this table's
    change message. Scrolling or dragging past the end of the list asks the content library's web
    client for the next page of the current store query.

    Message thread, except the tree callbacks: the rows' tree may be changed on another thread (the
    search thread, the handling of web replies). A change made off the message thread never waits
    for the message thread: the callback notes it (a snapshot of a first row, for the columns) and
    posts a refresh, which the message thread runs on its own time.
*/
class ValueTreeTable : public ColorShiftingComponent,
                       public juce::TableListBoxModel,
                       public juce::DragAndDropTarget,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropContainer,
                       public juce::ValueTree::Listener,
                       public juce::ChangeListener,
                       public juce::ChangeBroadcaster,
                       private juce::AsyncUpdater
{
public:
    static constexpr juce::uint32 backgroundColour = 0xff008000;
    static constexpr int headerHeight = 20;
    static constexpr int pageTriggerDragDistance = 10;

    explicit ValueTreeTable (juce::ValueTree tree);
    ~ValueTreeTable() override;

    //==============================================================================
    /** Replaces every column: one per key, titled by the key up to its first "_". */
    void setColumns (const juce::StringArray& keys);

    /** Adds one column per property of the row, from the last property to the first (the ids
        follow the property positions). Used for the first row of a table without columns. */
    void addColumnsForRow (const juce::ValueTree& row);

    /** Puts a copy of the row into focusedItem and selects the row; a double-click also sends the
        change message. */
    void setFocusedItem (const juce::ValueTree& row, bool doubleClick);

    /** The copy of the row clicked last, or the focusedItem tree itself while it holds none. */
    juce::ValueTree getFocusedItem() const;

    /** The tree that holds the copy of the row clicked last (one node, shared with the owner). */
    juce::ValueTree getFocusedItemTree() const   { return focusedItem; }

    /** The tree whose children are the rows. */
    juce::ValueTree getTree() const              { return tree; }

    /** Asks the content library's web client for the next page of the current store query (not
        while that client is busy), and scrolls the list back to 95 % of its range. */
    void requestNextPage();

    /** Buys a clip with this table's web client; the confirmation and the ownership check are
        queued once the outcome is known, and whenDone gets it (message thread). Returns whether
        the purchase went on its way. */
    bool purchaseClip (int clipId, API_Adaptor::PurchaseDone whenDone = {});

    /** The column's title, which is also the key its cells look up; empty when there is none. */
    juce::String getColumnTitle (int columnId) const;

    juce::TableListBox& getListBox() noexcept    { return table; }
    API_Adaptor& getWebClient() noexcept         { return webClient; }

    /** The requests of the content editor's cell menu (pack list, delete), sent off the message
        thread. */
    BackgroundRequests& getEditorRequests() noexcept   { return editorRequests; }

    bool isSortedAscending() const noexcept      { return sortAscending; }
    int getSortColumnId() const noexcept         { return sortColumnId; }

    //==============================================================================
    // TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    int getColumnAutoSizeWidth (int columnId) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& currentlySelectedRows) override;
    void deleteKeyPressed (int) override {}

    // Drag and drop targets: everything is accepted, nothing is taken.
    bool isInterestedInDragSource (const SourceDetails&) override          { return true; }
    void itemDragEnter (const SourceDetails&) override                     { repaint(); }
    void itemDropped (const SourceDetails&) override                       {}
    void itemDragExit (const SourceDetails&) override                      {}
    bool shouldDrawDragImageWhenOver() override                            { return true; }
    bool isInterestedInFileDrag (const juce::StringArray&) override        { return true; }
    void filesDropped (const juce::StringArray&, int, int) override        {}

    // Mouse (also the events of every child)
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // Replies reaching webClient are read by whoever asked (the cells' purchases).
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // Tree callbacks (any thread)
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** A row's property names and values as text, taken on the thread that added it. */
    using RowSnapshot = std::vector<std::pair<juce::String, juce::String>>;

    static RowSnapshot snapshotOf (const juce::ValueTree& row);
    void addColumnsForSnapshot (const RowSnapshot& row);
    void refreshList();
    void handleAsyncUpdate() override;
    bool isViewAtBottom() const;
    juce::String selectedRowLink() const;
    juce::ValueTree rowAt (int index) const;

    juce::ValueTree tree;
    bool sortAscending = true;
    int sortColumnId = 1;
    PropertyComparator comparator;
    juce::TableListBox table;
    API_Adaptor webClient;
    std::shared_ptr<MySharedData> sharedData;
    juce::ValueTree focusedItem { "focusedItem" };
    BackgroundRequests editorRequests;

    std::mutex pendingLock;                 // guards pendingFirstRow
    std::optional<RowSnapshot> pendingFirstRow;
    std::atomic<bool> hasColumns { false }; // written on the message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeTable)
};
