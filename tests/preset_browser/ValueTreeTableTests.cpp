// The table view: its columns (given, or made from the first row), sorting, focusing and opening
// a row, the drag description, paging through the store by scrolling past the end, tree changes
// made on another thread, and a picture of a few rows.

#include "PresetBrowserTestSupport.h"

#include "preset_browser/CellComponent.h"
#include "preset_browser/ValueTreeTable.h"
#include "preset_library/LibraryManager.h"

#include <cmath>
#include <thread>

using namespace fervor::test;
using Reply = FakeWebService::Reply;

namespace
{
int textWidth (const juce::String& text)
{
    return (int) std::ceil (juce::Font (14.0f).getStringWidthFloat (text));
}

struct Column
{
    juce::String title;
    int id, width;
};

std::vector<Column> columnsOf (ValueTreeTable& table)
{
    auto& header = table.getListBox().getHeader();
    std::vector<Column> columns;

    for (int i = 0; i < header.getNumColumns (false); ++i)
    {
        const auto id = header.getColumnIdOfIndex (i, false);
        columns.push_back ({ header.getColumnName (id), id, header.getColumnWidth (id) });
    }

    return columns;
}

juce::StringArray namesInOrder (const juce::ValueTree& rows, const char* key = "name")
{
    juce::StringArray names;

    for (const auto& row : rows)
        names.add (row.getProperty (key).toString());

    return names;
}

class Table : public BrowserTest
{
protected:
    void TearDown() override
    {
        table.reset();
        BrowserTest::TearDown();
    }

    void makeTable (juce::ValueTree tree, int w = 400, int h = 200)
    {
        rows = tree;
        table = std::make_unique<ValueTreeTable> (rows);
        table->setSize (w, h);
    }

    void addRows (std::initializer_list<std::pair<const char*, const char*>> nameAndUser)
    {
        for (const auto& [name, user] : nameAndUser)
            rows.appendChild (makeRow ({ { "name", name }, { "user_name", user } }), nullptr);
    }

    juce::ValueTree rows;
    std::unique_ptr<ValueTreeTable> table;
};
} // namespace

TEST_F (Table, SetColumnsGivesTitlesAndWidths)
{
    makeTable (juce::ValueTree ("presets"));
    EXPECT_TRUE (columnsOf (*table).empty());

    // key, its title, the width its kind asks for (0: its text + 8), the width asked afterwards
    struct Case
    {
        const char* key;
        const char* title;
        int preset, asked;
    };

    const Case cases[] = {
        { "name", "name", 85, 120 },
        { "user_name", "user", 0, 65 },
        { "price", "price", 50, 70 },
        { "pack_name", "pack", 0, 0 },
        { "_x", "", 0, 0 },
        { "artist", "artist", 200, 0 },
    };

    juce::StringArray keys;

    for (const auto& c : cases)
        keys.add (c.key);

    table->setColumns (keys);
    const auto columns = columnsOf (*table);
    ASSERT_EQ (columns.size(), std::size (cases));

    for (size_t i = 0; i < columns.size(); ++i)
    {
        const auto& c = cases[i];
        const auto measured = textWidth (c.key);
        const auto wide = (int) (1.5 * measured);
        const auto preset = c.preset != 0 ? c.preset : measured + 8;
        const auto computed = (preset < wide ? wide : juce::jmin (preset, 200)) + 10;

        EXPECT_EQ (columns[i].title, juce::String (c.title)) << c.key;
        EXPECT_EQ (columns[i].id, (int) i + 1) << c.key;
        EXPECT_EQ (columns[i].width, juce::jmax (computed, c.asked)) << c.key;
    }

    // The price column: 50 + 10 unless one and a half times its text is wider.
    EXPECT_EQ (columns[2].width, 70);
    EXPECT_GE (columns[1].width, 65 + 1);   // never narrower than its own text

    // A new call replaces every column.
    table->setColumns ({ "title" });
    ASSERT_EQ (columnsOf (*table).size(), 1u);
    EXPECT_EQ (columnsOf (*table)[0].title, "title");
}

