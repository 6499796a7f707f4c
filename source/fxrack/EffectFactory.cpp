// The one table from effect type ids to built-in effect classes. An effect whose processor is not
// part of the build yet is left out, so its id yields nothing until its class arrives. (Build
// tools do not notice a header that newly exists: when an effect arrives, this file changes too.)
// Built so far: 2, 3, 5, 12, 37.

#include "fxrack/EffectFactory.h"

#include "core/InternalPlugin.h"

#define FERVOR_EFFECT_HEADER(file) __has_include (file)

#if FERVOR_EFFECT_HEADER("effects/EnvFollowerProcessor.h")
 #include "effects/EnvFollowerProcessor.h"
 #define FERVOR_HAS_ENVFOLLOWER 1
#endif
#if FERVOR_EFFECT_HEADER("effects/AutoFilterProcessor.h")
 #include "effects/AutoFilterProcessor.h"
 #define FERVOR_HAS_AUTOFILTER 1
#endif
#if FERVOR_EFFECT_HEADER("effects/MBandCompressorProcessor.h")
 #include "effects/MBandCompressorProcessor.h"
 #define FERVOR_HAS_MBANDCOMPRESSOR 1
#endif
#if FERVOR_EFFECT_HEADER("effects/DelayProcessor.h")
 #include "effects/DelayProcessor.h"
 #define FERVOR_HAS_DELAY 1
#endif
#if FERVOR_EFFECT_HEADER("effects/MultiBandEQProcessor.h")
 #include "effects/MultiBandEQProcessor.h"
 #define FERVOR_HAS_MULTIBANDEQ 1
#endif
#if FERVOR_EFFECT_HEADER("effects/ParametricEQProcessor.h")
 #include "effects/ParametricEQProcessor.h"
 #define FERVOR_HAS_PARAMETRICEQ 1
#endif
#if FERVOR_EFFECT_HEADER("effects/FlangerProcessor.h")
 #include "effects/FlangerProcessor.h"
 #define FERVOR_HAS_FLANGER 1
#endif
#if FERVOR_EFFECT_HEADER("effects/ReverbProcessor.h")
 #include "effects/ReverbProcessor.h"
 #define FERVOR_HAS_REVERB 1
#endif
#if FERVOR_EFFECT_HEADER("effects/GlitchProcessor.h")
 #include "effects/GlitchProcessor.h"
 #define FERVOR_HAS_GLITCH 1
#endif
#if FERVOR_EFFECT_HEADER("effects/FFTProcessor.h")
 #include "effects/FFTProcessor.h"
 #define FERVOR_HAS_FFT 1
#endif
#if FERVOR_EFFECT_HEADER("effects/DynFilterProcessor.h")
 #include "effects/DynFilterProcessor.h"
 #define FERVOR_HAS_DYNFILTER 1
#endif
#if FERVOR_EFFECT_HEADER("effects/ChorusProcessor.h")
 #include "effects/ChorusProcessor.h"
 #define FERVOR_HAS_CHORUS 1
#endif
#if FERVOR_EFFECT_HEADER("effects/LimiterProcessor.h")
 #include "effects/LimiterProcessor.h"
 #define FERVOR_HAS_LIMITER 1
#endif
#if FERVOR_EFFECT_HEADER("effects/BitCrusherProcessor.h")
 #include "effects/BitCrusherProcessor.h"
 #define FERVOR_HAS_BITCRUSHER 1
#endif
#if FERVOR_EFFECT_HEADER("effects/OverdriveProcessor.h")
 #include "effects/OverdriveProcessor.h"
 #define FERVOR_HAS_OVERDRIVE 1
#endif
#if FERVOR_EFFECT_HEADER("effects/SkewboxProcessor.h")
 #include "effects/SkewboxProcessor.h"
 #define FERVOR_HAS_SKEWBOX 1
#endif
#if FERVOR_EFFECT_HEADER("effects/Vocoder.h")
 #include "effects/Vocoder.h"
 #define FERVOR_HAS_VOCODER 1
#endif
#if FERVOR_EFFECT_HEADER("effects/GaterProcessor.h")
 #include "effects/GaterProcessor.h"
 #define FERVOR_HAS_GATER 1
#endif
#if FERVOR_EFFECT_HEADER("effects/RingModProcessor.h")
 #include "effects/RingModProcessor.h"
 #define FERVOR_HAS_RINGMOD 1
#endif
#if FERVOR_EFFECT_HEADER("effects/TremoloProcessor.h")
 #include "effects/TremoloProcessor.h"
 #define FERVOR_HAS_TREMOLO 1
#endif
#if FERVOR_EFFECT_HEADER("effects/VibratoProcessor.h")
 #include "effects/VibratoProcessor.h"
 #define FERVOR_HAS_VIBRATO 1
