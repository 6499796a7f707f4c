// The RBJ biquad designs of the filter kit: measured magnitude responses against the designs'
// own response() and against the shapes each type must have, parameter slots and conversions,
// parameter copying between designs, and robustness against unusable parameter values.

#include "support/dsp/FilterMeasurement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
using namespace fervor::test;
using Factory = std::function<std::unique_ptr<Dsp::Filter>()>;

/** The audio form (smoothed, two channels, direct form I) of a design. */
template <class Design>
Factory audioDesign()
{
    // The factory captures nothing and builds a new filter on each call, so no history passes from
    // one test to the next. The 1024 is the length in samples of the glide a parameter change
    // starts, which is why configure() ends with a reset.
    return [] { return std::make_unique<Dsp::SmoothedFilterDesign<Design, 2, Dsp::DirectFormI>> (1024); };
}

/** The display form (one channel, direct form II) of a design. */
template <class Design>
Factory displayDesign()
{
    // This form takes no transition length: a parameter change applies at once, so it also serves
    // as the counterpart without a glide.
    return [] { return std::make_unique<Dsp::FilterDesign<Design, 1, Dsp::DirectFormII>>(); };
}

// One row of the parameterised suite. Since slots leaves out the sample rate, it must have one
// entry fewer than labels and ids, which do include it.
struct DesignCase
{
    std::string name;
    Factory audio, display;
    std::vector<double> slots; // values of slots 1.. (slot 0 is the sample rate)
    std::vector<std::string> labels;
    // Ids name the meaning of a slot, not its position: the band shelf has id 5 (gain) in slot 2
    // and id 3 (bandwidth) in slot 3.
    std::vector<int> ids;
    Dsp::Kind kind;
};

std::vector<DesignCase> designCases()
{
    using namespace Dsp::RBJ::Design;
    return {
        { "LowPass",   audioDesign<LowPass>(),   displayDesign<LowPass>(),   { 1000.0, 0.7071 },    { "Fs", "Fc", "Q" },            { 0, 1, 2 },    Dsp::kindLowPass },
        { "HighPass",  audioDesign<HighPass>(),  displayDesign<HighPass>(),  { 1000.0, 2.0 },       { "Fs", "Fc", "Q" },            { 0, 1, 2 },    Dsp::kindHighPass },
        { "BandPass1", audioDesign<BandPass1>(), displayDesign<BandPass1>(), { 1000.0, 1.0 },       { "Fs", "Fc", "BW" },           { 0, 1, 3 },    Dsp::kindBandPass },
        { "BandPass2", audioDesign<BandPass2>(), displayDesign<BandPass2>(), { 1000.0, 0.5 },       { "Fs", "Fc", "BW" },           { 0, 1, 3 },    Dsp::kindBandPass },
        { "BandStop",  audioDesign<BandStop>(),  displayDesign<BandStop>(),  { 1000.0, 1.0 },       { "Fs", "Fc", "BW" },           { 0, 1, 3 },    Dsp::kindBandStop },
        { "LowShelf",  audioDesign<LowShelf>(),  displayDesign<LowShelf>(),  { 500.0, 6.0, 1.0 },   { "Fs", "Fc", "Gain", "Slope" }, { 0, 1, 5, 6 }, Dsp::kindLowShelf },
        { "HighShelf", audioDesign<HighShelf>(), displayDesign<HighShelf>(), { 2000.0, -9.0, 0.5 }, { "Fs", "Fc", "Gain", "Slope" }, { 0, 1, 5, 6 }, Dsp::kindHighShelf },
        { "BandShelf", audioDesign<BandShelf>(), displayDesign<BandShelf>(), { 1000.0, 9.0, 1.0 },  { "Fs", "Fc", "Gain", "BW" },    { 0, 1, 5, 3 }, Dsp::kindBandShelf },
        { "AllPass",   audioDesign<AllPass>(),   displayDesign<AllPass>(),   { 1000.0, 0.7 },       { "Fs", "Fc", "Q" },            { 0, 1, 2 },    Dsp::kindOther },
    };
}

