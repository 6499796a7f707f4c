/*
 * Simulates an audio device type with two fixed devices, so code that opens, starts and stops
 * devices runs without hardware. The type creates a device by name; the device keeps a reference
 * to it, through which it reaches the hooks, the block counter and the choice to call back, so the
 * type must outlive its devices. Opening stores the settings, and starting prepares the callback
 * before a thread may deliver blocks. Stopping joins that thread before it tells the callback, and
 * closing or destroying a device stops it first.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace fervor::test
{
/** A device type of the tests' own, so device set-up can be exercised on a machine without a
    sound card. Its devices open at any rate and block size they are asked for and never call back,
    unless the type is made with devicesCallBack: then a started device runs its callback from a
    thread of its own, one block after another, until it stops. onOpen and onStart (when set) see
    every device open and start, on the thread that opens or starts it. */
class TestAudioDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Test Audio";

    explicit TestAudioDeviceType (bool devicesCallBack = false)
        : juce::AudioIODeviceType (typeName), callsBack (devicesCallBack) {}

    // onOpen gets the rate and block size after defaults are filled in. onStart runs before the
    // callback is prepared, and also for a null callback.
    std::function<void (double rate, int block)> onOpen;
    std::function<void (juce::AudioIODeviceCallback*)> onStart;
    /** Blocks delivered by the devices of this type so far. */
    std::atomic<int> callbacks { 0 };

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Test Device A", "Test Device B" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        // Gives 1 for "Test Device B", and -1 for a null device or an unknown name.
        return device != nullptr ? getDeviceNames (false).indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        // The output name wins when both are given. An unknown name, or two empty ones, gives
        // nullptr; otherwise the caller owns the new device.
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        return getDeviceNames (false).contains (name) ? new Device (*this, name) : nullptr;
    }

private:
    class Device : public juce::AudioIODevice
    {
    public:
        Device (TestAudioDeviceType& t, const juce::String& name)
            : juce::AudioIODevice (name, TestAudioDeviceType::typeName), type (t) {}
        // Destroying a std::thread that is still joinable ends the process, so the thread is
        // joined here at the latest.
        ~Device() override { close(); }

        juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2" }; }
        juce::StringArray getInputChannelNames() override  { return { "In 1", "In 2" }; }
        juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, 96000.0, 22050.0 }; }
        juce::Array<int> getAvailableBufferSizes() override    { return { 64, 128, 256, 512, 1024 }; }
        int getDefaultBufferSize() override                    { return 512; }

        juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int block) override
        {
            inputs = ins;
            outputs = outs;
            // A rate or block size of zero or less selects a default: open with 0.0 and 0 gives
            // 44100 Hz and 512 samples.
            sampleRate = rate > 0.0 ? rate : 44100.0;
            bufferSize = block > 0 ? block : getDefaultBufferSize();
            isOpenNow = true;

            if (type.onOpen != nullptr)
                type.onOpen (sampleRate, bufferSize);

            // An empty string means success to the framework.
            return {};
        }

        void close() override                      { stop(); isOpenNow = false; }
        bool isOpen() override                     { return isOpenNow; }
        void start (juce::AudioIODeviceCallback* c) override
        {
            if (type.onStart != nullptr)
                type.onStart (c);

            // Comes before the thread starts, so the callback can read the rate and block size and
            // prepare before its first block.
            if (c != nullptr)
                c->audioDeviceAboutToStart (this);
            callback = c;

            if (c != nullptr && type.callsBack)
            {
                // Set before the thread exists: its loop tests the flag first and would otherwise
                // end at once.
                running = true;
                thread = std::thread ([this, c] { runCallbacks (c); });
            }
        }
        void stop() override
        {
            running = false;

            // Once joined, no block can arrive during or after audioDeviceStopped. The callback
            // must not call stop() itself, as a thread can't join itself.
            if (thread.joinable())
                thread.join();

            // The exchange clears the pointer, so a second stop, such as the one from close(),
            // doesn't notify the callback again.
            if (auto* c = std::exchange (callback, nullptr))
                c->audioDeviceStopped();
        }
        // True from start to stop even when no thread delivers blocks.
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
        TestAudioDeviceType& type;
        // Atomic because stop() clears it on one thread while the callback thread reads it.
        std::atomic<bool> running { false };
        std::thread thread;

        void runCallbacks (juce::AudioIODeviceCallback* c)
        {
            // Two channels lie back to back: with 512 samples each vector holds 1024 floats and
            // the second channel starts at 512. The input stays silent; the output isn't cleared
            // between blocks.
            std::vector<float> in ((size_t) (2 * bufferSize)), out ((size_t) (2 * bufferSize));
            const float* ins[] = { in.data(), in.data() + bufferSize };
            float* outs[] = { out.data(), out.data() + bufferSize };

            while (running)
            {
                c->audioDeviceIOCallbackWithContext (ins, 2, outs, 2, bufferSize, {});
                // Counted after the callback returns, so a test that sees the number rise knows
                // that block is complete.
                ++type.callbacks;
                // The pause only yields the processor and doesn't follow the sample rate: 512
                // samples at 44100 Hz would last about 11.6 ms.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }

        juce::BigInteger inputs, outputs;
        double sampleRate = 44100.0;
        int bufferSize = 512;
        bool isOpenNow = false;
        juce::AudioIODeviceCallback* callback = nullptr;
    };

    const bool callsBack;
};
} // namespace fervor::test
