/*
 * Rebuilds value trees and XML from byte blocks and files whose lengths and counts may be wrong.
 * Binary trees are read by readTree, which calls readVar for property values and itself for
 * children; both draw on one ByteCursor that refuses to step past the end. Depth limits bound the
 * recursion, and a TreeBudget shared by the whole read bounds the number of trees and properties.
 * XML goes to CheckedXml with the same depth limit as the trees. A failed read gives an invalid
 * tree or a null pointer, not a partial result.
 */
#include "core/InternalPluginChunkReader.h"

#include "core/CheckedXml.h"
#include "core/Utf8.h"

namespace
{
/** Text from untrusted bytes: only well-formed UTF-8 becomes a string (the framework's string
    walker trusts lead bytes and would run past the end of malformed text). */
bool decodeUtf8 (const char* text, size_t length, juce::String& result)
{
    return Utf8::toString (text, length, result);
}

/** A bounds-checked cursor over untrusted bytes, following the framework's stream encodings. */
class ByteCursor
{
public:
    // The cursor only points at the bytes and does not copy them, so the block must outlive it.
    ByteCursor (const void* d, size_t s) : data (static_cast<const juce::uint8*> (d)), size (s) {}

    size_t remaining() const noexcept { return size - pos; }
    bool atEnd() const noexcept { return pos >= size; }

    bool readByte (juce::uint8& b) noexcept
    {
        if (pos >= size)
            return false;

        b = data[pos++];
        return true;
    }

    bool readBytes (void* dest, size_t n) noexcept
    {
        // Comparing with what is left, rather than adding n to pos, cannot overflow for a huge n.
        // A refused read leaves pos where it was.
        if (n > remaining())
            return false;

        if (n > 0)
            std::memcpy (dest, data + pos, n);

        pos += n;
        return true;
    }

    bool skip (size_t n) noexcept
    {
        if (n > remaining())
            return false;

        pos += n;
        return true;
    }

    // Callers check remaining() before they read through this pointer.
    const juce::uint8* current() const noexcept { return data + pos; }

    /** The framework's compressed int: a size byte (count of following bytes, sign in bit 7), then
        that many little-endian bytes. */
    bool readCompressedInt (int& result) noexcept
    {
        juce::uint8 sizeByte = 0;

        if (! readByte (sizeByte))
            return false;

        // The low seven bits are the count. The bytes 02 2C 01 give 300, 81 05 gives -5, and a
        // lone 00 gives 0 with no bytes after it.
        const int numBytes = sizeByte & 0x7f;

        if (numBytes > 4)
            return false;

        juce::uint8 bytes[4] = {};

        if (! readBytes (bytes, (size_t) numBytes))
            return false;

        const auto value = (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8)
                         | ((juce::uint32) bytes[2] << 16) | ((juce::uint32) bytes[3] << 24);

        // A magnitude above the int maximum is refused, so both the cast and the negation below
        // stay in range.
        if (value > (juce::uint32) std::numeric_limits<int>::max())
            return false;

        result = (sizeByte & 0x80) != 0 ? -(int) value : (int) value;
        return true;
    }

    /** A zero-terminated UTF-8 string; the terminator must be there. */
    bool readString (juce::String& result)
    {
        // The search stops at the end of the data, so a missing terminator is reported instead of
        // being looked for beyond it.
        const auto* start = data + pos;
        const auto* end = static_cast<const juce::uint8*> (std::memchr (start, 0, remaining()));

        if (end == nullptr)
            return false;

        const auto length = (size_t) (end - start);

        if (! decodeUtf8 (reinterpret_cast<const char*> (start), length, result))
            return false;

        // Steps over the terminator as well, so the next read starts on the following field.
        pos += length + 1;
        return true;
    }

