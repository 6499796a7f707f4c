#pragma once

#include "core/dsp/JuceBiquad.h"
#include "core/dsp/SampleFifo.h"
#include "synth/dsp/BlepCorrector.h"
#include "synth/dsp/StateReading.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <vector>

/** The phase-accumulating oscillator of the system: voices, LFO processors, parameter automators and
    waveform pictures all use it.

    Six shapes (sine, falling saw, rising saw, triangle, square, random walk), a phase warp, a
    hard-synced tone offset, a phase offset and a frequency multiplier that both glide linearly,
    volume, pan and a stereo mode with channel 1 inverted.

    In band-limited mode the jumps of the square, the saws and hard sync are corrected with
    minimum-phase band-limited steps and the triangle's corners with band-limited ramps (the
    BlepCorrector), and a high-pass at half the fundamental removes the offset the corrections leave.
    LFO users only move the phase (advance) and sample the shape (warpPhase, waveformAt).

    Threading: render and advance run on the owner's audio thread. The settings that editors and
    parameter listeners change from other threads (shape, pan, warp, volume, ratios, stereo, hard
    sync, overtone limit, mode, glide targets) are atomics, so they can be written at any time without
    a lock; the glide targets are picked up by the audio thread at its next block. prepare() is for the
    owner's prepare call, while the generator is not rendering.
*/
class WaveGenerator
{
public:
    enum Mode
    {
        bandLimited = 0,
        recordOnly = 1,
        naive = 2
    };

    enum Shape
    {
        sine = 0,
        fallingSaw = 1,
        risingSaw = 2,
        triangle = 3,
        square = 4,
        randomWalk = 5
    };

    static constexpr int defaultBlockSize = 512;
    static constexpr int correctionCapacity = 1024;

    WaveGenerator();

    /** Sizes the display FIFO, the work buffer and the correction list, then setSampleRate. */
    void prepare (double sampleRate, int maximumBlockSize = defaultBlockSize);

    /** Sample rate, glide lengths and the output filter; allocates nothing (safe on the audio thread). */
    void setSampleRate (double sampleRate) noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

    //==============================================================================
    /** increment = base x pitch ratio, master increment = base x master ratio; returns the master
        increment. The base increment is 2 pi x frequency / sample rate. */
    float setFrequency (float baseIncrement) noexcept;

    /** Sets the master's pitch in semitones, keeping the tone offset; returns the pitch ratio. */
    float setMasterPitchOffset (float semitones) noexcept;
    /** Sets the oscillator's offset from the master in semitones; returns the pitch ratio. */
    float setToneOffset (float semitones) noexcept;
    float getToneOffset() const noexcept;
    float getMasterRatio() const noexcept { return masterRatio.load (std::memory_order_relaxed); }
    float getPitchRatio() const noexcept { return pitchRatio.load (std::memory_order_relaxed); }

    float getIncrement() const noexcept { return increment; }
    float getMasterIncrement() const noexcept { return masterIncrement; }
    float getCurrentIncrement() const noexcept { return currentIncrement; }

    /** volume = 0 at -80 dB or below, else 10^(dB / 20). */
    void setVolumeDb (float dB) noexcept;
    void setVolume (float linearGain) noexcept { volume.store (linearGain, std::memory_order_relaxed); }
    float getVolume() const noexcept { return volume.load (std::memory_order_relaxed); }

    /** Changes the shape and drops the pending corrections. */
    void setWaveType (int newType) noexcept;
    int getWaveType() const noexcept { return waveType.load (std::memory_order_relaxed); }

    /** Drops the pending corrections and forgets the corrector's last sample and slope. */
    void clear() noexcept;

    void setPan (float newPan) noexcept { pan.store (newPan, std::memory_order_relaxed); }
    float getPan() const noexcept { return pan.load (std::memory_order_relaxed); }
    void setWarp (float amount) noexcept { warp.store (amount, std::memory_order_relaxed); }
    float getWarp() const noexcept { return warp.load (std::memory_order_relaxed); }
    void setOvertoneDepth (float depth) noexcept { overtoneDepth.store (depth, std::memory_order_relaxed); }
    float getOvertoneDepth() const noexcept { return overtoneDepth.load (std::memory_order_relaxed); }
    void setStereo (bool shouldInvertRight) noexcept { stereo.store (shouldInvertRight, std::memory_order_relaxed); }
    bool isStereo() const noexcept { return stereo.load (std::memory_order_relaxed); }
    void setHardSync (bool shouldSync) noexcept { hardSync.store (shouldSync, std::memory_order_relaxed); }
    bool isHardSync() const noexcept { return hardSync.load (std::memory_order_relaxed); }
    void setMode (int newMode) noexcept { mode.store (newMode, std::memory_order_relaxed); }
    int getMode() const noexcept { return mode.load (std::memory_order_relaxed); }

