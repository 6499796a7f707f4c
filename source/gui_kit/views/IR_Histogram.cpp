#include "gui_kit/views/IR_Histogram.h"

#include "gui_kit/StyleSheet.h"

IR_Histogram::IR_Histogram (ConvolutionProcessor* p) : processor (p)
{
    setOpaque (true);
    startTimer (500);
}

IR_Histogram::~IR_Histogram()
{
    stopTimer();
}

void IR_Histogram::paint (juce::Graphics& g)
{
    // The strip is opaque, so it must cover its whole area before the frame goes on top.
    g.fillAll (findColour (10034));
    drawInsetBox (g, *this);
}