    // Builds the value by shifting, which gives the same result on machines of either byte order.
    // IntType may have at most eight bytes.
    template <typename IntType>
    bool readLittleEndian (IntType& result) noexcept
    {
        juce::uint8 bytes[sizeof (IntType)] = {};

        if (! readBytes (bytes, sizeof (IntType)))
            return false;

        std::uint64_t v = 0;

        for (size_t i = 0; i < sizeof (IntType); ++i)
            v |= (std::uint64_t) bytes[i] << (8 * i);

        result = (IntType) v;
        return true;
    }

private:
    const juce::uint8* data;
    size_t size;
    size_t pos = 0;
};

// The framework's type markers of a var in a stream.
enum VarMarker
{
    // These numbers are part of the stored format; changing one would make existing chunks read as
    // other types.
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
    markerUndefined = 9
};

// Reads one value: a compressed length, a marker byte, then the payload. The length counts the
// marker, so an int has length 5. On failure the error is set and false returned, which the comma
// expressions do in one statement.
bool readVar (ByteCursor& in, juce::var& result, int depth, juce::String& error)
{
    int numBytes = 0;

    if (! in.readCompressedInt (numBytes))
        return (error = "truncated value length"), false;

    // A length of zero stands for a void value and has no marker byte after it. This check also
    // keeps the subtraction below from wrapping around.
    if (numBytes <= 0)
    {
        result = juce::var();
        return true;
    }

    juce::uint8 marker = 0;

    if (! in.readByte (marker))
        return (error = "truncated value"), false;

    const auto payload = (size_t) numBytes - 1;

    switch (marker)
    {
        case markerInt:
        {
            juce::uint32 v = 0;
            if (! in.readLittleEndian (v))
                return (error = "truncated int value"), false;
            result = (int) v;
            return true;
        }

        case markerInt64:
        {
            juce::uint64 v = 0;
            if (! in.readLittleEndian (v))
                return (error = "truncated int64 value"), false;
            result = (juce::int64) v;
            return true;
        }

        case markerBoolTrue:  result = true;  return true;
        case markerBoolFalse: result = false; return true;

        case markerDouble:
        {
            juce::uint64 bits = 0;
            if (! in.readLittleEndian (bits))
                return (error = "truncated double value"), false;
            // The bits are copied, not converted: a cast from the integer would turn the bit
            // pattern into a number of that size.
            double d = 0.0;
            std::memcpy (&d, &bits, sizeof (d));
            result = d;
            return true;
        }

        case markerString:
        {
            if (payload > in.remaining())
                return (error = "string value longer than the chunk"), false;

            const auto* text = reinterpret_cast<const char*> (in.current());
            const auto* terminator = static_cast<const char*> (std::memchr (text, 0, payload));
            // The text ends at the first zero or, without one, at the end of the payload. A
            // payload of 6 holding "hello" and its terminator gives length 5, yet all 6 bytes are
            // skipped.
            const auto length = terminator != nullptr ? (size_t) (terminator - text) : payload;
            juce::String decoded;

            if (! decodeUtf8 (text, length, decoded))
                return (error = "string value is not UTF-8"), false;

            result = decoded;
            in.skip (payload);
            return true;
        }

        case markerBinary:
        {
            if (payload > in.remaining())
                return (error = "binary value longer than the chunk"), false;

            // The memory block copies the bytes, so the value does not depend on the input buffer
            // afterwards.
            result = juce::MemoryBlock (in.current(), payload);
            in.skip (payload);
            return true;
        }

        case markerArray:
        {
            // The check comes before the items are read, so the recursion ends at maxVarDepth
            // whatever the data says.
            if (depth >= StateChunkReader::maxVarDepth)
                return (error = "array values nested too deeply"), false;

            int count = 0;

            // Each item takes at least its length byte, so a count above the remaining bytes
            // cannot be met and is refused before the loop.
            if (! in.readCompressedInt (count) || count < 0 || (size_t) count > in.remaining())
                return (error = "bad array size"), false;

            juce::Array<juce::var> items;

            for (int i = 0; i < count; ++i)
            {
                juce::var item;

                if (! readVar (in, item, depth + 1, error))
                    return false;

                items.add (item);
            }

            result = items;
            return true;
        }

        case markerUndefined:
            result = juce::var::undefined();
            return true;

        default:
            // An unknown marker becomes a void value. Its length is known, so the cursor can step
            // over it and the fields after it still line up.
            if (! in.skip (payload))
                return (error = "unknown value longer than the chunk"), false;

            result = juce::var();
            return true;
    }
}

/** What one read may still build. */
struct TreeBudget
{
    const StateChunkReader::TreeLimits& limits;
    int namedItems = 0;

