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

/** True for an https address with a host, or an http(s) address of the loopback host; never
    for an address whose authority holds a user part ("@") or a backslash. */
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

/** Whether an HTTP status asks the client to go to another address (301, 302, 303, 307, 308). */
bool isRedirect (int status);

/** Where a redirect with this status and "Location" leads from the given request: the request
    repeated at the new address for 307 and 308, a plain GET of it otherwise. An empty URL when
    it may not be followed: a move from https down to plain http, or an address that is not
    accepted. */
juce::URL redirectTarget (const juce::URL& from, int status, const juce::String& location);

/** Sends the request and reads its whole answer as text. With inPostData the parameters go
    form-encoded in the body of a post (multipart form data when files are attached), otherwise
    in the query string of a GET. Follows up to maxRedirects redirects that redirectTarget
    accepts; other HTTP statuses are not read. The whole call, redirects and a slow answer
    included, ends by the time-out. Returns empty text when the address is refused, a redirect
    was refused, no connection could be made, the time-out passed, the request was cancelled or
    the answer was longer than maxReplyBytes (announced or not). Blocks the calling thread. */
juce::String send (const juce::URL& url, int timeoutMs,
                   juce::URL::ParameterHandling handling = juce::URL::ParameterHandling::inPostData,
                   Cancellation* cancellation = nullptr);

/** A number as request text: up to six significant digits, no trailing zeros ("120", "95.5"). */
juce::String numberText (double value);
} // namespace WebService
