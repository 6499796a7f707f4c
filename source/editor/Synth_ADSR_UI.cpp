/*
 * Points the inherited envelope graph at the synth's active voice before it ticks, paints or takes
 * a press. A drag edits that voice's generator through the base class, and the result is then
 * copied to the synth's parameters.
 */
#include "editor/Synth_ADSR_UI.h"

#include "synth/FervorSynthAP.h"

Synth_ADSR_UI::Synth_ADSR_UI (FervorSynthAP& s, int envelopeIndex)
    : ADSR_GenGraph (nullptr), synth (s), envelope (envelopeIndex)
{
    setName ("Envelope");
}

Synth_ADSR_UI::~Synth_ADSR_UI() = default;

// The order is a contract with mouseDrag, which pairs these entries by position with its own list.
// An index other than filterEnvelope selects the volume set.
std::array<int, 4> Synth_ADSR_UI::synthParameterIndices (int envelopeIndex) noexcept
{
    if (envelopeIndex == filterEnvelope)
        return { 21, 22, 18, 23 };

    return { 7, 8, 5, 9 };
}

void Synth_ADSR_UI::bindActiveVoice()
{
    // The voice pool can be rebuilt between two paints, so the voice is looked up every time.
    if (auto* voice = synth.getActiveVoice())
        setGenerator (envelope == filterEnvelope ? &voice->filterEnvelope : &voice->volumeEnvelope);
}

void Synth_ADSR_UI::timerCallback()
{
    bindActiveVoice();
    ADSR_GenGraph::timerCallback();
}

void Synth_ADSR_UI::paint (juce::Graphics& g)
{
    bindActiveVoice();
    ADSR_GenGraph::paint (g);
}

void Synth_ADSR_UI::mouseDown (const juce::MouseEvent& e)
{
    bindActiveVoice();
    ADSR_GenGraph::mouseDown (e);
}

void Synth_ADSR_UI::mouseDrag (const juce::MouseEvent& e)
{
    // The base class moves the generator's values first; the loop below copies them in normalised
    // form, so run earlier it would send the values from before this movement.
    ADSR_GenGraph::mouseDrag (e);

    auto* generator = getGenerator();
    if (generator == nullptr)
        return;

    const int voiceIndices[] = { ADSR_Generator::attackSlopeParam, ADSR_Generator::decaySlopeParam,
                                 ADSR_Generator::sustainParam, ADSR_Generator::releaseSlopeParam };
    const auto synthIndices = synthParameterIndices (envelope);

    for (size_t i = 0; i < synthIndices.size(); ++i)
        if (auto* p = synth.getParam (synthIndices[i]))
            p->setNormalisedValue (generator->getParameter (voiceIndices[i]).getNormalisedValue(), true, 0.0);

    repaint();
}
