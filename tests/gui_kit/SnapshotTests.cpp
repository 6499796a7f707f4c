// Renders every widget, drawing helper and popup of the kit to PNG files under
// <build>/snapshots so they can be looked at, in the dark and the light scheme.

#include "GuiKitTestSupport.h"
#include "gui_kit/ColorShifter.h"
#include "gui_kit/DisplayWindow.h"
#include "gui_kit/MetronomeWidget.h"
#include "gui_kit/Screen.h"
#include "gui_kit/SettingsWindow.h"
#include "core/MySharedData.h"

namespace
{
    juce::File snapshotFolder()
    {
        auto folder = juce::File (FERVOR_BINARY_DIR).getChildFile ("snapshots");
        folder.createDirectory();
        return folder;
    }

    void save (const juce::Image& image, const juce::String& name)
    {
        auto file = snapshotFolder().getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    void snapshot (juce::Component& c, const juce::String& name)
    {
        save (c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f), name);
    }

    /** Every framework widget the look and feel draws. */
    struct WidgetBoard : public juce::Component
    {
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
            range.setRange (0.0, 1.0);
            range.setMinAndMaxValues (0.25, 0.7);
            range.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            linear.setSliderStyle (juce::Slider::LinearHorizontal);
            linear.setValue (3.0);
            scrollbar.setRangeLimits (0.0, 100.0);
            scrollbar.setCurrentRange (20.0, 30.0);
            header.addColumn ("user_name", 1, 120);
            header.addColumn ("price", 2, 100);
            header.setSortColumnId (2, true);

            if (auto* sheet = StyleSheet::getDefault())
                drawable.setImages (&sheet->getIcon (61));

            setSize (420, 400);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (findColour (Palette::background));
        }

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
        juce::ScrollBar scrollbar { false };
        juce::TableHeaderComponent header;
        juce::DrawableButton drawable { "search", juce::DrawableButton::ImageFitted };
        juce::TreeView tree;
    };

    /** The shared drawing helpers side by side, each in its own small component. */
    struct HelperTile : public ColorShiftingComponent
    {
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
                    juce::Path curve;
                    curve.startNewSubPath (0.0f, 1.0f);
                    for (int i = 1; i <= 50; ++i)
                        curve.lineTo ((float) i, std::cos ((float) i * 0.2f));
                    drawCurveGraphBackground (g, *this, curve);
                    break;
                }
                case 5: drawGraphBackground (g, *this); drawAccentMarker (g, *this, 0.3f, 0.6f); break;
                case 6: drawItemBox (g, *this); break;
                case 7: paintPanelGradient (g, *this); break;
                case 8: g.fillAll (findColour (Palette::well)); drawInsetBox (g, *this); drawGlassOverlay (g, *this); break;
                case 9: drawButtonShape (g, *this, false, false, true); drawComboBoxShape (g, *this); break;
                default: break;
            }
        }

        int type;
    };

    struct HelperBoard : public juce::Component
    {
        HelperBoard()
        {
            for (int i = 0; i < 10; ++i)
            {
                auto* tile = tiles.add (new HelperTile (i));
                addAndMakeVisible (tile);
                tile->setBounds (10 + (i % 5) * 130, 10 + (i / 5) * 90, 120, 80);
            }

            setSize (660, 190);
        }

        void paint (juce::Graphics& g) override    { g.fillAll (findColour (Palette::background)); }

        juce::OwnedArray<HelperTile> tiles;
    };

    juce::Image renderIcons (StyleSheet& sheet)
    {
        constexpr int cell = 44, columns = 12;
        const int rows = (StyleSheet::numIcons + columns - 1) / columns;

        return fervor::test::renderWith (columns * cell, rows * cell, [&] (juce::Graphics& g)
        {
            g.fillAll (sheet.findColour (Palette::panel));

            for (int i = 0; i < StyleSheet::numIcons; ++i)
            {
                const juce::Rectangle<float> area ((float) ((i % columns) * cell), (float) ((i / columns) * cell), (float) cell, (float) cell);
                g.setColour (sheet.findColour (Palette::outline).withAlpha (0.3f));
                g.drawRect (area);
                g.setColour (sheet.findColour (Palette::text).withAlpha (0.6f));
                g.setFont (9.0f);
                g.drawText (juce::String (i), area.reduced (2.0f), juce::Justification::topLeft);
                sheet.getIcon (i).drawWithin (g, area.reduced (10.0f), juce::RectanglePlacement::centred, 1.0f);
            }
        });
    }

    juce::Image renderPopupMenu (StyleSheet& sheet)
    {
        return fervor::test::renderWith (200, 120, [&] (juce::Graphics& g)
        {
            sheet.drawPopupMenuBackground (g, 200, 120);
            sheet.drawPopupMenuSectionHeader (g, { 0, 4, 200, 22 }, "Section");
        });
    }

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

