#pragma once

#include "effects/dsp/Cascade.h"
#include "effects/dsp/ParamInfo.h"

#include <cmath>
#include <string>

/** Designs built from a normalised analogue prototype: the prototype's poles and zeros are
    carried to the wanted low-pass, high-pass, band-pass or band-stop shape in the s-plane, then
    to the z-plane by the bilinear transform with prewarped frequencies, and become a cascade of
    biquads. The families (Butterworth, Chebyshev I and II, Elliptic, Bessel, Legendre) only
    supply their prototypes. */
namespace Dsp
{
/** The highest order of any prototype. */
constexpr int maxAnalogPoles = 50;

/** A normalised analogue prototype (a low pass or low shelf with its cutoff at 1 rad/s): conjugate
    pole/zero pairs first, each kept as its member with the positive imaginary part, then at most
    one real pole with a real zero. A zero the prototype has not got lies at infinity(). The
    normalisation point is DC (analogNormalDC) or infinity (analogNormalInfinity).

    The pairs come in order of rising Q, the sharpest last: a cascade that met its sharpest
    resonances first would carry their peaks, multiplied, through every later stage. */
using AnalogLayout = Layout<maxAnalogPoles>;

constexpr double analogNormalDC = 0.0;
constexpr double analogNormalInfinity = doublePi;

/** The values that shape a prototype; each family reads those it has slots for. */
struct AnalogPrototype
{
    int order = 2;
    double gainDb = 0.0;   // shelves
    double rippleDb = 0.0; // Chebyshev I, Elliptic
    double stopDb = 0.0;   // Chebyshev II
    double rolloff = 0.0;  // Elliptic: the width of the transition band (see Elliptic::transitionOctaves)

    bool operator== (const AnalogPrototype& other) const noexcept
    {
        return order == other.order && gainDb == other.gainDb && rippleDb == other.rippleDb
            && stopDb == other.stopDb && rolloff == other.rolloff;
    }
};

/** The epsilon of a level in dB: sqrt (10^(dB / 10) - 1), the weight that puts the boundary of
    a ripple (or stop) band at that level below the peak in |H|^2 = 1 / (1 + eps^2 F^2). */
inline double epsilonForDb (double db) noexcept
{
    return std::sqrt (std::expm1 (db * doubleLn10 / 10.0));
}

/** An order slot's value as an order from 1 to maxOrder (a non-number gives 2). */
int limitOrder (double value, int maxOrder) noexcept;

/** Limits every shape value to what the prototypes design finitely and stably. */
AnalogPrototype limitPrototype (const AnalogPrototype& prototype, int maxOrder) noexcept;

/** Adds one pole/zero pair of a shelf designed as a boost. A cut is the boost's inverse: its
    poles and zeros trade places, which keeps it stable and minimum-phase. */
inline void addShelfPair (AnalogLayout& layout, complex_t pole, complex_t zero, bool cut) noexcept
{
    if (cut)
        layout.addPoleZeroConjugatePairs (zero, pole);
    else
        layout.addPoleZeroConjugatePairs (pole, zero);
}

inline void addShelfRealPole (AnalogLayout& layout, double pole, double zero, bool cut) noexcept
{
    if (cut)
        layout.add (complex_t (zero, 0.0), complex_t (pole, 0.0));
    else
        layout.add (complex_t (pole, 0.0), complex_t (zero, 0.0));
}

enum class Transform
{
    lowPass,
    highPass,
    bandPass,
    bandStop
};

constexpr bool isBandTransform (Transform t) noexcept
{
    return t == Transform::bandPass || t == Transform::bandStop;
}

/** A design's frequencies on the prewarped analogue scale (w = tan (pi f / fs)), on which the
    bilinear transform puts them exactly where they belong. */
struct PrewarpedFrequencies
{
    double cutoff = 1.0;        // low and high pass
    double centre = 1.0;        // band pass and stop: sqrt (w1 w2) of the band edges w1, w2
    double width = 1.0;         // band pass and stop: w2 - w1
    double digitalCentre = 0.0; // the centre in radians per sample

