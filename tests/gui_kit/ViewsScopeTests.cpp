/*
 * Tests the scopes that draw audio samples handed over through fifos. Samples are pushed straight
 * into a fifo or produced by running a processor's blocks; then renderFrame or paint takes them
 * out, and the tests check the count, the image or what is left in the fifo. The scopes have a
 * timer of their own, which is stopped where only explicit calls may consume samples. The
 * goniometer is also a mouse pad that sets two parameters inside gestures.
 */
#include "support/ControlsTestSupport.h"
#include "support/GuiKitTestSupport.h"

#include "core/MySharedData.h"
#include "core/dsp/SampleFifo.h"
#include "effects/OverdriveProcessor.h"
#include "effects/RingModProcessor.h"
#include "gui_kit/views/AmpOscScope.h"
#include "gui_kit/views/CircleScope.h"
#include "gui_kit/views/Goniometer.h"

using namespace fervor::test;

namespace
{
// Advances 0.1 radians per sample from phaseOffset. The phase starts afresh with every call, so
// two pushes in a row do not join into one continuous sine.
void pushSine (SampleFifo& fifo, int n, float amplitude, float phaseOffset = 0.0f)
{
    std::vector<float> samples ((size_t) n);
    for (int i = 0; i < n; ++i)
        samples[(size_t) i] = amplitude * std::sin (0.1f * (float) i + phaseOffset);
    fifo.push (samples.data(), n);
}

struct ViewsScope : public ::testing::Test
{
    void SetUp() override { ensureStyleSheet(); }
};

TEST_F (ViewsScope, GoniometerNeedsTwentySamplesThenDrainsBothFifos)
{
    SampleFifo left, right;
    Goniometer scope (left, right);
    scope.stopTimer();

    // 19 samples are one short of a frame and stay queued, so a single further one completes it:
    // 19 + 1 = 20 taken, and both fifos end up empty.
    pushSine (left, 19, 0.5f);
    pushSine (right, 19, 0.5f, 1.0f);
    EXPECT_EQ (scope.renderFrame(), 0);
    EXPECT_EQ (left.getNumReady(), 19);

    pushSine (left, 1, 0.5f);
    pushSine (right, 1, 0.5f);
    EXPECT_EQ (scope.renderFrame(), 20);
    EXPECT_EQ (left.getNumReady(), 0);
    EXPECT_EQ (right.getNumReady(), 0);
}

TEST_F (ViewsScope, GoniometerTakesTheLatestSamplesOfAFullFifo)
{
    SampleFifo left, right;
    Goniometer scope (left, right);
    scope.stopTimer();
    pushSine (left, 511, 0.3f);
    pushSine (right, 511, 0.3f);
    EXPECT_EQ (scope.renderFrame(), 511);
    EXPECT_EQ (left.getNumReady(), 0);
}

TEST_F (ViewsScope, GoniometerSilenceLetsTheLevelDecay)
{
    SampleFifo left, right;
    Goniometer scope (left, right);
    scope.stopTimer();
    pushSine (left, 200, 0.9f);
    pushSine (right, 200, 0.9f);
    scope.renderFrame();
    const auto loud = scope.getLevel();
    EXPECT_GT (loud, 0.0f);

    // Silence is pushed as real zeros, since a frame needs 20 samples before it takes any. The
    // level only has to fall, not to reach zero in one frame.
    std::vector<float> zeros (200, 0.0f);
    left.push (zeros.data(), 200);
    right.push (zeros.data(), 200);
    scope.renderFrame();
    EXPECT_LT (scope.getLevel(), loud);
}

TEST_F (ViewsScope, GoniometerPadSetsBothParametersInsideGestures)
{
    RecordingHost host;
    auto& x = host.add ("X");
    auto& y = host.add ("Y");
    SampleFifo left, right;
    Goniometer scope (left, right);
    scope.setBounds (0, 0, 200, 100);
    scope.xParam = &x;
    scope.yParam = &y;

    // 50 of 200 across gives 0.25. The vertical axis points up, so 25 of 100 from the top gives 1
    // - 0.25 = 0.75.
    scope.mouseDown (makeMouseEvent (scope, { 50.0f, 25.0f }));
    EXPECT_NEAR (x.getNormalisedValue(), 0.25f, 1.0e-6f);
    EXPECT_NEAR (y.getNormalisedValue(), 0.75f, 1.0e-6f);
    EXPECT_TRUE (x.isInGesture());
    EXPECT_TRUE (y.isInGesture());

    // Positions outside the pad are clamped: 400 / 200 = 2 and 1 + 30 / 100 = 1.3 both end at 1.
    scope.mouseDrag (makeMouseEvent (scope, { 400.0f, -30.0f }, leftButton(), juce::Point<float> (50.0f, 25.0f)));
    EXPECT_EQ (x.getNormalisedValue(), 1.0f);
    EXPECT_EQ (y.getNormalisedValue(), 1.0f);

    scope.mouseUp (makeMouseEvent (scope, { 400.0f, -30.0f }, juce::ModifierKeys(), juce::Point<float> (50.0f, 25.0f)));
    EXPECT_FALSE (x.isInGesture());
    EXPECT_FALSE (y.isInGesture());
    // The parameters leave their gestures at once, but the host's count is given time to follow
    // while messages are pumped. One end for each parameter makes 2.
    EXPECT_TRUE (pumpUntil ([&] { return host.gestureEnds == 2; }, 1000));
}

TEST_F (ViewsScope, PadWithoutBothParametersIgnoresTheMouse)
{
    struct Case { const char* name; bool bindX, bindY; };
    const Case cases[] = { { "neither", false, false }, { "x only", true, false }, { "y only", false, true } };

    for (const auto& c : cases)
    {
        RecordingHost host;
        auto& x = host.add ("X");
        auto& y = host.add ("Y");
        x.setNormalisedValue (0.5f, false, 0.0);
        y.setNormalisedValue (0.5f, false, 0.0);

        SampleFifo left, right;
        Goniometer scope (left, right);
        scope.stopTimer();
        scope.setBounds (0, 0, 200, 100);
        scope.xParam = c.bindX ? &x : nullptr;
        scope.yParam = c.bindY ? &y : nullptr;
        // Rendered before the mouse acts, for comparison afterwards. The mouse points lie away
        // from the middle, so a bound parameter that did react would leave its 0.5.
        const auto before = render (scope);

        scope.mouseDown (makeMouseEvent (scope, { 20.0f, 10.0f }));
        scope.mouseDrag (makeMouseEvent (scope, { 180.0f, 90.0f }, leftButton(), juce::Point<float> (20.0f, 10.0f)));
        scope.mouseUp (makeMouseEvent (scope, { 180.0f, 90.0f }, juce::ModifierKeys(), juce::Point<float> (20.0f, 10.0f)));

        // Neither parameter moves or opens a gesture, and the pad looks the same.
        EXPECT_EQ (x.getNormalisedValue(), 0.5f) << c.name;
        EXPECT_EQ (y.getNormalisedValue(), 0.5f) << c.name;
        EXPECT_FALSE (x.isInGesture() || y.isInGesture()) << c.name;
        EXPECT_EQ (host.gestureBegins, 0) << c.name;
        EXPECT_TRUE (sameImages (render (scope), before)) << c.name;
    }
}

TEST_F (ViewsScope, GoniometerKeepsItsImageWhenTooSmall)
{
    SampleFifo left, right;
    Goniometer scope (left, right);
    // One short side is enough to refuse the resize: at 99 wide the 400 wide starting image stays,
    // while 150 x 120 replaces it.
    scope.setBounds (0, 0, 99, 300);
    EXPECT_EQ (scope.getImage().getWidth(), 400);
    scope.setBounds (0, 0, 150, 120);
    EXPECT_EQ (scope.getImage().getWidth(), 150);
    EXPECT_EQ (scope.getImage().getHeight(), 120);
}

TEST_F (ViewsScope, AmpOscScopeDrainsTheOverdrivesOutputIntoItsRing)
{
    OverdriveProcessor overdrive;
    overdrive.enabledParam.setPlainValue (1.0f);
    overdrive.setPlayHead (&overdrive.shared->getPlayHead());
    overdrive.prepareToPlay (48000.0, 500);
    AmpOscScope scope (&overdrive);
    scope.stopTimer();
    scope.setBounds (0, 0, 300, 80);

    juce::Image target (juce::Image::ARGB, 300, 80, true);
    juce::Graphics g (target);

    // Every tenth output sample of a block reaches the scope: 50 per block of 500.
    juce::AudioBuffer<float> block (2, 500);
    juce::MidiBuffer midi;
    const auto runBlocks = [&] (int count)
    {
        for (int b = 0; b < count; ++b)
        {
            // processBlock works in place, so the block is refilled before each run; otherwise the
            // overdrive would process its own output.
            for (int i = 0; i < 500; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, i, 0.8f * std::sin (0.1f * (float) i));

            overdrive.processBlock (block, midi);
        }
    };

    // Painting is what empties the fifo. 4 x 50 samples put the write index at 200, and the 3 x 50
    // of the second round take it to 350, which wraps to 50.
    runBlocks (4);
    scope.paint (g);
    EXPECT_EQ (overdrive.scopeFifo.getNumReady(), 0);
    EXPECT_EQ (scope.getWriteIndex(), 200);

    runBlocks (3);
    scope.paint (g);
    EXPECT_EQ (scope.getWriteIndex(), 50); // wraps at 300
}

TEST_F (ViewsScope, AmpOscScopeWithoutFifoShowsOnlyTheWell)
{
    // A scope without a processor has to paint all the same. The middle and a spot near the corner
    // must both have the plain colour, so neither a trace nor the cleared target shows there.
    AmpOscScope scope (nullptr);
    scope.stopTimer();
    scope.setBounds (0, 0, 100, 60);
    juce::Image target (juce::Image::ARGB, 100, 60, true);
    juce::Graphics g (target);
    scope.paint (g);
    const auto well = scope.findColour (10034);
    EXPECT_EQ (target.getPixelAt (50, 30), well);
    EXPECT_EQ (target.getPixelAt (2, 2), well);
}

TEST_F (ViewsScope, CircleScopePopsEveryReadySample)
{
    RecordingHost host;
    auto& x = host.add ("X");
    auto& y = host.add ("Y");
    RingModProcessor ringMod;
    auto& fifo = ringMod.scopeFifo;
    CircleScope scope (&ringMod);
    scope.stopTimer();
    scope.xParam = &x;
    scope.yParam = &y;

    pushSine (fifo, 300, 0.7f);
    EXPECT_EQ (scope.renderFrame(), 300);
    EXPECT_EQ (fifo.getNumReady(), 0);
    EXPECT_EQ (scope.renderFrame(), 0);
}

TEST_F (ViewsScope, CircleScopeSpinNeverStalls)
{
    RingModProcessor ringMod;
    CircleScope scope (&ringMod);
    scope.stopTimer();
    for (int i = 0; i < 40; ++i)
    {
        scope.renderFrame();
        // Compared by magnitude, so the spin may turn either way but never comes to rest. The
        // extra 1.0e-6 allows for float rounding at the upper bound.
        EXPECT_GT (std::abs (scope.spin), 0.0001f);
        EXPECT_LE (std::abs (scope.spin), 0.005f + 1.0e-6f);
    }
}

// Reports a tempo but leaves the playing flag alone, which is off by default in PositionInfo.
struct StoppedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        return info;
    }
};

