// Renders every widget, drawing helper and popup of the kit in the dark, light and green
// schemes, checks each picture (something is drawn where it belongs, in the scheme's colours)
// and writes it to <build>/snapshots as PNG so it can be looked at as well.

#include "support/GuiKitTestSupport.h"
#include "support/ImageChecks.h"
#include "gui_kit/MetronomeDisplay.h"
#include "gui_kit/ColorShifter.h"
#include "gui_kit/DisplayWindow.h"
#include "gui_kit/MetronomeWidget.h"
#include "gui_kit/Screen.h"
#include "gui_kit/SettingsWindow.h"
#include "core/MySharedData.h"
#include "support/Snapshots.h"

namespace
{
    // ASSERT_TRUE returns from the function it stands in and therefore needs one that returns
    // void. A failed write is recorded for the running test, but the caller carries on with its
    // pixel checks.
    void save (const juce::Image& image, const juce::String& name)
    {
        ASSERT_TRUE (fervor::test::savePng (image, name)) << name;
    }

    // The scale of 1 makes one picture pixel one component unit, so the tests can use component
    // bounds directly as picture areas.
    juce::Image snapshot (juce::Component& c, const juce::String& name)
    {
        auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        save (image, name);
        return image;
    }

    /** Every framework widget the look and feel draws. */
    struct WidgetBoard : public juce::Component
    {
        // The children are members, so the board only shows them and does not delete them. Texts,
        // states and values are set without notifications where the call offers that, since nobody
        // listens.
        WidgetBoard()
        {
            for (auto* c : std::initializer_list<juce::Component*> { &button, &buttonOn, &toggleOff, &toggleOn, &combo, &label,
                                                                     &password, &editor, &range, &linear, &scrollbar, &header,
                                                                     &drawable, &tree })
                addAndMakeVisible (c);

            button.setButtonText ("Save Preset");
            buttonOn.setButtonText ("On");
            buttonOn.setToggleState (true, juce::dontSendNotification);
            toggleOff.setButtonText ("Off toggle");
            toggleOn.setButtonText ("On toggle");
            toggleOn.setToggleState (true, juce::dontSendNotification);
            combo.addItem ("Low pass", 1);
            combo.setSelectedId (1);
            label.setText ("A label", juce::dontSendNotification);
            password.setName ("password");
            password.setText ("secret", juce::dontSendNotification);
            editor.setText ("Text editor");
            range.setSliderStyle (juce::Slider::TwoValueHorizontal);
            // The limits come before the two values, because a slider holds its values within its
            // range.
            range.setRange (0.0, 1.0);
            range.setMinAndMaxValues (0.25, 0.7);
            range.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            linear.setSliderStyle (juce::Slider::LinearHorizontal);
            // With a slider's default range of 0 to 10 this puts the thumb at 30 percent.
            linear.setValue (3.0);
            scrollbar.setRangeLimits (0.0, 100.0);
            // The second argument is a length, not an end: the thumb covers 20 to 50 of 0 to 100.
            scrollbar.setCurrentRange (20.0, 30.0);
            header.addColumn ("user_name", 1, 120);
            header.addColumn ("price", 2, 100);
            // Makes the price column the sorted one, so that its sort mark is in the picture too.
            header.setSortColumnId (2, true);

            // Without a default sheet the button stays without an icon. The button makes its own
            // copy of the drawable, so the sheet keeps its icon.
            if (auto* sheet = StyleSheet::getDefault())
                drawable.setImages (&sheet->getIcon (61));

            // Setting the size calls resized(), which places the children.
            setSize (420, 400);
        }

        // The plain background is what the checks count against: a pixel that differs from it was
        // drawn by a widget.
        void paint (juce::Graphics& g) override
        {
            g.fillAll (findColour (Palette::background));
        }

