#pragma once

/** The parameters of a synth voice, one name each, in the voice's index order: what the synth's
    parameter table names as the voice counterpart of a row. */
struct VoiceParams
{
    enum ParamIndex : int
    {
        noVoiceParam = -1,   // a synth parameter that no voice mirrors

        volumeParam = 0,
        panParam,
        attackParam,
        decayParam,
        sustainParam,
        releaseParam,
        attackSlopeParam,
        decaySlopeParam,
        releaseSlopeParam,
        filterFreqParam,
        filterResParam,
        filterLfoFreqParam,
        filterLfoAmpParam,
        filterLfoWarpParam,
        filterLfoPhaseParam,
        filterAttackParam,
        filterDecayParam,
        filterSustainParam,
        filterReleaseParam,
        filterEnvStrParam,
        filterAttackSlopeParam,
        filterDecaySlopeParam,
        filterReleaseSlopeParam,
        detuneEnvParam,
        detuneDecayParam,
        osc1VolumeParam, osc2VolumeParam, osc3VolumeParam,
        osc1PanParam, osc2PanParam, osc3PanParam,
        osc1PitchParam, osc2PitchParam, osc3PitchParam,
        osc1ToneParam, osc2ToneParam, osc3ToneParam,
        osc1SkewParam, osc2SkewParam, osc3SkewParam,
        osc1PhaseParam, osc2PhaseParam, osc3PhaseParam,
        osc1OvertonesParam, osc2OvertonesParam, osc3OvertonesParam,
        numVoiceParams,

        // The first of each group, for the code that walks a group by offset.
        envelopeFirst = attackParam,
        filterEnvFirst = filterAttackParam,
        oscVolumeParam = osc1VolumeParam,
        oscPanParam = osc1PanParam,
        oscPitchParam = osc1PitchParam,
        oscToneParam = osc1ToneParam,
        oscSkewParam = osc1SkewParam,
        oscPhaseParam = osc1PhaseParam,
        oscOvertonesParam = osc1OvertonesParam
    };
};

static_assert (VoiceParams::numVoiceParams == 46, "the voice's parameters are saved and mirrored by index");
