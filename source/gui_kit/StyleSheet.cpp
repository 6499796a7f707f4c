/*
 * Turns one seed colour and two saturation amounts into the whole look of the program's interface.
 * The constructor fetches a pair of typefaces shared through a locked weak reference, then runs
 * the scheme builder with a dark blue seed. That builder derives a small set of member colours,
 * publishes them under the Palette ids, and only then rebuilds the icons and maps the same colours
 * onto JUCE's own widget ids, since both of those steps read the finished palette. Calling it
 * again with another seed replaces the derived colours, while the typefaces stay as they are.
 */
#include "gui_kit/StyleSheet.h"

#include <juce_audio_utils/juce_audio_utils.h>

#if FERVOR_HAS_BINARY_DATA
 #include "FervorBinaryData.h"
#endif

#include <atomic>
#include <thread>

//==============================================================================
namespace
{
    // Without the embedded font data this yields a null pointer, which users of the result must
    // accept: the StyleSheet constructor and getTypefaceForFont both test for it and leave JUCE's
    // own faces in use.
    juce::Typeface::Ptr loadTypeface ([[maybe_unused]] bool italicFace)
    {
       #if FERVOR_HAS_BINARY_DATA
        if (italicFace)
            return juce::Typeface::createSystemTypefaceFor (FervorBinary::poppinslatin600italic_woff,
                                                            (size_t) FervorBinary::poppinslatin600italic_woffSize);

        return juce::Typeface::createSystemTypefaceFor (FervorBinary::poppinslatin600normal_woff,
                                                        (size_t) FervorBinary::poppinslatin600normal_woffSize);
       #else
        return {};
       #endif
    }

    /** The process-wide holder of the shared typefaces: a weak reference guarded by a spin word. */
    struct TypefaceHolder
    {
        std::atomic<int> lockWord { 0 };
        // Weak, so the holder keeps no typeface alive: the faces go when their last shared_ptr
        // owner does. It is touched only while lockWord is 1, because one thread may be assigning
        // it while another reads it.
        std::weak_ptr<StyleSheet::Typefaces> instance;

        void lock() noexcept
        {
            for (int attempt = 0;; ++attempt)
            {
                // Reset on each pass because a failed exchange overwrites it with the value found;
                // left at 1, the next exchange would succeed on a lock that another thread holds.
                int expected = 0;

                // The weak form may fail even when the word is 0, which the loop absorbs. Acquire
                // pairs with the release store in unlock(), so the new holder sees the instance
                // its predecessor wrote.
                if (lockWord.compare_exchange_weak (expected, 1, std::memory_order_acquire))
                    return;

                // The first 19 failures (attempt 0 to 18) retry at once; from the 20th on the
                // thread yields, since the holder may be busy loading fonts.
                if (attempt >= 19)
                    std::this_thread::yield();
            }
        }

        void unlock() noexcept        { lockWord.store (0, std::memory_order_release); }
    };

    TypefaceHolder& getTypefaceHolder()
    {
        static TypefaceHolder holder;
        return holder;
    }
}

StyleSheet::Typefaces::Typefaces()
    : regular (loadTypeface (false)),
      italic (loadTypeface (true))
{
}

StyleSheet::Typefaces::~Typefaces()
{
    italic = nullptr;
    regular = nullptr;
}

std::shared_ptr<StyleSheet::Typefaces> StyleSheet::Typefaces::getInstance()
{
    auto& holder = getTypefaceHolder();
    // Held across both the check and the creation, so two threads arriving together cannot each
    // load a pair.
    holder.lock();

    // This is weak_ptr::lock(), not the spin lock: it gives null before the first owner exists and
    // again after the last has gone.
    auto result = holder.instance.lock();

    if (result == nullptr)
    {
        result = std::make_shared<Typefaces>();
        holder.instance = result;
    }

    holder.unlock();
    return result;
}