/** How far from the image's middle the scope drew in one frame of a fresh scope, after the ring
    modulator ran four blocks of a constant input. */
float drawnRadius (float input)
{
    RecordingHost host;
    auto& x = host.add ("X");
    auto& y = host.add ("Y");

    // Declared before the processor that is given its address, so it is destroyed after it.
    StoppedPlayHead playHead;
    RingModProcessor ringMod;
    ringMod.shared->setDeviceSetupRateAndBlockSize (48000.0, 480);
    ringMod.setPlayHead (&playHead);
    ringMod.prepareToPlay (48000.0, 480);

    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, 480);

        ringMod.processBlock (buffer, midi);
    }

    // Created after the blocks have run, so its first frame takes all that is queued, 1920 / 16 =
    // 120 samples, and no older trace lies in the image.
    CircleScope scope (&ringMod);
    scope.stopTimer();
    scope.xParam = &x;
    scope.yParam = &y;

    // Every 16th sample of the four blocks.
    EXPECT_EQ (scope.renderFrame(), 4 * 480 / 16);

    const auto& image = scope.getImage();
    const auto centre = juce::Point<float> ((float) image.getWidth() / 2.0f, (float) image.getHeight() / 2.0f);
    // Ends as the distance of the farthest clearly drawn pixel. Alpha values up to 40 are passed
    // over as too faint, and an image with nothing drawn gives 0.
    float radius = 0.0f;

    for (int py = 0; py < image.getHeight(); ++py)
        for (int px = 0; px < image.getWidth(); ++px)
            if (image.getPixelAt (px, py).getAlpha() > 40)
                radius = juce::jmax (radius, centre.getDistanceFrom ({ (float) px, (float) py }));

    return radius;
}

TEST_F (ViewsScope, CircleScopeDrawsWhatTheRingModulatorFeeds)
{
    // The scope gets output plus carrier: the carrier alone for a silent input, twice the carrier
    // for an input of 1. The trace reaches twice as far out for the second.
    const auto silent = drawnRadius (0.0f);
    const auto full = drawnRadius (1.0f);

    // The smaller radius must be well above zero, or rounding to whole pixels would swamp the
    // ratio: at 20 pixels, one pixel is already 5 percent.
    EXPECT_GT (silent, 20.0f);
    EXPECT_NEAR (full / silent, 2.0f, 0.25f);
}
} // namespace
