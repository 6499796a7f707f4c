#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace fervor::test
{
/** A device type of the tests' own, so device set-up can be exercised on a machine without a
    sound card. Its devices open at any rate and block size they are asked for and never call back. */
class TestAudioDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Test Audio";

    TestAudioDeviceType() : juce::AudioIODeviceType (typeName) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Test Device A", "Test Device B" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? getDeviceNames (false).indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        return getDeviceNames (false).contains (name) ? new Device (name) : nullptr;
    }

private:
    class Device : public juce::AudioIODevice
    {
    public:
        explicit Device (const juce::String& name) : juce::AudioIODevice (name, TestAudioDeviceType::typeName) {}

        juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2" }; }
        juce::StringArray getInputChannelNames() override  { return { "In 1", "In 2" }; }
        juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, 96000.0 }; }
        juce::Array<int> getAvailableBufferSizes() override    { return { 64, 128, 256, 512, 1024 }; }
        int getDefaultBufferSize() override                    { return 512; }

        juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int block) override
        {
            inputs = ins;
            outputs = outs;
            sampleRate = rate > 0.0 ? rate : 44100.0;
            bufferSize = block > 0 ? block : getDefaultBufferSize();
            isOpenNow = true;
            return {};
        }

        void close() override                      { stop(); isOpenNow = false; }
        bool isOpen() override                     { return isOpenNow; }
        void start (juce::AudioIODeviceCallback* c) override
        {
            if (c != nullptr)
                c->audioDeviceAboutToStart (this);
            callback = c;
        }
        void stop() override
        {
            if (auto* c = std::exchange (callback, nullptr))
                c->audioDeviceStopped();
        }
        bool isPlaying() override                  { return callback != nullptr; }
        juce::String getLastError() override       { return {}; }
        int getCurrentBufferSizeSamples() override { return bufferSize; }
        double getCurrentSampleRate() override     { return sampleRate; }
        int getCurrentBitDepth() override          { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return outputs; }
        juce::BigInteger getActiveInputChannels() const override  { return inputs; }
        int getOutputLatencyInSamples() override   { return 0; }
        int getInputLatencyInSamples() override    { return 0; }

    private:
        juce::BigInteger inputs, outputs;
        double sampleRate = 44100.0;
        int bufferSize = 512;
        bool isOpenNow = false;
        juce::AudioIODeviceCallback* callback = nullptr;
    };
};
} // namespace fervor::test
