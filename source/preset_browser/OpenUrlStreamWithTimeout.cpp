#include "preset_browser/OpenUrlStreamWithTimeout.h"

#include "online/JsonToJuceReader.h"

ApiResponse urlStreamResponse (const juce::URL& url, const juce::String& text)
{
    ApiResponse reply;
    juce::URL address (url);   // moved in: the framework's URL copy-assignment copies through a null block
    reply.url = std::move (address);
    reply.text = text;
    JsonToJuceReader::parse (text, reply.tree);
    reply.receivedAt = juce::Time::getMillisecondCounter();
    return reply;
}

ApiResponse openUrlStreamWithTimeout (const juce::URL& url, WebService::Cancellation* cancellation)
{
    // The project's one way of sending: only accepted addresses, bounded redirects and answer size.
    const auto text = WebService::send (url, urlStreamTimeoutMs, juce::URL::ParameterHandling::inPostData, cancellation);
    return urlStreamResponse (url, text);
}
