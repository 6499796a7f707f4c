#include "synth/Fervor_MPEInstrument.h"

Fervor_MPEInstrument::Fervor_MPEInstrument() = default;

int Fervor_MPEInstrument::velocity14BitFrom7Bit (int m) noexcept
{
    m = juce::jlimit (0, 127, m);
    return m <= 64 ? m * 128 : 8192 + (int) ((m - 64) * 8191 / 63);
}

void Fervor_MPEInstrument::noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    juce::MPEInstrument::noteOn (midiChannel, midiNoteNumber, velocity);

    if (poly)
        return;

    for (int i = 0; i < numHeldNotes; ++i)
        if (heldNotes[(size_t) i].first == midiNoteNumber)
            return;

    if (numHeldNotes < (int) heldNotes.size())
        heldNotes[(size_t) numHeldNotes++] = { midiNoteNumber, (float) velocity.as14BitInt() / 16383.0f };
}

void Fervor_MPEInstrument::noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    juce::MPEInstrument::noteOff (midiChannel, midiNoteNumber, velocity);

    if (poly)
        return;

    for (int i = numHeldNotes; --i >= 0;)
    {
        if (heldNotes[(size_t) i].first != midiNoteNumber)
            continue;

        const bool wasNewest = i == numHeldNotes - 1;

        for (int j = i; j < numHeldNotes - 1; ++j)
            heldNotes[(size_t) j] = heldNotes[(size_t) j + 1];

        --numHeldNotes;

        if (! wasNewest)
            return;

        if (numHeldNotes == 0)
        {
            releaseAllNotes();
            return;
        }

        const auto previous = heldNotes[(size_t) numHeldNotes - 1];
        const auto m = (int) (previous.second * 127.0f);
        juce::MPEInstrument::noteOn (midiChannel, previous.first,
                                     juce::MPEValue::from14BitInt (velocity14BitFrom7Bit (m)));
        return;
    }
}

void Fervor_MPEInstrument::pitchbend (int midiChannel, juce::MPEValue value)
{
    juce::MPEInstrument::pitchbend (midiChannel, value);
}
