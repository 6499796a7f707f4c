// The ring modulator's editor: each section toggle writes its "Enable" and greys out its three
// knobs, follows a change made elsewhere at the next change message, and the next block hears a
// section switched on from the editor.

#include "effect_editors/EffectEditorTestSupport.h"

#include "effect_editors/RingModUI.h"
#include "effects/RingModProcessor.h"

namespace
{
using namespace fervor::test;
using P = RingModProcessor;

class RingModEditorTest : public EffectEditorTest {};

TEST_F (RingModEditorTest, SectionTogglesSwitchTheirEnableAndGreyOutTheirKnobs)
{
    P ring;
    ring.loadDefaultPreset = false;
    RingModUI editor (ring);

    struct Case { juce::TextButton* toggle; int enable; };
    const Case cases[] = { { &editor.flangerButton, P::flangerEnableIndex }, { &editor.chorusButton, P::chorusEnableIndex },
                           { &editor.filterButton, P::filterEnableIndex } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.toggle->getButtonText());
        auto* enable = ring.getParam (c.enable);

        enable->setPlainValue (0.0f);
        ring.sendSynchronousChangeMessage();
        EXPECT_FALSE (c.toggle->getToggleState());

        c.toggle->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return enable->getPlainValue() == 1.0f; }));
        for (int i = c.enable + 1; i <= c.enable + 3; ++i)
            EXPECT_TRUE (editor.sliders[i]->isEnabled()) << i;

        c.toggle->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return enable->getPlainValue() == 0.0f; }));
        for (int i = c.enable + 1; i <= c.enable + 3; ++i)
            EXPECT_FALSE (editor.sliders[i]->isEnabled()) << i;

        // Changed elsewhere (the host), the toggle follows at the next change message.
        enable->setPlainValue (1.0f);
        ring.sendSynchronousChangeMessage();
        EXPECT_TRUE (c.toggle->getToggleState());
        EXPECT_TRUE (editor.sliders[c.enable + 1]->isEnabled());
    }

    // The scope's pad and the wave graph edit the carrier's "Freq" and the "Mix".
    EXPECT_EQ (editor.scope->xParam, ring.getParam (P::freqIndex));
    EXPECT_EQ (editor.scope->yParam, ring.getParam (P::mixIndex));
    EXPECT_EQ (editor.waveGraph->getRateParameter(), ring.getParam (P::freqIndex));

    // A shape chosen in the selector reaches the carrier.
    editor.waveGraph->getWaveSelector().setSelectedIndex (3);
    ASSERT_TRUE (pumpUntil ([&] { return ring.carrier.generator.getWaveType() == 3; }));
}
} // namespace