TEST_F (Table, TheFirstRowOfAnEmptyTableMakesTheColumnsInReverseOrder)
{
    makeTable (juce::ValueTree ("presets"));
    rows.appendChild (makeRow ({ { "a", "1" }, { "b", "two" }, { "name", "x" } }), nullptr);

    const auto columns = columnsOf (*table);
    ASSERT_EQ (columns.size(), 3u);
    EXPECT_EQ (columns[0].title, "name");
    EXPECT_EQ (columns[0].id, 3);
    EXPECT_EQ (columns[1].title, "b");
    EXPECT_EQ (columns[1].id, 2);
    EXPECT_EQ (columns[2].title, "a");
    EXPECT_EQ (columns[2].id, 1);
    EXPECT_EQ (columns[0].width, 108);   // "name" asks for 100 + 8

    // Later rows add no columns.
    rows.appendChild (makeRow ({ { "c", "3" } }), nullptr);
    EXPECT_EQ (columnsOf (*table).size(), 3u);
}

TEST_F (Table, ATableOverRowsStartsSortedByItsFirstColumnDescending)
{
    juce::ValueTree tree ("presets");
    for (auto* name : { "b", "c", "a" })
        tree.appendChild (makeRow ({ { "name", name }, { "pack", "p" } }), nullptr);

    makeTable (tree);
    const auto columns = columnsOf (*table);
    ASSERT_EQ (columns.size(), 2u);
    EXPECT_EQ (columns[0].title, "name");
    EXPECT_EQ (columns[0].width, 150);
    EXPECT_EQ (columns[1].title, "pack");

    ASSERT_TRUE (pumpUntil ([&] { return namesInOrder (rows).joinIntoString (",") == "c,b,a"; }));
    EXPECT_FALSE (table->isSortedAscending());
}

TEST_F (Table, TheSameColumnInvertsTheSortAnotherKeepsTheDirection)
{
    makeTable (juce::ValueTree ("presets"));
    table->setColumns ({ "name", "user_name" });
    addRows ({ { "b", "zed" }, { "c", "amy" }, { "a", "max" } });
    drainMessageQueue (2);   // the header's first sort: no column 1 existed at construction

    // The header's direction is ignored.
    table->sortOrderChanged (1, true);
    EXPECT_EQ (namesInOrder (rows).joinIntoString (","), "c,b,a");
    table->sortOrderChanged (1, true);
    EXPECT_EQ (namesInOrder (rows).joinIntoString (","), "a,b,c");

    // The "user" column sorts by a property "user", which no row has: sort by "user" after
    // giving rows that property.
    for (auto row : rows)
        row.setProperty ("user", row.getProperty ("user_name"), nullptr);

    table->sortOrderChanged (2, false);
    EXPECT_TRUE (table->isSortedAscending());
    EXPECT_EQ (namesInOrder (rows, "user").joinIntoString (","), "amy,max,zed");
    table->sortOrderChanged (2, true);
    EXPECT_EQ (namesInOrder (rows, "user").joinIntoString (","), "zed,max,amy");
    table->sortOrderChanged (1, true);
    EXPECT_EQ (namesInOrder (rows).joinIntoString (","), "c,b,a");

    table->sortOrderChanged (0, true);
    EXPECT_EQ (table->getSortColumnId(), 1);

    // A click on a header column reaches the sort through the framework.
    table->getListBox().getHeader().setSortColumnId (2, true);
    ASSERT_TRUE (pumpUntil ([&] { return table->getSortColumnId() == 2; }));
    EXPECT_EQ (namesInOrder (rows, "user").joinIntoString (","), "zed,max,amy");
}

TEST_F (Table, AClickFocusesACopyADoubleClickAlsoSendsTheChangeMessage)
{
    makeTable (juce::ValueTree ("presets"));
    table->setColumns ({ "name", "user_name" });
    addRows ({ { "a", "amy" }, { "b", "bob" }, { "c", "cy" } });
    table->getListBox().updateContent();
    ChangeCounter changes (*table);

    auto* cell = dynamic_cast<CellComponent*> (table->getListBox().getCellComponent (1, 1));
    ASSERT_NE (cell, nullptr);
    EXPECT_EQ (cell->getRow(), rows.getChild (1));

    cell->mouseDown (makeMouseEvent (*cell, { 5, 5 }));
    drainMessageQueue (2);
    EXPECT_EQ (table->getListBox().getSelectedRow(), 1);
    EXPECT_EQ (table->getFocusedItemTree().getNumChildren(), 1);
    EXPECT_EQ (table->getFocusedItem().getProperty ("name"), juce::var ("b"));
    EXPECT_NE (table->getFocusedItem(), rows.getChild (1));   // a copy, not the row
    EXPECT_EQ (changes.count, 0);

    cell = dynamic_cast<CellComponent*> (table->getListBox().getCellComponent (1, 2));
    ASSERT_NE (cell, nullptr);
    cell->mouseDoubleClick (makeMouseEvent (*cell, { 5, 5 }));
    ASSERT_TRUE (pumpUntil ([&] { return changes.count == 1; }));
    EXPECT_EQ (table->getListBox().getSelectedRow(), 2);
    EXPECT_EQ (table->getFocusedItem().getProperty ("name"), juce::var ("c"));
    EXPECT_EQ (table->getFocusedItemTree().getNumChildren(), 1);

    // An invalid row empties the focused tree.
    table->setFocusedItem ({}, false);
    EXPECT_EQ (table->getFocusedItemTree().getNumChildren(), 0);
    EXPECT_EQ (table->getFocusedItem(), table->getFocusedItemTree());
}

