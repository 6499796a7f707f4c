// The design catalogue: its families and type lists, the display and audio forms it makes for a
// family and type (and nothing for pairs it does not list), the slots each kind has with their
// ranges and defaults, parameter copying between families, and sines measured through both forms
// of every listed design matching the design's own response.

#include "DesignProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace dsp_probe;
namespace Cat = Dsp::Catalogue;

// Copies each entry into standard types that the test framework can compare and print. Holding the
// name as std::string makes the comparison one of text, in list order.
std::vector<std::pair<int, std::string>> asPairs (const std::vector<Cat::Entry>& entries)
{
    std::vector<std::pair<int, std::string>> result;

    for (const auto& e : entries)
        result.emplace_back (e.id, e.name);

    return result;
}

TEST (DesignCatalogue, ListsTheFamiliesAndTheTypesOfEach)
{
    using List = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ (asPairs (Cat::getFamilies()),
               (List { { 1, "RBJ Biquad" }, { 2, "Butterworth" }, { 3, "Chebyshev I" }, { 4, "Chebyshev II" },
                       { 5, "Elliptic" }, { 6, "Bessel" }, { 7, "Legendre" }, { 8, "Custom" } }));

    const List rbj { { 1, "Low Pass" }, { 2, "High Pass" }, { 3, "Band Pass 1" }, { 4, "Band Pass 2" }, { 5, "Band Stop" },
                     { 6, "Low Shelf" }, { 7, "High Shelf" }, { 8, "Band Shelf" }, { 9, "All Pass" } };
    // Band Pass keeps number 4 and 3 is left out, so the numbers from 4 to 8 mean the same kind of
    // filter here as in the biquad list.
    const List withShelves { { 1, "Low Pass" }, { 2, "High Pass" }, { 4, "Band Pass" }, { 5, "Band Stop" },
                             { 6, "Low Shelf" }, { 7, "High Shelf" }, { 8, "Band Shelf" } };
    const List passOnly { { 1, "Low Pass" }, { 2, "High Pass" }, { 4, "Band Pass" }, { 5, "Band Stop" } };

    EXPECT_EQ (asPairs (Cat::getTypes (1)), rbj);

    for (int family : { 2, 3, 4 })
        EXPECT_EQ (asPairs (Cat::getTypes (family)), withShelves) << family;

    for (int family : { 5, 6, 7 })
        EXPECT_EQ (asPairs (Cat::getTypes (family)), passOnly) << family;

    // The custom family reuses 1 and 2 for its own sections, so a type number has a meaning only
    // together with its family.
    EXPECT_EQ (asPairs (Cat::getTypes (8)), (List { { 1, "Two-Pole" }, { 2, "One-Pole" } }));

    // Zero, one past the last family and a negative number all give an empty list, so a caller can
    // loop over the result without checking the family first.
    for (int family : { 0, 9, -1 })
        EXPECT_TRUE (Cat::getTypes (family).empty()) << family;

    EXPECT_EQ (Cat::getMaxOrder (Cat::butterworth), 50);
    EXPECT_EQ (Cat::getMaxOrder (Cat::elliptic), 50);
    EXPECT_EQ (Cat::getMaxOrder (Cat::bessel), 25);
    EXPECT_EQ (Cat::getMaxOrder (Cat::legendre), 25);
    // The biquads have no order to choose, which is reported as 0.
    EXPECT_EQ (Cat::getMaxOrder (Cat::rbjBiquad), 0);
}

