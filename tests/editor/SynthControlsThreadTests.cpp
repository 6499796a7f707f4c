// The oscillator panel and the graphs at work while the synth renders on its own thread: shapes,
// stereo modes and notes change, the graphs read the envelopes and the LFO feed, and every value
// crosses between the threads without a lock held against the audio thread (run under
// ThreadSanitizer as well).

#include "editor/ADSR_GenGraph.h"
#include "editor/SynthControlsTestSupport.h"
#include "editor/SynthVoiceEditor.h"
#include "editor/Synth_ADSR_UI.h"
#include "editor/WaveGeneratorGraph.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace
{
using namespace fervor::test;

TEST (SynthControlsThreads, PanelAndGraphsWorkBesideTheRenderingThread)
{
    TestSynth s;
    auto& synth = *s.synth;

    SynthVoiceEditor panel (&synth);
    panel.setSize (365, 134);
    Synth_ADSR_UI gain (synth, Synth_ADSR_UI::volumeEnvelope), filter (synth, Synth_ADSR_UI::filterEnvelope);
    WaveGeneratorGraph lfo (&synth.filterLfo.generator);
    lfo.setSize (365, 70);
    lfo.setParameters (synth.filterLfo.getParam (0), synth.filterLfo.getParam (1));

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            buffer.clear();
            {
                const juce::ScopedLock sl (synth.getCallbackLock());
                synth.processBlock (buffer, midi);
            }
            blocks.fetch_add (1);
        }
    });

    int frames = 0, sustainedFrames = 0;

    // Both sides keep going until each has done its share.
    while (frames < 60 || blocks.load() < 300)
    {
        const int note = 48 + frames % 12;
        if (frames % 3 == 0)
            synth.keyboardState.noteOn (1, note, 0.8f);
        else if (frames % 3 == 2)
            synth.keyboardState.noteOff (1, note - 2, 0.0f);

        panel.setSelectedOscillator (frames % 3);
        panel.getWaveSelector().setSelectedIndex (frames % WaveformComboBox::numWaveTypes);
        panel.getStereoButton().setToggleState (frames % 2 == 0, juce::sendNotificationSync);
        lfo.getWaveSelector().setSelectedIndex ((frames / 2) % 5);

        for (auto* c : std::initializer_list<juce::Component*> { &panel, &gain, &filter, &lfo })
            render (*c);

        if (gain.getGenerator() != nullptr && gain.getGenerator()->getState() != ADSR_Generator::idle)
            ++sustainedFrames;

        ASSERT_TRUE (drainMessageQueue());
        ++frames;
    }

    stop.store (true);
    audio.join();

    EXPECT_GT (sustainedFrames, 0) << "the graphs saw sounding envelopes";
    synth.keyboardState.allNotesOff (1);
}
} // namespace