TEST (Snapshots, EveryWidgetAndPopupInBothSchemes)
{
    auto shared = getSharedData();   // first: the shared data object makes its own StyleSheet the default
    auto& sheet = fervor::test::defaultStyleSheet();
    (void) juce::Desktop::getInstance().getDisplays();
    fervor::test::ignoreXErrors();

    const auto seed = sheet.findColour (Palette::seed);
    const float saturation = sheet.saturation, accent = sheet.accentSaturation;

    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (128.0);
    position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    position.setPpqPosition (2.2);
    shared->getPlayHead().setPosition (position);

    struct Scheme { const char* name; juce::Colour seed; float saturation; };

    for (auto scheme : { Scheme { "dark", seed, saturation }, Scheme { "light", juce::Colour (0.58f, 0.3f, 0.85f, 1.0f), 0.2f },
                         Scheme { "green", juce::Colour (juce::Colour (0xff008000).getHue(), juce::Colour (0xff008000).getSaturation(), 0.2f, 1.0f), 1.0f } })
    {
        sheet.setColourScheme (scheme.seed, scheme.saturation, 0.0f);
        const juce::String suffix = juce::String ("_") + scheme.name;

        WidgetBoard widgets;
        snapshot (widgets, "widgets" + suffix);

        HelperBoard helpers;
        snapshot (helpers, "helpers" + suffix);

        save (renderIcons (sheet), "icons" + suffix);
        save (renderPopupMenu (sheet), "popupmenu" + suffix);

        {
            juce::Component holder;
            holder.setSize (300, 160);
            auto* shifter = new ColorShifter (sheet.findColour (Palette::tint));
            holder.addAndMakeVisible (shifter);
            shifter->setBounds (75, 5, 150, 150);
            snapshot (*shifter, "colorshifter" + suffix);
            sheet.setColourScheme (scheme.seed, scheme.saturation, 0.0f);   // the snapshot applied nothing, but be sure
            holder.deleteAllChildren();
        }

        {
            MetronomeWidget metronome;
            metronome.setSize (200, 26);
            metronome.timerCallback();
            snapshot (metronome, "metronome" + suffix);
        }

        {
            juce::Component backdrop;
            backdrop.setSize (400, 260);
            auto* window = new SettingsWindow ("Audio & Midi", new MessageContent());
            backdrop.addAndMakeVisible (window);
            window->setTopLeftPosition (60, 40);
            auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds());
            {
                juce::Graphics g (image);
                g.fillAll (juce::Colour (0xb2000000));   // the overlay's dimming below
            }
            save (window->createComponentSnapshot (window->getLocalBounds()), "settingswindow" + suffix);
            delete window;
        }

        {
            auto* message = new DisplayWindow ("Preset saved");
            snapshot (*message, "displaywindow" + suffix);
            delete message;
        }
    }

    {
        auto* screen = new Screen (new SettingsWindow ("My Account", new MessageContent()));
        save (screen->createComponentSnapshot (screen->getLocalBounds(), true, 0.4f), "screen");
        delete screen;
    }

    sheet.setColourScheme (seed, saturation, accent);
    shared->getPlayHead().setBpm (120.0);

    EXPECT_TRUE (snapshotFolder().getChildFile ("widgets_dark.png").existsAsFile());
}