    /** The band of a band design spans frequency +- bandwidthHz / 2, limited to (0, Nyquist) and
        to at least a thousandth of its centre. */
    static PrewarpedFrequencies make (Transform, double sampleRate, double frequency, double bandwidthHz) noexcept;
};

/** The digital pairs one analogue pair becomes: one for low and high pass, two for band pass and
    stop (one when the analogue pole is real). */
struct TransformedPairs
{
    PoleZeroPair pairs[2];
    int count = 0;
};

TransformedPairs transformPair (Transform, const PrewarpedFrequencies&, const PoleZeroPair& analogPair) noexcept;

/** Where the analogue normalisation point lands, in radians per sample. */
double transformNormal (Transform, const PrewarpedFrequencies&, double analogNormalW) noexcept;

template <int MaxPoles>
void transformLayout (Transform t, const PrewarpedFrequencies& frequencies,
                      const AnalogLayout& analog, Layout<MaxPoles>& digital) noexcept
{
    digital.reset();

    for (int i = 0; i < analog.getNumPairs(); ++i)
    {
        const auto result = transformPair (t, frequencies, analog[i]);

        for (int k = 0; k < result.count; ++k)
        {
            const auto& pair = result.pairs[k];

            if (pair.isSinglePole())
                digital.add (pair.poles.first, pair.zeros.first);
            else
                digital.add (pair.poles, pair.zeros);
        }
    }

    digital.setNormal (transformNormal (t, frequencies, analog.getNormalW()), analog.getNormalGain());
}

/** The extra shape slots of a prototype, after the order (and a shelf's gain). */
enum ShapeSlots : unsigned
{
    shapeNone = 0,
    shapeRipple = 1,
    shapeStop = 2,
    shapeRolloff = 4
};

/** The parameter ids of a design's slots, in slot order. */
struct SlotTable
{
    ParamID ids[maxParameters] {};
    int count = 0;
};

/** Slots of a prototype design: sample rate, frequency, order, then the bandwidth (band designs),
    the gain (shelves) and the shape slots. */
constexpr SlotTable makeSlotTable (bool band, bool shelf, unsigned shape) noexcept
{
    SlotTable t;
    t.ids[t.count++] = idSampleRate;
    t.ids[t.count++] = idFrequency;
    t.ids[t.count++] = idOrder;

    if (band)                          t.ids[t.count++] = idBandwidthHz;
    if (shelf)                         t.ids[t.count++] = idGain;
    if ((shape & shapeRipple) != 0)    t.ids[t.count++] = idRippleDb;
    if ((shape & shapeStop) != 0)      t.ids[t.count++] = idStopDb;
    if ((shape & shapeRolloff) != 0)   t.ids[t.count++] = idRolloff;

    return t;
}

/** The kit's information on a slot of a prototype design. */
ParamInfo getPoleDesignParamInfo (ParamID id, bool centreFrequency, int maxOrder);

/** "Low Pass", "Band Shelf", ... */
const char* getKindName (Kind kind) noexcept;

/**
    A design of one family and shape from its analogue prototype, up to MaxOrder (band designs
    have twice as many poles). A Prototype supplies:

        static constexpr int maxOrder;
        static constexpr bool isShelf;
        static constexpr unsigned shapeSlots;              // ShapeSlots
        static const char* getFamilyName();
        static void design (const AnalogPrototype&, AnalogLayout&) noexcept;

    The prototype is designed again only when its shape values change, so a frequency glide only
    transforms it. Setting parameters never allocates.
*/
template <class Prototype, Transform TransformType, int MaxOrder>
class PoleFilterDesign : public Cascade<isBandTransform (TransformType) ? MaxOrder : (MaxOrder + 1) / 2>
{
public:
    static_assert (MaxOrder >= 1 && MaxOrder <= Prototype::maxOrder, "order beyond what the family offers");
    static_assert (! (Prototype::isShelf && TransformType == Transform::bandStop), "shelves have no band-stop form");

    static constexpr bool isBand = isBandTransform (TransformType);
    static constexpr int maxDigitalPoles = isBand ? 2 * MaxOrder : MaxOrder;
    static constexpr SlotTable slots = makeSlotTable (isBand, Prototype::isShelf, Prototype::shapeSlots);
    static constexpr int NumParams = slots.count;

