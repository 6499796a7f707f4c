#pragma once

#include "online/ApiRecords.h"
#include "online/WebService.h"

/** A synchronous web fetch outside any web client: posts the URL's parameters, follows up to 5
    redirects and ends within 5000 ms. The reply holds the request URL, the raw text (empty when
    nothing came), the tree the JSON text makes and the arrival time. No cache, no retry, no
    change message. Blocks the calling thread: never call it on the message thread. */
ApiResponse openUrlStreamWithTimeout (const juce::URL& url, WebService::Cancellation* cancellation = nullptr);

/** The reply that openUrlStreamWithTimeout makes of an answer's text. */
ApiResponse urlStreamResponse (const juce::URL& url, const juce::String& text);

inline constexpr int urlStreamTimeoutMs = 5000;