    /** The phase offset (radians) glides to this target over 50 ms. */
    void setPhaseOffsetTarget (float radians) noexcept { phaseOffsetTarget.store (radians, std::memory_order_relaxed); }
    float getPhaseOffsetTarget() const noexcept { return phaseOffsetTarget.load (std::memory_order_relaxed); }
    float getPhaseOffset() const noexcept { return phaseOffset.getCurrentValue(); }

    /** The frequency multiplier (pitch bend, glide, detune) glides to this target over 100 ms. */
    void setFrequencyRampTarget (float multiplier) noexcept { frequencyTarget.store (multiplier, std::memory_order_relaxed); }
    float getFrequencyRampTarget() const noexcept { return frequencyTarget.load (std::memory_order_relaxed); }
    float getFrequencyMultiplier() const noexcept { return frequencyRamp.getCurrentValue(); }

    /** Lands both glides on their targets at once (audio thread; for owners starting a note). */
    void jumpToTargets() noexcept;

    /** For a restart of the phase (a new note on a sounding voice): the gain fades in from 0 over at
        least restartFadeSeconds, however short the next blocks are, and with fadeOutLastOutput the
        last sample already added (the old note) falls linearly to 0 over the same time, so the
        restart does not jump. Audio thread. */
    void restartFromSilence (bool fadeOutLastOutput) noexcept;
    static constexpr double restartFadeSeconds = 0.003;

    //==============================================================================
    float getPhase() const noexcept { return phase; }
    void setPhase (float newPhase) noexcept { phase = newPhase; }
    float getMasterPhase() const noexcept { return masterPhase; }
    void setMasterPhase (float newPhase) noexcept { masterPhase = newPhase; }
    float getPreviousValue() const noexcept { return previousValue; }
    /** The samples of the last piece this generator made (for a debug view; read under the lock
        its owner renders under). */
    const std::vector<float>& getWorkBuffer() const noexcept { return workBuffer; }

    /** Adds numSamples of the wave into channels 0 and 1 of out, from startSample on. Never clears. */
    void render (juce::AudioBuffer<float>& out, int numSamples, int startSample = 0) noexcept;

    /** Adds each generator's block into out as its render() would, to the same bits, for up to
        maxTogether generators (more, or a block longer than a work buffer: one after another).
        Where several play steady band-limited waves, their DC high-passes, and the phases and
        table reads of steady sines, run side by side in one loop, one generator to each lane of
        a vector: each high-pass is a chain of dependent operations, and side by side the chains
        overlap instead of following each other. */
    static void renderTogether (WaveGenerator* const* generators, int count,
                                juce::AudioBuffer<float>& out, int numSamples, int startSample = 0) noexcept;
    static constexpr int maxTogether = 4;

    /** Moves the phase by numSamples without rendering (LFO use). */
    void advance (int numSamples) noexcept;

    /** The shape's value at a warped phase (0..2 pi). The random walk moves at every call. */
    float waveformAt (float warpedPhase) noexcept;
    /** x + warp x cos (x), wrapped into 0..2 pi. */
    float warpPhase (float phase) const noexcept;

    //==============================================================================
    /** The oscillator's keys in a state tree (a juce::ValueTree: anything with its setProperty and
        getProperty), so the oscillator itself needs no more than juce_core and juce_audio_basics. */
    template <typename Tree> void saveState (Tree& tree) const;
    template <typename Tree> void loadState (const Tree& tree);

    /** Every twentieth rendered sample, for waveform graphs (one reader). */
    SampleFifo& getDisplayFifo() noexcept { return displayFifo; }
    BlepCorrector& getCorrector() noexcept { return corrector; }

private:
    /** The DC high-pass, run sample by sample so that the generating loop can run it alongside
        the wave (its chain of dependent operations then overlaps the wave's work). */
    using OutputFilter = JuceBiquad;

    /** The blocks that renderTogether finishes side by side (defined with it). */
    struct SideBySide;

