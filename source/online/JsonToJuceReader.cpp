/*
 * Turns JSON text into a value tree in two stages: a parser with a moving byte position builds a
 * juce::var, then two functions that call each other copy that value into the tree. Inside the
 * parser, objects and arrays recurse through parseValue, and its methods share the position, the
 * running counts and the error text. A refusal stores its message and returns false, which each
 * caller passes straight up to run. The tree is first touched once the parser has succeeded, so
 * refused text leaves it as it was.
 */
#include "online/JsonToJuceReader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>

namespace
{
/** A strict one-pass reader of JSON text into framework values, within the reader's bounds. */
class BoundedJsonParser
{
public:
    BoundedJsonParser (const char* text, size_t length) : data (text), size (length) {}

    // Sets result on success alone; a refusal leaves the caller's value as it was. The counts and
    // the position are never reset, so one parser object serves one text.
    juce::Result run (juce::var& result)
    {
        skipWhitespace();

        if (pos >= size)
        {
            result = juce::var();
            return juce::Result::ok();
        }

        // A scalar at the top is refused here, since the tree rules have no place for a value
        // without a name or an index.
        if (data[pos] != '{' && data[pos] != '[')
            return fail ("expected '{' or '['");

        juce::var value;

        if (! parseValue (value, 0))
            return juce::Result::fail (error);

        result = std::move (value);
        return juce::Result::ok();
    }

private:
    const char* data;
    size_t size;
    size_t pos = 0;
    // Counts values over the whole text, containers included and member names not.
    int values = 0;
    // Holds each different member name once for the whole text, so a name repeated in a thousand
    // objects counts as one.
    std::unordered_set<std::string> names;
    juce::String error;

    // Adds the current position to the message, so call it before pos moves on. For {"a" 1} the
    // result is "expected ':' (at byte 5)", the place of the 1.
    juce::Result fail (const juce::String& message)
    {
        error = message + " (at byte " + juce::String ((juce::int64) pos) + ")";
        return juce::Result::fail (error);
    }

    // Lets a bool method record the reason and return false in one statement; run later turns the
    // stored error into its Result.
    bool refuse (const juce::String& message)
    {
        fail (message);
        return false;
    }

    // Gives 0 at the end of the text, which matches no token, so callers can test a character
    // without a bounds check. Where the end needs its own message they compare pos with size.
    char peek() const noexcept    { return pos < size ? data[pos] : 0; }

    void skipWhitespace() noexcept
    {
        while (pos < size && (data[pos] == ' ' || data[pos] == '\t' || data[pos] == '\n'
                              || data[pos] == '\r' || data[pos] == '\f' || data[pos] == '\v'))
            ++pos;
    }

    bool match (const char* word) noexcept
    {
        const auto length = std::strlen (word);

        // The length test comes first so that memcmp stays inside the text. The subtraction cannot
        // wrap, because pos never passes size.
        if (size - pos < length || std::memcmp (data + pos, word, length) != 0)
            return false;

        pos += length;
        return true;
    }

    bool countValue()
    {
        if (++values > JsonToJuceReader::maxValues)
            return refuse ("more than " + juce::String (JsonToJuceReader::maxValues) + " values in the reply");

        return true;
    }

    // The depth given is the number of containers already open around this value. A container
    // passes depth + 1 to its own parser, which hands that number unchanged to its elements, so
    // the outermost bracket is level 1, level 64 is accepted and level 65 refused.
    bool parseValue (juce::var& out, int depth)
    {
        skipWhitespace();

        if (! countValue())
            return false;

        const auto c = peek();

        switch (c)
        {
            case '{':  return parseObject (out, depth + 1);
            case '[':  return parseArray (out, depth + 1);
            case '"':
            case '\'':
            {
                juce::String text;
                if (! parseString (text))
                    return false;
                out = text;
                return true;
            }
            case 't':  if (match ("true"))  { out = true;  return true; } break;
            case 'f':  if (match ("false")) { out = false; return true; } break;
            case 'n':  if (match ("null"))  { out = juce::var(); return true; } break;
            default:
                if (c == '-' || (c >= '0' && c <= '9'))
                    return parseNumber (out);
                break;
        }

        return refuse (pos >= size ? "unexpected end of the reply" : "syntax error");
    }

    // Checks the level before the bracket is consumed, which bounds the recursion and so the stack
    // used.
    bool enter (int depth)
    {
        if (depth > JsonToJuceReader::maxDepth)
            return refuse ("nested deeper than " + juce::String (JsonToJuceReader::maxDepth) + " levels");

        ++pos;   // the opening bracket
        return true;
    }

