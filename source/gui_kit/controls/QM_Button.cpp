/*
 * Lets the mouse switch a parameter and mirrors that parameter's state. A press goes to MIDI learn
 * first; if that declines, it changes the value inside a host gesture which the release closes.
 * Value changes come back through the attachment as a plain repaint, while change messages from
 * the parameter lead to refresh, which recomputes glow, colours and name. The parameter is not
 * owned and has to outlive the button, whose destructor still unregisters from it.
 */
#include "gui_kit/controls/QM_Button.h"

#include "gui_kit/PanelDrawing.h"
#include "gui_kit/StyleSheet.h"
#include "gui_kit/controls/ParameterMenus.h"
#include "params/MidiParam.h"

namespace
{

/** The value object's off icon, or its on icon when on and that one has a path. */
const ParameterIcon& chooseIcon (const ParameterValueObject& vo, bool on)
{
    // An on icon with an empty path falls back to the off icon, so one icon can serve both states.
    const auto& onIcon = vo.getOnIcon();
    return (on && ! onIcon.path.isEmpty()) ? onIcon : vo.getOffIcon();
}

juce::Colour parameterColour (const MidiParam& p)
{
    if (auto* vo = p.getValueObject())
        return juce::Colour ((juce::uint32) vo->getColour());
    // Opaque white, so getContentColour treats it as a real colour and does not go on to its
    // fallbacks.
    return juce::Colour (0xffffffff);
}
} // namespace

QM_Button::QM_Button (MidiParam* p)
    : ParamLinkableComponent ("noname"), param (p)
{
    // Null is not accepted: the constructor and the later methods use the parameter without
    // checking.
    jassert (param != nullptr);
    glow.setGlowProperties (2.0f, juce::Colour (0xffffffff));

    if (param->getValueObject() != nullptr)
        setName (param->getName (10));

    const auto colour = parameterColour (*param);
    // The on colour keeps its half alpha. The off colour set next lasts only for a parameter
    // without a value object, since refresh otherwise replaces it with the full colour.
    setColour (juce::TextButton::buttonOnColourId, colour.withMultipliedAlpha (0.5f));
    setColour (juce::TextButton::buttonColourId, colour.withMultipliedAlpha (0.15f));

    // The attachment delivers changes on the message thread even when the host automates from
    // another one, so repainting here is allowed.
    attachment = std::make_unique<juce::ParameterAttachment> (*param, [this] (float) { repaint(); });
    attachment->sendInitialUpdate();

    setRepaintsOnMouseActivity (true);
    param->addChangeListener (this);
    refresh();
}

QM_Button::~QM_Button()
{
    // The component holds a bare pointer to the effect, and the glow member is destroyed before
    // the component base, so it is detached first.
    setComponentEffect (nullptr);
    param->removeChangeListener (this);
    attachment.reset();
}

void QM_Button::setGlow (float radius, juce::Colour colour)
{
    glowRadius = radius;
    glowColour = colour;
    glow.setGlowProperties (radius, colour, {});
}

void QM_Button::refresh()
{
    if (param->getValueObject() == nullptr)
        return;

    // Learning outranks automation. It glows orange when the parameter already has mappings and
    // green when it has none; running automation mixes the outline colour halfway with blue, and
    // at rest the radius is 0.
    if (param->isLearning())
        setGlow (3.0f, juce::Colour (param->hasMappings() ? 0xffffa500 : 0xff008000));
    else if (param->isAutomationRunning())
        setGlow (3.0f, findColour (Palette::outline).interpolatedWith (juce::Colour (0xff0000ff), 0.5f));
    else
        setGlow (0.0f, juce::Colour (0xff0000ff));

    if (getComponentEffect() != &glow)
        setComponentEffect (&glow);

    const auto colour = parameterColour (*param);
    setColour (juce::TextButton::buttonColourId, colour);
    setColour (Palette::control, colour);

    // A button without an owner keeps the name it got in the constructor.
    if (owner != nullptr)
        setName (param->getName (10));

    repaint();
}

void QM_Button::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void QM_Button::setSquareStyle()
{
    if (style != 3)
    {
        style = 3;
        repaint();
    }
    getProperties().set ("square", true);
}

//==============================================================================
bool QM_Button::handleLearnClick (const juce::MouseEvent& e)
{
    // The parameter decides what the click means: not consumed lets mouseDown go on to change the
    // value, showMenu opens the menu, and any other answer uses up the click without further
    // action here.
    const auto action = param->handleLearnClick (e.mods.isPopupMenu());
    if (action == MidiLearner::LearnClick::notConsumed)
        return false;

    if (action == MidiLearner::LearnClick::showMenu)
    {
        juce::PopupMenu menu;
        appendParameterMenuItems (menu, param->getLearnMenuItems (true));
        showLearnMenu (std::move (menu));
    }
    return true;
}

void QM_Button::showLearnMenu (juce::PopupMenu menu)
{
    // The menu is asynchronous and the button may be deleted while it is open; forComponent then
    // passes null. A result of 0 means the menu was dismissed.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        juce::ModalCallbackFunction::forComponent<QM_Button> (
                            [] (int result, QM_Button* button)
                            {
                                if (button != nullptr && result > 0)
                                    button->param->handleLearnMenuResult (result);
                            },
                            this));
}