    /** Generates the block. With a filter given (band-limited mode), a steady block is finished
        as it is generated (corrected and high-passed), and the result says so; with lanes given
        as well, a steady sine is handed to them to be generated and high-passed there. */
    bool generateNaive (int numSamples, OutputFilter* inlineFilter, SideBySide* lanes = nullptr) noexcept;
    template <int shape> bool generateShape (int numSamples, OutputFilter* inlineFilter, SideBySide* lanes) noexcept;
    template <int shape> float valueOf (float warpedPhase) noexcept;
    template <int shape> bool generateSteady (int n, float warpAmount, bool record, OutputFilter* inlineFilter, SideBySide* lanes) noexcept;
    /** A steady saw, square or triangle, corrected and high-passed in groups of four samples as
        it is generated; false (and nothing done) when the corrector cannot mix this block so. */
    template <int shape> bool generateInGroups (int n, float step, float warpAmount, OutputFilter& filter) noexcept;
   #if FERVOR_BLEP_GROUPS
    /** The shape's values at four phases inside [0, 2 pi). */
    template <int shape> static __m128 groupValues (__m128 phases) noexcept;
    /** The discontinuities passed between four samples' phases and those before them. */
    template <int shape, bool inGroups> void addGroupCorrections (int firstSample, __m128 previousPhases, __m128 phases) noexcept;
    /** The next four samples of a steady wave with plain phase steps from p (p and previous
        move on), recording their discontinuities when record is set. */
    template <int shape, bool inGroups>
    __m128 nextPlainGroup (int firstSample, float step, float& p, float& previous, bool record) noexcept;
    /** A steady saw, square or triangle with plain phase steps, uncorrected, four samples at a
        time (recording its discontinuities when record is set). */
    template <int shape> void generatePlainInGroups (int n, float step, bool record) noexcept;
   #endif
    /** A steady sine or random walk with nothing to correct, high-passed as it is generated. */
    template <int shape> void generateFiltered (int n, float step, float warpAmount, OutputFilter& filter) noexcept;
    /** After a block finished inline: the filter's state, the corrector's memory of the raw wave
        (tail: its last min (n, 3) samples) and the oscillator's own state. */
    void finishFiltered (OutputFilter filter, const float* tail, int n, float p, float w, float previousWarped) noexcept;
    /** Designs the high-pass for the current master frequency when it has changed; false below 20 Hz
        (no high-pass then). */
    bool prepareOutputFilter() noexcept;
    template <int shape, bool inGroups = false>
    void addShapeCorrection (int sampleIndex, float previousWarped, float warped, float phaseOffsetStep, float warpAmount) noexcept;
    template <bool inGroups>
    void addTriangleCornerCorrection (int sampleIndex, float phaseStep, float warped) noexcept;
    /** The ramp correction's slope at a triangle corner (0: at 0.5 pi, 1: at 1.5 pi). */
    float triangleCornerSlope (int corner) const noexcept;
    /** Hands a correction to the corrector (inline while it mixes in groups of four). */
    template <bool inGroups> void addCorrection (float position, float height, float slope) noexcept;
    /** The triangle's change of slope at its two corners for this block's warp, and the ramp
        table's length for this block's scale: the same for every corner of the block. */
    void prepareTriangleCorners (float warpAmount) noexcept;
    float shapeValue (int shape, float warpedPhase) noexcept;
    /** The random walk's next value: a random step of at most 10 x increment, within -1..1. */
    float nextRandomWalkValue() noexcept;
    /** The walk's step from value, drawing from seed (a loop keeps both in locals). */
    static float stepRandomWalk (juce::uint64& seed, float value, float limit) noexcept;
    static float warpWith (float amount, float phase) noexcept;
    /** A block's gains, reached by its end (the block ramps to them from lastGain). */
    struct BlockGains
    {
        float gain0 = 0.0f, gain1 = 0.0f, sign1 = 1.0f;
    };

    /** Starts a block: its gains and the corrector's scale; false when the block adds nothing. */
    bool beginWave (int numSamples, BlockGains& gains) noexcept;
    /** Makes one piece of a block (at most the work buffer's length) in the work buffer: the wave,
        corrected and high-passed, or, with lanes given, left to them to finish. */
    void makeChunk (int numSamples, SideBySide* lanes) noexcept;
    /** Adds the piece [done, done + numSamples) of a block of blockLength samples, made in the work
        buffer, with its share of the gain ramp. */
    void addChunk (juce::AudioBuffer<float>& out, const BlockGains& gains, int blockLength, int startSample,
                   int done, int numSamples) noexcept;
    /** Ends a block: the gains it reached are where the next one starts. */
    void endWave (const BlockGains& gains) noexcept;
    void pushDisplayPoints (const float* samples, int numSamples) noexcept;
    void renderWave (juce::AudioBuffer<float>& out, int numSamples, int startSample) noexcept;
    void addRestartTail (juce::AudioBuffer<float>& out, int numSamples, int startSample) noexcept;
    void pickUpTargets() noexcept;
    static juce::IIRCoefficients makeHighPass (double sampleRate, double frequency, double kOverQ) noexcept;

