#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ConvolutionProcessor;

/** The strip along the bottom of the impulse-response editor: an inset frame repainted every
    500 ms. It keeps the processor it was made for but draws no data from it. */
class IR_Histogram : public juce::Component,
                     public juce::Timer
{
public:
    explicit IR_Histogram (ConvolutionProcessor* processor);
    ~IR_Histogram() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override { repaint(); }

    ConvolutionProcessor* getProcessor() const noexcept { return processor; }

private:
    ConvolutionProcessor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IR_Histogram)
};
