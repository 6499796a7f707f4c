// A stolen voice restarts without a click: the thirteenth held note takes a sounding voice, whose old
// note fades out while the new one fades in. Measured as the largest sample-to-sample step around
// the restart, for one oscillator and for the synth's output against the same chord without a steal.

#include "synth/FervorSynthAP.h"
#include "synth/dsp/WaveGenerator.h"

#include "SynthRender.h"

#include "core/MySharedData.h"
#include "../support/ProcessorWaits.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int chordBlocks = 40;
constexpr int afterBlocks = 8;

float largestStep (const std::vector<float>& s, size_t from, size_t to)
{
    float step = 0.0f;
    for (size_t i = juce::jmax ((size_t) 1, from); i < juce::jmin (to, s.size()); ++i)
        step = juce::jmax (step, std::abs (s[i] - s[i - 1]));
    return step;
}

struct StealRig
{
    std::unique_ptr<FervorSynthAP> synth = std::make_unique<FervorSynthAP>();
    std::shared_ptr<MySharedData> shared = getSharedData();
    juce::AudioBuffer<float> buffer { 2, blockSize };

    StealRig()
    {
        synth->loadDefaultPreset = false;
        synth->setPlayHead (&shared->getPlayHead());
        synth->prepareToPlay (sampleRate, blockSize);
        settle();

        // Sines only: their own steps are small, so a jump in the output stands out.
        for (int osc = 0; osc < 3; ++osc)
            synth->setOscillatorWaveType (osc, WaveGenerator::sine);

        // Twelve voices at full volume reach the output's clipping; keep the chord linear.
        synth->getParam (FervorSynthAP::volumeParam)->setPlainValue (-30.0f);
        settle();
    }

    ~StealRig() { settle(); }

    /** Lets the state thread and the posted parameter notifications finish. */
    void settle()
    {
        EXPECT_TRUE (fervor::test::waitUntilIdle (*synth));
    }

    bool voicePlaying (int note) const
    {
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* v = synth->getVoice (i))
                if (v->isActive() && v->getCurrentlyPlayingNote().initialNote == note)
                    return true;
        return false;
    }

    /** Renders blocks with the events given in the first one; returns channel 0 and channel 1 appended. */
    void render (int numBlocks, const juce::MidiBuffer& events, std::vector<float>& left, std::vector<float>& right)
    {
        fervor::test::renderSynthBlocks (*synth, buffer, numBlocks, events, left, &right);
    }
};

/** Both channels of twelve held notes and then, at the given offset of a block, a thirteenth
    note (with steal false a note-off of a note never played: the same sub-blocks, no steal). */
std::vector<float> renderChord (int offset, bool steal)
{
    StealRig rig;
    std::vector<float> left, right;

    juce::MidiBuffer chord;
    for (int i = 0; i < 12; ++i)
        chord.addEvent (juce::MidiMessage::noteOn (1, 48 + i, (juce::uint8) 100), i * 16);
    rig.render (chordBlocks, chord, left, right);   // all twelve reach their sustain

    juce::MidiBuffer next;
    next.addEvent (steal ? juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100)
                         : juce::MidiMessage::noteOff (1, 72), offset);
    rig.render (afterBlocks, next, left, right);

    EXPECT_EQ (rig.synth->getNumVoices(), 12);
    EXPECT_EQ (rig.voicePlaying (72), steal);

    left.insert (left.end(), right.begin(), right.end());
    return left;
}
} // namespace

//==============================================================================
TEST (SynthSteal, ThirteenthNoteStealsWithoutAClick)
{
    // The same chord rendered with and without the steal: the difference is the stolen voice's new
    // note minus the old one it replaced, 0 before the steal. Its largest step right at the steal
    // must stay near its steps once both notes play steadily. Early, middle and late in a block:
    // the late ones leave the new note only a few samples of its first block, which must not make
    // its fade-in a jump.
    const auto length = (size_t) ((chordBlocks + afterBlocks) * blockSize);

    for (int offset : { 0, 200, 500, 509 })
    {
        SCOPED_TRACE (offset);
        const auto with = renderChord (offset, true);
        const auto without = renderChord (offset, false);
        ASSERT_EQ (with.size(), without.size());

        std::vector<float> difference (with.size());
        for (size_t i = 0; i < with.size(); ++i)
            difference[i] = with[i] - without[i];

        const auto at = (size_t) (chordBlocks * blockSize + offset);
        for (size_t channel : { (size_t) 0, length })
        {
            const auto steady = largestStep (difference, channel + length - 4 * blockSize, channel + length);
            const auto atSteal = largestStep (difference, channel + at - 8, channel + at + 256);
            ASSERT_GT (steady, 0.0f);
            EXPECT_LE (atSteal, steady) << "steady difference step " << steady << ", at the steal " << atSteal;
        }
    }
}

TEST (SynthSteal, OscillatorRestartFadesOverShortBlocks)
{
    // A sine restarted at its peak (the jump a stolen voice's phase reset makes), followed by two
    // 4-sample blocks: with the restart fade the output moves no faster than the steady sine does;
    // without it the jump shows.
    for (bool fade : { false, true })
    {
        SCOPED_TRACE (fade);
        WaveGenerator g;
        g.prepare (44100.0, 512);
        g.setMode (WaveGenerator::bandLimited);
        g.setWaveType (WaveGenerator::sine);
        g.setFrequency ((float) (juce::MathConstants<double>::twoPi * 1000.0 / 44100.0));

        std::vector<float> out;
        const auto renderBlock = [&] (int n)
        {
            juce::AudioBuffer<float> block (2, n);
            block.clear();
            g.render (block, n);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
        };

        for (int b = 0; b < 8; ++b)
            renderBlock (512);
        while (std::abs (out.back()) > 0.5f)   // restart where the old wave is well away from the new one
            renderBlock (1);

        const auto steady = largestStep (out, out.size() - 2048, out.size());
        const auto at = out.size();

        g.setPhase (juce::MathConstants<float>::halfPi);
        g.clear();
        if (fade)
            g.restartFromSilence (true);

        renderBlock (4);
        renderBlock (4);
        renderBlock (512);

        const auto jump = largestStep (out, at - 1, at + 520);
        if (fade)
            EXPECT_LE (jump, steady);
        else
            EXPECT_GT (jump, 2.0f * steady);
    }
}
