#include "effects/EffectTable.h"

#include "effects/AutoFilterProcessor.h"
#include "effects/BitCrusherProcessor.h"
#include "effects/ChorusProcessor.h"
#include "effects/CompressorProcessor.h"
#include "effects/ConvolutionProcessor.h"
#include "effects/DynFilterProcessor.h"
#include "effects/EnvFollowerProcessor.h"
#include "effects/FFTProcessor.h"
#include "effects/FlangerProcessor.h"
#include "effects/GainProcessor.h"
#include "effects/GlitchProcessor.h"
#include "effects/LimiterProcessor.h"
#include "effects/MBandCompressorProcessor.h"
#include "effects/MultiBandEQProcessor.h"
#include "effects/OverdriveProcessor.h"
#include "effects/ReverbProcessor.h"
#include "effects/RingModProcessor.h"
#include "effects/SkewboxProcessor.h"
#include "effects/Vocoder.h"

#include <algorithm>
#include <iterator>

namespace
{
template <typename Effect>
std::unique_ptr<InternalPlugin> make() { return std::make_unique<Effect>(); }

const EffectTableEntry table[] = {
    { 1,  "Envelope Follower",    make<EnvFollowerProcessor> },
    { 2,  "AutoFilter",           make<AutoFilterProcessor> },
    { 3,  "Multiband Compressor", make<MBandCompressorProcessor> },
    { 5,  "MultiBand EQ",         make<MultiBandEQProcessor> },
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
    { 32, "RingMod",              make<RingModProcessor> },
    { 33, "Impulse Tester",       make<ConvolutionProcessor> },
    { 37, "Compressor",           make<CompressorProcessor> },
    { 40, "Gain",                 make<GainProcessor> },
};
} // namespace

const EffectTableEntry* EffectTable::begin() noexcept  { return std::begin (table); }
const EffectTableEntry* EffectTable::end() noexcept    { return std::end (table); }

const EffectTableEntry* EffectTable::find (int typeId) noexcept
{
    const auto found = std::find_if (begin(), end(), [typeId] (const EffectTableEntry& e) { return e.typeId == typeId; });
    return found != end() ? found : nullptr;
}