        // The fixed layout is part of the test. The strip from x = 0 to 55 below y = 280 must stay
        // free, since the test expects pure background there; the icon button ends at y = 265 and
        // the tree starts at x = 60.
        void resized() override
        {
            button.setBounds (10, 10, 120, 30);
            buttonOn.setBounds (140, 10, 60, 30);
            toggleOff.setBounds (210, 10, 90, 30);
            toggleOn.setBounds (310, 10, 90, 30);
            combo.setBounds (10, 50, 190, 26);
            label.setBounds (210, 50, 90, 26);
            password.setBounds (310, 50, 90, 26);
            editor.setBounds (10, 90, 190, 26);
            range.setBounds (210, 90, 190, 26);
            linear.setBounds (10, 130, 390, 30);
            scrollbar.setBounds (10, 170, 390, 12);
            header.setBounds (10, 190, 390, 24);
            drawable.setBounds (10, 225, 40, 40);
            tree.setBounds (60, 225, 340, 160);
        }

        juce::TextButton button, buttonOn;
        juce::ToggleButton toggleOff, toggleOn;
        juce::ComboBox combo;
        juce::Label label, password { "password" };
        juce::TextEditor editor;
        juce::Slider range, linear;
        // False makes the bar horizontal, matching its 390 x 12 bounds.
        juce::ScrollBar scrollbar { false };
        juce::TableHeaderComponent header;
        juce::DrawableButton drawable { "search", juce::DrawableButton::ImageFitted };
        juce::TreeView tree;
    };

    /** The shared drawing helpers side by side, each in its own small component. */
    struct HelperTile : public ColorShiftingComponent
    {
        // The kind is the case number in paint(); the board creates one tile for each.
        HelperTile (int kind) : type (kind) {}

        void paint (juce::Graphics& g) override
        {
            updateShiftedColours();
            const auto area = getLocalBounds().toFloat();

            switch (type)
            {
                case 0: drawTitleBox (g, *this, "Title box", area.withHeight (16.0f)); break;
                case 1: drawGraphBackground (g, *this); break;
                case 2: drawRoundedPanel (g, area, findColour (Palette::panel)); break;
                case 3: drawTitledPanel (g, *this, "Titled panel", area); break;
                case 4:
                {
                    // One cosine sampled at 51 points, 0.2 radians apart, from cos 0 = 1 to cos
                    // 10. The path is in its own units, x from 0 to 50 and y from -1 to 1, not in
                    // the tile's 120 x 80 pixels.
                    juce::Path curve;
                    curve.startNewSubPath (0.0f, 1.0f);
                    for (int i = 1; i <= 50; ++i)
                        curve.lineTo ((float) i, std::cos ((float) i * 0.2f));
                    drawCurveGraphBackground (g, *this, curve);
                    break;
                }
                // Repeats the background of case 1, so the marker alone has to make this tile
                // differ from that one.
                case 5: drawGraphBackground (g, *this); drawAccentMarker (g, *this, 0.3f, 0.6f); break;
                case 6: drawItemBox (g, *this); break;
                case 7: paintPanelGradient (g, *this); break;
                // The order matters: the fill would cover the box and the overlay if it came
                // later.
                case 8: g.fillAll (findColour (Palette::well)); drawInsetBox (g, *this); drawGlassOverlay (g, *this); break;
                case 9: drawButtonShape (g, *this, false, false, true); drawComboBoxShape (g, *this); break;
                // An unknown kind draws nothing and would fail the check for tiles that are almost
                // empty.
                default: break;
            }
        }

        // Open to the test, which names the helper by it when a check fails.
        int type;
    };

    // Lays the ten tiles out in two rows of five. It owns them through its array, unlike the
    // widget board, whose children are members.
    struct HelperBoard : public juce::Component
    {
        HelperBoard()
        {
            // The 10 must match the cases in HelperTile::paint(); a new helper needs a case and a
            // higher limit here.
            for (int i = 0; i < 10; ++i)
            {
                auto* tile = tiles.add (new HelperTile (i));
                addAndMakeVisible (tile);
                // Tile 7, for example, is in column 2 of row 1: x = 10 + 2 * 130 = 270 and y = 10
                // + 90 = 100.
                tile->setBounds (10 + (i % 5) * 130, 10 + (i / 5) * 90, 120, 80);
            }

            // Five columns of 130 and two rows of 90, plus a margin of 10 each: 660 x 190.
            setSize (660, 190);
        }