    bool parseObject (juce::var& out, int depth)
    {
        if (! enter (depth))
            return false;

        auto* object = new juce::DynamicObject();
        // The var takes ownership at once, so a refusal further down frees the half-built object.
        // The raw pointer stays valid because out is not assigned again below.
        out = juce::var (object);
        int members = 0;

        for (;;)
        {
            skipWhitespace();

            if (peek() == '}')   // also after a last ',', as the framework's parser allows
            {
                ++pos;
                return true;
            }

            if (pos >= size)
                return refuse ("unexpected end of the reply in an object");

            if (peek() != '"')
                return refuse ("expected a member name in double quotes");

            juce::String name;

            if (! parseString (name))
                return false;

            // A name becomes an Identifier and perhaps the type of a child tree, and neither may
            // be empty.
            if (name.isEmpty())
                return refuse ("a member without a name");

            // Counts members as written, repeated names included, because each one costs a search
            // through the properties already there.
            if (++members > JsonToJuceReader::maxMembers)
                return refuse ("an object with more than " + juce::String (JsonToJuceReader::maxMembers) + " members");

            // The size is compared only when the insertion added a new name, so names seen before
            // still pass once the set is full.
            if (names.insert (name.toStdString()).second && (int) names.size() > JsonToJuceReader::maxNames)
                return refuse ("more than " + juce::String (JsonToJuceReader::maxNames) + " different member names in the reply");

            skipWhitespace();

            if (peek() != ':')
                return refuse ("expected ':'");

            ++pos;
            juce::var value;

            if (! parseValue (value, depth))
                return false;

            // A repeated name keeps one entry: the last value, in the first one's place.
            object->setProperty (juce::Identifier (name), std::move (value));

            skipWhitespace();

            if (peek() == ',') { ++pos; continue; }
            if (peek() == '}') { ++pos; return true; }

            return refuse ("expected ',' or '}'");
        }
    }

    bool parseArray (juce::var& out, int depth)
    {
        if (! enter (depth))
            return false;

        out = juce::var (juce::Array<juce::var>());
        // Points into the array that out holds, so out must not be reassigned while elements are
        // being added.
        auto* elements = out.getArray();
        int scalars = 0;

        for (;;)
        {
            skipWhitespace();

            if (peek() == ']')   // also after a last ','
            {
                ++pos;
                return true;
            }

            if (pos >= size)
                return refuse ("unexpected end of the reply in an array");

            juce::var element;

            if (! parseValue (element, depth))
                return false;

            // Objects and arrays are left out of this count because they become child trees, not
            // properties; the limit on values in the whole text still covers them.
            if (! element.isArray() && element.getDynamicObject() == nullptr
                && ++scalars > JsonToJuceReader::maxMembers)
                return refuse ("an array with more than " + juce::String (JsonToJuceReader::maxMembers) + " plain elements");

            elements->add (std::move (element));
            skipWhitespace();

            if (peek() == ',') { ++pos; continue; }
            if (peek() == ']') { ++pos; return true; }

            return refuse ("expected ',' or ']'");
        }
    }

    static int hexValue (char c) noexcept
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads exactly four digits in either case and leaves pos after them. The caller has already
    // consumed the backslash and the u.
    bool readHex4 (juce::juce_wchar& code)
    {
        if (size - pos < 4)
            return refuse ("unexpected end of the reply in a unicode escape");

        code = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto digit = hexValue (data[pos++]);

            if (digit < 0)
                return refuse ("syntax error in a unicode escape");

            code = (code << 4) | (juce::juce_wchar) digit;
        }

        return true;
    }

    // Four bytes are enough for the longest UTF-8 character. The length is worked out beforehand,
    // because write moves its pointer and does not return a count.
    static void appendUtf8 (std::string& out, juce::juce_wchar c)
    {
        char bytes[4];
        const auto n = juce::CharPointer_UTF8 (bytes).getBytesRequiredFor (c);
        juce::CharPointer_UTF8 writer (bytes);
        writer.write (c);
        out.append (bytes, n);
    }

