// The test effect: a gain in dB, a switch and ten plain knobs, its parameter values as its own
// state, and MIDI passed through unchanged.

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// The parameter ID string ties the two state methods together: getStateInformation writes one XML
// attribute per ID and setStateInformation looks values up by the same IDs, so renaming an ID
// makes older state lose that value without any error.
class FixtureEffect final : public juce::AudioProcessor
{
public:
    static constexpr int numKnobs = 10;

    FixtureEffect()
        : AudioProcessor (BusesProperties()
                              .withInput ("In", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        // addParameter hands ownership to the processor, so the raw pointer kept in gain stays
        // valid as long as the effect lives. The order of the calls fixes the parameter indices:
        // gain is 0, the switch 1 and the knobs 2 to 11.
        addParameter (gain = new juce::AudioParameterFloat (juce::ParameterID ("gain", 1), "Gain",
                                                            juce::NormalisableRange<float> (-24.0f, 6.0f), 0.0f,
                                                            juce::AudioParameterFloatAttributes().withLabel ("dB")));
        addParameter (new juce::AudioParameterBool (juce::ParameterID ("switch", 1), "Switch", false));

        // The numbering carries on after the gain and the switch: i = 0 gives "knob3" and i = 9
        // gives "knob12".
        for (int i = 0; i < numKnobs; ++i)
            addParameter (new juce::AudioParameterFloat (juce::ParameterID ("knob" + juce::String (i + 3), 1),
                                                         "Knob " + juce::String (i + 3),
                                                         juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    }

    const juce::String getName() const override { return "FxrackFixture"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // 0 dB gives a factor of 1 and -24 dB about 0.063. The -100 dB floor lies below the range
        // of the parameter, so the gain never drops to silence. The MIDI buffer is not touched,
        // which is what passes the events on.
        buffer.applyGain (juce::Decibels::decibelsToGain (gain->get(), -100.0f));
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        // getValue() is the normalised value, not decibels: a gain of 0 dB in -24 .. 6 is stored
        // as 24 / 30 = 0.8.
        juce::XmlElement xml ("FixtureState");
        for (auto* param : getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
                xml.setAttribute (withId->paramID, param->getValue());

        copyXmlToBinary (xml, destData);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        // Data that does not hold XML written by copyXmlToBinary gives a null pointer here, and
        // the parameters keep their values.
        if (auto xml = getXmlFromBinary (data, sizeInBytes))
        {
            // A parameter without an attribute in the state also keeps its value. The stored
            // numbers are normalised, as setValueNotifyingHost expects.
            for (auto* param : getParameters())
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
                    if (xml->hasAttribute (withId->paramID))
                        param->setValueNotifyingHost ((float) xml->getDoubleAttribute (withId->paramID));
        }
    }

private:
    juce::AudioParameterFloat* gain = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FixtureEffect)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FixtureEffect();
}