// Brings a filter to a settled state at the given values. Slots are passed without range checks
// here, so the caller has to supply them in the order of the design's own slots.
void configure (Dsp::Filter& f, double sampleRate, const std::vector<double>& slots)
{
    f.setParam (0, sampleRate);
    // Entry i goes to slot i + 1: { 500.0, 6.0, 1.0 } on a low shelf sets Fc to 500 Hz, gain to 6
    // dB and slope to 1.
    for (size_t i = 0; i < slots.size(); ++i)
        f.setParam ((int) i + 1, slots[i]);
    // The reset must come last. It ends the glide that the calls above started in a smoothed
    // design and clears the filter's history, so measurements see only the target coefficients.
    f.reset();
}

class DesignTest : public ::testing::TestWithParam<DesignCase> {};

// Compares processed audio with the response computed from the coefficients. Only magnitudes are
// compared, so a phase error passes here, and an error shared by both sides is left to the shape
// tests below.
TEST_P (DesignTest, MeasuredMagnitudeFollowsTheDesignResponseInBothStateForms)
{
    const auto& dc = GetParam();
    constexpr double fs = 48000.0;

    for (const auto& factory : { dc.audio, dc.display })
    {
        auto filter = factory();
        configure (*filter, fs, dc.slots);

        // All of these lie below the Nyquist frequency of 24 kHz. 1000 Hz is included because it
        // is the corner or centre of most designs, where a resonance or notch is most sensitive.
        for (double f : { 50.0, 200.0, 700.0, 1000.0, 1414.0, 3000.0, 8000.0, 15000.0, 21000.0 })
        {
            // response() takes the frequency as a fraction of the sample rate, so 1000 Hz at 48
            // kHz is about 0.0208, while measureGain() takes both values in Hz.
            const double expected = std::abs (filter->response (f / fs));
            const double measured = std::abs (measureGain (*filter, f, fs));
            // The relative part allows 0.5 % and the fixed part keeps the test usable where the
            // expected gain is near zero. At unity gain the tolerance is 0.0052; in the
            // band-stop's notch it is about 0.0002, or -74 dB.
            EXPECT_NEAR (measured, expected, 0.005 * expected + 2.0e-4)
                << filter->getName() << " at " << f << " Hz, " << filter->getNumChannels() << " channel(s)";
        }
    }
}

TEST_P (DesignTest, SlotsKindAndNameFollowTheKit)
{
    const auto& dc = GetParam();
    auto filter = dc.audio();

    // This has to stop the test on a mismatch, because the loop below indexes labels and ids by
    // the filter's own slot count.
    ASSERT_EQ (filter->getNumParams(), (int) dc.labels.size());
    EXPECT_EQ (filter->getKind(), dc.kind);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test; a name without the prefix gives npos instead of 0.
    EXPECT_EQ (filter->getName().rfind ("RBJ ", 0), 0u) << filter->getName();

    for (int i = 0; i < filter->getNumParams(); ++i)
    {
        const auto info = filter->getParamInfo (i);
        EXPECT_EQ (std::string (info.getLabel()), dc.labels[(size_t) i]) << "slot " << i;
        EXPECT_EQ ((int) info.getId(), dc.ids[(size_t) i]) << "slot " << i;
        // Nothing has been set on this filter, so each slot must still hold its default. The slots
        // of the test case play no part here.
        EXPECT_DOUBLE_EQ (filter->getParam (i), info.getDefaultValue()) << "slot " << i;
        // The lookup by id must lead back to the same slot, which also requires that no id occurs
        // twice within a design.
        EXPECT_EQ (filter->findParamId (info.getId()), i);
    }

    EXPECT_EQ (std::string (filter->getParamInfo (filter->getNumParams()).getLabel()), "");
    EXPECT_EQ (filter->getNumChannels(), 2);
    EXPECT_EQ (dc.display()->getNumChannels(), 1);
}

