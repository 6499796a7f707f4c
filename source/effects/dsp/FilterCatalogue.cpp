/*
 * Maps a family id and a type id to functions that build the matching filter. One static table
 * holds a row for each pair, with its name and two factory pointers; the type lists and both forms
 * of a design are looked up there, so an added row reaches all of them. Family names and highest
 * orders stand outside the table, so a new family needs its own entry in those as well. Each
 * successful create call gives the caller a new filter to own.
 */
#include "effects/dsp/FilterCatalogue.h"

#include "effects/dsp/Bessel.h"
#include "effects/dsp/Butterworth.h"
#include "effects/dsp/ChebyshevI.h"
#include "effects/dsp/ChebyshevII.h"
#include "effects/dsp/Custom.h"
#include "effects/dsp/Elliptic.h"
#include "effects/dsp/FilterDesign.h"
#include "effects/dsp/Legendre.h"
#include "effects/dsp/RBJ.h"

#include <array>

namespace Dsp::Catalogue
{
namespace
{
    using DisplayFactory = std::unique_ptr<Filter> (*)();
    using AudioFactory = std::unique_ptr<Filter> (*) (int transitionSamples);

    template <class Design>
    std::unique_ptr<Filter> makeDisplay()
    {
        return std::make_unique<FilterDesign<Design, 1, DirectFormII>>();
    }

    template <class Design>
    std::unique_ptr<Filter> makeAudio (int transitionSamples)
    {
        // The constructor raises a negative length to 0, and with 0 every parameter change takes
        // effect at once instead of gliding.
        return std::make_unique<SmoothedFilterDesign<Design, 2, DirectFormI>> (transitionSamples);
    }

    // The names are string literals, so rows and the entries made from them can copy the pointer
    // without owning anything.
    struct Row
    {
        int family, type;
        const char* name;
        DisplayFactory display;
        AudioFactory audio;
    };

    // Taking both addresses instantiates both filter classes for Design, so a design that fits
    // only one of the forms fails to compile.
    template <class Design>
    constexpr Row row (int family, int type, const char* name)
    {
        return { family, type, name, &makeDisplay<Design>, &makeAudio<Design> };
    }

    /** The pass types every pole-placing family has, up to the family's highest order. */
    template <class Prototype>
    std::array<Row, 4> passRows (int family)
    {
        constexpr int n = Prototype::maxOrder;
        // Transform::lowPass selects the transform the design is built with, while the bare
        // lowPass is the type id stored in the row.
        return { row<PoleFilterDesign<Prototype, Transform::lowPass, n>> (family, lowPass, "Low Pass"),
                 row<PoleFilterDesign<Prototype, Transform::highPass, n>> (family, highPass, "High Pass"),
                 row<PoleFilterDesign<Prototype, Transform::bandPass, n>> (family, bandPass, "Band Pass"),
                 row<PoleFilterDesign<Prototype, Transform::bandStop, n>> (family, bandStop, "Band Stop") };
    }

    // Shelves come from the pass transforms applied to a shelf prototype: lowPass gives the low
    // shelf, highPass the high shelf and bandPass the band shelf.
    template <class ShelfPrototype>
    std::array<Row, 3> shelfRows (int family)
    {
        constexpr int n = ShelfPrototype::maxOrder;
        return { row<PoleFilterDesign<ShelfPrototype, Transform::lowPass, n>> (family, lowShelf, "Low Shelf"),
                 row<PoleFilterDesign<ShelfPrototype, Transform::highPass, n>> (family, highShelf, "High Shelf"),
                 row<PoleFilterDesign<ShelfPrototype, Transform::bandPass, n>> (family, bandShelf, "Band Shelf") };
    }

    // Arrays of different lengths are different types, hence the pack of sizes. The fold appends
    // the parts from left to right, so the table keeps the order of the arguments.
    template <size_t... Sizes>
    std::vector<Row> joined (const std::array<Row, Sizes>&... parts)
    {
        std::vector<Row> result;
        (result.insert (result.end(), parts.begin(), parts.end()), ...);
        return result;
    }

