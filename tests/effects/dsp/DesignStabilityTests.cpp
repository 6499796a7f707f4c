// Stability and robustness of the pole-placing designs: every section of every design stays
// inside the stability triangle across orders, extreme frequencies, bandwidths and shape values;
// high orders pass their pass band at full level (no section's signal sinks below the state
// flush); unusable slot values give finite, bounded output; tails end in exact silence.

#include "DesignProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace dsp_probe;
namespace Cat = Dsp::Catalogue;

template <class... Designs>
struct DesignList {};

template <class Design>
struct Tag
{
    using type = Design;
};

template <class... Designs, class Fn>
void forEachDesign (DesignList<Designs...>, Fn&& fn)
{
    (fn (Tag<Designs>()), ...);
}

using AllPoleDesigns = DesignList<
    Dsp::Butterworth::Design::LowPass<>, Dsp::Butterworth::Design::HighPass<>, Dsp::Butterworth::Design::BandPass<>,
    Dsp::Butterworth::Design::BandStop<>, Dsp::Butterworth::Design::LowShelf<>, Dsp::Butterworth::Design::HighShelf<>,
    Dsp::Butterworth::Design::BandShelf<>,
    Dsp::ChebyshevI::Design::LowPass<>, Dsp::ChebyshevI::Design::HighPass<>, Dsp::ChebyshevI::Design::BandPass<>,
    Dsp::ChebyshevI::Design::BandStop<>, Dsp::ChebyshevI::Design::LowShelf<>, Dsp::ChebyshevI::Design::HighShelf<>,
    Dsp::ChebyshevI::Design::BandShelf<>,
    Dsp::ChebyshevII::Design::LowPass<>, Dsp::ChebyshevII::Design::HighPass<>, Dsp::ChebyshevII::Design::BandPass<>,
    Dsp::ChebyshevII::Design::BandStop<>, Dsp::ChebyshevII::Design::LowShelf<>, Dsp::ChebyshevII::Design::HighShelf<>,
    Dsp::ChebyshevII::Design::BandShelf<>,
    Dsp::Elliptic::Design::LowPass<>, Dsp::Elliptic::Design::HighPass<>, Dsp::Elliptic::Design::BandPass<>,
    Dsp::Elliptic::Design::BandStop<>,
    Dsp::Bessel::Design::LowPass<>, Dsp::Bessel::Design::HighPass<>, Dsp::Bessel::Design::BandPass<>,
    Dsp::Bessel::Design::BandStop<>,
    Dsp::Legendre::Design::LowPass<>, Dsp::Legendre::Design::HighPass<>, Dsp::Legendre::Design::BandPass<>,
    Dsp::Legendre::Design::BandStop<>>;

/** Slot values by parameter id for a design class. */
template <class Design>
Dsp::Params paramsFor (const std::vector<Setting>& settings)
{
    Dsp::Params p;

    for (int i = 0; i < Design::NumParams; ++i)
    {
        p[i] = Design::getParamInfo (i).getDefaultValue();

        for (const auto& [id, value] : settings)
            if (Design::getParamInfo (i).getId() == id)
                p[i] = value;
    }

    return p;
}

/** Whether every section is stable: |a2| < 1 and |a1| < 1 + a2, with finite coefficients. */
template <class Design>
bool allSectionsStable (const Design& d, std::string& report)
{
    for (int i = 0; i < d.getNumStages(); ++i)
    {
        const auto& s = d[i];
        const bool finite = std::isfinite (s.getA1() + s.getA2() + s.getB0() + s.getB1() + s.getB2());

        if (! finite || std::abs (s.getA2()) >= 1.0 || std::abs (s.getA1()) >= 1.0 + s.getA2())
        {
            report = "section " + std::to_string (i) + ": a1 " + std::to_string (s.getA1()) + ", a2 " + std::to_string (s.getA2());
            return false;
        }
    }

    return true;
}