TEST_F (Table, OnlyAWebAddressIsADragDescription)
{
    makeTable (juce::ValueTree ("presets"));
    rows.appendChild (makeRow ({ { "path", "/data/lead.fx" }, { "download_link", "https://s.example/lead.fx" } }), nullptr);
    rows.appendChild (makeRow ({ { "path", "" }, { "download_link", "https://s.example/pad.fx" } }), nullptr);
    rows.appendChild (makeRow ({ { "preview_link", "https://s.example/kick_p.mp3" } }), nullptr);
    rows.appendChild (makeRow ({ { "name", "nothing" } }), nullptr);

    auto describe = [&] (std::initializer_list<int> selected)
    {
        juce::SparseSet<int> set;
        for (auto i : selected)
            set.addRange ({ i, i + 1 });
        return table->getDragSourceDescription (set);
    };

    EXPECT_TRUE (describe ({}).isVoid());
    EXPECT_TRUE (describe ({ 0 }).isVoid());   // a local path
    EXPECT_EQ (describe ({ 1 }), juce::var ("https://s.example/pad.fx"));
    EXPECT_EQ (describe ({ 2 }), juce::var ("https://s.example/kick_p.mp3"));
    EXPECT_TRUE (describe ({ 3 }).isVoid());
}

TEST_F (Table, ScrollingPastTheEndAsksForTheNextPage)
{
    server.serve ("presets/get_presets/", Reply::stalled());
    auto* library = shared->getLibraryManager();
    ASSERT_NE (library, nullptr);
    auto& client = library->webClient;
    ASSERT_TRUE (waitUntilIdle (client));

    makeTable (juce::ValueTree ("presets"), 300, 120);
    table->setColumns ({ "name" });

    for (int i = 0; i < 40; ++i)
        rows.appendChild (makeRow ({ { "name", "row " + juce::String (i) } }), nullptr);

    client.currentQuery.kind = ApiSearchQuery::presetList;
    client.currentQuery.page = 1;
    client.currentQuery.pages = 3;

    auto& viewport = *table->getListBox().getViewport();
    const auto range = viewport.getViewedComponent()->getHeight() - viewport.getViewHeight();
    ASSERT_GT (range, 0);

    // Not at the bottom: the wheel asks for nothing.
    table->mouseWheelMove (makeMouseEvent (*table, { 50, 50 }), {});
    drainMessageQueue (2);
    EXPECT_EQ (server.requestsFor ("presets/get_presets/"), 0);

    viewport.setViewPosition (0, range);
    table->mouseWheelMove (makeMouseEvent (*table, { 50, 50 }), {});
    ASSERT_TRUE (pumpUntil ([&] { return server.requestsFor ("presets/get_presets/") == 1; }));
    EXPECT_EQ (server.requests().back().field ("page"), "2");
    EXPECT_EQ (viewport.getViewPositionY(), juce::roundToInt (0.95 * range));

    // While the client's worker is busy with that page, the bottom asks for nothing more.
    ASSERT_TRUE (client.isThreadRunning());
    viewport.setViewPosition (0, range);
    table->mouseWheelMove (makeMouseEvent (*table, { 50, 50 }), {});
    EXPECT_EQ (client.currentQuery.page, 2);
    EXPECT_EQ (viewport.getViewPositionY(), range);

    server.releaseStalls();
    ASSERT_TRUE (waitUntilIdle (client));

    // The last page: the list only scrolls back.
    client.currentQuery.page = 3;
    viewport.setViewPosition (0, range);
    table->mouseWheelMove (makeMouseEvent (*table, { 50, 50 }), {});
    drainMessageQueue (2);
    EXPECT_EQ (server.requestsFor ("presets/get_presets/"), 1);
    EXPECT_EQ (viewport.getViewPositionY(), juce::roundToInt (0.95 * range));
}

