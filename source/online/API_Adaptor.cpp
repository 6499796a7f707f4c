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
    // Dropped unsent: the client has no request queue.
}

void API_Adaptor::requestPresetInfo (const juce::String&, const juce::String&, bool)
{
    // Dropped unsent: the client has no request queue.
}