TEST_P (DesignTest, UnusableParameterValuesStillGiveFiniteStableOutput)
{
    const auto& dc = GetParam();
    // HUGE_VAL is positive infinity with IEEE doubles; its negation below covers the other end.
    const double nan = std::nan (""), inf = HUGE_VAL;

    const std::vector<std::vector<double>> badSettings {
        { 0.0, 0.0, 0.0, 0.0 },
        { -100.0, -1.0, -50.0, -1.0 },
        { 30000.0, 100.0, 200.0, 100.0 },  // above Nyquist, huge Q / gain / bandwidth
        { nan, nan, nan, nan },
        { inf, inf, -inf, inf },
        { 1000.0, 16.0, 24.0, 4.0 },       // steepest shelf slope with the largest gain
        { 21999.0, 0.0625, -24.0, 16.0 },
    };

    for (const auto& bad : badSettings)
    {
        for (const auto& factory : { dc.audio, dc.display })
        {
            // A new filter for each setting keeps a non-finite value left by one setting from
            // spoiling the result of the next.
            auto filter = factory();
            // This rate puts Nyquist at 22050 Hz, so the 30000 Hz row lies above it and the 21999
            // Hz row just below.
            filter->setParam (0, 44100.0);
            // There is deliberately no reset after these calls: the smoothed form glides from its
            // defaults to the new values while the noise runs, so the coefficients along the way
            // are tested too. The 8192 samples outlast the glide of 1024.
            for (int i = 1; i < filter->getNumParams(); ++i)
                filter->setParam (i, bad[(size_t) i - 1]);

            auto channels = replicate (makeNoise (8192), filter->getNumChannels());
            processInBlocks (*filter, channels, 256);

            double peak = 0.0;
            for (auto v : channels[0])
            {
                // The finite check must come before the peak: std::max (peak, NaN) returns peak,
                // so a NaN would otherwise go unnoticed.
                ASSERT_TRUE (std::isfinite (v)) << filter->getName();
                peak = std::max (peak, (double) std::abs (v));
            }
            // The bound of 100 dB is meant to catch growth rather than judge the level. A pole at
            // radius 1.002, for example, would grow by a factor of about 1.3e7 over the 8192
            // samples.
            EXPECT_LT (peak, 1.0e5) << filter->getName(); // at most 60 dB of gain plus a resonance
            EXPECT_TRUE (std::isfinite (std::abs (filter->response (0.1))));
        }
    }
}

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P (RBJ, DesignTest, ::testing::ValuesIn (designCases()),
                          [] (const auto& info) { return info.param.name; });

// Known shapes, measured with sines through the audio form at 48 kHz.
struct ShapeCase
{
    // Printed when a check fails. It may contain spaces because these cases run in a loop inside
    // one test and are not registered by name.
    std::string what;
    Factory factory;
    std::vector<double> slots;
    double frequency, expectedDb, toleranceDb;
};