void QM_Button::mouseDown (const juce::MouseEvent& e)
{
    // The press alone decides what the click does: the framework hands mouse-up the modifiers
    // of the released button, so a right click looks like a popup click on both edges.
    if (! isEnabled())
        return;
    if (handleLearnClick (e))
        return;   // the menu opened (or learning re-armed): the release has nothing to do

    // A momentary parameter at 0 is raised to 1 and held until the release. One that is already
    // non-zero falls through to the toggle below and is switched off.
    if (param->getMidiMode() == 2 && param->getPlainValue() == 0.0f)
    {
        param->beginChangeGesture();
        gestureOpen = true;
        param->setNormalisedValue (1.0f, false, 0.0);
        return;
    }

    // Any non-zero position counts as on: 0.3 goes to 0, and only exactly 0 goes to 1.
    const auto v = param->getNormalisedValue();
    param->beginChangeGesture();
    gestureOpen = true;
    param->setNormalisedValue (v == 0.0f ? 1.0f : 0.0f, false, 0.0);
    repaint();
}

void QM_Button::mouseUp (const juce::MouseEvent&)
{
    // The release only finishes what its press started: a press taken by MIDI learn (its menu is
    // already open) or ignored while disabled started nothing.
    if (! gestureOpen)
        return;

    gestureOpen = false;

    // The return to 0 happens before the gesture is closed, so the host sees press and release as
    // one edit. If the press had switched the parameter off, there is nothing to reset.
    if (param->getMidiMode() == 2 && param->getPlainValue() != 0.0f)
        param->setNormalisedValue (0.0f, true, 0.0);

    // A press that toggled a momentary parameter off opened a gesture like any switch: it is
    // closed here too, so no gesture is left hanging at the host.
    param->endChangeGesture();
    repaint();
}

//==============================================================================
juce::Colour QM_Button::getContentColour (bool on, bool iconHasOutline, juce::Colour iconStroke) const
{
    // The base colour is the parameter's own unless that is fully transparent; then the icon's
    // stroke is used, or the text colour when there is no outline.
    const auto pc = parameterColour (*param);
    juce::Colour n;
    if (pc.getAlpha() != 0)
        n = pc;
    else if (iconHasOutline)
        n = iconStroke;
    else
        n = findColour (Palette::text);

    // Brightness is clamped for contrast with the background: 0.5 becomes 0.25 in a light scheme
    // and 0.75 in a dark one.
    auto c = isLightScheme() ? n.withBrightness (juce::jlimit (0.0f, 0.25f, n.getBrightness()))
                             : n.withBrightness (juce::jlimit (0.75f, 1.0f, n.getBrightness()));

    // Names stay close to grey. A saturation of 0.8 is capped to 0.25 here and then becomes 0.5
    // when on or 0.125 when off; with an outlined icon the same 0.8 becomes 1.0 or 0.4.
    if (! iconHasOutline && c.getSaturation() > 0.25f)
        c = c.withSaturation (0.25f);

    c = on ? c.withSaturation (juce::jmin (1.0f, c.getSaturation() * 2.0f))
           : c.withSaturation (c.getSaturation() * 0.5f);

    // Comes last because its brightness of 0.8 is meant to replace the clamped one; the hue turns
    // by a tenth of the circle, and only in the off state.
    if (param->getButtonHueShift() && ! on)
        c = c.withRotatedHue (0.1f).withBrightness (0.8f);

    return c;
}

void QM_Button::paint (juce::Graphics& g)
{
    auto* vo = param->getValueObject();
    if (vo == nullptr)
        return;

    updateShiftedColours();

    const auto w = getWidth();
    const auto h = getHeight();
    // The state is read from the value object on each paint, so the button keeps no on flag that
    // could go stale.
    const bool on = vo->getValue() > 0.0f;

    const auto& chosen = chooseIcon (*vo, on);
    // A local drawable is restyled below, which leaves the parameter's own icon untouched.
    juce::DrawablePath icon;
    icon.setPath (chosen.path);
    icon.setFill (chosen.fill);
    icon.setStrokeFill (chosen.strokeFill);
    icon.setStrokeType (juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const bool over = isMouseOverOrDragging (true);
    const bool down = isMouseButtonDown();
    drawButtonShape (g, *this, over, down, on);

    // A path of zero length means there is no icon, and the name is drawn instead.
    const bool hasOutline = icon.getPath().getLength() > 0.0f;
    const auto iconStroke = icon.getStrokeFill().colour;
    const auto c = getContentColour (on, hasOutline, iconStroke);
    // The margin is a fifth of the shorter side: 50 by 30 gives 6 and leaves 38 by 18 for the
    // icon.
    const int m = juce::jmin (h / 5, w / 5);

    if (hasOutline)
    {
        icon.setStrokeFill (c.interpolatedWith (iconStroke, 0.5f));
        // The fill is kept to about 30 percent alpha (76 of 255), so the outline stays dominant.
        icon.setFill (c.interpolatedWith (icon.getFill().colour, 0.5f).withAlpha ((juce::uint8) 0x4c));
        icon.setStrokeType (juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        icon.drawWithin (g, juce::Rectangle<int> (m, m, w - 2 * m, h - 2 * m).toFloat(),
                         juce::RectanglePlacement::centred, 1.0f);
    }
    else if (w >= 10 && h >= 10)
    {
        // Takes the brightness of the scheme's text colour, overriding the clamp made in
        // getContentColour.
        g.setColour (c.withBrightness (findColour (Palette::text).getBrightness()));
        g.setFont (juce::Font (10.0f));
        g.drawText (param->getName (10), m / 2, m / 2, w - m, h - m, juce::Justification::centred, true);
    }
}
