#pragma once

#include "effects/dsp/Filter.h"

#include <memory>
#include <vector>

/** The catalogue of the kit's designs as editors and effects offer them: the families, the types
    each family has, and for a family and type the design in its display form (one channel, direct
    form II) and its audio form (two channels, direct form I, parameter changes gliding). */
namespace Dsp::Catalogue
{
enum FamilyId
{
    rbjBiquad = 1,
    butterworth = 2,
    chebyshevI = 3,
    chebyshevII = 4,
    elliptic = 5,
    bessel = 6,
    legendre = 7,
    custom = 8
};

/** Type ids of every family but Custom (whose types are twoPole and onePole). Band Pass 1 and
    All Pass are RBJ's own; the other families' band pass has id bandPass. */
enum TypeId
{
    lowPass = 1,
    highPass = 2,
    bandPass1 = 3,
    bandPass = 4,
    bandStop = 5,
    lowShelf = 6,
    highShelf = 7,
    bandShelf = 8,
    allPass = 9,

    twoPole = 1,
    onePole = 2
};

/** Samples over which an audio design glides to new parameter values. */
constexpr int defaultTransitionSamples = 1024;

struct Entry
{
    int id;
    const char* name;
};

/** "RBJ Biquad", "Butterworth", ... "Custom", in id order. */
std::vector<Entry> getFamilies();

/** The types a family offers, in id order; none for an unknown family. */
std::vector<Entry> getTypes (int familyId);

/** The highest order a family's designs take; 0 for the single-section families. */
int getMaxOrder (int familyId) noexcept;

/** The display form of a family's type, or null for a pair the catalogue does not list. */
std::unique_ptr<Filter> createDisplayDesign (int familyId, int typeId);

/** The audio form of a family's type, or null for a pair the catalogue does not list. */
std::unique_ptr<Filter> createAudioDesign (int familyId, int typeId, int transitionSamples = defaultTransitionSamples);

struct DesignPair
{
    std::unique_ptr<Filter> display, audio;
};

/** Both forms; both null for a pair the catalogue does not list. */
DesignPair createDesignPair (int familyId, int typeId, int transitionSamples = defaultTransitionSamples);

} // namespace Dsp::Catalogue