TEST (DesignShapes, EachTypeHasItsKnownShape)
{
    using namespace Dsp::RBJ::Design;
    // Half an octave as a frequency ratio: the edges of a one-octave band around 1000 Hz lie at
    // about 707 and 1414 Hz.
    const double sqrt2 = std::sqrt (2.0);

    // The constant-skirt band-pass peaks at its Q, which a one-octave bandwidth at 1 kHz sets to
    // 1 / (2 sinh (ln2 / 2 * w0 / sin w0)).
    const double w0 = 2.0 * Dsp::doublePi * 1000.0 / 48000.0;
    // With w0 = 0.1309, w0 / sin w0 is about 1.0029 and the sinh about 0.3546, which gives a peak
    // of 1.41, or 2.98 dB.
    const double bandPass1Peak = 1.0 / (2.0 * std::sinh (Dsp::doubleLn2 / 2.0 * w0 / std::sin (w0)));

    // The expected levels follow from the analogue prototypes: a Q of 0.7071 gives -3.01 dB at the
    // cutoff, a Q of 4 gives 12.04 dB, and 12 dB per octave over two octaves gives 24 dB. The
    // wider tolerances leave room for the warping of the frequency axis. The notch row accepts
    // anything from -160 to -40 dB, since its exact depth is down to rounding.
    const std::vector<ShapeCase> cases {
        { "low-pass passes 100 Hz",              audioDesign<LowPass>(),   { 1000.0, 0.7071 }, 100.0,   0.0,   0.1 },
        { "low-pass -3 dB at cutoff",            audioDesign<LowPass>(),   { 1000.0, 0.7071 }, 1000.0, -3.01,  0.05 },
        { "low-pass two octaves above",          audioDesign<LowPass>(),   { 1000.0, 0.7071 }, 4000.0, -24.0,  1.5 },
        { "high-pass passes 10 kHz",             audioDesign<HighPass>(),  { 1000.0, 0.7071 }, 10000.0, 0.0,   0.1 },
        { "high-pass two octaves below",         audioDesign<HighPass>(),  { 1000.0, 0.7071 }, 250.0, -24.0,   1.5 },
        { "resonant low-pass peaks by Q",        audioDesign<LowPass>(),   { 1000.0, 4.0 },    1000.0, 12.04,  0.1 },
        { "band-pass 1 peaks at its Q",          audioDesign<BandPass1>(), { 1000.0, 1.0 },    1000.0, toDb (bandPass1Peak), 0.05 },
        { "band-pass 2 peaks at 0 dB",           audioDesign<BandPass2>(), { 1000.0, 1.0 },    1000.0,  0.0,   0.05 },
        { "band-pass 2 upper band edge",         audioDesign<BandPass2>(), { 1000.0, 1.0 },    1000.0 * sqrt2, -3.01, 0.3 },
        { "band-pass 2 lower band edge",         audioDesign<BandPass2>(), { 1000.0, 1.0 },    1000.0 / sqrt2, -3.01, 0.3 },
        { "band-pass 2 rejects 100 Hz",          audioDesign<BandPass2>(), { 1000.0, 1.0 },    100.0, -23.0,   1.5 },
        { "band-stop notches the centre",        audioDesign<BandStop>(),  { 1000.0, 1.0 },    1000.0, -100.0, 60.0 },
        { "band-stop passes 100 Hz",             audioDesign<BandStop>(),  { 1000.0, 1.0 },    100.0,   0.0,   0.3 },
        { "band-stop passes 10 kHz",             audioDesign<BandStop>(),  { 1000.0, 1.0 },    10000.0, 0.0,   0.3 },
        { "low shelf lifts the lows",            audioDesign<LowShelf>(),  { 500.0, 6.0, 1.0 }, 30.0,   6.0,   0.2 },
        { "low shelf half gain at its corner",   audioDesign<LowShelf>(),  { 500.0, 6.0, 1.0 }, 500.0,  3.0,   0.2 },
        { "low shelf leaves the highs",          audioDesign<LowShelf>(),  { 500.0, 6.0, 1.0 }, 15000.0, 0.0,  0.2 },
        { "high shelf cuts the highs",           audioDesign<HighShelf>(), { 2000.0, -9.0, 1.0 }, 18000.0, -9.0, 0.3 },
        { "high shelf leaves the lows",          audioDesign<HighShelf>(), { 2000.0, -9.0, 1.0 }, 50.0,  0.0,   0.1 },
        { "band shelf gain at its centre",       audioDesign<BandShelf>(), { 1000.0, 9.0, 1.0 }, 1000.0, 9.0,  0.05 },
        { "band shelf leaves the lows",          audioDesign<BandShelf>(), { 1000.0, 9.0, 1.0 }, 40.0,   0.0,  0.2 },
        { "band shelf leaves the highs",         audioDesign<BandShelf>(), { 1000.0, 9.0, 1.0 }, 18000.0, 0.0, 0.3 },
        { "all-pass flat at 50 Hz",              audioDesign<AllPass>(),   { 1000.0, 0.7 },    50.0,    0.0,  0.02 },
        { "all-pass flat at its frequency",      audioDesign<AllPass>(),   { 1000.0, 0.7 },    1000.0,  0.0,  0.02 },
        { "all-pass flat at 5 kHz",              audioDesign<AllPass>(),   { 1000.0, 0.7 },    5000.0,  0.0,  0.02 },
        { "all-pass flat at 18 kHz",             audioDesign<AllPass>(),   { 1000.0, 0.7 },    18000.0, 0.0,  0.02 },
    };

    for (const auto& sc : cases)
    {
        auto filter = sc.factory();
        configure (*filter, 48000.0, sc.slots);
        // The level comes from the processed signal and not from response(), so this also catches
        // a mistake that the coefficients and response() have in common.
        const double measuredDb = toDb (std::abs (measureGain (*filter, sc.frequency, 48000.0)));
        EXPECT_NEAR (measuredDb, sc.expectedDb, sc.toleranceDb) << sc.what;
    }
}