#endif
#if FERVOR_EFFECT_HEADER("effects/VaultsongProcessor.h")
 #include "effects/VaultsongProcessor.h"
 #define FERVOR_HAS_VAULTSONG 1
#endif
#if FERVOR_EFFECT_HEADER("effects/CompressorProcessor.h")
 #include "effects/CompressorProcessor.h"
 #define FERVOR_HAS_COMPRESSOR 1
#endif
#if FERVOR_EFFECT_HEADER("effects/EmbertineProcessor.h")
 #include "effects/EmbertineProcessor.h"
 #define FERVOR_HAS_EMBERTINE 1
#endif
#if FERVOR_EFFECT_HEADER("effects/GraphicEQProcessor.h")
 #include "effects/GraphicEQProcessor.h"
 #define FERVOR_HAS_GRAPHICEQ 1
#endif
#if FERVOR_EFFECT_HEADER("effects/GainProcessor.h")
 #include "effects/GainProcessor.h"
 #define FERVOR_HAS_GAIN 1
#endif
#if FERVOR_EFFECT_HEADER("effects/StutterProcessor.h")
 #include "effects/StutterProcessor.h"
 #define FERVOR_HAS_STUTTER 1
#endif

namespace
{
template <typename Effect>
std::unique_ptr<InternalPlugin> make() { return std::make_unique<Effect>(); }

using Maker = std::unique_ptr<InternalPlugin> (*)();

Maker findMaker (int typeId)
{
    switch (typeId)
    {
       #if FERVOR_HAS_ENVFOLLOWER
        case 1:  return make<EnvFollowerProcessor>;
       #endif
       #if FERVOR_HAS_AUTOFILTER
        case 2:  return make<AutoFilterProcessor>;
       #endif
       #if FERVOR_HAS_MBANDCOMPRESSOR
        case 3:  return make<MBandCompressorProcessor>;
       #endif
       #if FERVOR_HAS_DELAY
        case 4:  return make<DelayProcessor>;
       #endif
       #if FERVOR_HAS_MULTIBANDEQ
        case 5:  return make<MultiBandEQProcessor>;
       #endif
       #if FERVOR_HAS_PARAMETRICEQ
        case 6:  return make<ParametricEQProcessor>;
       #endif
       #if FERVOR_HAS_FLANGER
        case 8:  return make<FlangerProcessor>;
       #endif
       #if FERVOR_HAS_REVERB
        case 10: return make<ReverbProcessor>;
       #endif
       #if FERVOR_HAS_GLITCH
        case 11: return make<GlitchProcessor>;
       #endif
       #if FERVOR_HAS_FFT
        case 12: return make<FFTProcessor>;
       #endif
       #if FERVOR_HAS_DYNFILTER
        case 14: return make<DynFilterProcessor>;
       #endif
       #if FERVOR_HAS_CHORUS
        case 15: return make<ChorusProcessor>;
       #endif
       #if FERVOR_HAS_LIMITER
        case 16: return make<LimiterProcessor>;
       #endif
       #if FERVOR_HAS_BITCRUSHER
        case 17: return make<BitCrusherProcessor>;
       #endif
       #if FERVOR_HAS_OVERDRIVE
        case 18: return make<OverdriveProcessor>;
       #endif
       #if FERVOR_HAS_SKEWBOX
        case 20: return make<SkewboxProcessor>;
       #endif
       #if FERVOR_HAS_VOCODER
        case 28: return make<Vocoder>;
       #endif
       #if FERVOR_HAS_GATER
        case 29: return make<GaterProcessor>;
       #endif
       #if FERVOR_HAS_RINGMOD
        case 32: return make<RingModProcessor>;
       #endif
       #if FERVOR_HAS_TREMOLO
        case 34: return make<TremoloProcessor>;
       #endif
       #if FERVOR_HAS_VIBRATO
        case 35: return make<VibratoProcessor>;
       #endif
       #if FERVOR_HAS_VAULTSONG
        case 36: return make<VaultsongProcessor>;
       #endif
       #if FERVOR_HAS_COMPRESSOR
        case 37: return make<CompressorProcessor>;
       #endif
       #if FERVOR_HAS_EMBERTINE
        case 38: return make<EmbertineProcessor>;
       #endif
       #if FERVOR_HAS_GRAPHICEQ
        case 39: return make<GraphicEQProcessor>;
       #endif
       #if FERVOR_HAS_GAIN
        case 40: return make<GainProcessor>;
       #endif
       #if FERVOR_HAS_STUTTER
        case 49: return make<StutterProcessor>;
       #endif
        default: return nullptr;
    }
}
} // namespace

bool isInternalEffectAvailable (int typeId)
{
    return findMaker (typeId) != nullptr;
}

std::unique_ptr<InternalPlugin> createInternalEffect (int typeId)
{
    auto maker = findMaker (typeId);

    if (maker == nullptr)
        return nullptr;

    auto effect = maker();
    effect->registerParameters();
    return effect;
}