    static Kind getKind() noexcept
    {
        switch (TransformType)
        {
            case Transform::lowPass:  return Prototype::isShelf ? kindLowShelf : kindLowPass;
            case Transform::highPass: return Prototype::isShelf ? kindHighShelf : kindHighPass;
            case Transform::bandPass: return Prototype::isShelf ? kindBandShelf : kindBandPass;
            case Transform::bandStop:
            default:                  return kindBandStop;
        }
    }

    static std::string getName() { return std::string (Prototype::getFamilyName()) + " " + getKindName (getKind()); }

    static ParamInfo getParamInfo (int index)
    {
        return (index >= 0 && index < NumParams) ? getPoleDesignParamInfo (slots.ids[index], isBand, MaxOrder)
                                                 : ParamInfo();
    }

    void setParams (const Params& p) noexcept
    {
        AnalogPrototype prototype;
        double bandwidthHz = 0.0;

        for (int i = 2; i < NumParams; ++i)
        {
            switch (slots.ids[i])
            {
                case idOrder:       prototype.order = limitOrder (p[i], MaxOrder); break;
                case idBandwidthHz: bandwidthHz = p[i]; break;
                case idGain:        prototype.gainDb = p[i]; break;
                case idRippleDb:    prototype.rippleDb = p[i]; break;
                case idStopDb:      prototype.stopDb = p[i]; break;
                case idRolloff:     prototype.rolloff = p[i]; break;
                default:            break;
            }
        }

        setup (p[0], p[1], bandwidthHz, prototype);
    }

    /** Designs from native values (bandwidthHz is read by band designs only). */
    void setup (double sampleRate, double frequency, double bandwidthHz, const AnalogPrototype& prototype) noexcept
    {
        const auto limited = limitPrototype (prototype, MaxOrder);

        if (! analogReady || ! (limited == designedPrototype))
        {
            Prototype::design (limited, analog);
            designedPrototype = limited;
            analogReady = true;
        }

        Layout<maxDigitalPoles> digital;
        transformLayout (TransformType, PrewarpedFrequencies::make (TransformType, sampleRate, frequency, bandwidthHz),
                         analog, digital);
        this->setLayout (digital);
    }

private:
    AnalogLayout analog;
    AnalogPrototype designedPrototype;
    bool analogReady = false;
};

/** What a family's analogue prototype states about itself; the family adds its name and its
    design function. */
template <int FamilyMaxOrder, bool IsShelf, unsigned ShapeSlots>
struct AnalogPrototypeTraits
{
    static constexpr int maxOrder = FamilyMaxOrder;
    static constexpr bool isShelf = IsShelf;
    static constexpr unsigned shapeSlots = ShapeSlots;
};

/** The four pass and stop designs a family makes from its analogue low pass. */
template <class AnalogLowPass>
struct PassDesigns
{
    template <int MaxOrder = AnalogLowPass::maxOrder> using LowPass = PoleFilterDesign<AnalogLowPass, Transform::lowPass, MaxOrder>;
    template <int MaxOrder = AnalogLowPass::maxOrder> using HighPass = PoleFilterDesign<AnalogLowPass, Transform::highPass, MaxOrder>;
    template <int MaxOrder = AnalogLowPass::maxOrder> using BandPass = PoleFilterDesign<AnalogLowPass, Transform::bandPass, MaxOrder>;
    template <int MaxOrder = AnalogLowPass::maxOrder> using BandStop = PoleFilterDesign<AnalogLowPass, Transform::bandStop, MaxOrder>;
};

/** The pass and stop designs plus the three shelves a family makes from its analogue low shelf. */
template <class AnalogLowPass, class AnalogLowShelf>
struct PassAndShelfDesigns : PassDesigns<AnalogLowPass>
{
    template <int MaxOrder = AnalogLowShelf::maxOrder> using LowShelf = PoleFilterDesign<AnalogLowShelf, Transform::lowPass, MaxOrder>;
    template <int MaxOrder = AnalogLowShelf::maxOrder> using HighShelf = PoleFilterDesign<AnalogLowShelf, Transform::highPass, MaxOrder>;
    template <int MaxOrder = AnalogLowShelf::maxOrder> using BandShelf = PoleFilterDesign<AnalogLowShelf, Transform::bandPass, MaxOrder>;
};

} // namespace Dsp