TEST (DesignCatalogue, MakesBothFormsOfEveryListedTypeAndNothingElse)
{
    for (const auto& family : Cat::getFamilies())
    {
        for (const auto& type : Cat::getTypes (family.id))
        {
            auto pair = Cat::createDesignPair (family.id, type.id);
            // A null form ends the test here, because the checks below dereference both pointers.
            ASSERT_NE (pair.display, nullptr) << family.name << " " << type.name;
            ASSERT_NE (pair.audio, nullptr) << family.name << " " << type.name;

            EXPECT_EQ (pair.display->getNumChannels(), 1);
            EXPECT_EQ (pair.audio->getNumChannels(), 2);
            EXPECT_EQ (pair.display->getName(), pair.audio->getName());
            EXPECT_EQ (pair.display->getKind(), pair.audio->getKind());
            // Equal slot counts matter because values are handed from the display form to the
            // audio form as one whole set, slot by slot.
            EXPECT_EQ (pair.display->getNumParams(), pair.audio->getNumParams());

            // The name starts with the family's ("RBJ" for the biquads).
            const std::string prefix = family.id == Cat::rbjBiquad ? "RBJ " : std::string (family.name) + " ";
            // Searching backwards from position 0 can match only at the very start, so the result
            // is 0 for a name with the prefix and npos for one without it.
            EXPECT_EQ (pair.audio->getName().rfind (prefix, 0), 0u) << pair.audio->getName();

            // A design that nobody has set yet must already hold the default of each of its slots.
            for (int i = 0; i < pair.audio->getNumParams(); ++i)
                EXPECT_DOUBLE_EQ (pair.audio->getParam (i), pair.audio->getParamInfo (i).getDefaultValue()) << pair.audio->getName();
        }
    }

    // The pairs cover the numbers on either side of the biquad list, the gap at 3, All Pass
    // outside the biquads, shelves in families without them, a third custom type, and families 0
    // and 9.
    const std::vector<std::pair<int, int>> unlisted { { 1, 0 }, { 1, 10 }, { 2, 3 }, { 2, 9 }, { 5, 6 }, { 6, 8 },
                                                      { 7, 3 }, { 8, 3 }, { 0, 1 }, { 9, 1 } };

    for (const auto& [family, type] : unlisted)
    {
        auto pair = Cat::createDesignPair (family, type);
        EXPECT_EQ (pair.display, nullptr) << family << ", " << type;
        EXPECT_EQ (pair.audio, nullptr) << family << ", " << type;
    }
}

// One expected slot layout. Entry i of labels and entry i of ids describe the same slot i, so the
// two lists must have equal length.
struct SlotCase
{
    int family, type;
    std::string name;
    Dsp::Kind kind;
    std::vector<std::string> labels;
    std::vector<int> ids;
};

