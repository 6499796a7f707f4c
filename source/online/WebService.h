#pragma once

#include <juce_core/juce_core.h>

/** What every request to the maker's web service shares: which addresses may be reached, where
    the base address comes from, and the one way a request is sent and its answer read.

    Only https addresses are reached, and plain http only on the loopback host (a local stand-in
    for the service). curl verifies the certificates of https hosts.
*/
namespace WebService
{
/** The largest answer read; a longer one is dropped as if the request had failed. */
inline constexpr int maxReplyBytes = 8 * 1024 * 1024;

/** Redirects followed by every request. */
inline constexpr int maxRedirects = 5;

/** True for an https address with a host, or an http(s) address of the loopback host. */
bool isAcceptedAddress (const juce::URL& address);

/** The base address a setting gives: trimmed, ending in "/", and empty unless it is accepted. */
juce::String baseAddressFromSetting (const juce::String& setting);

/** The base address of the process's settings (via the live shared data object); empty when
    the setting is empty or refused, or no shared data object is alive. Any thread. */
juce::String currentBaseAddress();

/** The host name of an address (no user, no port), in lower case. */
juce::String hostOf (const juce::String& address);

/** A request that another thread may cancel while it runs: the worker thread registers its
    request here, and the thread's exit signal cancels it. */
class Cancellation
{
public:
    /** Starts a new round: cancelled when `alreadyCancelled`, else open. */
    void reset (bool alreadyCancelled);

    /** Cancels the running request and every later one until the next reset. Any thread. */
    void cancel();

private:
    friend juce::String send (const juce::URL&, int, juce::URL::ParameterHandling, Cancellation*);
    juce::CriticalSection lock;
    juce::WebInputStream* active = nullptr;
    bool cancelled = false;
};

/** Sends the request and reads its whole answer as text. With inPostData the parameters go
    form-encoded in the body of a post (multipart form data when files are attached), otherwise
    in the query string of a GET. Follows up to maxRedirects redirects; the HTTP status is not
    read. Returns empty text when the address is refused, no connection could be made, the time-out
    passed, the request was cancelled or the answer was too long. Blocks the calling thread. */
juce::String send (const juce::URL& url, int timeoutMs,
                   juce::URL::ParameterHandling handling = juce::URL::ParameterHandling::inPostData,
                   Cancellation* cancellation = nullptr);

/** A number as request text: up to six significant digits, no trailing zeros ("120", "95.5"). */
juce::String numberText (double value);
} // namespace WebService