TEST (DesignStability, EverySectionIsStableAcrossOrdersFrequenciesAndShapes)
{
    struct Place { double sampleRate, frequency, bandwidth; };
    const std::vector<Place> places {
        { 44100.0, 1000.0, 300.0 },
        { 192000.0, 10.0, 10.0 },         // lowest cutoff at the highest rate, narrowest band
        { 44100.0, 22040.0, 22040.0 },    // at Nyquist, widest band
        { 11025.0, 5000.0, 10.0 },        // a narrow band just below Nyquist
        { 48000.0, 100.0, 22040.0 },
    };
    const std::vector<std::vector<Setting>> shapes {
        {},
        { { Dsp::idGain, 24.0 }, { Dsp::idRippleDb, 0.001 }, { Dsp::idStopDb, 3.0 }, { Dsp::idRolloff, -16.0 } },
        { { Dsp::idGain, -24.0 }, { Dsp::idRippleDb, 12.0 }, { Dsp::idStopDb, 60.0 }, { Dsp::idRolloff, 4.0 } },
    };

    forEachDesign (AllPoleDesigns(), [&] (auto tag)
    {
        using Design = typename decltype (tag)::type;
        const int maxOrder = (int) Design::getParamInfo (2).getRangeEnd();
        Design design;

        for (int order : { 1, 2, 3, 7, maxOrder / 2, maxOrder })
            for (const auto& place : places)
                for (const auto& shape : shapes)
                {
                    auto settings = shape;
                    settings.insert (settings.end(), { { Dsp::idSampleRate, place.sampleRate }, { Dsp::idFrequency, place.frequency },
                                                       { Dsp::idBandwidthHz, place.bandwidth }, { Dsp::idOrder, (double) order } });
                    design.setParams (paramsFor<Design> (settings));

                    std::string report;
                    EXPECT_TRUE (allSectionsStable (design, report))
                        << Design::getName() << " order " << order << " at " << place.frequency << " Hz, "
                        << place.sampleRate << " Hz: " << report;
                    EXPECT_TRUE (std::isfinite (std::abs (design.response (0.01)))) << Design::getName();
                }
    });
}

TEST (DesignStability, HighOrdersPassTheirPassBandAtFullLevel)
{
    // At a low cutoff every section of a high order cascade has a large gain of its own; a
    // cascade scaled as a whole would start with a section of tiny output, which the state's
    // flush of tiny values would silence.
    struct Case { int family, type, order; double cutoff, tone; };
    const std::vector<Case> cases {
        { Cat::butterworth, Cat::lowPass, 50, 100.0, 20.0 },
        { Cat::chebyshevI, Cat::lowPass, 50, 200.0, 50.0 },
        { Cat::chebyshevII, Cat::lowPass, 50, 400.0, 30.0 },
        { Cat::elliptic, Cat::lowPass, 50, 300.0, 40.0 },
        { Cat::bessel, Cat::lowPass, 25, 300.0, 20.0 },
        { Cat::legendre, Cat::lowPass, 25, 100.0, 30.0 },
        { Cat::butterworth, Cat::highPass, 50, 18000.0, 21000.0 },
        { Cat::butterworth, Cat::bandPass, 50, 300.0, 300.0 },
        { Cat::chebyshevI, Cat::bandStop, 50, 5000.0, 100.0 },
    };

    for (const auto& c : cases)
    {
        auto f = Cat::createAudioDesign (c.family, c.type);
        apply (*f, { { Dsp::idSampleRate, 48000.0 }, { Dsp::idFrequency, c.cutoff }, { Dsp::idOrder, (double) c.order },
                     { Dsp::idBandwidthHz, 200.0 }, { Dsp::idRippleDb, 0.01 }, { Dsp::idStopDb, 60.0 } });

        const double expected = std::abs (f->response (c.tone / 48000.0));
        EXPECT_GT (expected, 0.85) << f->getName() << " (the tone lies in the pass band)";
        EXPECT_NEAR (std::abs (measureGain (*f, c.tone, 48000.0, 2.0)), expected, 0.01) << f->getName();
    }
}

TEST (DesignStability, UnusableSlotValuesGiveFiniteBoundedOutput)
{
    const double nan = std::nan (""), inf = HUGE_VAL;
    const std::vector<double> badValues { 0.0, -100.0, 1.0e9, nan, inf, -inf };

    for (const auto& family : Cat::getFamilies())
    {
        for (const auto& type : Cat::getTypes (family.id))
        {
            for (double bad : badValues)
            {
                for (int form = 0; form < 2; ++form)
                {
                    auto f = form == 0 ? Cat::createAudioDesign (family.id, type.id, 0) : Cat::createDisplayDesign (family.id, type.id);

                    for (int i = 0; i < f->getNumParams(); ++i)
                        f->setParam (i, bad);

                    Channels channels ((size_t) f->getNumChannels(), makeNoise (8192));
                    process (*f, channels, 256);

                    double peak = 0.0;

                    for (const auto& ch : channels)
                        for (auto v : ch)
                            peak = std::max (peak, std::isfinite (v) ? (double) std::abs (v) : HUGE_VAL);

                    // At most 60 dB of gain on the 0.5 noise, and some resonance.
                    EXPECT_LT (peak, 1.0e5) << f->getName() << " with every slot at " << bad;
                    EXPECT_TRUE (std::isfinite (std::abs (f->response (0.1)))) << f->getName() << " with every slot at " << bad;
                }
            }
        }
    }
}

