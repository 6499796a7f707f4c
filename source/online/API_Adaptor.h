#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

/** The web client: one per feature that talks to the maker's web service. Its change messages
    tell its owner that replies are ready.

    It carries the process-wide account tree and takes the two requests that processors make at
    construction. It has no request queue: requests are dropped unsent, as with an empty
    web-service address, and no reply ever arrives.
*/
class API_Adaptor : public juce::ChangeBroadcaster
{
public:
    API_Adaptor();
    ~API_Adaptor() override;

    /** The account that every client reads: the shared data object's user tree once a processor
        has pointed it there (an empty "userData" tree until then). */
    static juce::ValueTree userData;

    /** Points the process-wide account tree at the given tree. */
    static void setAccountTree (const juce::ValueTree& accountTree);

    /** Queues the request for the account information of the given e-mail. */
    void requestUserInfo (const juce::String& email);

    /** Asks the store for a preset's information by processor and preset name. */
    void requestPresetInfo (const juce::String& processorName, const juce::String& presetName, bool synchronous);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (API_Adaptor)
};
