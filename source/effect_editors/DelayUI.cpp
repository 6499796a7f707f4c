/*
 * Lays out the two-line delay editor and fits each line's echo filter with a chart. The
 * constructor makes one chart per line in line order, because resized finds a line's chart by that
 * same index. The layout is worked out from the current size, so a change message, which calls
 * resized, simply places everything again.
 */
#include "effect_editors/DelayUI.h"

#include "effects/DelayProcessor.h"

DelayUI::DelayUI (DelayProcessor& p)
    : processor (&p), sliders (*this, p)
{
    for (int k = 0; k < DelayProcessor::numLines; ++k)
    {
        auto* chart = charts.add (new BrickWallChart (p.getLine (k).filter));
        chart->setName ("chart " + juce::String (k + 1));
        addAndMakeVisible (chart);
        chart->enableTypeSelector();
    }

    // The sweep sliders are shown as "Freq 1" and "Freq 2".
    for (int k = 0; k < DelayProcessor::numLines; ++k)
        sliders.rename (DelayProcessor::lineIndex (k, DelayProcessor::sweepParam), "Freq " + juce::String (k + 1));

    setSize (550, 250);
    resized();
}

DelayUI::~DelayUI()
{
    charts.clear();
}

void DelayUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Each line takes two columns, with 50 pixels kept for the upright pair: at 550 wide a column
    // is (550 - 50) / 4 = 125, so the second line starts at 250.
    const auto c = (w - 50) / 4;
    const auto r = juce::jmin (h / 8, 20);
    using P = DelayProcessor;

    for (int k = 0; k < P::numLines; ++k)
    {
        const auto x = 2 * c * k;
        const auto at = [k] (P::LineParam param) { return P::lineIndex (k, param); };

        sliders.place (at (P::gainParam), { x, 0, c, r });
        sliders.place (at (P::feedbackParam), { x + c, 0, c, r });
        sliders.place (at (P::panParam), { x, r, c, r });
        sliders.place (at (P::timeParam), { x + c, r, c, r });

        auto* chart = charts[k];
        // Two slider rows above and two below leave h - 4r: at 250 high, r is 20 and the chart
        // gets 170.
        chart->setBounds (x, 2 * r, 2 * c, h - 4 * r);
        const auto below = chart->getBottom();

        sliders.place (at (P::sweepParam), { x, below, c, r });
        sliders.place (at (P::resParam), { x + c, below, c, r });
        sliders.place (at (P::lfoFreqParam), { x, below + r, c, r });
        sliders.place (at (P::lfoAmountParam), { x + c, below + r, c, r });
    }

    const auto lastAmount = sliders.bounds (P::lineIndex (P::numLines - 1, P::lfoAmountParam));
    // With the design width the last column ends at 500, so the dry slider starts at 505 and the
    // wet one at 525.
    const auto x0 = lastAmount.getRight() + 5;
    sliders.place (P::dryIndex, { x0, h / 8, 20, 3 * h / 4 });
    sliders.place (P::wetIndex, { x0 + 20, h / 8, 20, 3 * h / 4 });
}
