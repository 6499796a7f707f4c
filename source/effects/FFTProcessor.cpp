/*
 * Collects channel 0 on the audio thread and turns it into mel bands only when a reader asks.
 * process decides whether to analyse, notes level and time and pushes samples into the FIFO;
 * getMelBands pops a window, shapes and transforms it and sums the magnitudes into bands. The
 * vectors sized from fftSize change with it under analysisLock. process takes no lock and reads
 * just the atomic size, which is why a resize must not overlap it.
 */
#include "effects/FFTProcessor.h"

#include "core/dsp/BlockMath.h"

FFTProcessor::FFTProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = 12;
    enabledParam.setPlainValue (1.0f);
    // Gives the transform, the vectors and the FIFO a valid size before prepare has run.
    setFFTSize (2048);
    registerParameters();
}

FFTProcessor::~FFTProcessor()
{
    shutDownThreads();
}

void FFTProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    {
        // The rate changes together with the size, so a reader never maps bins of one rate's
        // window with another rate.
        const juce::ScopedLock sl (analysisLock);
        analysisRate = sampleRate;
        // Asks for a tenth of a second, rounded up to a power of two: 48000 Hz gives 4800 and so
        // 8192 points. setFFTSize takes analysisLock a second time, which works because
        // juce::CriticalSection is re-entrant.
        setFFTSize ((int) (sampleRate / 10.0));
    }

    updateParameters();
}

void FFTProcessor::updateParameters()
{
    analysing = enabledParam.getValueObject() != nullptr && enabledParam.getPlainValue() != 0.0f;
}

void FFTProcessor::setFFTSize (int size)
{
    const juce::ScopedLock sl (analysisLock);

    const int n = juce::nextPowerOfTwo (juce::jmax (1, size));

    // An unchanged size keeps the pending samples and the bands, as when the rate moves from 44100
    // to 48000 Hz and both need 8192 points.
    if (n == fftSize.load())
        return;

    // The transform is built from its order, not its length: 8192 points are order 13.
    fftEngine = std::make_unique<juce::dsp::FFT> (juce::roundToInt (std::log2 ((double) n)));
    // The real-only transform works in place and needs room for n complex values, hence 2 * n
    // floats.
    fftWork.assign ((size_t) (2 * n), 0.0f);
    spectrum.assign ((size_t) n, {});
    inputFifo.setSize (2 * n);

    analysisWindow.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
        analysisWindow[(size_t) i] = (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) n)) * 0.5f;

    bands.assign ((size_t) n, 0.0f);
    fftSize = n;
}

void FFTProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! analysing || ! (isTopLevel() || hasReaders()))
        return;

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    if (n <= 0 || channels <= 0)
        return;

    const auto rmsOf = [&buffer, n] (int ch) { return buffer.hasBeenCleared() ? 0.0f : blockmath::rms (buffer.getReadPointer (ch), n); };
    double level = rmsOf (0);

    if (channels > 1)
        level = rmsOf (1) * 0.5 + level * 0.5;

    hasSignal.store (level >= 1.0e-5);
    lastProcessTime.store (juce::Time::getMillisecondCounter());

    const int size = fftSize.load();
    const auto* samples = buffer.getReadPointer (0);

    // A block at least as long as the window sends only its newest size - 1 samples: 4096 samples
    // at size 2048 start at sample 2049 and push 2047.
    if (n < size)
        inputFifo.push (samples, n);
    else
        inputFifo.push (samples + (n - size + 1), size - 1);
}

const float* FFTProcessor::getMelBands (int numBands)
{
    // The size changes only under the lock; a reader that cannot have it now returns what it
    // returned last, rather than arrays in the middle of being resized.
    const juce::ScopedTryLock stl (analysisLock);

    numBands = juce::jmax (0, numBands);

    if (! stl.isLocked())
    {
        // Growing here keeps the promise that numBands values can be read, with zeros for bands
        // not computed before.
        if ((int) returnedBands.size() < numBands)
            returnedBands.resize ((size_t) numBands, 0.0f);

        return returnedBands.data();
    }

    const int size = fftSize.load();

    if (readBuffer.getNumChannels() < 2 || readBuffer.getNumSamples() < size)
        readBuffer.setSize (2, size, true, true);

    if ((int) bands.size() < numBands)
        bands.resize ((size_t) numBands, 0.0f);

    const int ready = inputFifo.getNumReady();

    if (ready > 0)
    {
        if (ready >= size)
            inputFifo.pop (readBuffer.getWritePointer (0), size);

        // Channel 0 followed by the silent channel 1 forms the transform's input area.
        std::copy (readBuffer.getReadPointer (0), readBuffer.getReadPointer (0) + size, fftWork.begin());
        std::fill (fftWork.begin() + size, fftWork.end(), 0.0f);

        for (int i = 0; i < size; ++i)
            fftWork[(size_t) i] *= analysisWindow[(size_t) i];

        // The flag limits the result to the non-negative frequencies, bins 0 to size / 2; the band
        // loop below reads no bin beyond them.
        fftEngine->performRealOnlyForwardTransform (fftWork.data(), true);

        for (int i = 0; i < size; ++i)
            spectrum[(size_t) i] = { fftWork[(size_t) (2 * i)], fftWork[(size_t) (2 * i + 1)] };

        const auto melToHz = [] (float mel) { return (std::pow (10.0f, mel / 2595.0f) - 1.0f) * 700.0f; };
        const float nyquist = (float) analysisRate.load() * 0.5f;
        const float half = (float) (size / 2);

        for (int b = 0; b < numBands && nyquist > 0.0f; ++b)
        {
            // Each triangle peaks at the band's lower edge f0 and falls to zero one band width w
            // to either side. With 8192 points at 48 kHz, f0 = 1000 Hz and f1 = 1100 Hz cover 900
            // to 1100 Hz, which is bins 154 to 187.
            const float f0 = melToHz (melLow + (melHigh - melLow) * (float) b / (float) numBands);
            const float f1 = melToHz (melLow + (melHigh - melLow) * (float) (b + 1) / (float) numBands);
            const float w = f1 - f0;
            const int first = (int) std::ceil ((f0 - w) / nyquist * half);
            const int last = (int) std::floor ((f0 + w) / nyquist * half);

            // A triangle too narrow to contain a bin leaves the band at its former value.
            if (last < first)
                continue;

            float sum = 0.0f;

            for (int j = juce::jmax (0, first); j <= last && j <= (int) half; ++j)
            {
                const float d = std::abs (f0 - (float) j / half * nyquist);

                if (d < w && j < size)
                    sum += std::abs (spectrum[(size_t) j]) * (1.0f - d / w);
            }

            bands[(size_t) b] = std::log10 (sum + 1.0f);
        }
    }

    returnedBands.assign (bands.begin(), bands.begin() + numBands);
    return returnedBands.data();
}