    // Charges the budget only if the whole count fits. With a limit of 100 and 98 used, take (3)
    // compares 3 with 2, returns false and leaves 98. Subtracting on this side avoids an overflow
    // of the sum; count must not be negative.
    bool take (int count) noexcept
    {
        if (count > limits.maxNamedItems - namedItems)
            return false;

        namedItems += count;
        return true;
    }
};

// Reads type, property count, properties, child count and children, in that order. The result is
// assigned only at the end, so a failure in a deep child leaves the caller's tree untouched.
bool readTree (ByteCursor& in, juce::ValueTree& result, int depth, TreeBudget& budget, juce::String& error)
{
    if (depth >= StateChunkReader::maxTreeDepth)
        return (error = "trees nested too deeply"), false;

    if (! budget.take (1))
        return (error = "too many trees and properties"), false;

    juce::String type;

    if (! in.readString (type))
        return (error = "truncated tree type"), false;

    // An Identifier must not be made from an empty string, so this has to be checked before the
    // tree is created.
    if (type.isEmpty())
        return (error = "tree without a type"), false;

    juce::ValueTree tree { juce::Identifier (type) };

    int numProps = 0;

    // Every property takes at least three bytes, so a count beyond the remaining bytes is a lie.
    if (! in.readCompressedInt (numProps) || numProps < 0 || (size_t) numProps > in.remaining())
        return (error = "bad property count"), false;

    if (numProps > budget.limits.maxPropertiesPerTree)
        return (error = "too many properties in one tree"), false;

    // The properties are charged before the loop starts, so a count over the budget fails without
    // any of them being built.
    if (! budget.take (numProps))
        return (error = "too many trees and properties"), false;

    for (int i = 0; i < numProps; ++i)
    {
        juce::String name;

        if (! in.readString (name) || name.isEmpty())
            return (error = "bad property name"), false;

        juce::var value;

        if (! readVar (in, value, 0, error))
            return false;

        // A name that occurs twice keeps its last value, though both count against the budget.
        tree.setProperty (juce::Identifier (name), value, nullptr);
    }

    int numChildren = 0;

    if (! in.readCompressedInt (numChildren) || numChildren < 0 || (size_t) numChildren > in.remaining())
        return (error = "bad child count"), false;

    // Children are not charged here: each one takes its own unit when readTree starts on it.
    for (int i = 0; i < numChildren; ++i)
    {
        juce::ValueTree child;

        if (! readTree (in, child, depth + 1, budget, error))
            return false;

        tree.appendChild (child, nullptr);
    }

    result = tree;
    return true;
}
} // namespace

namespace StateChunkReader
{
juce::ValueTree readBinaryValueTree (const void* data, size_t size, juce::String& error, const TreeLimits& limits)
{
    if (data == nullptr || size == 0)
    {
        error = "empty chunk";
        return {};
    }

    ByteCursor in (data, size);
    // The budget refers to the caller's limits and is passed down by reference, so all levels of
    // the tree count together.
    TreeBudget budget { limits };
    juce::ValueTree tree;

    if (! readTree (in, tree, 0, budget, error))
        return {};

    return tree;
}

// Only the depth is set here; the other limits keep the defaults of CheckedXml.
static CheckedXml::Limits xmlLimits()
{
    CheckedXml::Limits limits;
    limits.maxDepth = maxTreeDepth;
    return limits;
}

// The reason for a failure is dropped; the caller sees just a null pointer.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    juce::String error;
    return CheckedXml::parse (text, error, xmlLimits());
}

std::unique_ptr<juce::XmlElement> readXmlChunk (const void* data, size_t size)
{
    // Four marker bytes and a four-byte length come first, so 9 is the smallest size with any
    // text.
    if (data == nullptr || size < 9)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return {};

    const auto length = (juce::int32) ((juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8)
                                       | ((juce::uint32) bytes[6] << 16) | ((juce::uint32) bytes[7] << 24));

    if (length <= 0)
        return {};

    // The stored length is cut to what is there: a length of 272 in a chunk of 200 bytes leaves
    // 192. The text then ends at the first zero, if there is one, so a stored terminator does not
    // reach the parser.
    const auto textLength = juce::jmin ((size_t) length, size - 8);
    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    const auto* terminator = static_cast<const char*> (std::memchr (text, 0, textLength));
    const auto usable = terminator != nullptr ? (size_t) (terminator - text) : textLength;

    juce::String error;
    return CheckedXml::parse (text, usable, error, xmlLimits());
}

/** Whether a file exists and is no larger than allowed; sets the error when it is not. */
static bool isReadableFileOfSize (const juce::File& file, juce::String& error, juce::int64 maxBytes)
{
    if (! file.existsAsFile())
    {
        error = "no such file";
        return false;
    }

    // The size is checked before loading, so an oversized file is turned away without being read
    // into memory.
    if (file.getSize() > maxBytes)
    {
        error = "file too large";
        return false;
    }

    return true;
}

juce::ValueTree readValueTreeFile (const juce::File& file, juce::String& error, juce::int64 maxBytes, const TreeLimits& limits)
{
    if (! isReadableFileOfSize (file, error, maxBytes))
        return {};

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
    {
        error = "file cannot be read";
        return {};
    }

    return readBinaryValueTree (bytes.getData(), bytes.getSize(), error, limits);
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::String& error, juce::int64 maxBytes)
{
    if (! isReadableFileOfSize (file, error, maxBytes))
        return {};

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
    {
        error = "file cannot be read";
        return {};
    }

    // The raw bytes are handed over as loaded, with no conversion to a string on the way.
    return CheckedXml::parse (bytes.getData(), bytes.getSize(), error, xmlLimits());
}
} // namespace StateChunkReader