    // Expects pos on the opening quote and ends at the same kind of quote, so a string in single
    // quotes may hold double ones. Working byte by byte is sound in UTF-8, because no byte of a
    // multi-byte character equals a quote or a backslash.
    bool parseString (juce::String& result)
    {
        const auto quote = data[pos++];
        std::string text;

        for (;;)
        {
            if (pos >= size)
                return refuse ("unexpected end of the reply in a string");

            const auto c = data[pos++];

            if (c == quote)
                break;

            // A juce::String ends at its first NUL, so accepting one would silently lose the rest
            // of the text.
            if (c == 0)
                return refuse ("a string holds a NUL character");

            if (c != '\\')
            {
                text.push_back (c);
                continue;
            }

            if (pos >= size)
                return refuse ("unexpected end of the reply in a string");

            const auto e = data[pos++];

            switch (e)
            {
                case 'a': text.push_back ('\a'); break;
                case 'b': text.push_back ('\b'); break;
                case 'f': text.push_back ('\f'); break;
                case 'n': text.push_back ('\n'); break;
                case 'r': text.push_back ('\r'); break;
                case 't': text.push_back ('\t'); break;
                case 'u':
                {
                    juce::juce_wchar code = 0;

                    if (! readHex4 (code))
                        return false;

                    // A surrogate pair makes one character; a lone half is not one.
                    if (code >= 0xd800 && code <= 0xdbff && size - pos >= 6 && data[pos] == '\\' && data[pos + 1] == 'u')
                    {
                        const auto mark = pos;
                        pos += 2;
                        juce::juce_wchar low = 0;

                        if (! readHex4 (low))
                            return false;

                        if (low >= 0xdc00 && low <= 0xdfff)
                            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                        else
                            pos = mark;
                    }

                    if (code == 0)
                        return refuse ("a string holds a NUL character");

                    // A half left without its partner has no valid UTF-8 form, so the replacement
                    // character takes its place.
                    if (code >= 0xd800 && code <= 0xdfff)
                        code = 0xfffd;

                    appendUtf8 (text, code);
                    break;
                }
                case 0:
                    return refuse ("a string holds a NUL character");
                default:
                    text.push_back (e);   // \" \' \\ \/ and any other character stand for themselves
                    break;
            }
        }

        result = juce::String::fromUTF8 (text.data(), (int) text.size());
        return true;
    }

    // Finds the extent of the number first, then converts it: a whole number by integer
    // arithmetic, and one with a point, an exponent or too many digits as a double.
    bool parseNumber (juce::var& out)
    {
        bool negative = false;

        if (peek() == '-')
        {
            negative = true;
            ++pos;
            skipWhitespace();
        }

        // Starts after the sign, because blanks may stand between the minus and the digits; the
        // sign is applied to the finished value.
        const auto start = pos;

        if (! (peek() >= '0' && peek() <= '9'))
            return refuse ("syntax error in a number");

        while (peek() >= '0' && peek() <= '9')
            ++pos;

        bool whole = true;

        if (peek() == '.')
        {
            whole = false;
            ++pos;

            while (peek() >= '0' && peek() <= '9')
                ++pos;
        }

        if (peek() == 'e' || peek() == 'E')
        {
            whole = false;
            ++pos;

            if (peek() == '+' || peek() == '-')
                ++pos;

            if (! (peek() >= '0' && peek() <= '9'))
                return refuse ("syntax error in a number");

            while (peek() >= '0' && peek() <= '9')
                ++pos;
        }

        // A number must be followed by a separator, a closing bracket, a blank or the end, so
        // 12abc and 1.2.3 are refused rather than read in part.
        const auto next = peek();

        if (pos < size && ! (next == ',' || next == '}' || next == ']' || next == ' ' || next == '\t'
                             || next == '\n' || next == '\r' || next == '\f' || next == '\v'))
            return refuse ("syntax error in a number");

        if (whole)
        {
            // Digit by digit with an overflow check: an integer beyond 64 bits becomes a double.
            juce::uint64 magnitude = 0;
            bool fits = true;

            for (auto i = start; i < pos; ++i)
            {
                const auto digit = (juce::uint64) (data[i] - '0');

                // Tests before multiplying, as an unsigned overflow would wrap unnoticed. With
                // 1844674407370955161 so far, a next digit of 5 just fits in 64 bits and a 6 does
                // not.
                if (magnitude > (std::numeric_limits<juce::uint64>::max() - digit) / 10)
                {
                    fits = false;
                    break;
                }

                magnitude = magnitude * 10 + digit;
            }

            if (fits && magnitude <= (juce::uint64) std::numeric_limits<juce::int64>::max())
            {
                const auto value = negative ? -(juce::int64) magnitude : (juce::int64) magnitude;
                // Magnitudes up to 2147483647 are stored as int, larger ones as int64. By this
                // test -2147483648 becomes an int64 too, and -9223372036854775808 has already gone
                // on to the double path.
                out = (magnitude >> 31) != 0 ? juce::var (value) : juce::var ((int) value);
                return true;
            }
        }

        double value = 0.0;
        const auto [end, ec] = std::from_chars (data + start, data + pos, value);

        // from_chars reports the same error for too large and too small and leaves value
        // unchanged, so the text itself has to tell which it was.
        if (ec == std::errc::result_out_of_range)
        {
            // Too small to tell from 0 is 0; too large for a double is refused.
            if (! isTooSmall (start))
                return refuse ("a number too large to read");

            value = 0.0;
        }
        else if (ec != std::errc() || end != data + pos || ! std::isfinite (value))
        {
            return refuse ("a number that cannot be read");
        }

        out = negative ? -value : value;
        return true;
    }