    BlepCorrector corrector;

    std::atomic<float> overtoneDepth { 128.0f };
    float masterIncrement = 0.0f;
    std::atomic<float> masterRatio { 1.0f };
    float masterPhase = 0.0f;
    float increment = 0.0f;
    std::atomic<float> pitchRatio { 1.0f };
    float phase = 0.01f;
    float warpedPhase = 0.0f;
    float previousWarpedPhase = 0.0f;
    float previousValue = 0.0f;
    juce::LinearSmoothedValue<float> frequencyRamp;
    std::atomic<float> frequencyTarget { 1.0f };
    float currentIncrement = 0.1f;
    std::atomic<float> volume { 1.0f };
    std::atomic<float> pan { 0.5f };
    float lastGain[2] = { 0.0f, 0.0f };
    float lastOutput[2] = { 0.0f, 0.0f };     // what the last render added at its last sample
    float restartTail[2] = { 0.0f, 0.0f };    // the old note's last sample, fading out
    int restartFadeLength = 132;
    int tailRemaining = 0;
    int fadeInRemaining = 0;
    std::atomic<float> warp { 0.0f };
    double sampleRate = 44100.0;
    std::vector<float> workBuffer;
    SampleFifo displayFifo;
    int displayCounter = 0;
    std::atomic<bool> stereo { false };
    juce::LinearSmoothedValue<float> phaseOffset;
    std::atomic<float> phaseOffsetTarget { 0.0f };
    std::atomic<bool> hardSync { true };
    OutputFilter outputFilter;
    double outputFilterHz = 0.0;    // the master frequency the high-pass is designed for (0: none yet)
    double cornerCurvature[2] = { 0.0, 0.0 };   // per radian, at 0.5 pi and 1.5 pi (prepareTriangleCorners)
    double cornerRampSpan = 0.0;
    std::atomic<int> waveType { square };
    std::atomic<int> mode { naive };
    juce::uint64 walkSeed = (juce::uint64) juce::Random().getSeed();   // the random walk's own source, different for each oscillator

    JUCE_LEAK_DETECTOR (WaveGenerator)
};

//==============================================================================
template <typename Tree>
inline void WaveGenerator::saveState (Tree& tree) const
{
    tree.setProperty ("waveType", getWaveType(), nullptr);
    tree.setProperty ("masterPitchOffset", (double) getMasterRatio(), nullptr);
    tree.setProperty ("volume", (double) getVolume(), nullptr);
    tree.setProperty ("pan", (double) getPan(), nullptr);
    tree.setProperty ("skew", (double) getWarp(), nullptr);
    tree.setProperty ("blepOvertoneDepth", (double) getOvertoneDepth(), nullptr);
    tree.setProperty ("phaseAngleTarget", (double) getPhaseOffsetTarget(), nullptr);
    tree.setProperty ("stereo", isStereo(), nullptr);
    tree.setProperty ("hardSync", isHardSync(), nullptr);
    tree.setProperty ("toneOffset", (double) getToneOffset(), nullptr);
}

template <typename Tree>
inline void WaveGenerator::loadState (const Tree& tree)
{
    using state_reading::readNumber;

    // Bad values (not numbers, out of range) fall back to the defaults rather than poisoning the DSP.
    setWaveType ((int) readNumber (tree, "waveType", 0.0));

    const auto ratio = readNumber (tree, "masterPitchOffset", 1.0);
    masterRatio.store (ratio > 0.0 ? (float) ratio : 1.0f, std::memory_order_relaxed);

    setVolume ((float) juce::jmax (0.0, readNumber (tree, "volume", getVolume())));
    setPan ((float) juce::jlimit (0.0, 1.0, readNumber (tree, "pan", getPan())));
    setWarp ((float) readNumber (tree, "skew", getWarp()));

    const auto depth = readNumber (tree, "blepOvertoneDepth", 64.0);
    setOvertoneDepth (depth > 0.0 ? (float) depth : 64.0f);

    setPhaseOffsetTarget ((float) readNumber (tree, "phaseAngleTarget", getPhaseOffsetTarget()));
    setStereo (state_reading::readBool (tree, "stereo", false));
    setHardSync (true);

    const auto tone = readNumber (tree, "toneOffset", 0.0);
    setToneOffset ((float) tone);
}
