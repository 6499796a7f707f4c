// The pole-placing families against closed-form facts: each design's response, evaluated from its
// cascade, follows its family's magnitude law on the prewarped frequency scale (Butterworth,
// Chebyshev I and II, Legendre of orders 3 and 4); elliptic ripple and stop-band attenuation
// equal the degree equation's; Bessel's group delay is flat; Legendre is monotonic and steeper
// than Butterworth; band designs are centred on their band; shelves reach their gain.

#include "DesignProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace
{
using namespace dsp_probe;
using Dsp::Catalogue::createDisplayDesign;
namespace Cat = Dsp::Catalogue;

constexpr double fs = 48000.0;

/** T_n(x) for x >= 0. */
double chebyshevT (int n, double x)
{
    return x <= 1.0 ? std::cos (n * std::acos (x)) : std::cosh (n * std::acosh (x));
}

/** The magnitude law of a family's low pass as a function of the normalised frequency x (the
    prewarped frequency over the prewarped cutoff): |H|^2. */
using PowerLaw = std::function<double (double x)>;

PowerLaw butterworth (int n) { return [n] (double x) { return 1.0 / (1.0 + std::pow (x, 2 * n)); }; }

PowerLaw chebyshevI (int n, double rippleDb)
{
    const double e2 = std::pow (10.0, rippleDb / 10.0) - 1.0;
    return [n, e2] (double x) { const double t = chebyshevT (n, x); return 1.0 / (1.0 + e2 * t * t); };
}

PowerLaw chebyshevII (int n, double stopDb)
{
    const double e2 = 1.0 / (std::pow (10.0, stopDb / 10.0) - 1.0);
    return [n, e2] (double x)
    {
        if (x == 0.0)
            return 1.0;

        const double t = chebyshevT (n, 1.0 / x);
        return e2 * t * t / (1.0 + e2 * t * t);
    };
}

/** Papoulis' optimum L polynomials of orders 3 and 4 in w = x^2. */
PowerLaw legendre3() { return [] (double x) { const double w = x * x; return 1.0 / (1.0 + 3 * w * w * w - 3 * w * w + w); }; }
PowerLaw legendre4() { return [] (double x) { const double w = x * x; return 1.0 / (1.0 + 6 * w * w * w * w - 8 * w * w * w + 3 * w * w); }; }

/** The normalised low-pass frequency that a digital frequency stands for under each transform. */
double normalisedFrequency (int type, double hz, double cutoff, double bandwidth)
{
    const double w = prewarp (hz, fs);

    if (type == Cat::lowPass)
        return w / prewarp (cutoff, fs);

    if (type == Cat::highPass)
        return prewarp (cutoff, fs) / w;

    const double w1 = prewarp (cutoff - bandwidth / 2, fs), w2 = prewarp (cutoff + bandwidth / 2, fs);
    const double band = std::abs (w * w - w1 * w2) / (w * (w2 - w1));
    return type == Cat::bandPass ? band : 1.0 / band;
}

struct LawCase
{
    std::string name;
    int family, type, order;
    std::vector<Setting> shape;
    PowerLaw law;
    double floorDb; // compared where the law lies above this level
};

void PrintTo (const LawCase& c, std::ostream* os)
{
    *os << c.name;
}

class FamilyLawTest : public ::testing::TestWithParam<LawCase> {};

TEST_P (FamilyLawTest, ResponseFollowsTheFamilysMagnitudeLaw)
{
    const auto& c = GetParam();
    constexpr double cutoff = 2000.0, bandwidth = 1200.0;
    auto f = createDisplayDesign (c.family, c.type);
    ASSERT_NE (f, nullptr);
    apply (*f, { { Dsp::idSampleRate, fs }, { Dsp::idFrequency, cutoff }, { Dsp::idOrder, (double) c.order },
                 { Dsp::idBandwidthHz, bandwidth } });
    apply (*f, c.shape);

    int compared = 0;

    for (double hz : logSpaced (20.0, 0.45 * fs, 400))
    {
        const double expectedDb = powerToDb (c.law (normalisedFrequency (c.type, hz, cutoff, bandwidth)));

        if (expectedDb < c.floorDb)
            continue;

        EXPECT_NEAR (levelDb (*f, hz, fs), expectedDb, 1.0e-6 + 1.0e-6 * std::abs (expectedDb)) << f->getName() << " at " << hz << " Hz";
        ++compared;
    }

    EXPECT_GT (compared, 100);
}

std::vector<LawCase> lawCases()
{
    const std::vector<Setting> none;
    std::vector<LawCase> cases;

    for (const auto& [type, t] : { std::pair { Cat::lowPass, "LowPass" }, std::pair { Cat::highPass, "HighPass" },
                                   std::pair { Cat::bandPass, "BandPass" }, std::pair { Cat::bandStop, "BandStop" } })
    {
        cases.push_back ({ std::string ("Butterworth1") + t, Cat::butterworth, type, 1, none, butterworth (1), -150.0 });
        cases.push_back ({ std::string ("Butterworth4") + t, Cat::butterworth, type, 4, none, butterworth (4), -150.0 });
        cases.push_back ({ std::string ("Butterworth11") + t, Cat::butterworth, type, 11, none, butterworth (11), -120.0 });
        cases.push_back ({ std::string ("ChebyshevI3") + t, Cat::chebyshevI, type, 3, { { Dsp::idRippleDb, 1.0 } }, chebyshevI (3, 1.0), -120.0 });
        cases.push_back ({ std::string ("ChebyshevI6") + t, Cat::chebyshevI, type, 6, { { Dsp::idRippleDb, 0.1 } }, chebyshevI (6, 0.1), -120.0 });
        cases.push_back ({ std::string ("ChebyshevII3") + t, Cat::chebyshevII, type, 3, { { Dsp::idStopDb, 30.0 } }, chebyshevII (3, 30.0), -120.0 });
        cases.push_back ({ std::string ("ChebyshevII8") + t, Cat::chebyshevII, type, 8, { { Dsp::idStopDb, 60.0 } }, chebyshevII (8, 60.0), -120.0 });
        cases.push_back ({ std::string ("Legendre3") + t, Cat::legendre, type, 3, none, legendre3(), -120.0 });
        cases.push_back ({ std::string ("Legendre4") + t, Cat::legendre, type, 4, none, legendre4(), -120.0 });
    }

    return cases;
}

INSTANTIATE_TEST_SUITE_P (Families, FamilyLawTest, ::testing::ValuesIn (lawCases()),
                          [] (const auto& info) { return info.param.name; });

/** The design of a family's type at a cutoff, order and further settings. */
std::unique_ptr<Dsp::Filter> makeDesign (int family, int type, double cutoff, int order, const std::vector<Setting>& more = {})
{
    auto f = createDisplayDesign (family, type);
    apply (*f, { { Dsp::idSampleRate, fs }, { Dsp::idFrequency, cutoff }, { Dsp::idOrder, (double) order } });
    apply (*f, more);
    return f;
}

TEST (ButterworthDesign, MinusThreeDecibelsAtCutoffAndMaximallyFlatBelowAtEveryOrder)
{
    for (int order : { 1, 2, 3, 5, 8, 16, 33, 50 })
    {
        auto lp = makeDesign (Cat::butterworth, Cat::lowPass, 1000.0, order);
        auto hp = makeDesign (Cat::butterworth, Cat::highPass, 1000.0, order);
        EXPECT_NEAR (levelDb (*lp, 1000.0, fs), -3.0103, 1.0e-3) << order;
        EXPECT_NEAR (levelDb (*hp, 1000.0, fs), -3.0103, 1.0e-3) << order;

        // Maximally flat: the first 2n - 1 derivatives vanish at DC, so an octave below the cutoff
        // the loss is 10 log10 (1 + x^2n) with x that octave's normalised frequency, and no more.
        const double x = prewarp (500.0, fs) / prewarp (1000.0, fs);
        EXPECT_NEAR (levelDb (*lp, 500.0, fs), -powerToDb (1.0 + std::pow (x, 2 * order)), 1.0e-6) << order;
        EXPECT_LT (levelDb (*lp, 100.0, fs), 1.0e-9) << order;
    }
}

TEST (ChebyshevIDesign, PassBandRippleEqualsItsSetting)
{
    constexpr double cutoff = 3000.0;

    for (int order : { 2, 3, 4, 7, 12, 30 })
    {
        for (double ripple : { 0.01, 0.5, 3.0 })
        {
            auto f = makeDesign (Cat::chebyshevI, Cat::lowPass, cutoff, order, { { Dsp::idRippleDb, ripple } });
            const std::string what = "order " + std::to_string (order) + ", ripple " + std::to_string (ripple);

            // The level swings between 0 dB where T_n = 0 and -ripple where T_n = +-1, and stays
            // between the two all through the pass band.
            for (int k = 0; 2 * k <= order; ++k)
            {
                const double troughHz = unwarp (std::cos (k * Dsp::doublePi / order) * prewarp (cutoff, fs), fs);
                EXPECT_NEAR (levelDb (*f, troughHz, fs), -ripple, 1.0e-6) << what;

                if (2 * k + 1 <= order)
                {
                    const double peakHz = unwarp (std::cos ((k + 0.5) * Dsp::doublePi / order) * prewarp (cutoff, fs), fs);
                    EXPECT_NEAR (levelDb (*f, peakHz, fs), 0.0, 1.0e-6) << what;
                }
            }

            const auto [lo, hi] = levelRange (*f, logSpaced (5.0, cutoff, 3000), fs);
            EXPECT_LE (hi, 1.0e-6) << what;
            EXPECT_GE (lo, -ripple - 1.0e-6) << what;
            EXPECT_LT (levelDb (*f, 1.3 * cutoff, fs), -ripple) << what;
        }
    }
}

TEST (ChebyshevIIDesign, StopBandAttenuationEqualsItsSetting)
{
    constexpr double cutoff = 3000.0;

    for (int order : { 2, 3, 4, 7, 12, 30 })
    {
        for (double stop : { 20.0, 48.0, 80.0 })
        {
            auto f = makeDesign (Cat::chebyshevII, Cat::lowPass, cutoff, order, { { Dsp::idStopDb, stop } });
            const std::string what = "order " + std::to_string (order) + ", stop " + std::to_string (stop);

            // The stop band peaks at -stop where T_n (1 / x) = +-1 and never rises above it.
            for (int k = 0; 2 * k < order; ++k)
                EXPECT_NEAR (levelDb (*f, unwarp (prewarp (cutoff, fs) / std::cos (k * Dsp::doublePi / order), fs), fs), -stop, 1.0e-6) << what;

            EXPECT_LE (levelRange (*f, logSpaced (cutoff, 0.499 * fs, 4000), fs).second, -stop + 1.0e-6) << what;
            EXPECT_NEAR (levelDb (*f, 0.0, fs), 0.0, 1.0e-9) << "unity gain at DC, " << what;
        }
    }
}

/** The stop-band attenuation an elliptic low pass of order n with the given ripple reaches for a
    stop-to-pass edge ratio xi, from the nome of the selectivity modulus 1 / xi (Jacobi's theta
    series), independent of how the design finds its poles. */
double ellipticAttenuationDb (int n, double rippleDb, double xi)
{
    auto agm = [] (double a, double b) { for (int i = 0; i < 40; ++i) { const double m = (a + b) / 2; b = std::sqrt (a * b); a = m; } return a; };
    const double k = 1.0 / xi, kp = std::sqrt (1.0 - k * k);
    const double q = std::exp (-Dsp::doublePi * agm (1.0, kp) / agm (1.0, k)); // exp (-pi K' / K)
    const double q1 = std::pow (q, n);
    double product = 1.0;

    for (int m = 1; m < 30; ++m)
        product *= std::pow ((1.0 + std::pow (q1, 2 * m)) / (1.0 + std::pow (q1, 2 * m - 1)), 4);

    const double k1 = 4.0 * std::sqrt (q1) * product;
    const double e2 = std::pow (10.0, rippleDb / 10.0) - 1.0;
    return powerToDb (1.0 + e2 / (k1 * k1));
}

TEST (EllipticDesign, RippleAndStopBandAttenuationMeetTheDegreeEquation)
{
    struct Case { int order; double ripple, rolloff; };
    const std::vector<Case> cases { { 2, 1.0, 0.0 }, { 3, 0.5, 0.0 }, { 4, 1.0, 0.0 }, { 5, 0.1, -4.0 },
                                    { 6, 0.5, -8.0 }, { 4, 3.0, 4.0 }, { 8, 0.2, -12.0 } };

    for (const auto& c : cases)
    {
        auto f = makeDesign (Cat::elliptic, Cat::lowPass, 2000.0, c.order,
                             { { Dsp::idRippleDb, c.ripple }, { Dsp::idRolloff, c.rolloff } });
        const double xi = std::exp2 (Dsp::Elliptic::transitionOctaves (c.rolloff));
        const double stopEdge = unwarp (xi * prewarp (2000.0, fs), fs);
        const double attenuation = ellipticAttenuationDb (c.order, c.ripple, xi);
        const std::string what = "order " + std::to_string (c.order) + ", ripple " + std::to_string (c.ripple);

        EXPECT_NEAR (extremeLevelDb (*f, 5.0, 2000.0, true, fs), 0.0, 1.0e-6) << what;
        EXPECT_NEAR (extremeLevelDb (*f, 5.0, 2000.0, false, fs), -c.ripple, 1.0e-6) << what;
        EXPECT_NEAR (levelDb (*f, 2000.0, fs), -c.ripple, 1.0e-6) << what;

        EXPECT_NEAR (extremeLevelDb (*f, stopEdge, 0.4999 * fs, true, fs), -attenuation, 1.0e-3) << what << ", attenuation " << attenuation;
        EXPECT_NEAR (levelDb (*f, stopEdge, fs), -attenuation, 1.0e-3) << what;
        EXPECT_LT (extremeLevelDb (*f, stopEdge, 0.4999 * fs, false, fs), -attenuation - 20.0) << what;
    }
}

TEST (EllipticDesign, AWiderTransitionBuysMoreAttenuation)
{
    double previous = 0.0;

    for (double rolloff : { -16.0, -8.0, -2.0, 0.0, 2.0, 4.0 })
    {
        auto f = makeDesign (Cat::elliptic, Cat::lowPass, 1000.0, 5, { { Dsp::idRippleDb, 0.5 }, { Dsp::idRolloff, rolloff } });
        const double xi = std::exp2 (Dsp::Elliptic::transitionOctaves (rolloff));
        const double stopBandPeak = extremeLevelDb (*f, unwarp (xi * prewarp (1000.0, fs), fs), 0.4999 * fs, true, fs);
        EXPECT_LT (stopBandPeak, previous) << "rolloff " << rolloff;
        previous = stopBandPeak;
    }
}

TEST (BesselDesign, GroupDelayIsFlatThroughThePassBand)
{
    for (int order : { 3, 4, 6, 10, 16, 25 })
    {
        auto bessel = makeDesign (Cat::bessel, Cat::lowPass, 1000.0, order);
        auto butter = makeDesign (Cat::butterworth, Cat::lowPass, 1000.0, order);
        EXPECT_NEAR (levelDb (*bessel, 1000.0, fs), -3.0103, 1.0e-4) << order;

        auto variation = [] (const Dsp::Filter& f)
        {
            const double atDC = groupDelay (f, 5.0, fs);
            double largest = 0.0;

            for (double hz = 50.0; hz <= 500.0; hz += 50.0)
                largest = std::max (largest, std::abs (groupDelay (f, hz, fs) / atDC - 1.0));

            return largest;
        };

        EXPECT_LT (variation (*bessel), 0.01) << order;
        EXPECT_GT (variation (*butter), 5.0 * variation (*bessel)) << order;
    }
}

TEST (LegendreDesign, MonotonicAndSteeperThanButterworth)
{
    for (int order = 1; order <= Dsp::Legendre::maxOrder; ++order)
    {
        auto legendre = makeDesign (Cat::legendre, Cat::lowPass, 1000.0, order);
        auto butter = makeDesign (Cat::butterworth, Cat::lowPass, 1000.0, order);
        EXPECT_NEAR (levelDb (*legendre, 1000.0, fs), -3.0103, 1.0e-4) << order;

        double previous = 1.0e-9;

        for (double hz : logSpaced (1.0, 0.49 * fs, 2000))
        {
            const double level = levelDb (*legendre, hz, fs);
            EXPECT_LE (level, previous + 1.0e-9) << "order " << order << " rises at " << hz << " Hz";
            previous = level;
        }

        if (order >= 3)
        {
            EXPECT_LT (levelDb (*legendre, 1300.0, fs), levelDb (*butter, 1300.0, fs) - 0.5) << order;
            EXPECT_GT (levelDb (*legendre, 700.0, fs), levelDb (*butter, 700.0, fs) - 1.0) << order;
        }
    }
}

// Band designs: the pass band (or the notch) lies between centre -+ bandwidth / 2, where each
// family has its edge level, and the far skirts pass (or stop) as the family's low pass does.
struct BandCase
{
    const char* name;
    int family;
    std::vector<Setting> shape;
    double edgeDb;
};

TEST (BandDesigns, BandPassAndStopAreCentredOnTheirBand)
{
    const std::vector<BandCase> cases {
        { "Butterworth", Cat::butterworth, {}, -3.0103 },
        { "Chebyshev I", Cat::chebyshevI, { { Dsp::idRippleDb, 1.0 } }, -1.0 },
        { "Elliptic", Cat::elliptic, { { Dsp::idRippleDb, 0.5 }, { Dsp::idRolloff, 0.0 } }, -0.5 },
        { "Bessel", Cat::bessel, {}, -3.0103 },
        { "Legendre", Cat::legendre, {}, -3.0103 },
    };

    for (const auto& c : cases)
    {
        for (const auto& [centre, width] : { std::pair { 1000.0, 400.0 }, std::pair { 8000.0, 6000.0 }, std::pair { 150.0, 40.0 } })
        {
            auto bandPass = makeDesign (c.family, Cat::bandPass, centre, 4, c.shape);
            auto bandStop = makeDesign (c.family, Cat::bandStop, centre, 4, c.shape);
            apply (*bandPass, { { Dsp::idBandwidthHz, width } });
            apply (*bandStop, { { Dsp::idBandwidthHz, width } });
            const std::string what = std::string (c.name) + " at " + std::to_string (centre);

            for (double edge : { centre - width / 2, centre + width / 2 })
            {
                EXPECT_NEAR (levelDb (*bandPass, edge, fs), c.edgeDb, 1.0e-3) << what << ", edge " << edge;
                // The stop band's edges sit where its pass bands end: the low pass law at 1.
                EXPECT_NEAR (levelDb (*bandStop, edge, fs), c.edgeDb, 1.0e-3) << what << ", edge " << edge;
            }

            // On the band's centre (geometric on the prewarped scale) the band passes, the notch stops.
            const double middle = unwarp (std::sqrt (prewarp (centre - width / 2, fs) * prewarp (centre + width / 2, fs)), fs);
            EXPECT_GT (levelDb (*bandPass, middle, fs), -1.01) << what;
            EXPECT_LT (levelDb (*bandStop, middle, fs), -40.0) << what;
            EXPECT_LT (levelDb (*bandPass, centre / 8, fs), -40.0) << what;
            EXPECT_GT (levelDb (*bandStop, centre / 8, fs), -1.01) << what;
        }
    }
}

// Shelves: the shelf band reaches the gain (Chebyshev I: its ripple peaks there), the other side
// stays at 0 dB (Chebyshev II: within its stop-band share), and each family has its level at the
// cutoff (band shelves: at the band's edges).
struct ShelfCase
{
    const char* name;
    int family;
    std::vector<Setting> shape;
    std::function<double (double gainDb)> cutoffDb;
    bool otherSideRipples; // by up to the level at the cutoff
};

double chebyshevIIShelfEdgeDb (double gainDb)
{
    // 1 + (g^2 - 1) 10^(-stop / 10) for a boost, its inverse for a cut (stop 40 dB).
    return std::copysign (powerToDb (1.0 + (std::pow (10.0, std::abs (gainDb) / 10.0) - 1.0) * 1.0e-4), gainDb);
}

TEST (ShelfDesigns, ShelvesReachTheirGainAndLeaveTheRestAlone)
{
    const std::vector<ShelfCase> cases {
        { "Butterworth", Cat::butterworth, {}, [] (double g) { return g / 2; }, false },
        { "Chebyshev I", Cat::chebyshevI, { { Dsp::idRippleDb, 0.5 } }, [] (double g) { return g > 0 ? g - 0.5 : g + 0.5; }, false },
        { "Chebyshev II", Cat::chebyshevII, { { Dsp::idStopDb, 40.0 } }, chebyshevIIShelfEdgeDb, true },
    };

    for (const auto& c : cases)
    {
        for (int order : { 1, 2, 3, 6 })
        {
            for (double gain : { 12.0, -9.0, 3.0 })
            {
                const std::string what = std::string (c.name) + " order " + std::to_string (order) + ", gain " + std::to_string (gain);
                auto low = makeDesign (c.family, Cat::lowShelf, 500.0, order, c.shape);
                auto high = makeDesign (c.family, Cat::highShelf, 5000.0, order, c.shape);
                auto band = makeDesign (c.family, Cat::bandShelf, 2000.0, order, c.shape);

                for (auto* f : { low.get(), high.get(), band.get() })
                    apply (*f, { { Dsp::idGain, gain }, { Dsp::idBandwidthHz, 1000.0 } });

                // The far end of the shelf band: DC, Nyquist, the band's centre.
                const bool boost = gain > 0.0;
                const double nyquist = fs / 2, centre = unwarp (std::sqrt (prewarp (1500.0, fs) * prewarp (2500.0, fs)), fs);
                auto farthest = [boost] (double a, double b) { return boost ? std::max (a, b) : std::min (a, b); };
                EXPECT_NEAR (farthest (extremeLevelDb (*low, 1.0, 500.0, boost, fs), levelDb (*low, 0.0, fs)), gain, 1.0e-6) << what;
                EXPECT_NEAR (farthest (extremeLevelDb (*high, 5000.0, 0.4999 * fs, boost, fs), levelDb (*high, nyquist, fs)), gain, 1.0e-6) << what;
                EXPECT_NEAR (farthest (extremeLevelDb (*band, 1500.0, 2500.0, boost, fs), levelDb (*band, centre, fs)), gain, 1.0e-6) << what;

                const double otherSide = c.otherSideRipples ? std::abs (c.cutoffDb (gain)) + 1.0e-6 : 1.0e-9;
                EXPECT_LE (std::abs (levelDb (*low, nyquist, fs)), otherSide) << what;
                EXPECT_LE (std::abs (levelDb (*high, 0.0, fs)), otherSide) << what;
                EXPECT_LE (std::abs (levelDb (*band, 0.0, fs)), otherSide) << what;
                EXPECT_LE (std::abs (levelDb (*band, nyquist, fs)), otherSide) << what;

                EXPECT_NEAR (levelDb (*low, 500.0, fs), c.cutoffDb (gain), 1.0e-6) << what;
                EXPECT_NEAR (levelDb (*high, 5000.0, fs), c.cutoffDb (gain), 1.0e-6) << what;
                EXPECT_NEAR (levelDb (*band, 1500.0, fs), c.cutoffDb (gain), 1.0e-6) << what;
                EXPECT_NEAR (levelDb (*band, 2500.0, fs), c.cutoffDb (gain), 1.0e-6) << what;
            }
        }
    }
}

TEST (ShelfDesigns, ButterworthShelvesFollowTheirLaw)
{
    // |H|^2 = (x^2n + g) / (x^2n + 1 / g) for a low shelf of amplitude gain g.
    for (int order : { 1, 2, 5, 20 })
    {
        for (double gainDb : { 15.0, -6.0 })
        {
            auto f = makeDesign (Cat::butterworth, Cat::lowShelf, 700.0, order, { { Dsp::idGain, gainDb } });
            const double g = std::pow (10.0, gainDb / 20.0);

            for (double hz : logSpaced (10.0, 20000.0, 50))
            {
                const double x2n = std::pow (prewarp (hz, fs) / prewarp (700.0, fs), 2 * order);
                EXPECT_NEAR (levelDb (*f, hz, fs), powerToDb ((x2n + g) / (x2n + 1.0 / g)), 1.0e-6) << order << " at " << hz;
            }
        }
    }
}

TEST (ShelfDesigns, ChebyshevIShelfRippleIsLimitedToHalfTheGain)
{
    auto f = makeDesign (Cat::chebyshevI, Cat::lowShelf, 1000.0, 4, { { Dsp::idGain, 6.0 }, { Dsp::idRippleDb, 5.0 } });
    EXPECT_NEAR (extremeLevelDb (*f, 1.0, 1000.0, true, fs), 6.0, 1.0e-6);
    EXPECT_NEAR (extremeLevelDb (*f, 1.0, 1000.0, false, fs), 3.0, 1.0e-6);

    auto flat = makeDesign (Cat::chebyshevI, Cat::lowShelf, 1000.0, 4, { { Dsp::idGain, 0.0 }, { Dsp::idRippleDb, 1.0 } });
    EXPECT_NEAR (levelRange (*flat, logSpaced (2.0, 0.49 * fs, 200), fs).first, 0.0, 1.0e-9);
    EXPECT_NEAR (levelRange (*flat, logSpaced (2.0, 0.49 * fs, 200), fs).second, 0.0, 1.0e-9);
}

} // namespace