TEST_F (Table, ChangesFromAnotherThreadNeverWaitForTheMessageThread)
{
    makeTable (juce::ValueTree ("presets"));

    // The message thread is busy (here: waiting for the other thread) while the rows change; a
    // callback that waited for the message thread would never end.
    std::thread writer ([this]
    {
        rows.appendChild (makeRow ({ { "name", "a" }, { "user_name", "amy" } }), nullptr);
        rows.appendChild (makeRow ({ { "name", "b" }, { "user_name", "bob" } }), nullptr);
        rows.getChild (0).setProperty ("name", "z", nullptr);
        rows.removeChild (1, nullptr);
    });
    writer.join();

    // The columns come from the first row, made on the message thread.
    ASSERT_TRUE (pumpUntil ([&] { return columnsOf (*table).size() == 2; }));
    EXPECT_EQ (columnsOf (*table)[0].title, "user");
    EXPECT_EQ (columnsOf (*table)[0].id, 2);
    EXPECT_EQ (columnsOf (*table)[1].title, "name");
    EXPECT_EQ (table->getListBox().getNumRows(), 1);

    auto* cell = dynamic_cast<CellComponent*> (table->getListBox().getCellComponent (1, 0));
    ASSERT_NE (cell, nullptr);
    EXPECT_EQ (cell->cellText(), "Z");
}

TEST_F (Table, PictureOfAFewRows)
{
    makeTable (juce::ValueTree ("presets"), 420, 140);
    table->setColumns ({ "name", "user_name", "price" });
    rows.appendChild (makeRow ({ { "name", "warm pad" }, { "user_name", "amy" }, { "price", 4.99 }, { "id", 1 },
                                 { "download_link", "https://s.example/warm.fx" } }), nullptr);
    rows.appendChild (makeRow ({ { "name", "deep bass" }, { "user_name", "bob" }, { "price", 0 }, { "path", "/data/bass.fx" } }), nullptr);
    rows.appendChild (makeRow ({ { "name", "glass keys" }, { "user_name", "cy" }, { "owned", true }, { "price", 2 } }), nullptr);
    table->getListBox().updateContent();
    table->setFocusedItem (rows.getChild (1), false);

    const auto picture = render (*table);
    savePng (picture, "preset_browser/table-rows");

    auto& list = table->getListBox();
    const auto rowHeight = list.getRowHeight();
    const auto top = ValueTreeTable::headerHeight + 2;
    const auto nameColumn = list.getHeader().getColumnPosition (0);
    const auto priceColumn = list.getHeader().getColumnPosition (2);
    const auto panel = table->findColour (Palette::panel);

    for (int i = 0; i < 3; ++i)
    {
        const juce::Rectangle<int> rowArea (2, top + i * rowHeight, 416, rowHeight);
        const auto textArea = nameColumn.translated (2, rowArea.getY()).withHeight (rowHeight).reduced (4, 4);

        // Every row shows its name: the text differs from the row's background.
        const auto background = picture.getPixelAt (textArea.getRight() - 2, textArea.getY());
        EXPECT_GT (pixels::countDiffering (picture, textArea, background, 40), 20) << "row " << i;

        // Unselected rows alternate: the odd one in the panel colour, the even one set off from it.
        if (i == 0)
            EXPECT_GT (pixels::distance (picture.getPixelAt (rowArea.getRight() - 3, rowArea.getCentreY()), panel), 8);
        if (i == 2)
            EXPECT_GT (pixels::distance (picture.getPixelAt (rowArea.getRight() - 3, rowArea.getCentreY()), panel), 8);
    }

    // The selected row is drawn towards the accent colour.
    const auto selected = panel.interpolatedWith (table->findColour (Palette::accent), 0.5f);
    EXPECT_LT (pixels::distance (picture.getPixelAt (410, top + rowHeight + rowHeight / 2), selected), 12);

    // The priced row's buy button shows the padlock; the free and the owned rows' the green
    // check mark.
    for (int i = 0; i < 3; ++i)
    {
        const auto button = priceColumn.translated (2, top + i * rowHeight).withSize (rowHeight, rowHeight);
        const auto background = picture.getPixelAt (button.getRight() + 60, button.getY() + 1);
        EXPECT_GT (pixels::countDiffering (picture, button, background, 30), 10) << "row " << i;
        EXPECT_EQ (pixels::countNear (picture, button, juce::Colours::green, 40) > 5, i != 0) << "row " << i;
    }
}
