#include "online/WebService.h"

#include "core/MySharedData.h"
#include "online/RequestDeadline.h"

#include <cstdio>
#include <optional>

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

    // The authority runs to the first "/", "?" or "#", as curl reads it. A user part ("@") or a
    // backslash in it would let a reader that splits it otherwise name another host than the
    // one checked here: neither is accepted.
    auto authority = text.fromFirstOccurrenceOf ("://", false, false);

    for (auto stop : { "/", "?", "#" })
        authority = authority.upToFirstOccurrenceOf (stop, false, false);

    if (authority.containsAnyOf ("@\\"))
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

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

juce::URL redirectTarget (const juce::URL& from, int status, const juce::String& location)
{
    const auto fromText = from.toString (false);
    const auto scheme = fromText.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto where = location.trim();

    if (where.isEmpty() || where.containsAnyOf ("\r\n"))
        return {};

    // The address the location names, absolute or relative to the one redirected.
    juce::String target;

    const auto schemeEnd = where.indexOf ("://");
    const auto isAbsolute = schemeEnd > 0 && where.substring (0, schemeEnd).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-");

    if (isAbsolute)
        target = where;
    else if (where.startsWith ("//"))
        target = scheme + ":" + where;
    else if (where.startsWithChar ('/'))
        target = scheme + "://" + fromText.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false) + where;
    else
        target = fromText.upToLastOccurrenceOf ("/", true, false) + where;

    const auto targetScheme = target.upToFirstOccurrenceOf ("://", false, false).toLowerCase();

    // Never from https down to plain http, and only to an address a request may go to.
    if ((scheme == "https" && targetScheme != "https") || ! isAcceptedAddress (juce::URL (target)))
        return {};

    // 307 and 308 repeat the request as it was (its fields and files); the others fetch the new
    // address with a plain GET.
    if (status == 307 || status == 308)
        return from.withNewDomainAndPath (target);

    return juce::URL (target);
}

juce::String send (const juce::URL& url, int timeoutMs, juce::URL::ParameterHandling handling, Cancellation* cancellation)
{
    if (! isAcceptedAddress (url))
        return {};

    // Replaced by construction: the framework's URL copy-assigns an empty post-data block with a
    // null-pointer copy.
    std::optional<juce::URL> address (url);
    auto asPost = handling == juce::URL::ParameterHandling::inPostData;
    const auto started = juce::Time::getMillisecondCounter();

    for (int hop = 0; hop <= maxRedirects; ++hop)
    {
        const auto leftMs = timeoutMs - (int) (juce::Time::getMillisecondCounter() - started);

        if (leftMs <= 0)
            return {};

        juce::WebInputStream stream (*address, asPost);
        stream.withConnectionTimeout (leftMs);
        stream.withNumRedirectsToFollow (0);

        if (cancellation != nullptr)
        {
            const juce::ScopedLock sl (cancellation->lock);

            if (cancellation->cancelled)
                return {};

            cancellation->active = &stream;
        }

        juce::MemoryOutputStream answer;
        bool complete = false;
        juce::URL next;
        int redirectStatus = 0;

        {
            // The whole call ends by its time-out, however slowly the answer comes.
            const RequestDeadline deadline (stream, leftMs);

            if (stream.connect (nullptr))
            {
                const auto status = stream.getStatusCode();

                if (isRedirect (status))
                {
                    redirectStatus = status;
                    next = redirectTarget (*address, status, stream.getResponseHeaders()["Location"]);
                }
                else if (stream.getTotalLength() <= (juce::int64) maxReplyBytes)
                {
                    complete = true;

                    // Large pieces, as a download reads them (see WebDownload::transfer).
                    constexpr int pieceBytes = 1024 * 1024;
                    juce::HeapBlock<char> buffer (pieceBytes);

                    while (! stream.isExhausted())
                    {
                        const auto n = stream.read (buffer.get(), pieceBytes);

                        if (n <= 0)
                            break;

                        // Without a length announced too: a longer answer is no answer.
                        if (answer.getDataSize() + (size_t) n > (size_t) maxReplyBytes)
                        {
                            complete = false;
                            break;
                        }

                        answer.write (buffer.get(), (size_t) n);
                    }

                    // A transfer broken off (time-out, closed connection, cancellation) is no answer.
                    complete = complete && ! stream.isError();
                }
            }

            complete = complete && ! deadline.hasPassed();
        }

        if (cancellation != nullptr)
        {
            const juce::ScopedLock sl (cancellation->lock);
            cancellation->active = nullptr;

            if (cancellation->cancelled)
                return {};
        }

        if (complete)
            return answer.toString();

        // A redirect that may not be followed (to plain http from https, to a refused address)
        // ends the call like a failed one.
        if (next.isEmpty())
            return {};

        if (redirectStatus != 307 && redirectStatus != 308)
            asPost = false;

        address.emplace (next);
    }

    return {};
}

juce::String numberText (double value)
{
    char text[32] = {};
    std::snprintf (text, sizeof (text), "%.6g", value);
    return juce::String (text);
}
} // namespace WebService