TEST (DesignShapes, AllPassTurnsThePhaseByHalfACycleAtItsFrequency)
{
    // The first pair of parentheses makes the factory, the second calls it to build the filter.
    auto filter = audioDesign<Dsp::RBJ::Design::AllPass>()();
    configure (*filter, 48000.0, { 1000.0, 0.7 });

    const auto gain = measureGain (*filter, 1000.0, 48000.0);
    // A half cycle sits on the branch cut of std::arg, where rounding decides between +pi and -pi,
    // so only the size is compared.
    EXPECT_NEAR (std::abs (std::arg (gain)), Dsp::doublePi, 0.01);
    // Far below its frequency the all-pass has hardly turned the phase yet: at 30 Hz it is about
    // -0.086 rad, close to the tolerance. A lower Q or a higher test frequency would need a wider
    // one.
    EXPECT_NEAR (std::arg (measureGain (*filter, 30.0, 48000.0)), 0.0, 0.1);
}

TEST (DesignParams, ControlToNativeConversionsFollowEachSlotsMapping)
{
    struct Case { Dsp::ParamInfo info; double control, native; };
    // The cutoff runs evenly in octaves, as 10 * 2204^control, so log (100) / log (2204) gives 10
    // * 100 = 1000 Hz. The three Q rows fit 2^(8 * control - 4), which is 1 at the middle. Gain is
    // linear around 0 dB.
    const std::vector<Case> cases {
        { Dsp::ParamInfo::defaultCutoffFrequencyParam(), 0.0, 10.0 },
        { Dsp::ParamInfo::defaultCutoffFrequencyParam(), 1.0, 22040.0 },
        { Dsp::ParamInfo::defaultCutoffFrequencyParam(), std::log (100.0) / std::log (2204.0), 1000.0 },
        { Dsp::ParamInfo::defaultQParam(), 0.5, 1.0 },
        { Dsp::ParamInfo::defaultQParam(), 0.0, 0.0625 },
        { Dsp::ParamInfo::defaultQParam(), 1.0, 16.0 },
        { Dsp::ParamInfo::defaultBandwidthParam(), 0.625, 2.0 },
        { Dsp::ParamInfo::defaultSlopeParam(), 0.0, 0.25 },
        { Dsp::ParamInfo::defaultSlopeParam(), 1.0, 4.0 },
        { Dsp::ParamInfo::defaultGainParam(), 0.5, 0.0 },
        { Dsp::ParamInfo::defaultGainParam(), 0.0, -24.0 },
        { Dsp::ParamInfo::defaultBandwidthHzParam(), 1.0, 22040.0 },
        { Dsp::ParamInfo::defaultSampleRateParam(), 1.0, 192000.0 },
        { Dsp::ParamInfo::defaultStopDbParam(), 1.0, 60.0 },
        { Dsp::ParamInfo::defaultRippleDbParam(), 0.0, 0.001 },
    };

    for (const auto& c : cases)
    {
        // The tolerance grows with the value, to about 2.2e-5 at 22040 Hz. The maximum with 1
        // keeps it from shrinking to nothing or turning negative for values such as 0 or -24.
        EXPECT_NEAR (c.info.toNativeValue (c.control), c.native, 1.0e-9 * std::max (1.0, c.native)) << c.info.getName();
        EXPECT_NEAR (c.info.toControlValue (c.native), c.control, 1.0e-9) << c.info.getName();
    }

    const auto fc = Dsp::ParamInfo::defaultCutoffFrequencyParam();
    EXPECT_DOUBLE_EQ (fc.clamp (30000.0), 22040.0);
    EXPECT_DOUBLE_EQ (fc.clamp (1.0), 10.0);
    // Comparisons with NaN are false, so limiting by comparison alone could let it through; the
    // slot's default is required instead.
    EXPECT_DOUBLE_EQ (fc.clamp (std::nan ("")), fc.getDefaultValue());
    EXPECT_EQ (fc.toString (1000.0), "1000.000 Hz");
    EXPECT_EQ (Dsp::ParamInfo::defaultGainParam().toString (-6.0), "-6.000 dB");
    EXPECT_EQ (Dsp::ParamInfo::defaultSampleRateParam().toString (48000.0), "48000");
}