TEST (DesignStability, GlidesBetweenTheEndsOfEveryRangeStayFinite)
{
    // Every slot but the sample rate from one end of its range to the other within one glide, at
    // the highest order. Sweeping the sharpest resonances across the spectrum makes a direct form
    // ring on the way, but never beyond the runaway level, and never into non-numbers.
    constexpr double rate = 48000.0;

    for (const auto& family : Cat::getFamilies())
    {
        for (const auto& type : Cat::getTypes (family.id))
        {
            for (const auto& [from, to] : { std::pair { 0.0, 1.0 }, std::pair { 1.0, 0.0 } })
            {
                auto f = Cat::createAudioDesign (family.id, type.id);
                auto at = [&] (double control)
                {
                    auto p = f->getParams();
                    p[0] = rate;

                    for (int i = 1; i < f->getNumParams(); ++i)
                        p[i] = f->getParamInfo (i).toNativeValue (f->getParamInfo (i).getId() == Dsp::idOrder ? 1.0 : control);

                    return p;
                };

                f->setParams (at (from));
                f->reset();
                f->setParams (at (to));

                Channels channels (2, makeNoise (Cat::defaultTransitionSamples + 4096));
                process (*f, channels, 512);

                double peak = 0.0;

                for (auto v : channels[0])
                    peak = std::max (peak, std::isfinite (v) ? (double) std::abs (v) : HUGE_VAL);

                EXPECT_LT (peak, Dsp::runawayStateLevel) << f->getName() << (from < to ? " upwards" : " downwards");
            }
        }
    }
}

TEST (DesignStability, InnerStagesStayNearTheOutputsLevel)
{
    // The sharpest sections come last: at no frequency does the signal after any stage rise far
    // above the whole cascade's largest gain (the other way round it would, by up to 240 dB).
    const std::vector<std::vector<Setting>> settings {
        { { Dsp::idFrequency, 200.0 }, { Dsp::idRippleDb, 0.1 }, { Dsp::idStopDb, 60.0 }, { Dsp::idGain, 12.0 } },
        { { Dsp::idFrequency, 5000.0 }, { Dsp::idBandwidthHz, 300.0 }, { Dsp::idRippleDb, 12.0 }, { Dsp::idStopDb, 3.0 },
          { Dsp::idRolloff, -16.0 }, { Dsp::idGain, -24.0 } },
    };

    forEachDesign (AllPoleDesigns(), [&] (auto tag)
    {
        using Design = typename decltype (tag)::type;
        Design design;

        for (const auto& shape : settings)
        {
            auto all = shape;
            all.insert (all.end(), { { Dsp::idSampleRate, 48000.0 }, { Dsp::idOrder, Design::getParamInfo (2).getRangeEnd() } });
            design.setParams (paramsFor<Design> (all));

            double whole = 0.0, inner = 0.0;

            for (int k = 1; k < 4000; ++k)
            {
                Dsp::complex_t product (1.0, 0.0);

                for (int i = 0; i < design.getNumStages(); ++i)
                {
                    product *= design[i].response (0.5 * k / 4000.0);
                    inner = std::max (inner, std::abs (product));
                }

                whole = std::max (whole, std::abs (product));
            }

            EXPECT_LT (inner, 1000.0 * whole) << Design::getName();
        }
    });
}

TEST (DesignStability, TailsOfHighOrderDesignsEndInExactSilence)
{
    for (const auto& [family, type] : { std::pair { Cat::chebyshevI, Cat::lowPass }, std::pair { Cat::elliptic, Cat::bandPass },
                                        std::pair { Cat::bessel, Cat::highPass }, std::pair { Cat::legendre, Cat::bandStop } })
    {
        auto f = Cat::createAudioDesign (family, type);
        apply (*f, { { Dsp::idSampleRate, 48000.0 }, { Dsp::idFrequency, 300.0 }, { Dsp::idOrder, 12.0 }, { Dsp::idBandwidthHz, 200.0 },
                     { Dsp::idRippleDb, 0.5 } });

        Channels channels (2, makeNoise (4800));

        for (auto& ch : channels)
            ch.resize (48000 * 4, 0.0f);

        process (*f, channels, 480);

        for (size_t i = channels[0].size() - 100; i < channels[0].size(); ++i)
            ASSERT_EQ (channels[0][i], 0.0f) << f->getName() << ", sample " << i;
    }
}

} // namespace
