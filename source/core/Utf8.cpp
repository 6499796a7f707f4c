/*
 * Checks and decodes UTF-8 from one shared table of lead bytes. Validation rebuilds each code
 * point and tests its value, whereas decoding repeats the bit work without those tests, so bytes
 * must pass validation before they are decoded or turned into a string.
 */
#include "core/Utf8.h"

namespace Utf8
{
namespace
{
/** Length of the sequence a lead byte starts (0 for a byte that cannot lead), and the lowest
    code point that length may encode (anything lower is an overlong form). */
struct Lead
{
    int length;
    juce::uint32 minimum;
};

Lead leadOf (juce::uint8 b) noexcept
{
    if (b < 0x80)             return { 1, 0 };
    if ((b & 0xe0) == 0xc0)   return { 2, 0x80 };
    if ((b & 0xf0) == 0xe0)   return { 3, 0x800 };
    if ((b & 0xf8) == 0xf0)   return { 4, 0x10000 };
    return { 0, 0 };
}

// Payload bits of the lead byte, indexed by sequence length; entry 0 is a filler that both callers
// avoid.
constexpr juce::uint8 leadMasks[] = { 0, 0x7f, 0x1f, 0x0f, 0x07 };
} // namespace

bool isValid (const char* data, size_t size, bool allowZero) noexcept
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
    size_t pos = 0;

    while (pos < size)
    {
        const auto lead = leadOf (bytes[pos]);

        // Comparing with the bytes left, rather than adding to pos, cannot overflow and rejects a
        // sequence cut off by the end.
        if (lead.length == 0 || (size_t) lead.length > size - pos)
            return false;

        if (bytes[pos] == 0 && ! allowZero)
            return false;

        juce::uint32 c = bytes[pos] & leadMasks[lead.length];

        for (int i = 1; i < lead.length; ++i)
        {
            const auto next = bytes[pos + (size_t) i];

            if ((next & 0xc0) != 0x80)
                return false;

            c = (c << 6) | (next & 0x3f);
        }

        // C1 81 yields 0x41, below the two-byte minimum 0x80, and fails here; E2 82 AC yields
        // 0x20AC and passes.
        if (c < lead.minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return false;

        pos += (size_t) lead.length;
    }

    return true;
}

// Needs pos below size. A bad lead byte counts as one byte, so a loop over the text still
// advances.
juce::juce_wchar decode (const char* data, size_t size, size_t& pos) noexcept
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
    const auto lead = leadOf (bytes[pos]);
    const auto length = (size_t) juce::jmax (1, lead.length);
    juce::uint32 c = bytes[pos] & leadMasks[juce::jmax (1, lead.length)];

    for (size_t i = 1; i < length && pos + i < size; ++i)
        c = (c << 6) | (bytes[pos + i] & 0x3f);

    pos += length;
    return (juce::juce_wchar) c;
}

bool toString (const char* data, size_t size, juce::String& result)
{
    if (size > (size_t) std::numeric_limits<int>::max() || ! isValid (data, size))
        return false;

    result = juce::String::fromUTF8 (data, (int) size);
    return true;
}
} // namespace Utf8