TEST (DesignParams, CopyingParametersKeepsMatchingSlotsAndDefaultsTheRest)
{
    using namespace Dsp::RBJ::Design;
    auto lowPass = audioDesign<LowPass>()();
    configure (*lowPass, 48000.0, { 3000.0, 2.0 });

    auto bandStop = audioDesign<BandStop>()();
    // A value other than the default, so that the check below can tell a slot that was set to its
    // default from one that was left alone.
    bandStop->setParam (2, 3.5);
    bandStop->copyParamsFrom (lowPass.get());
    EXPECT_DOUBLE_EQ (bandStop->getParam (0), 48000.0);
    EXPECT_DOUBLE_EQ (bandStop->getParam (1), 3000.0);
    // Slot 2 is Q in the low-pass but bandwidth in the band-stop. Copying by position would put
    // 2.0 here.
    EXPECT_DOUBLE_EQ (bandStop->getParam (2), Dsp::ParamInfo::defaultBandwidthParam().getDefaultValue());

    auto allPass = displayDesign<AllPass>()();
    allPass->copyParamsFrom (lowPass.get());
    // Here slot 2 is Q on both sides, so the value carries over, even though the two filters
    // differ in channel count and state form.
    EXPECT_DOUBLE_EQ (allPass->getParam (2), 2.0);

    // Values beyond a slot's range are limited to it; no source means the defaults.
    lowPass->setParam (1, 30000.0);
    auto shelf = audioDesign<LowShelf>()();
    shelf->copyParamsFrom (lowPass.get());
    EXPECT_DOUBLE_EQ (shelf->getParam (1), 22040.0);
    // The low-pass has neither gain nor slope, so these two slots take the low shelf's defaults.
    EXPECT_DOUBLE_EQ (shelf->getParam (2), -6.0);
    EXPECT_DOUBLE_EQ (shelf->getParam (3), 1.0);

    shelf->copyParamsFrom (nullptr);
    // Without a source even the sample rate returns to its default, from the 48000 copied before.
    EXPECT_DOUBLE_EQ (shelf->getParam (0), 44100.0);
    EXPECT_DOUBLE_EQ (shelf->getParam (1), 2000.0);

    // The copied values reach the coefficients.
    auto reference = audioDesign<LowShelf>()();
    // The same values as the defaults, but set slot by slot, so the two routes to the coefficients
    // can be compared.
    configure (*reference, 44100.0, { 2000.0, -6.0, 1.0 });
    // The shelf has not been reset since the copy, so response() must already describe the new
    // values.
    EXPECT_NEAR (std::abs (shelf->response (0.01)), std::abs (reference->response (0.01)), 1.0e-12);
}