TEST (DesignCatalogue, EachKindHasTheSlotsOfItsFamily)
{
    const std::vector<SlotCase> cases {
        { 2, 1, "Butterworth Low Pass", Dsp::kindLowPass, { "Fs", "Fc", "Order" }, { 0, 1, 7 } },
        { 2, 4, "Butterworth Band Pass", Dsp::kindBandPass, { "Fs", "Fc", "Order", "BW" }, { 0, 1, 7, 4 } },
        { 2, 6, "Butterworth Low Shelf", Dsp::kindLowShelf, { "Fs", "Fc", "Order", "Gain" }, { 0, 1, 7, 5 } },
        { 2, 8, "Butterworth Band Shelf", Dsp::kindBandShelf, { "Fs", "Fc", "Order", "BW", "Gain" }, { 0, 1, 7, 4, 5 } },
        { 3, 2, "Chebyshev I High Pass", Dsp::kindHighPass, { "Fs", "Fc", "Order", "Ripple" }, { 0, 1, 7, 8 } },
        { 3, 8, "Chebyshev I Band Shelf", Dsp::kindBandShelf, { "Fs", "Fc", "Order", "BW", "Gain", "Ripple" }, { 0, 1, 7, 4, 5, 8 } },
        { 4, 5, "Chebyshev II Band Stop", Dsp::kindBandStop, { "Fs", "Fc", "Order", "BW", "Stop" }, { 0, 1, 7, 4, 9 } },
        { 4, 7, "Chebyshev II High Shelf", Dsp::kindHighShelf, { "Fs", "Fc", "Order", "Gain", "Stop" }, { 0, 1, 7, 5, 9 } },
        { 5, 1, "Elliptic Low Pass", Dsp::kindLowPass, { "Fs", "Fc", "Order", "Ripple", "W" }, { 0, 1, 7, 8, 10 } },
        { 5, 4, "Elliptic Band Pass", Dsp::kindBandPass, { "Fs", "Fc", "Order", "BW", "Ripple", "W" }, { 0, 1, 7, 4, 8, 10 } },
        { 6, 5, "Bessel Band Stop", Dsp::kindBandStop, { "Fs", "Fc", "Order", "BW" }, { 0, 1, 7, 4 } },
        { 7, 2, "Legendre High Pass", Dsp::kindHighPass, { "Fs", "Fc", "Order" }, { 0, 1, 7 } },
        { 8, 1, "Custom Two-Pole", Dsp::kindOther, { "Fs", "Pd", "Pa", "Zd", "Za" }, { 0, 11, 12, 13, 14 } },
        { 8, 2, "Custom One-Pole", Dsp::kindOther, { "Fs", "A1", "B1" }, { 0, 15, 16 } },
    };

    for (const auto& c : cases)
    {
        auto f = Cat::createAudioDesign (c.family, c.type);
        EXPECT_EQ (f->getName(), c.name);
        EXPECT_EQ (f->getKind(), c.kind) << c.name;
        // Stops on a wrong count, since the loop below would otherwise index past the end of the
        // expected lists.
        ASSERT_EQ (f->getNumParams(), (int) c.labels.size()) << c.name;

        for (int i = 0; i < f->getNumParams(); ++i)
        {
            EXPECT_EQ (std::string (f->getParamInfo (i).getLabel()), c.labels[(size_t) i]) << c.name << " slot " << i;
            EXPECT_EQ ((int) f->getParamInfo (i).getId(), c.ids[(size_t) i]) << c.name << " slot " << i;
        }

        // Asking for the slot one past the last must return a description with an empty label, so
        // an editor with spare controls can query them.
        EXPECT_EQ (std::string (f->getParamInfo (f->getNumParams()).getLabel()), "") << c.name;
    }

    // Ranges as the editors show them; the order's range is the family's.
    auto chebyshevIIBandStop = Cat::createAudioDesign (4, 5);
    // findParamId turns an id into this design's slot index, here 4. toNativeValue then maps a
    // control position from 0 to 1 onto the slot's range, so 0 and 1 give its limits.
    const auto stop = chebyshevIIBandStop->getParamInfo (chebyshevIIBandStop->findParamId (Dsp::idStopDb));
    EXPECT_DOUBLE_EQ (stop.toNativeValue (0.0), 3.0);
    EXPECT_DOUBLE_EQ (stop.toNativeValue (1.0), 60.0);
    const auto width = chebyshevIIBandStop->getParamInfo (chebyshevIIBandStop->findParamId (Dsp::idBandwidthHz));
    EXPECT_DOUBLE_EQ (width.toNativeValue (0.0), 10.0);
    EXPECT_DOUBLE_EQ (width.toNativeValue (1.0), 22040.0);
    // Slot 1 carries the same id in band and in low pass designs but is named after its role: a
    // centre here, a cutoff in the low passes below.
    EXPECT_EQ (std::string (chebyshevIIBandStop->getParamInfo (1).getName()), "Center Frequency");

    for (const auto& [family, maxOrder] : { std::pair { 2, 50 }, std::pair { 3, 50 }, std::pair { 4, 50 }, std::pair { 5, 50 },
                                            std::pair { 6, 25 }, std::pair { 7, 25 } })
    {
        // The design is a temporary that is gone after this statement, so the description is kept
        // as a copy. Slot 2 is the order in each of these six families.
        const auto order = Cat::createDisplayDesign (family, 1)->getParamInfo (2);
        EXPECT_EQ (order.getId(), Dsp::idOrder);
        EXPECT_DOUBLE_EQ (order.toNativeValue (0.0), 1.0);
        EXPECT_DOUBLE_EQ (order.toNativeValue (1.0), (double) maxOrder);
        EXPECT_DOUBLE_EQ (order.getDefaultValue(), 2.0);
        EXPECT_EQ (std::string (Cat::createDisplayDesign (family, 1)->getParamInfo (1).getName()), "Cutoff Frequency");
    }
}

