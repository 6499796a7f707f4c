/*
 * Turns an analyser's band values into a curve and keeps a moving trail of earlier curves. Each
 * timer tick steps an activity level up or down and decides whether a repaint is still worthwhile;
 * paint builds the path, fades the stored image, draws the new curve at the activity's opacity,
 * shifts the image and shows it. The constructor registers as a reader with the analyser and the
 * destructor deregisters, so the analyser must outlive the view.
 */
#include "gui_kit/views/FFTGraphView.h"

#include "effects/FFTProcessor.h"

#include <cmath>

FFTGraphView::FFTGraphView (FFTProcessor* analyserToShow)
    : analyser (analyserToShow), image (juce::Image::ARGB, 500, 300, true)
{
    spectrumPath.setUsingNonZeroWinding (true);
    imageGraphics = std::make_unique<juce::Graphics> (image);
    // setSize calls resized at once, which uses imageGraphics, so the Graphics has to exist by
    // now.
    setSize (300, 300);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);

    if (analyser != nullptr)
        analyser->addReader();

    startTimer (50);
}

FFTGraphView::~FFTGraphView()
{
    stopTimer();

    if (analyser != nullptr)
        analyser->removeReader();

    imageGraphics.reset();
}

int FFTGraphView::bandsForWidth (int width) noexcept
{
    if (width > 640)
        return 512;
    if (width > 300)
        return 256;
    return 128;
}

juce::Point<int> FFTGraphView::driftForSize (int width, int height) noexcept
{
    // A 640 x 300 view gives 3 to the right and (int) 4.5 = 4 up; small views keep a minimum of 2
    // and 3.
    return { juce::jmax (2, width / 200), (int) (1.5 + juce::jmax (2, height / 100)) };
}

void FFTGraphView::updateActivity (juce::uint32 now)
{
    const auto last = analyser != nullptr ? analyser->lastProcessTime.load() : 0u;
    // Unsigned subtraction keeps the age correct when the millisecond counter wraps. At 50 ms per
    // tick, a full fade-in takes 10 steps of 10 and a full fade-out 20 steps of 5.
    if (analyser != nullptr && now - last <= 100)
    {
        active = true;
        if (activity < maxActivity)
            activity += 10.0f;
        activity = juce::jlimit (0.0f, maxActivity, activity);
    }
    else
    {
        active = false;
        if (activity > 0.0f)
            activity = juce::jlimit (0.0f, maxActivity, activity - 5.0f);
    }
}

void FFTGraphView::timerCallback()
{
    if (! isShowing())
        return;
    updateActivity (juce::Time::getMillisecondCounter());

    // Without audio the picture fades out and then stays as it is: stop repainting until the
    // analyser reports audio again.
    if (active || activity > 0.0f)
        idleFrames = 0;
    else if (idleFrames >= framesToFadeOut)
        return;
    else
        ++idleFrames;

    repaint();
}

float FFTGraphView::buildSpectrumPath()
{
    const auto W = (float) image.getWidth();
    const auto H = (float) image.getHeight();
    if (W < 20.0f || H < 20.0f || analyser == nullptr)
        return 0.0f;

    const auto n = bandsForWidth (getWidth());
    const auto* values = analyser->getMelBands (n);

    spectrumPath.clear();
    // These bare points fix the height range at 0..H, so a low spectrum stays low instead of being
    // stretched. With no signal they are all the path holds, and since it has no lines, isEmpty
    // makes paint skip it.
    spectrumPath.startNewSubPath (0.0f, 0.0f);
    spectrumPath.startNewSubPath (0.0f, H);

    if (values == nullptr || ! analyser->hasSignal.load())
        return 0.0f;

    float largest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // One NaN or infinite value would spoil the path's bounds and the scaling below, so it
        // counts as 0. A band of 1 lies a quarter of the way up and a band of 4 at the top; larger
        // ones extend the bounds and shrink the whole curve.
        const auto v = std::isfinite (values[i]) ? values[i] : 0.0f;
        spectrumPath.lineTo ((float) i, (1.0f - 0.25f * v) * H);
        largest = juce::jmax (largest, v);
    }
    spectrumPath.lineTo ((float) n, H);

    const auto b = spectrumPath.getBounds();
    if (largest > 0.0f && b.getWidth() > 0.0f && b.getHeight() > 0.0f)
        spectrumPath.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY())
                                         .scaled (W / b.getWidth(), H / b.getHeight()));
    return largest;
}

void FFTGraphView::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (w < 50 || h < 50)
        return;

    buildSpectrumPath();
    image.multiplyAllAlphas (fade);

    const auto a = activity / maxActivity;
    if (a > 0.0f && ! spectrumPath.isEmpty())
    {
        // The fill is set before the opacity because setting a fill replaces the opacity as well.
        imageGraphics->setGradientFill (fillGradient);
        imageGraphics->setOpacity (a * 0.125f);
        imageGraphics->fillPath (spectrumPath);
        imageGraphics->setOpacity (a);
        imageGraphics->strokePath (spectrumPath, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    // This runs after the new curve is drawn, so curves still fading out turn grey too.
    if (! active && (image.getFormat() == juce::Image::RGB || image.getFormat() == juce::Image::ARGB))
        image.desaturate();

    const auto drift = driftForSize (w, h);
    image.moveImageSection (drift.x, -drift.y, 0, 0, image.getWidth(), image.getHeight());

    g.drawImage (image, juce::Rectangle<float> (2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f));
}

void FFTGraphView::resized()
{
    if (getWidth() > 20 && getHeight() > 20)
    {
        imageGraphics.reset();
        image = image.rescaled (getWidth(), getHeight());
        imageGraphics = std::make_unique<juce::Graphics> (image);
    }

    const auto b = findColour (10034).getBrightness();
    // The result stays within 0.2..1: a brightness of 0.1 gives 0.7 and then 0.76, while 0.9 wraps
    // to 0.5 and gives 0.6.
    const auto fract = std::fmod (b + 0.6f, 1.0f);
    const auto base = juce::Colour (0xff800080).withSaturation (0.7f).withBrightness (fract * 0.8f + 0.2f);
    const auto W = (float) image.getWidth();
    fillGradient = juce::ColourGradient (base.withAlpha ((juce::uint8) 0), 0.0f, 0.0f, base.withRotatedHue (0.95f), W, 0.0f, false);
    for (auto p : { 0.2f, 0.4f, 0.6f, 0.8f })
        fillGradient.addColour (p, base.withRotatedHue (p));
    imageGraphics->setGradientFill (fillGradient);
}