TEST (DesignParams, SlotsWithoutAMeaningAreIgnored)
{
    auto filter = audioDesign<Dsp::RBJ::Design::LowPass>()();
    const auto before = filter->response (0.02);

    filter->setParam (-1, 5.0);
    // The low-pass has slots 0 to 2, so 3 is the first index past the end.
    filter->setParam (3, 5.0);
    filter->setParamById (Dsp::idGain, 12.0);

    EXPECT_EQ (filter->findParamId (Dsp::idGain), -1);
    EXPECT_EQ (filter->getParam (3), 0.0);
    // Exact equality is intended: an ignored call must not change the coefficients even by
    // rounding.
    EXPECT_EQ (filter->response (0.02), before);
}

TEST (DesignLayout, PoleZeroLayoutBuildsNormalisedStages)
{
    // Two stages from a layout: a resonant conjugate pole pair with zeros at Nyquist, and one
    // real pole with its zero at Nyquist, normalised to unity gain at DC.
    struct TwoStage : Dsp::Cascade<2> {};
    // Room for three poles: two for the conjugate pair and one for the single real pole.
    Dsp::Layout<3> layout;
    layout.reset();
    ASSERT_TRUE (layout.addPoleZeroConjugatePairs (std::polar (0.9, 0.3), { -1.0, 0.0 }));
    ASSERT_TRUE (layout.add (Dsp::complex_t (0.5, 0.0), Dsp::complex_t (-1.0, 0.0)));
    // The layout now holds 2 + 1 = 3 poles and is full, so another must be refused. The refusal
    // must also leave the contents as they are, since the checks below expect two stages.
    EXPECT_FALSE (layout.add (Dsp::complex_t (0.5, 0.0), Dsp::complex_t (-1.0, 0.0)));
    layout.setNormal (0.0, 1.0);

    TwoStage cascade;
    cascade.setLayout (layout);
    // Three poles at two per stage need two stages, the second only half used.
    ASSERT_EQ (cascade.getNumStages(), 2);
    EXPECT_NEAR (std::abs (cascade.response (0.0)), 1.0, 1.0e-12);
    // 0.5 is the Nyquist frequency, where z = -1 and the zeros lie.
    EXPECT_NEAR (std::abs (cascade.response (0.5)), 0.0, 1.0e-9);

    const auto pz = cascade.getPoleZeros();
    ASSERT_EQ (pz.size(), 2u);
    EXPECT_NEAR (std::abs (pz[0].poles.first), 0.9, 1.0e-9);
    // Either pole of the conjugate pair may come first, so the sign of the angle is left open.
    EXPECT_NEAR (std::abs (std::arg (pz[0].poles.first)), 0.3, 1.0e-9);
    EXPECT_TRUE (pz[1].isSinglePole());
    EXPECT_NEAR (pz[1].poles.first.real(), 0.5, 1.0e-12);

    // Processing a unit step through the cascade settles at the normalised DC gain.
    Dsp::Cascade<2>::State<Dsp::DirectFormII> state;
    double out = 0.0;
    // The slowest poles have radius 0.9, and 0.9^200 is already below 1e-9. After 2000 samples the
    // transient is gone and only the gain at DC is left.
    for (int i = 0; i < 2000; ++i)
        out = cascade.process (1.0, state);
    EXPECT_NEAR (out, 1.0, 1.0e-9);
}

} // namespace