TEST (DesignCatalogue, ParameterValuesCarryOverBetweenFamilies)
{
    auto rbj = Cat::createAudioDesign (Cat::rbjBiquad, Cat::lowPass);
    apply (*rbj, { { Dsp::idSampleRate, 48000.0 }, { Dsp::idFrequency, 3000.0 }, { Dsp::idQ, 2.0 } });

    auto bandStop = Cat::createDisplayDesign (Cat::chebyshevII, Cat::bandStop);
    // Values move by id, not by slot. Sample rate and frequency exist in both designs and are
    // taken over; Q has no slot in the band stop, whose order, bandwidth and stop level have no
    // source and read 2, 1720 and 48.
    bandStop->copyParamsFrom (rbj.get());
    EXPECT_DOUBLE_EQ (bandStop->getParam (0), 48000.0);
    EXPECT_DOUBLE_EQ (bandStop->getParam (1), 3000.0);
    EXPECT_DOUBLE_EQ (bandStop->getParam (2), 2.0);
    EXPECT_DOUBLE_EQ (bandStop->getParam (3), 1720.0);
    EXPECT_DOUBLE_EQ (bandStop->getParam (4), 48.0);

    // The audio form takes the display form's values and then has its response.
    auto audio = Cat::createAudioDesign (Cat::chebyshevII, Cat::bandStop);
    // The whole set is assigned by slot index, which works because both forms of a pair have the
    // same slots in the same order.
    audio->setParams (bandStop->getParams());
    // Compared without tolerance: equal parameters must lead to identical coefficients in both
    // forms. The argument is a fraction of the sample rate, 3000 / 48000 = 0.0625.
    EXPECT_EQ (audio->response (3000.0 / 48000.0), bandStop->response (3000.0 / 48000.0));
    // The centre frequency lies inside the stop band, whose attenuation is set to 48 dB, which
    // leaves a margin of 8 dB.
    EXPECT_LT (levelDb (*audio, 3000.0, 48000.0), -40.0);

    // Order, ripple and gain carry over within and across families.
    auto shelf = Cat::createDisplayDesign (Cat::chebyshevI, Cat::highShelf);
    apply (*shelf, { { Dsp::idOrder, 7.0 }, { Dsp::idGain, 9.0 }, { Dsp::idRippleDb, 0.5 } });
    auto elliptic = Cat::createDisplayDesign (Cat::elliptic, Cat::highPass);
    // The elliptic high pass has no gain slot, so the 9 dB is dropped while order and ripple
    // arrive; the Butterworth shelf below takes the gain and drops the ripple.
    elliptic->copyParamsFrom (shelf.get());
    EXPECT_DOUBLE_EQ (elliptic->getParam (elliptic->findParamId (Dsp::idOrder)), 7.0);
    EXPECT_DOUBLE_EQ (elliptic->getParam (elliptic->findParamId (Dsp::idRippleDb)), 0.5);
    auto butterworthShelf = Cat::createDisplayDesign (Cat::butterworth, Cat::bandShelf);
    butterworthShelf->copyParamsFrom (shelf.get());
    EXPECT_DOUBLE_EQ (butterworthShelf->getParam (butterworthShelf->findParamId (Dsp::idGain)), 9.0);

    // An order beyond the family's range is limited to it.
    auto high = Cat::createDisplayDesign (Cat::butterworth, Cat::lowPass);
    // 40 is within Butterworth's limit of 50 but above Bessel's 25, so the copy has to limit the
    // value to the receiving slot's range.
    high->setParamById (Dsp::idOrder, 40.0);
    auto bessel = Cat::createDisplayDesign (Cat::bessel, Cat::lowPass);
    bessel->copyParamsFrom (high.get());
    EXPECT_DOUBLE_EQ (bessel->getParam (2), 25.0);
}

