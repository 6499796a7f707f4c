#pragma once

#include "core/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ValueTreeTable;

/** One cell of the table view: the text of one row property (with the fallbacks of its column),
    coloured by where the item lives (store, local copy, nothing); in a price column also the buy
    button. A cell starts drags of its item, focuses its row on a click and opens it on a
    double-click; for content editors a right-click opens the menu that moves the preset into a
    store pack or deletes it from the store.

    Made, reused (with another row, the same column) and deleted by the table's list. Message
    thread. */
class CellComponent : public juce::Component,
                      public juce::DragAndDropContainer,
                      public juce::Button::Listener
{
public:
    static constexpr juce::uint32 localCopyColour = 0xffadff2f;
    static constexpr int dragStartDistance = 10;
    static constexpr int packItemBase = 1000;
    static constexpr int infoItemBase = 2000;
    static constexpr int deleteItem = 1;

    CellComponent (ValueTreeTable* owner, juce::ValueTree row, juce::String columnKey);
    ~CellComponent() override;

    /** The text shown. */
    juce::String cellText() const;

    /** The text a cell of that column shows for the row (the row may be invalid). */
    static juce::String cellText (const juce::ValueTree& row, const juce::String& columnKey);

    /** The row's "path", else its "download_link", else its "preview_link" (presence decides). */
    juce::String itemLink() const;

    /** The row's first web address among "download_link", "preview_link" and "path"; else the
        store's clip download for a positive "id"; else the row's "path". */
    juce::String downloadUrl() const;

    /** The file in the Downloads folder that a web address maps to: its path below the host, with
        escapes decoded. No file when the mapping would leave the Downloads folder. */
    static juce::File downloadsFileFor (const juce::String& address);

    void setRow (const juce::ValueTree& newRow);
    juce::ValueTree getRow() const                 { return row; }
    const juce::String& getColumnKey() const       { return columnKey; }
    juce::DrawableButton& getBuyButton() noexcept  { return buyButton; }
    bool isPriceCell() const;

    /** The content editor's menu for the row: the submenu "Packs" from a pack-list reply (the
        row's pack ticked), "Delete", and one information line per row property. */
    juce::PopupMenu buildEditorMenu (const juce::ValueTree& packListReply) const;

    /** Opens that menu at the cell; the choice goes to handleEditorMenuReply. */
    void showEditorMenu (const juce::ValueTree& packListReply);

    /** What the content editor chose in the menu: 1 deletes the preset from the store, 1000 + id
        moves it into that pack; anything else does nothing. The requests go off the message thread. */
    static void handleEditorMenuReply (int result, CellComponent* cell);

    //==============================================================================
    void buttonClicked (juce::Button*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override   { repaint(); }
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void requestEditorMenu();
    juce::Image makeDragImage (const juce::String& label);
    juce::Colour textColour();

    juce::ValueTree row;
    juce::String columnKey;
    ValueTreeTable* owner = nullptr;
    juce::DrawableButton buyButton { "buy", juce::DrawableButton::ImageFitted };
    std::shared_ptr<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CellComponent)
};
