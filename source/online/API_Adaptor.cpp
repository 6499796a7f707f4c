#include "online/API_Adaptor.h"

juce::ValueTree API_Adaptor::userData { "userData" };

API_Adaptor::API_Adaptor() = default;
API_Adaptor::~API_Adaptor() = default;

void API_Adaptor::setAccountTree (const juce::ValueTree& accountTree)
{
    userData = accountTree;
}

void API_Adaptor::requestUserInfo (const juce::String&)
{
    // Sent once the online services' request queue exists.
}

void API_Adaptor::requestPresetInfo (const juce::String&, const juce::String&, bool)
{
    // Sent once the online services' request queue exists.
}