    /** Whether a number whose value is out of range is too small rather than too large: the
        power of ten of its first significant digit, counted with its exponent, is below 1. */
    bool isTooSmall (size_t start) const noexcept
    {
        // Ends as the count of digits before the point, from the first significant one, or minus
        // the zeros right after the point, plus the exponent. So 1e400 gives 1 + 400 = 401, too
        // large, and 0.001e-400 gives -2 - 400 = -402, too small.
        juce::int64 magnitude = 0;
        bool significant = false;
        auto i = start;

        for (; i < pos && data[i] >= '0' && data[i] <= '9'; ++i)
            if (significant || data[i] != '0')
            {
                significant = true;
                ++magnitude;
            }

        if (i < pos && data[i] == '.')
            for (++i; i < pos && data[i] >= '0' && data[i] <= '9' && ! significant; ++i)
            {
                if (data[i] != '0')
                    significant = true;
                else
                    --magnitude;
            }

        while (i < pos && data[i] != 'e' && data[i] != 'E')
            ++i;

        if (i < pos)
        {
            // Stepping past the e stays within the number, because parseNumber has already
            // required a digit in the exponent.
            const bool negative = data[++i] == '-';

            if (data[i] == '+' || data[i] == '-')
                ++i;

            juce::int64 exponent = 0;

            // The cap keeps a very long exponent from overflowing, and is far beyond the range of
            // a double either way.
            for (; i < pos; ++i)
                exponent = juce::jmin ((juce::int64) 1000000000, exponent * 10 + (data[i] - '0'));

            magnitude += negative ? -exponent : exponent;
        }

        return magnitude <= 0;
    }
};
} // namespace

// The parser works on the String's own bytes without a copy, so json must live until run returns,
// which the reference ensures here.
juce::Result JsonToJuceReader::read (const juce::String& json, juce::var& result)
{
    return BoundedJsonParser (json.toRawUTF8(), json.getNumBytesAsUTF8()).run (result);
}

bool JsonToJuceReader::parse (const juce::String& json, juce::ValueTree target)
{
    juce::String error;

    if (parse (json, target, error))
        return true;

    juce::Logger::writeToLog ("Web reply refused: " + error);
    return false;
}

// An invalid target still has its text checked: the answer is true for good JSON, and nothing is
// written. On success error keeps whatever it held.
bool JsonToJuceReader::parse (const juce::String& json, juce::ValueTree target, juce::String& error)
{
    juce::var parsed;
    const auto result = read (json, parsed);

    if (result.failed())
    {
        error = result.getErrorMessage();
        return false;
    }

    if (! target.isValid())
        return true;

    // The return value is ignored on purpose: blank text gives an empty value, for which varToTree
    // returns false though the text is valid.
    varToTree (parsed, target, 0);
    return true;
}

// An array is handed to the array rule, so callers may pass either kind. With
// {"a":1,"b":[5],"c":{}} the tree gets child c, then child b with property 0, then property a.
bool JsonToJuceReader::varToTree (const juce::var& value, juce::ValueTree tree, juce::int16 depth)
{
    if (value.isArray())
    {
        arrayToTree (value, tree, depth);
        return true;
    }

    auto* object = value.getDynamicObject();

    if (object == nullptr)
        return false;

    const auto& members = object->getProperties();

    // Walking backwards fixes the order of the children, which readers of the tree rely on.
    for (int i = members.size(); --i >= 0;)
    {
        const auto key = members.getName (i);
        const auto& member = *members.getVarPointerAt (i);

        if (member.isArray() || member.getDynamicObject() != nullptr)
        {
            juce::ValueTree child (key);
            // The child can be attached before it is filled, because a ValueTree is a handle to a
            // shared node; the null means no undo history.
            tree.appendChild (child, nullptr);

            if (member.isArray())
                arrayToTree (member, child, (juce::int16) (depth + 1));
            else
                varToTree (member, child, (juce::int16) (depth + 1));
        }
        else
        {
            tree.setProperty (key, member, nullptr);
        }
    }

    return true;
}

bool JsonToJuceReader::arrayToTree (const juce::var& value, juce::ValueTree tree, juce::int16 depth)
{
    const auto* elements = value.getArray();

    if (elements == nullptr)
        return false;

    // The index counts all elements, so property names can have gaps: [7,{"a":1},"x"] gives
    // properties 0 and 2, and an "object" child between them in the text.
    for (int i = 0; i < elements->size(); ++i)
    {
        const auto& element = elements->getReference (i);

        if (element.isArray() || element.getDynamicObject() != nullptr)
        {
            juce::ValueTree child ("object");
            tree.appendChild (child, nullptr);
            varToTree (element, child, (juce::int16) (depth + 1));
        }
        else
        {
            tree.setProperty (juce::Identifier (juce::String (i)), element.toString(), nullptr);
        }
    }

    return true;
}
