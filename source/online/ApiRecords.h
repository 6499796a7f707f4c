#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** One stored reply of the web client: the raw answer, its value tree and the request it answers.

    Copies share the value tree (a counted handle), so every copy of a reply, the cached one
    included, refers to the same tree. A moved-from reply has empty text, a null tree and an
    empty URL.

    For a finished download the URL is the target file's "file://" URL and the text is the
    target's full path; the code is 0 when the download completed and downloadFailed when it
    did not (the target is then left as it was).
*/
struct ApiResponse
{
    enum Codes
    {
        downloadFailed = -1
    };

    ApiResponse() = default;
    ApiResponse (const ApiResponse&) = default;
    ApiResponse (ApiResponse&&) noexcept = default;
    ApiResponse& operator= (ApiResponse&&) noexcept = default;
    ~ApiResponse() = default;

    /** Copies by construction: the framework's URL copy-assigns an empty post-data block with a
        null-pointer copy. */
    ApiResponse& operator= (const ApiResponse& other)
    {
        if (this != &other)
        {
            ApiResponse copy (other);
            *this = std::move (copy);
        }

        return *this;
    }

    /** True for the reply of a finished download (its URL is a local file's). */
    bool isDownload() const     { return url.toString (false).startsWith ("file"); }

    juce::int32 code = 0;
    juce::String text;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> payload;
    juce::ValueTree tree { "response" };
    juce::uint32 receivedAt = 0;
    juce::URL url;
};

//==============================================================================
/** The store search that a web client keeps as its current query. Which fields each search
    request sends, and under which names, belongs to the request (API_Adaptor's store searches). */
struct ApiSearchQuery
{
    enum Kinds
    {
        clipSearch       = 0,
        packSearch       = 1,
        presetList       = 2,
        presetPackSearch = 3
    };

    juce::String search;          // "search"
    juce::String extraText;
    juce::String productName;     // "product_name" of the preset-pack search and the preset list
    juce::String artist;          // "artist" when no artist id is set
    juce::int32 artistId = -1;    // "artist" when set
    juce::String genre;
    juce::String scopeText;
    juce::int32 packId = -1;
    float rangeStart = 0.0f;
    float rangeEnd = 100.0f;
    float bpmLow = 0.0f;
    float bpmHigh = 0.0f;
    juce::String type;
    bool flagA = true;
    bool flagB = true;
    bool ownedOnly = false;
    juce::int32 page = 1;         // the page to fetch
    juce::int32 pages = 1;        // the page count, from a reply's "pagination"
    juce::int32 kind = clipSearch;
};
