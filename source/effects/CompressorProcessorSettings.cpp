// How the compressor's settings reach its DSP: at the start of every block updateParameters reads
// the parameters (atomic reads) and the editor's mode and routing members into the block's
// settings, recomputing gains, time coefficients and the lookahead only when their inputs changed.
// Also here: times in measures, the latency report and the editor's side of parameter changes.

#include "effects/CompressorProcessor.h"

#include "core/MySharedData.h"

#include <cmath>

namespace
{
bool isOn (float value) noexcept
{
    return ! (value == 0.0f);   // a NaN counts as on
}

bool switchIsOn (const MidiParam& param) noexcept
{
    return param.getValueObject() != nullptr && isOn (param.getPlainValue());
}

/** Takes a decibel parameter's value when it changed (or always, with everything): silence at
    -100 dB or below, unity without a value object. */
void refreshDecibelGain (const MidiParam& param, float& db, float& gain, bool everything) noexcept
{
    if (param.getValueObject() == nullptr)
    {
        gain = 1.0f;
        return;
    }

    const auto now = param.getPlainValue();

    if (! everything && now == db)
        return;

    db = now;
    gain = now <= -100.0f ? 0.0f : std::pow (10.0f, now * 0.05f);
}
} // namespace

//==============================================================================
void CompressorProcessor::updateParameters()
{
    refreshSettings (false);

    // The host hears of a new latency from the message thread.
    const auto latency = settings.midSide ? 0 : settings.lookaheadSamples;

    if (latency != reportedLatency.load())
        latencyRefresher.request();
}

void CompressorProcessor::refreshSettings (bool everything) noexcept
{
    auto& s = settings;

    // Transfer curve
    const auto threshold = getParam (thresholdParam)->getPlainValue();
    const auto ratioAmount = getParam (ratioParam)->getPlainValue();
    const auto kneeAmount = getParam (kneeParam)->getNormalisedValue();
    const auto mode = compressorMode.load();

    if (everything || threshold != s.threshold || ratioAmount != s.ratioAmount || kneeAmount != s.kneeAmount || mode != s.mode)
    {
        s.threshold = threshold;
        s.ratioAmount = ratioAmount;
        s.kneeAmount = kneeAmount;
        s.mode = mode;
        thresholdDb = threshold;
        ratio = ratioAmount;
        knee = kneeAmount;
        curveNeedsUpdate = true;
    }

    // Detector times and the lookahead, at the rate of the last prepare
    const auto rate = dspRate.load (std::memory_order_relaxed);
    const auto attackTime = timeParameterMs (attackParam);
    const auto releaseTime = timeParameterMs (releaseParam);

    if (everything || attackTime != s.attackTimeMs)
    {
        s.attackTimeMs = attackTime;
        s.attackCoefficient = timeCoefficient (attackTime, rate);
        attackMs = attackTime;
    }

    if (everything || releaseTime != s.releaseTimeMs)
    {
        s.releaseTimeMs = releaseTime;
        s.releaseCoefficient = timeCoefficient (releaseTime, rate);
        releaseMs = releaseTime;
    }

    s.window = getParam (windowParam)->getPlainValue();
    windowSamples = s.window;

    const auto lookahead = getParam (lookaheadParam)->getPlainValue();

    if (everything || lookahead != s.lookaheadTimeMs)
    {
        s.lookaheadTimeMs = lookahead;
        s.lookaheadSamples = lookaheadSamplesFor (lookahead, rate);
        lookaheadMs = lookahead;
    }

    // Gains, switches and amounts
    refreshDecibelGain (*getParam (preGainParam), s.preGainDb, s.preGain, everything);
    refreshDecibelGain (*getParam (postGainParam), s.postGainDb, s.postGain, everything);

    s.linkSpread = 1.0f - getParam (stereoLinkParam)->getNormalisedValue();
    s.autoMakeup = getParam (autoMakeupParam)->getNormalisedValue() > 0.0f;
    s.sidechain = isOn (getParam (sidechainParam)->getPlainValue());
    s.usePeak = switchIsOn (*getParam (usePeakParam));
    s.autoRelease = switchIsOn (*getParam (autoReleaseParam));
    s.feedback = isOn (getParam (feedbackModeParam)->getPlainValue());
    feedbackMode = s.feedback ? 1 : 0;

    const int stages[] = { softClipParam, saturationParam, tanhSaturationParam };

    for (size_t k = 0; k < s.shapeAmounts.size(); ++k)
    {
        const auto* stage = getParam (stages[k]);
        s.shapeAmounts[k] = stage->isEnabled() && stage->getPlainValue() > 0.0f ? stage->getNormalisedValue() : 0.0f;
    }

    const auto* filterSwitch = detectorFilter.enabledParam.getValueObject();
    s.detectorFilterOn = filterSwitch != nullptr && filterSwitch->getValue() != 0.0f;

    // The editor's settings
    s.midSide = useMidSideMode.load();
    s.midBy = midCompBy.load();
    s.sideBy = sideCompBy.load();
    s.historyRate = historyRate.load();
}

//==============================================================================
float CompressorProcessor::measuresToMs (float measures) const noexcept
{
    auto bpm = shared->getPlayHead().getBpm();
    auto numerator = shared->getPlayHead().getNumerator();

    if (bpm == 0.0)
        bpm = 120.0;

    if (numerator == 0)
        numerator = 4;

    return (float) ((double) measures * numerator * 60.0 / bpm * 1000.0);
}

float CompressorProcessor::timeParameterMs (int index) const noexcept
{
    // Beat quantisation puts a time in measures ("meas"); the tempo may change from block to block.
    const auto* param = getParam (index);
    const auto* valueObject = param->getValueObject();
    const auto value = param->getPlainValue();
    return valueObject != nullptr && valueObject->isBeatMode() ? measuresToMs (value) : value;
}

int CompressorProcessor::lookaheadSamplesFor (float milliseconds, double sampleRate) noexcept
{
    return sampleRate > 0.0 ? (int) ((double) milliseconds * sampleRate / 1000.0) : 0;
}

int CompressorProcessor::computeLatencySamples() const noexcept
{
    // In mid/side mode the output is rebuilt from the undelayed signal: no latency.
    if (useMidSideMode.load())
        return 0;

    return lookaheadSamplesFor (getParam (lookaheadParam)->getPlainValue(), dspRate.load());
}

void CompressorProcessor::refreshLatency()
{
    const auto latency = computeLatencySamples();
    reportedLatency = latency;

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void CompressorProcessor::setUseMidSideMode (bool shouldUseMidSide)
{
    useMidSideMode = shouldUseMidSide;
    refreshLatency();
}

void CompressorProcessor::parameterValueChanged (int parameterIndex, float)
{
    // The DSP takes every value itself at the start of a block; this serves the editor (curve
    // redraw, change message) and the host's latency report, on the thread that delivers it.
    if (parameterIndex == thresholdParam || parameterIndex == ratioParam || parameterIndex == kneeParam)
        curveNeedsUpdate = true;

    if (parameterIndex == lookaheadParam)
        refreshLatency();

    notifyEditors();
}