        void paint (juce::Graphics& g) override    { g.fillAll (findColour (Palette::background)); }

        juce::OwnedArray<HelperTile> tiles;
    };

    // Draws the icons straight from the sheet onto one contact sheet, with no component involved.
    // The icon test repeats the cell size and the column count as plain numbers, so a change here
    // has to be made there too.
    juce::Image renderIcons (StyleSheet& sheet)
    {
        constexpr int cell = 44, columns = 12;
        // Rounds up so that a partly filled last row is included: 25 icons would give (25 + 11) /
        // 12 = 3 rows.
        const int rows = (StyleSheet::numIcons + columns - 1) / columns;

        return fervor::test::renderWith (columns * cell, rows * cell, [&] (juce::Graphics& g)
        {
            g.fillAll (sheet.findColour (Palette::panel));

            for (int i = 0; i < StyleSheet::numIcons; ++i)
            {
                // Icon 14 goes to column 2 of row 1, so its cell starts at (88, 44).
                const juce::Rectangle<float> area ((float) ((i % columns) * cell), (float) ((i / columns) * cell), (float) cell, (float) cell);
                g.setColour (sheet.findColour (Palette::outline).withAlpha (0.3f));
                g.drawRect (area);
                g.setColour (sheet.findColour (Palette::text).withAlpha (0.6f));
                g.setFont (9.0f);
                // The small number stays in the top left corner, above the middle of the cell that
                // the test examines, so it is not mistaken for the icon.
                g.drawText (juce::String (i), area.reduced (2.0f), juce::Justification::topLeft);
                // The inset of 10 leaves a 24 x 24 square in the cell's middle for the icon.
                sheet.getIcon (i).drawWithin (g, area.reduced (10.0f), juce::RectanglePlacement::centred, 1.0f);
            }
        });
    }

    // Calls the sheet's menu drawing directly, so no menu has to be opened. The header rectangle
    // is the same one the test later searches for text.
    juce::Image renderPopupMenu (StyleSheet& sheet)
    {
        return fervor::test::renderWith (200, 120, [&] (juce::Graphics& g)
        {
            sheet.drawPopupMenuBackground (g, 200, 120);
            sheet.drawPopupMenuSectionHeader (g, { 0, 4, 200, 22 }, "Section");
        });
    }

    // Stands for a settings page. Its fixed width of 260 is used again when the overlay's panel is
    // measured, and it paints only its text, so the panel shows through behind it.
    struct MessageContent : public juce::Component
    {
        MessageContent() { setSize (260, 120); }
        void paint (juce::Graphics& g) override
        {
            g.setColour (findColour (Palette::text));
            g.drawText ("Settings content", getLocalBounds(), juce::Justification::centred);
        }
    };
}

namespace px = fervor::test::pixels;