//==============================================================================
StyleSheet::StyleSheet()
    : typefaces (Typefaces::getInstance())
{
    // Only the hue and saturation of this colour are used. The brightness of 0.1 lies below the
    // 0.5 threshold, so a new StyleSheet starts in the dark scheme.
    const juce::Colour skyBlue (0xff87ceeb);
    setColourScheme (juce::Colour (skyBlue.getHue(), skyBlue.getSaturation(), 0.1f, (juce::uint8) 0xff), 1.0f, 0.0f);

    if (typefaces->regular != nullptr)
        setDefaultSansSerifTypeface (typefaces->regular);
}

StyleSheet::~StyleSheet() = default;

StyleSheet* StyleSheet::getDefault()
{
    return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

// Maps one flat index onto two arrays: 18 is the last of iconsA, 19 becomes iconsB[0] and 82
// becomes iconsB[63]. The assertion reports a bad index in debug builds; in release builds it is
// clamped, so -1 gives icon 0 and 90 gives icon 82.
juce::DrawablePath& StyleSheet::getIcon (int index)
{
    jassert (juce::isPositiveAndBelow (index, numIcons));
    index = juce::jlimit (0, numIcons - 1, index);
    return index < (int) iconsA.size() ? iconsA[(size_t) index] : iconsB[(size_t) (index - (int) iconsA.size())];
}

const juce::DrawablePath& StyleSheet::getIcon (int index) const
{
    // Casting const away is harmless here because the other overload modifies nothing, and the
    // result is handed out as const again.
    return const_cast<StyleSheet*> (this)->getIcon (index);
}

//==============================================================================
void StyleSheet::setColourScheme (juce::Colour seed, float newSaturation, float newAccentSaturation)
{
    using juce::Colour;

    // Stored as passed, before any clamping, so the values read back for saving are the caller's
    // own.
    saturation = newSaturation;
    accentSaturation = newAccentSaturation;
    seedColour = seed;

    // Must use the same threshold as isLight(), or callers would disagree with the palette about
    // which scheme is active.
    const bool light = seed.getBrightness() >= 0.5f;
    const float H = juce::jlimit (0.1f, 0.7f, seed.getBrightness());

    setColour (Palette::seed, seed);

    const float F = juce::jlimit (0.05f, 0.25f, newSaturation);
    setColour (Palette::tint, seed.withSaturation (F));

    // The brighter the seed, the less saturated the surfaces. With H 0.1 and F 0.25 the result is
    // min (0.23, 0.25) = 0.23; with H 0.7 it is at most 0.11.
    const float L = (float) juce::jmin (0.25 - 0.2 * (double) H, (double) F);

    // The background keeps the seed's own brightness, whereas panel and control build on the
    // clamped H and so stay within 0.2 to 0.8 and 0.4 to 1.0. A black seed therefore still gives
    // visible panels.
    backgroundColour = seed.withSaturation (L);
    wellColour = backgroundColour.withMultipliedBrightness (light ? 1.1f : 0.25f);
    panelColour = seed.withBrightness (H + 0.1f).withSaturation (L);
    controlColour = seed.withBrightness (H + 0.3f).withSaturation (L);

    // Text and outline go to the opposite end from the surfaces. As H stays within 0.1 to 0.7, a
    // light scheme gets at most 0.04, nearly black, and a dark one at least 0.8.
    const float V = light ? juce::jlimit (0.0f, 0.5f, H - 0.66f)
                          : juce::jlimit (0.7f, 1.0f, H + 0.7f);

    outlineColour = seed.withBrightness (V).withMultipliedSaturation (1.1f * L);
    textColour = seed.withBrightness (V).withSaturation (light ? 0.05f : 0.07f);
    translucentTextColour = textColour.withAlpha ((juce::uint8) 0xcc);

    // Half a turn of hue gives the complement of the control colour, which is then mixed equally
    // with gold. The accent thus stays visible even when newAccentSaturation is 0.
    accentColour = controlColour.withRotatedHue (0.5f)
                                .withSaturation (juce::jlimit (0.0f, 1.0f, L + newAccentSaturation))
                                .withBrightness (0.5f)
                                .interpolatedWith (Colour (0xffffd700), 0.5f);

    halfAccentTextColour = textColour.interpolatedWith (accentColour, 0.5f);
    accentTextColour = textColour.interpolatedWith (accentColour, 0.75f);

    setColour (Palette::background, backgroundColour);
    setColour (Palette::panel, panelColour);
    setColour (Palette::control, controlColour);
    setColour (Palette::outline, outlineColour);
    setColour (Palette::accent, accentColour);
    setColour (Palette::text, textColour);
    // Sets the brightness rather than scaling it: dark-scheme text comes down from 0.8 or more,
    // light-scheme text comes up from near black.
    setColour (Palette::dimmedText, textColour.withBrightness (0.75f));
    setColour (Palette::translucentText, translucentTextColour);
    setColour (Palette::halfAccentText, halfAccentTextColour);
    setColour (Palette::accentText, accentTextColour);
    setColour (Palette::white, Colour (0xffffffff));
    setColour (Palette::link, Colour (0xffaaaaee).interpolatedWith (textColour, 0.3f));
    setColour (Palette::well, wellColour);
    setColour (Palette::red, Colour (0xffff0000));
    setColour (Palette::green, Colour (0xff008000));
    setColour (Palette::blue, Colour (0xff0000ff));
    setColour (Palette::grey, Colour (0xff808080));
    setColour (Palette::yellow, Colour (0xffffff00));
    setColour (Palette::lightBlue, Colour (0xffadd8e6));
    setColour (Palette::orangeRed, Colour (0xffff4500));
    // Fill and text move apart: a light scheme has a pale fill with the accent pulled 55% towards
    // black on it, a dark one a deep fill with the accent pulled towards white.
    setColour (Palette::headerFill, light ? accentColour.withMultipliedBrightness (1.5f).withSaturation (0.2f)
                                          : accentColour.withMultipliedBrightness (0.33f).withSaturation (0.6f));
    setColour (Palette::headerText, accentColour.interpolatedWith (light ? Colour (0xff000000) : Colour (0xffffffff), 0.55f));
    setColour (Palette::panelShadow, panelColour.darker (0.4f));

    buildIcons();
    updateStandardColours();
}

//==============================================================================
void StyleSheet::updateStandardColours()
{
    using namespace juce;

    const Colour transparent (0x00000000);
    const auto background = backgroundColour, panel = panelColour, control = controlColour,
               outline = outlineColour, accent = accentColour, text = textColour, well = wellColour;

    setColour (FileSearchPathListComponent::backgroundColourId, control);
    setColour (ResizableWindow::backgroundColourId, control);
    setColour (DocumentWindow::textColourId, text);
    setColour (AlertWindow::backgroundColourId, background);
    setColour (AlertWindow::textColourId, text);
    setColour (AlertWindow::outlineColourId, control);
    setColour (ProgressBar::backgroundColourId, background);
    setColour (CaretComponent::caretColourId, text);
    setColour (TextEditor::backgroundColourId, background);
    setColour (TextEditor::textColourId, text);
    setColour (TextEditor::highlightColourId, text.withAlpha ((uint8) 0x66));
    setColour (TextEditor::highlightedTextColourId, text);
    setColour (TextEditor::outlineColourId, control);
    setColour (TextEditor::focusedOutlineColourId, outline);
    setColour (ListBox::backgroundColourId, well);
    setColour (ListBox::outlineColourId, outline);
    setColour (ListBox::textColourId, text);
    setColour (FileChooserDialogBox::titleTextColourId, text);
    setColour (TreeView::backgroundColourId, panel);
    setColour (TreeView::selectedItemBackgroundColourId, control);
    // Alternate rows differ by hue alone, about 7 degrees to either side of the panel colour.
    setColour (TreeView::oddItemsColourId, panel.withRotatedHue (0.02f));
    setColour (TreeView::evenItemsColourId, panel.withRotatedHue (-0.02f));
    setColour (DirectoryContentsDisplayComponent::highlightColourId, panel);
    setColour (DirectoryContentsDisplayComponent::textColourId, text.withBrightness (0.8f));
    setColour (ScrollBar::backgroundColourId, transparent);
    setColour (ScrollBar::thumbColourId, control);
    // Setting this id, even to a transparent colour, makes drawScrollbar use it instead of
    // deriving track shades from the thumb.
    setColour (ScrollBar::trackColourId, transparent);
    setColour (ComboBox::textColourId, text.withBrightness (0.8f));
    setColour (ComboBox::backgroundColourId, well);
    setColour (ComboBox::outlineColourId, outline);
    setColour (ComboBox::buttonColourId, outline);
    setColour (ComboBox::arrowColourId, control);
    setColour (TabbedComponent::backgroundColourId, transparent);
    setColour (TabbedComponent::outlineColourId, transparent);
    setColour (TabbedButtonBar::tabOutlineColourId, panel);
    setColour (TabbedButtonBar::tabTextColourId, text);
    setColour (TabbedButtonBar::frontOutlineColourId, panel.withMultipliedBrightness (1.3f));
    setColour (TabbedButtonBar::frontTextColourId, accent);
    setColour (Label::backgroundColourId, background);
    setColour (Label::textColourId, text);
    setColour (Label::outlineColourId, transparent);
    // drawPopupMenuBackground paints the menu from the Palette ids instead. An alpha of 0 here
    // lets JUCE make the menu window non-opaque, so its rounded corners can show what lies behind.
    setColour (PopupMenu::backgroundColourId, transparent);
    setColour (PopupMenu::textColourId, text);
    setColour (PopupMenu::headerTextColourId, text.brighter (0.4f));
    setColour (PopupMenu::highlightedTextColourId, text.brighter (0.4f));
    setColour (PopupMenu::highlightedBackgroundColourId, outline.withAlpha ((uint8) 0x80));
    setColour (Slider::thumbColourId, background.withBrightness (0.8f));
    setColour (Slider::trackColourId, background.withBrightness (0.66f));
    setColour (Slider::rotarySliderFillColourId, panel.brighter (0.4f));
    setColour (Slider::rotarySliderOutlineColourId, panel.brighter (0.4f));
    setColour (Slider::textBoxTextColourId, text.darker (0.4f).withAlpha ((uint8) 0xd9));
    setColour (Slider::textBoxBackgroundColourId, background.darker (0.4f).withAlpha ((uint8) 0xd9));
    setColour (Slider::textBoxHighlightColourId, text.darker (0.4f).withAlpha ((uint8) 0xd9));
    setColour (Slider::textBoxOutlineColourId, control.darker (0.4f).withAlpha ((uint8) 0xd9));
    // About 33% and 66% opacity. drawButtonShape takes the second for a pressed button, caps it at
    // 60%, and halves either one when the button is off.
    setColour (TextButton::buttonColourId, control.withAlpha ((uint8) 0x54));
    setColour (TextButton::buttonOnColourId, control.withAlpha ((uint8) 0xa8));
    setColour (TextButton::textColourOffId, text);
    setColour (TextButton::textColourOnId, text);
    setColour (MidiKeyboardComponent::whiteNoteColourId, control.withBrightness (0.75f));
    setColour (MidiKeyboardComponent::blackNoteColourId, control.withBrightness (0.1f));
    setColour (MidiKeyboardComponent::keySeparatorLineColourId, well.withAlpha ((uint8) 0x80));
    setColour (MidiKeyboardComponent::mouseOverKeyOverlayColourId, accent.withAlpha ((uint8) 0xa8));
    setColour (MidiKeyboardComponent::keyDownOverlayColourId, accent);
    setColour (MidiKeyboardComponent::shadowColourId, well.withAlpha ((uint8) 0x80));
    setColour (KeyboardComponentBase::upDownButtonBackgroundColourId, panel);
    setColour (KeyboardComponentBase::upDownButtonArrowColourId, text);
    setColour (TooltipWindow::backgroundColourId, background);
    setColour (TooltipWindow::textColourId, text);
    setColour (TooltipWindow::outlineColourId, text);
    // Read back from the colour table, so Palette::link must have been set before this method
    // runs.
    setColour (HyperlinkButton::textColourId, findColour (Palette::link));
}
