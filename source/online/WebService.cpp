#include "online/WebService.h"

#include "core/MySharedData.h"

#include <cstdio>

namespace WebService
{
namespace
{
bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "::1";
}
} // namespace

juce::String hostOf (const juce::String& address)
{
    const auto schemeEnd = address.indexOf ("://");
    auto authority = schemeEnd >= 0 ? address.substring (schemeEnd + 3) : address;

    for (auto stop : { "/", "?", "#", "\\" })
        authority = authority.upToFirstOccurrenceOf (stop, false, false);

    auto host = authority.fromLastOccurrenceOf ("@", false, false);

    if (host.startsWithChar ('['))
        host = host.substring (1).upToFirstOccurrenceOf ("]", false, false);
    else
        host = host.upToFirstOccurrenceOf (":", false, false);

    return host.toLowerCase();
}

bool isAcceptedAddress (const juce::URL& address)
{
    const auto text = address.toString (false);
    const auto scheme = text.upToFirstOccurrenceOf ("://", false, false).toLowerCase();

    if (! text.contains ("://") || (scheme != "https" && scheme != "http"))
        return false;

    const auto host = hostOf (text);

    if (host.isEmpty() || host.containsAnyOf (" \t\r\n"))
        return false;

    return scheme == "https" || isLoopbackHost (host);
}

juce::String baseAddressFromSetting (const juce::String& setting)
{
    auto base = setting.trim();

    if (base.isEmpty() || base.containsAnyOf ("?#"))
        return {};

    if (! base.endsWithChar ('/'))
        base << '/';

    return isAcceptedAddress (juce::URL (base)) ? base : juce::String();
}

juce::String currentBaseAddress()
{
    if (auto shared = findSharedData())
        return baseAddressFromSetting (shared->getApiBaseAddress());

    return {};
}

//==============================================================================
void Cancellation::reset (bool alreadyCancelled)
{
    const juce::ScopedLock sl (lock);
    cancelled = alreadyCancelled;
}

void Cancellation::cancel()
{
    const juce::ScopedLock sl (lock);
    cancelled = true;

    if (active != nullptr)
        active->cancel();
}

juce::String send (const juce::URL& url, int timeoutMs, juce::URL::ParameterHandling handling, Cancellation* cancellation)
{
    if (! isAcceptedAddress (url))
        return {};

    juce::WebInputStream stream (url, handling == juce::URL::ParameterHandling::inPostData);
    stream.withConnectionTimeout (timeoutMs);
    stream.withNumRedirectsToFollow (maxRedirects);

    if (cancellation != nullptr)
    {
        const juce::ScopedLock sl (cancellation->lock);

        if (cancellation->cancelled)
            return {};

        cancellation->active = &stream;
    }

    juce::MemoryOutputStream answer;
    bool complete = false;

    if (stream.connect (nullptr))
    {
        complete = true;
        char buffer[8192];

        while (! stream.isExhausted())
        {
            const auto n = stream.read (buffer, (int) sizeof (buffer));

            if (n <= 0)
                break;

            if (answer.getDataSize() + (size_t) n > (size_t) maxReplyBytes)
            {
                complete = false;
                break;
            }

            answer.write (buffer, (size_t) n);
        }

        // A transfer broken off (time-out, closed connection, cancellation) is no answer.
        complete = complete && ! stream.isError();
    }

    if (cancellation != nullptr)
    {
        const juce::ScopedLock sl (cancellation->lock);
        cancellation->active = nullptr;
        complete = complete && ! cancellation->cancelled;
    }

    return complete ? answer.toString() : juce::String();
}

juce::String numberText (double value)
{
    char text[32] = {};
    std::snprintf (text, sizeof (text), "%.6g", value);
    return juce::String (text);
}
} // namespace WebService
