/*
 * Lists the built-in effects in one constant array and looks them up by type id. Each row pairs an
 * id and a name with a plain function that makes the processor, so a caller can create an effect
 * without including its header. Rows that belong only inside other effects are listed too, and it
 * is up to the caller to check embeddedOnly.
 */
#include "effects/EffectTable.h"

#include "effects/AutoFilterProcessor.h"
#include "effects/BitCrusherProcessor.h"
#include "effects/ChorusProcessor.h"
#include "effects/CompressorProcessor.h"
#include "effects/ConvolutionProcessor.h"
#include "effects/DelayProcessor.h"
#include "effects/DynFilterProcessor.h"
#include "effects/EmbertineProcessor.h"
#include "effects/EnvFollowerProcessor.h"
#include "effects/FFTProcessor.h"
#include "effects/FlangerProcessor.h"
#include "effects/GainProcessor.h"
#include "effects/GaterProcessor.h"
#include "effects/GlitchProcessor.h"
#include "effects/GraphicEQProcessor.h"
#include "effects/LimiterProcessor.h"
#include "effects/MBandCompressorProcessor.h"
#include "effects/MultiBandEQProcessor.h"
#include "effects/OverdriveProcessor.h"
#include "effects/ParametricEQProcessor.h"
#include "effects/ReverbProcessor.h"
#include "effects/RingModProcessor.h"
#include "effects/SkewboxProcessor.h"
#include "effects/StutterProcessor.h"
#include "effects/TremoloProcessor.h"
#include "effects/VaultsongProcessor.h"
#include "effects/VibratoProcessor.h"
#include "effects/Vocoder.h"

#include <algorithm>
#include <iterator>

namespace
{
// Each instance has the same signature whatever the effect, so its address fits the table's
// function pointer. The new object is handed over as a pointer to its base class.
template <typename Effect>
std::unique_ptr<InternalPlugin> make() { return std::make_unique<Effect>(); }

// Ids have gaps, such as 7, 9 and 13, and are stored in saved states, so a row must keep its id
// even when others are added or removed. A row without a fourth value has embeddedOnly false; only
// id 33 sets it.
const EffectTableEntry table[] = {
    { 1,  "Envelope Follower",    make<EnvFollowerProcessor> },
    { 2,  "AutoFilter",           make<AutoFilterProcessor> },
    { 3,  "Multiband Compressor", make<MBandCompressorProcessor> },
    { 4,  "Delay",                make<DelayProcessor> },
    { 5,  "MultiBand EQ",         make<MultiBandEQProcessor> },
    { 6,  "Parametric EQ",        make<ParametricEQProcessor> },
    { 8,  "Flanger",              make<FlangerProcessor> },
    { 10, "Reverb",               make<ReverbProcessor> },
    { 11, "Glitch Machine",       make<GlitchProcessor> },
    { 12, "FFT Processor",        make<FFTProcessor> },
    { 14, "Dynamic Filter",       make<DynFilterProcessor> },
    { 15, "Chorus",               make<ChorusProcessor> },
    { 16, "Limiter",              make<LimiterProcessor> },
    { 17, "BitCrusher",           make<BitCrusherProcessor> },
    { 18, "Overdrive 5",          make<OverdriveProcessor> },
    { 20, "Skewbox",              make<SkewboxProcessor> },
    { 28, "Vocoder",              make<Vocoder> },
    { 29, "Chance Gate",          make<GaterProcessor> },
    { 32, "RingMod",              make<RingModProcessor> },
    { 33, "Impulse Tester",       make<ConvolutionProcessor>, true },
    { 34, "Tremolo",              make<TremoloProcessor> },
    { 35, "Vibrato",              make<VibratoProcessor> },
    { 36, "Vaultsong",            make<VaultsongProcessor> },
    { 37, "Compressor",           make<CompressorProcessor> },
    { 38, "Embertine",            make<EmbertineProcessor> },
    { 39, "Graphic Equalizer",    make<GraphicEQProcessor> },
    { 40, "Gain",                 make<GainProcessor> },
    { 49, "Stutter",              make<StutterProcessor> },
};
} // namespace

// Both point into the static array, so entries stay valid for the whole run and nobody has to free
// them.
const EffectTableEntry* EffectTable::begin() noexcept  { return std::begin (table); }
const EffectTableEntry* EffectTable::end() noexcept    { return std::end (table); }

// A linear search that does not depend on the row order; if an id stood twice, the first row would
// win. For example, 14 gives the "Dynamic Filter" row, while 7 matches nothing.
const EffectTableEntry* EffectTable::find (int typeId) noexcept
{
    const auto found = std::find_if (begin(), end(), [typeId] (const EffectTableEntry& e) { return e.typeId == typeId; });
    // The end pointer lies past the last row and must not be read, so it is turned into null.
    return found != end() ? found : nullptr;
}