// Runs the same sequence of pictures once per colour scheme, then compares the schemes and draws
// the overlay once. Each block builds its component, takes the picture and checks the pixels.
// Tolerances are small where a plain area is expected and larger where blended text edges must be
// told from a background.
TEST (Snapshots, EveryWidgetAndPopupInBothSchemes)
{
    auto shared = getSharedData();   // first: the shared data object makes its own StyleSheet the default
    auto& sheet = fervor::test::defaultStyleSheet();
    (void) juce::Desktop::getInstance().getDisplays();
    fervor::test::ignoreXErrors();

    // Kept so that the sheet, which is the default for other code too, can be given its scheme
    // back at the end.
    const auto seed = sheet.findColour (Palette::seed);
    const float saturation = sheet.saturation, accent = sheet.accentSaturation;

    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (128.0);
    position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    // Counted in quarter notes from 0, so 2.2 is inside the third beat of a 4/4 bar; the metronome
    // check below depends on it.
    position.setPpqPosition (2.2);
    shared->getPlayHead().setPosition (position);

    struct Scheme { const char* name; juce::Colour seed; float saturation; bool light; };
    // Filled once per scheme and compared after the loop, when all three values are known.
    std::map<juce::String, float> backgroundBrightness;

    // The dark scheme uses the sheet's own seed. The green one takes hue and saturation from
    // 0xff008000 but lowers the brightness to 0.2, so it has to count as a dark scheme.
    for (auto scheme : { Scheme { "dark", seed, saturation, false }, Scheme { "light", juce::Colour (0.58f, 0.3f, 0.85f, 1.0f), 0.2f, true },
                         Scheme { "green", juce::Colour (juce::Colour (0xff008000).getHue(), juce::Colour (0xff008000).getSaturation(), 0.2f, 1.0f), 1.0f, false } })
    {
        SCOPED_TRACE (scheme.name);
        // Comes before any component of this round is built and before any colour is read, so
        // pictures and expected colours belong to the same scheme.
        sheet.setColourScheme (scheme.seed, scheme.saturation, 0.0f);
        EXPECT_EQ (isLightScheme(), scheme.light);
        // Keeps the schemes' files apart, as in widgets_dark and widgets_light.
        const juce::String suffix = juce::String ("_") + scheme.name;
        const auto background = sheet.findColour (Palette::background);

        {
            // The board shows the scheme's background wherever no widget is; every widget draws
            // something of its own; a toggle's state shows.
            WidgetBoard widgets;
            const auto image = snapshot (widgets, "widgets" + suffix);
            const juce::Rectangle<int> empty (0, 280, 55, 120);   // left of the tree, below the icon button
            EXPECT_EQ (px::countDiffering (image, empty, background, 2), 0);
            backgroundBrightness[scheme.name] = background.getPerceivedBrightness();

            // More than 20 pixels must differ from the background by more than a slight shade, so
            // a widget that stays blank is caught by its name and place.
            for (auto* child : widgets.getChildren())
                EXPECT_GT (px::countDiffering (image, px::areaOf (image, widgets, *child), background, 8), 20)
                    << "nothing drawn for " << child->getName() << " at " << child->getBounds().toString();

            // Smoothed letters and shading produce many in-between colours, while an empty flat
            // box has only a few; more than 8 tells them apart.
            for (auto* textWidget : std::initializer_list<juce::Component*> { &widgets.button, &widgets.buttonOn, &widgets.combo, &widgets.label,
                                                                              &widgets.editor, &widgets.header })
                EXPECT_GT (px::distinctColours (image, px::areaOf (image, widgets, *textWidget)), 8)
                    << "no text or shading in " << textWidget->getBounds().toString();

            EXPECT_FALSE (fervor::test::sameImages (image.getClippedImage (px::areaOf (image, widgets, widgets.toggleOff)),
                                                    image.getClippedImage (px::areaOf (image, widgets, widgets.toggleOn))))
                << "an on toggle looks like an off one";
        }

        {
            // Every helper draws its own picture over the board, and no two draw the same.
            HelperBoard helpers;
            const auto image = snapshot (helpers, "helpers" + suffix);
            juce::Array<juce::Image> tiles;
            for (auto* tile : helpers.tiles)
            {
                const auto area = px::areaOf (image, helpers, *tile);
                // At least a twentieth of the tile has to be drawn: of 120 x 80 pixels, more than
                // 480.
                EXPECT_GT (px::countDiffering (image, area, background, 8), area.getWidth() * area.getHeight() / 20)
                    << "helper " << tile->type << " drew (almost) nothing";
                // A clipped image is only a view of the larger one; the copy gives each tile its
                // own pixels.
                tiles.add (image.getClippedImage (area).createCopy());
            }
            // Starting j after i compares each pair once and never a tile with itself: 45
            // comparisons for ten tiles.
            for (int i = 0; i < tiles.size(); ++i)
                for (int j = i + 1; j < tiles.size(); ++j)
                    EXPECT_FALSE (fervor::test::sameImages (tiles[i], tiles[j])) << "helpers " << i << " and " << j;
        }

        {
            // Each icon with a shape draws in the middle of its cell; an icon without one leaves
            // it empty. Three are invisible as the sheet styles them (a zero-width stroke over a
            // transparent fill, 54, or over outlines that enclose next to nothing, 80 and 81):
            // the controls that show them give them a stroke of their own.
            const std::set<int> styledByTheirUser { 54, 80, 81 };
            const auto image = renderIcons (sheet);
            save (image, "icons" + suffix);
            const auto panel = sheet.findColour (Palette::panel);
            int drawn = 0;
            for (int i = 0; i < StyleSheet::numIcons; ++i)
            {
                // The skipped icons are not counted as drawn either.
                if (styledByTheirUser.count (i) != 0)
                    continue;
                // Uses the cell size and columns of renderIcons. For icon 14 this is 88 + 13 = 101
                // and 44 + 14 = 58, a square within the icon's own area that avoids the cell's
                // outline and number.
                const juce::Rectangle<int> middle ((i % 12) * 44 + 13, (i / 12) * 44 + 14, 20, 20);
                // The shape is judged from the drawable's bounds, independently of the picture, so
                // the two can be checked against each other.
                const bool hasShape = ! sheet.getIcon (i).getDrawableBounds().isEmpty();
                const auto marked = px::countDiffering (image, middle, panel, 24);
                if (hasShape)
                    EXPECT_GT (marked, 0) << "icon " << i << " has a shape but draws nothing";
                else
                    EXPECT_EQ (marked, 0) << "icon " << i << " has no shape but draws";
                drawn += marked > 0 ? 1 : 0;
            }
            // The check per icon accepts an empty one, so a sheet that lost most of its shapes
            // would pass it; this total would not.
            EXPECT_GT (drawn, StyleSheet::numIcons * 3 / 4);
        }

        {
            // The section header's text sits on the header row, from its margin; the menu body
            // below it holds no such text.
            const auto image = renderPopupMenu (sheet);
            save (image, "popupmenu" + suffix);
            const auto headerTextColour = sheet.findColour (juce::PopupMenu::headerTextColourId);
            const juce::Rectangle<int> headerRow (0, 4, 200, 22), body (10, 40, 180, 70);
            // The reference is a pixel of the header row itself, at half its height (4 + 22 / 2 =
            // 15) and to the right of the short text. What differs from it clearly is the text.
            const auto headerText = px::boundsOfDiffering (image, headerRow, image.getPixelAt (150, 15), 40);
            EXPECT_GT (px::countNear (image, headerRow, headerTextColour, 40), 10) << "no header text";
            EXPECT_NEAR (headerText.getX(), 13, 3) << "the header text starts at its margin";
            // The body area starts at y = 40, well below the header's end at 26.
            EXPECT_EQ (px::countNear (image, body, headerTextColour, 40), 0);
            EXPECT_GT (px::distinctColours (image, body), 3) << "the menu body is a gradient";
        }

        {
            juce::Component holder;
            holder.setSize (300, 160);
            // The holder does not own its children, so this one is deleted by deleteAllChildren()
            // at the end of the block.
            auto* shifter = new ColorShifter (sheet.findColour (Palette::tint));
            holder.addAndMakeVisible (shifter);
            // Centred in the holder: (300 - 150) / 2 = 75 and (160 - 150) / 2 = 5.
            shifter->setBounds (75, 5, 150, 150);
            const auto image = snapshot (*shifter, "colorshifter" + suffix);
            sheet.setColourScheme (scheme.seed, scheme.saturation, 0.0f);   // the snapshot applied nothing, but be sure

            // The hue strip under the colour slider shows the whole colour wheel.
            const auto bar = shifter->colourSlider.getBounds();
            // Four rows of pixels near the slider's lower edge, 10 in from each end. The slider's
            // bounds are relative to the shifter, and so is the picture, so no conversion is
            // needed.
            const juce::Rectangle<int> strip (bar.getX() + 10, bar.getBottom() - 14, bar.getWidth() - 20, 4);
            std::set<int> hueSixths;
            px::forEachPixel (image, strip, [&] (int, int, juce::Colour c)
            {
                // Grey or dark pixels have no telling hue and are passed over. The rest fall into
                // six classes, for example hue 0.4 gives 2.4 and so class 2; the limit keeps a hue
                // of exactly 1 in class 5.
                if (c.getSaturation() > 0.6f && c.getBrightness() > 0.6f)
                    hueSixths.insert (juce::jlimit (0, 5, (int) (c.getHue() * 6.0f)));
            });
            EXPECT_EQ (hueSixths.size(), 6u) << "the hue strip misses part of the colour wheel";
            holder.deleteAllChildren();
        }

        {
            // One cell per beat of the bar, lit up to the transport's beat.
            MetronomeWidget metronome;
            metronome.setSize (200, 26);
            // Called by hand because no message loop runs here to fire the timer; the widget has
            // to take up the transport's position before its picture is taken.
            metronome.timerCallback();
            const auto image = snapshot (metronome, "metronome" + suffix);
            const int lit = MetronomeDisplay::getLitCells (shared->getPlayHead().getPositionInfo());
            // The position 2.2 has reached beats 1, 2 and 3. The test stops here on another
            // number, as the loop below relies on it having both lit and unlit cells.
            ASSERT_EQ (lit, 3);
            const juce::Rectangle<int> display (95, 4, 102, 18);   // right of the tempo (see MetronomeWidget::resized)
            const float cell = (float) display.getWidth() / 4.0f;
            for (int i = 0; i < 4; ++i)
            {
                // An 8 x 8 square around each cell's middle. A cell is 102 / 4 = 25.5 wide, so for
                // the second one the middle is at 25.5 + 12.75 = 38.25, cut to 38, and the square
                // starts at x = 95 + 38 - 4 = 129.
                const auto middle = juce::Rectangle<int> (display.getX() + (int) (cell * (float) i + cell / 2.0f) - 4, display.getCentreY() - 4, 8, 8);
                // The two cases are strict in opposite ways: a lit square may hold no background
                // pixel at all, an unlit one nothing else.
                if (i < lit)
                    EXPECT_EQ (px::countNear (image, middle, background, 12), 0) << "beat " << i + 1 << " is not lit";
                else
                    EXPECT_EQ (px::countDiffering (image, middle, background, 2), 0) << "beat " << i + 1 << " is lit";
            }
        }

        {
            juce::Component backdrop;   // a parent, as the overlay is, for the colour shifting
            backdrop.setSize (400, 260);
            auto* window = new SettingsWindow ("Audio & Midi", new MessageContent());
            backdrop.addAndMakeVisible (window);
            window->setTopLeftPosition (60, 40);
            const auto image = snapshot (*window, "settingswindow" + suffix);
            const auto accentColour = window->findColour (Palette::accent);   // the scheme's, shifted for the window
            // The picture and the colour are already taken, so the window can go before the
            // checks. The backdrop would not delete it.
            delete window;

            // The title in the accent colour on the title bar, the content's text in the body.
            const juce::Rectangle<int> titleBar (30, 0, image.getWidth() - 60, SettingsWindow::titleBarHeight);
            EXPECT_GT (px::countNear (image, titleBar, accentColour, 40), 15) << "no title in the accent colour";
            // The same strip moved below the title bar must hold no accent colour, which shows
            // that the colour found above comes from the title.
            EXPECT_EQ (px::countNear (image, titleBar.withY (SettingsWindow::titleBarHeight + 5).withHeight (40), accentColour, 40), 0);
            // The searched area stays 10 away from the sides and the bottom. The reference pixel
            // near the lower left corner lies inside the body but away from the centred text.
            const auto text = px::boundsOfDiffering (image, { 10, SettingsWindow::titleBarHeight + 5, image.getWidth() - 20, image.getHeight() - SettingsWindow::titleBarHeight - 15 },
                                                     image.getPixelAt (15, image.getHeight() - 15), 40);
            EXPECT_FALSE (text.isEmpty()) << "no content text";
            // Letters seldom fill their line evenly, so the centre may be 4 pixels off.
            EXPECT_NEAR (text.getCentreX(), image.getWidth() / 2, 4) << "the content's text is centred";
        }

        {
            // The message in the middle of the window, the text standing out of the background.
            auto* message = new DisplayWindow ("Preset saved");
            const auto image = snapshot (*message, "displaywindow" + suffix);
            // No messages were pumped since it was made, so it has not removed itself and can be
            // deleted here.
            delete message;
            // Taken close to the left edge at half height, where the centred message does not
            // reach.
            const auto corner = image.getPixelAt (4, image.getHeight() / 2);
            // Leaves out the outer 3 pixels so that the window's edge is not taken for text.
            const auto text = px::boundsOfDiffering (image, image.getBounds().reduced (3), corner, 60);
            EXPECT_FALSE (text.isEmpty()) << "no message text";
            EXPECT_NEAR (text.getCentreX(), image.getWidth() / 2, 6);
            EXPECT_NEAR (text.getCentreY(), image.getHeight() / 2, 6);
        }
    }

    // The light scheme is light, the dark ones dark.
    EXPECT_GT (backgroundBrightness["light"], backgroundBrightness["dark"] + 0.4f);
    // The green scheme is dark as well, so the light one must exceed both by the same clear
    // margin.
    EXPECT_GT (backgroundBrightness["light"], backgroundBrightness["green"] + 0.4f);

    {
        // The overlay dims the whole work area and shows the panel in its middle.
        auto* screen = new Screen (new SettingsWindow ("My Account", new MessageContent()));
        // Drawn at 0.4 of its size, so the sizes and positions checked below are in reduced
        // pixels.
        const auto image = screen->createComponentSnapshot (screen->getLocalBounds(), true, 0.4f);
        save (image, "screen");
        const auto dim = image.getPixelAt (2, 2);
        // The panel sits in the middle, so the top quarter shows nothing but the dimming.
        EXPECT_TRUE (px::isUniform (image, { 0, 0, image.getWidth(), image.getHeight() / 4 }, 2)) << "the dimmed area is plain";
        EXPECT_LT (dim.getPerceivedBrightness(), 0.45f);
        // An empty rectangle means the whole picture. What differs from the dimmed colour is then
        // the panel.
        const auto panel = px::boundsOfDiffering (image, {}, dim, 6);
        ASSERT_FALSE (panel.isEmpty());
        EXPECT_NEAR (panel.getCentreX(), image.getWidth() / 2, 3);
        EXPECT_NEAR (panel.getCentreY(), image.getHeight() / 2, 3);
        // The content's 260 plus the panel's 10 on either side make 280, and 280 * 0.4 = 112 in
        // the picture.
        EXPECT_NEAR (panel.getWidth(), (260 + 20) * 0.4f, 3) << "the panel is shown at its size";
        // Deletes the panel and its content along with the overlay.
        delete screen;
    }

    // The loop left the green scheme in the sheet with an accent of 0; this puts back all three
    // values saved at the start.
    sheet.setColourScheme (seed, saturation, accent);
    shared->getPlayHead().setBpm (120.0);

    // Checks the file on disk under the name made in the first round, not just the result of
    // saving it.
    EXPECT_TRUE (fervor::test::snapshotFolder().getChildFile ("widgets_dark.png").existsAsFile());
}
