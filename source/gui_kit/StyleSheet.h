#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <memory>

/** Colour ids of the program's palette, held in the look and feel's colour table.
    Every own drawing looks these up through the component it paints, so a component may
    override any of them for itself and its children. */
namespace Palette
{
    enum : int
    {
        background      = 10000,
        panel           = 10001,
        outline         = 10002,
        accent          = 10005,
        text            = 10006,
        dimmedText      = 10007,
        translucentText = 10008,
        halfAccentText  = 10009,
        accentText      = 10010,
        panelShadow     = 10017,
        control         = 10020,
        tint            = 10021,
        seed            = 10022,
        link            = 10023,
        red             = 10024,
        green           = 10025,
        blue            = 10026,
        grey            = 10027,
        yellow          = 10028,
        lightBlue       = 10029,
        orangeRed       = 10030,
        headerFill      = 10031,
        headerText      = 10032,
        white           = 10033,
        well            = 10034
    };

    inline constexpr int firstId = 10000;
    inline constexpr int lastId  = 10034;
}

/** The program's look and feel: a palette derived from one seed colour, the two typefaces
    every text is set in, the program's vector icons and the drawing of the framework widgets.

    The shared data object makes one the framework's default look and feel. Every StyleSheet is
    deleted at framework shutdown, never earlier, so components may keep using one that is no
    longer the default.
*/
class StyleSheet : public juce::LookAndFeel_V4,
                   public juce::DeletedAtShutdown
{
public:
    StyleSheet();
    ~StyleSheet() override;

    //==============================================================================
    /** The two typefaces, shared by every StyleSheet of the process. */
    struct Typefaces
    {
        Typefaces();
        ~Typefaces();

        juce::Typeface::Ptr regular, italic;

        /** The living instance, or a new one when the last owner has gone. Thread-safe. */
        static std::shared_ptr<Typefaces> getInstance();
    };

    //==============================================================================
    /** Derives the whole palette from the seed, rebuilds the icons and fills the framework's
        colour ids. Repaints nothing: callers refresh their components. */
    void setColourScheme (juce::Colour seed, float saturation, float accentSaturation);

    /** Fills the framework's own colour ids from the current palette. */
    void updateStandardColours();

    /** (Re)builds every icon from the current palette. */
    void buildIcons();

    /** True when the current scheme is the light one (seed brightness 0.5 or more). */
    bool isLight() const noexcept                 { return seedColour.getBrightness() >= 0.5f; }

    //==============================================================================
    static constexpr int numIcons = 83;

    /** Icon k (0..82); icons keep their identity for the look and feel's lifetime. */
    juce::DrawablePath& getIcon (int index);
    const juce::DrawablePath& getIcon (int index) const;

    /** The default look and feel as a StyleSheet, or nullptr when it is something else. */
    static StyleSheet* getDefault();

    //==============================================================================
    // Read by the editor frame when it stores the scheme.
    float accentSaturation = 0.0f;
    float saturation = 0.0f;

    std::shared_ptr<Typefaces> typefaces;

    std::array<juce::DrawablePath, 19> iconsA;   // icons 0..18
    std::array<juce::DrawablePath, 64> iconsB;   // icons 19..82

    juce::Colour seedColour, backgroundColour, wellColour, panelColour, controlColour, outlineColour,
                 accentColour, textColour, translucentTextColour, halfAccentTextColour, accentTextColour;

    //==============================================================================
    // Drawing of the framework's widgets
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override       { return 10; }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool highlighted, bool down) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area,
                                   juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;

    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleSheet)
};

//==============================================================================
// Shape functions shared by the look and feel and the program's own widgets (message thread).

/** Button background and outline in the button's own TextButton colours. */
void drawButtonShape (juce::Graphics&, juce::Component& button, bool highlighted, bool down, bool on);

/** Up and down arrows at the right end of a combo box. */
void drawComboBoxShape (juce::Graphics&, juce::Component& comboBox);

/** A 1-pixel frame in a radial gradient of the control colour. */
void drawInsetBox (juce::Graphics&, juce::Component&);

/** A translucent highlight band along the top and left edges. */
void drawGlassOverlay (juce::Graphics&, juce::Component&);

/** The text with its first character upper-cased. */
juce::String capitaliseFirstLetter (const juce::String&);