    const std::vector<Row>& rows()
    {
        // Built on the first call, and only once even if several threads arrive together. The
        // table is const from then on, so the pointers find returns stay valid. Within a family
        // the rows must stand in ascending type id, because getTypes reports them in table order
        // without sorting.
        static const std::vector<Row> table = joined (
            std::array<Row, 9> {
                row<RBJ::Design::LowPass> (rbjBiquad, lowPass, "Low Pass"),
                row<RBJ::Design::HighPass> (rbjBiquad, highPass, "High Pass"),
                row<RBJ::Design::BandPass1> (rbjBiquad, bandPass1, "Band Pass 1"),
                row<RBJ::Design::BandPass2> (rbjBiquad, bandPass, "Band Pass 2"),
                row<RBJ::Design::BandStop> (rbjBiquad, bandStop, "Band Stop"),
                row<RBJ::Design::LowShelf> (rbjBiquad, lowShelf, "Low Shelf"),
                row<RBJ::Design::HighShelf> (rbjBiquad, highShelf, "High Shelf"),
                row<RBJ::Design::BandShelf> (rbjBiquad, bandShelf, "Band Shelf"),
                row<RBJ::Design::AllPass> (rbjBiquad, allPass, "All Pass") },
            passRows<Butterworth::AnalogLowPass> (butterworth), shelfRows<Butterworth::AnalogLowShelf> (butterworth),
            passRows<ChebyshevI::AnalogLowPass> (chebyshevI), shelfRows<ChebyshevI::AnalogLowShelf> (chebyshevI),
            passRows<ChebyshevII::AnalogLowPass> (chebyshevII), shelfRows<ChebyshevII::AnalogLowShelf> (chebyshevII),
            passRows<Elliptic::AnalogLowPass> (elliptic),
            passRows<Bessel::AnalogLowPass> (bessel),
            passRows<Legendre::AnalogLowPass> (legendre),
            std::array<Row, 2> {
                row<Custom::Design::TwoPole> (custom, twoPole, "Two-Pole"),
                row<Custom::Design::OnePole> (custom, onePole, "One-Pole") });

        return table;
    }

    // Both ids have to match, as type ids repeat across families: type 1 is Low Pass under
    // butterworth but Two-Pole under custom.
    const Row* find (int familyId, int typeId)
    {
        for (const auto& r : rows())
            if (r.family == familyId && r.type == typeId)
                return &r;

        return nullptr;
    }
}

std::vector<Entry> getFamilies()
{
    return { { rbjBiquad, "RBJ Biquad" }, { butterworth, "Butterworth" }, { chebyshevI, "Chebyshev I" },
             { chebyshevII, "Chebyshev II" }, { elliptic, "Elliptic" }, { bessel, "Bessel" },
             { legendre, "Legendre" }, { custom, "Custom" } };
}

std::vector<Entry> getTypes (int familyId)
{
    std::vector<Entry> result;

    for (const auto& r : rows())
        if (r.family == familyId)
            result.push_back ({ r.type, r.name });

    return result;
}

int getMaxOrder (int familyId) noexcept
{
    switch (familyId)
    {
        case butterworth: return Butterworth::maxOrder;
        case chebyshevI:  return ChebyshevI::maxOrder;
        case chebyshevII: return ChebyshevII::maxOrder;
        case elliptic:    return Elliptic::maxOrder;
        case bessel:      return Bessel::maxOrder;
        case legendre:    return Legendre::maxOrder;
        // rbjBiquad and custom end here together with unknown ids, so 0 does not tell whether a
        // family exists.
        default:          return 0;
    }
}

std::unique_ptr<Filter> createDisplayDesign (int familyId, int typeId)
{
    const auto* r = find (familyId, typeId);
    return r != nullptr ? r->display() : nullptr;
}

std::unique_ptr<Filter> createAudioDesign (int familyId, int typeId, int transitionSamples)
{
    const auto* r = find (familyId, typeId);
    return r != nullptr ? r->audio (transitionSamples) : nullptr;
}

DesignPair createDesignPair (int familyId, int typeId, int transitionSamples)
{
    // The two forms are separate objects, each with its own parameters: a value set on one does
    // not reach the other.
    return { createDisplayDesign (familyId, typeId), createAudioDesign (familyId, typeId, transitionSamples) };
}

} // namespace Dsp::Catalogue