TEST (DesignCatalogue, SinesThroughBothFormsOfEveryDesignMatchItsResponse)
{
    constexpr double rate = 48000.0;

    for (const auto& family : Cat::getFamilies())
    {
        for (const auto& type : Cat::getTypes (family.id))
        {
            auto pair = Cat::createDesignPair (family.id, type.id);

            // Both forms are run because they process different channel counts, one and two,
            // although they share the same design.
            for (auto* f : { pair.display.get(), pair.audio.get() })
            {
                // One list serves all families, though each design has slots for just some of
                // these ids. The odd order adds a real pole to the prototype's conjugate pair, so
                // first-order sections are exercised too.
                apply (*f, { { Dsp::idSampleRate, rate }, { Dsp::idFrequency, 2000.0 }, { Dsp::idOrder, 3.0 },
                             { Dsp::idBandwidthHz, 1500.0 }, { Dsp::idGain, 9.0 }, { Dsp::idRippleDb, 1.0 },
                             { Dsp::idStopDb, 40.0 }, { Dsp::idPoleRho, 0.9 }, { Dsp::idZeroRho, 0.5 } });

                // With a centre of 2000 Hz and a bandwidth of 1500 Hz the band runs from 1250 to
                // 2750 Hz, so these lie below it, twice inside it and above it.
                for (double hz : { 300.0, 1800.0, 2600.0, 9000.0 })
                {
                    const auto expected = f->response (hz / rate);
                    const auto measured = measureGain (*f, hz, rate);
                    // The difference is taken before the magnitude, so a phase error counts as
                    // well as a level error. The tolerance is absolute up to unity gain, where a
                    // relative one would be too strict in a deep stop band, and relative above it:
                    // a 9 dB gain of about 2.82 allows 0.0028.
                    EXPECT_NEAR (std::abs (measured - expected), 0.0, 1.0e-3 * std::max (1.0, std::abs (expected)))
                        << f->getName() << " (" << f->getNumChannels() << " channel(s)) at " << hz << " Hz: "
                        << std::abs (measured) << " measured, " << std::abs (expected) << " expected";
                }
            }
        }
    }
}

TEST (DesignCatalogue, CustomSectionsPeakAtUnityWhereverTheirPolesLie)
{
    // A radius of 1.0 asks for poles on the unit circle, where the filter would ring for ever; the
    // design has to pull them inside, as the last check of the loop demands.
    for (double rho : { 0.1, 0.5, 0.9, 0.999, 1.0 })
    {
        // Angles 0 and pi put the poles on the real axis, where the peak lies at or near DC or
        // Nyquist; the others give complex pairs with a peak in between.
        for (double theta : { 0.0, 0.3, 1.5, 3.0, Dsp::doublePi })
        {
            auto twoPole = Cat::createDisplayDesign (Cat::custom, Cat::twoPole);
            apply (*twoPole, { { Dsp::idPoleRho, rho }, { Dsp::idPoleTheta, theta }, { Dsp::idZeroRho, 0.3 }, { Dsp::idZeroTheta, 2.0 } });

            // Frequencies as fractions of the sample rate; the peak may be as narrow as 1e-5.
            const double peakDb = std::max ({ extremeLevelDb (*twoPole, 1.0e-7, 0.5, true, 1.0),
                                              levelDb (*twoPole, 0.0, 1.0), levelDb (*twoPole, 0.5, 1.0) });
            // DC lies below the search's start at 1e-7, so it is evaluated on its own, as is
            // Nyquist. The largest of the three levels must be 0 dB, which means the section's
            // gain follows its poles and zeros.
            EXPECT_NEAR (peakDb, 0.0, 1.0e-6) << "pole " << rho << " at " << theta;

            for (const auto& pz : twoPole->getPoleZeros())
                EXPECT_LT (std::abs (pz.poles.first), 1.0);
        }
    }

    auto onePole = Cat::createDisplayDesign (Cat::custom, Cat::onePole);
    // Before scaling, a pole at 0.95 and a zero at -1 give 2 / 0.05 = 40 at DC, so unity there
    // shows the gain being normalised. The zero sits on Nyquist and cancels it entirely.
    apply (*onePole, { { Dsp::idPoleReal, 0.95 }, { Dsp::idZeroReal, -1.0 } });
    EXPECT_NEAR (std::abs (onePole->response (0.0)), 1.0, 1.0e-12);   // a low pass peaking at DC
    EXPECT_NEAR (std::abs (onePole->response (0.5)), 0.0, 1.0e-12);
    // Setting the same object again must recompute its gain: at Nyquist the raw value is now 2 /
    // 0.5 = 4, and the peak has moved there from DC.
    apply (*onePole, { { Dsp::idPoleReal, -0.5 }, { Dsp::idZeroReal, 1.0 } });
    EXPECT_NEAR (std::abs (onePole->response (0.5)), 1.0, 1.0e-12);   // a high pass peaking at Nyquist
}

} // namespace
