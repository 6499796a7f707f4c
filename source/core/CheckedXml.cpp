/*
 * Turns bytes into a juce::XmlElement tree with a recursive descent parser that checks as it
 * reads. The parse overload for bytes rejects empty input and invalid UTF-8 first, because Parser
 * decodes code points without validating them again. Parser::run then skips the prolog, reads the
 * root through parseElement, which calls itself for child elements, and allows only white space
 * and comments after it. The methods share one cursor, pos, and one reason, problem. A method that
 * fails records its reason and its callers pass the failure straight up, so no partial tree gets
 * out.
 */
#include "core/CheckedXml.h"

#include "core/Utf8.h"

#include <cstring>

namespace CheckedXml
{
namespace
{
bool isNameStart (juce::juce_wchar c) noexcept
{
    // The gaps between the ranges matter: 0xd7 and 0xf7, the multiplication and division signs,
    // fall between two ranges and so cannot start a name.
    return c == ':' || c == '_'
        || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
        || (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff)
        || (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d)
        || (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff)
        || (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
}

bool isNameBody (juce::juce_wchar c) noexcept
{
    // Digits, '-' and '.' count only after the first character, so "a1" is a name and "1a" is not.
    return isNameStart (c) || c == '-' || c == '.' || c == 0xb7 || (c >= '0' && c <= '9')
        || (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
}

bool isSpace (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** Characters XML allows in a document (code points that UTF-8 validity does not already rule out). */
bool isXmlChar (juce::juce_wchar c) noexcept
{
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0xfffe && c != 0xffff);
}

// Serves one document: pos, nodes and problem are never reset. The data must be valid UTF-8 and
// must outlive the parser, as must the limits, since neither is copied.
class Parser
{
public:
    Parser (const char* d, size_t s, const Limits& l) : data (d), size (s), limits (l) {}

    std::unique_ptr<juce::XmlElement> run (juce::String& error)
    {
        // A byte-order mark left in place would be refused by skipProlog as text before the root
        // element.
        if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
            pos = 3;

        if (! skipProlog())
            return fail (error);

        // The root counts as depth 1, so with a maxDepth of 64 the 65th nested level is refused.
        auto root = parseElement (1);

        if (root == nullptr)
            return fail (error);

        // After the root: only white space and comments.
        for (;;)
        {
            skipSpace();

            if (atEnd())
                break;

            if (! lookingAt ("<!--") || ! skipComment())
            {
                // Empty here means the text was no comment at all; a comment that never ends has
                // already set its own reason.
                if (problem.isEmpty())
                    problem = "content after the root element";
                return fail (error);
            }
        }

        return root;
    }

private:
    const char* data;
    size_t size;
    const Limits& limits;
    // Byte offset of the next unread character. It must never pass size, because the unsigned size
    // - pos in lookingAt and skipPast would wrap round.
    size_t pos = 0;
    // Elements and text nodes together, counted against maxElements.
    int nodes = 0;
    juce::String problem;

    std::unique_ptr<juce::XmlElement> fail (juce::String& error)
    {
        error = problem.isNotEmpty() ? problem : juce::String ("malformed XML");
        // The offset is where reading stopped, which can lie after the cause: for an unterminated
        // comment it is the end of the document.
        error << " (at byte " << (juce::int64) pos << ")";
        return {};
    }

    // Keeps the first reason given. Returning false lets bool methods end with "return refuse
    // (...)"; methods that return a pointer add ", nullptr" after the call.
    bool refuse (const char* why)
    {
        if (problem.isEmpty())
            problem = why;
        return false;
    }

    bool atEnd() const noexcept                   { return pos >= size; }
    // The '\0' at the end matches none of the characters the callers test for, so they need no
    // separate end check.
    char peek() const noexcept                    { return atEnd() ? '\0' : data[pos]; }

    bool lookingAt (const char* literal) const noexcept
    {
        const auto n = std::strlen (literal);
        return size - pos >= n && std::memcmp (data + pos, literal, n) == 0;
    }

    juce::juce_wchar next() noexcept              { return Utf8::decode (data, size, pos); }

    void skipSpace() noexcept
    {
        while (! atEnd() && isSpace ((juce::juce_wchar) (juce::uint8) data[pos]))
            ++pos;
    }

    /** Moves past the next occurrence of the terminator; false when there is none. */
    bool skipPast (const char* terminator) noexcept
    {
        const auto n = std::strlen (terminator);

        for (; size - pos >= n; ++pos)
            if (std::memcmp (data + pos, terminator, n) == 0)
            {
                pos += n;
                return true;
            }

        // With no terminator left the cursor goes to the end, which is the position the error then
        // reports.
        pos = size;
        return false;
    }

    bool skipComment()
    {
        // The caller has already seen "<!--". Stepping over it first keeps its dashes from being
        // taken as part of the closing "-->".
        pos += 4;
        return skipPast ("-->") || refuse ("unterminated comment");
    }

    bool skipProlog()
    {
        for (;;)
        {
            skipSpace();

            if (lookingAt ("<?"))
            {
                if (! skipPast ("?>"))
                    return refuse ("unterminated processing instruction");
            }
            else if (lookingAt ("<!--"))
            {
                if (! skipComment())
                    return false;
            }
            else if (lookingAt ("<!"))
            {
                // Tested after "<!--", which also begins with "<!".
                return refuse ("document type declarations are not accepted");
            }
            else if (peek() == '<')
            {
                // Leaves pos on the '<', where parseElement expects it.
                return true;
            }
            else
            {
                return refuse (atEnd() ? "no root element" : "text before the root element");
            }
        }
    }

    bool readName (juce::String& name)
    {
        const auto start = pos;

        if (atEnd() || ! isNameStart (next()))
            return refuse ("bad name");

        while (! atEnd())
        {
            const auto before = pos;

            if (! isNameBody (next()))
            {
                // Gives back the character that ended the name, since the caller still has to see
                // it, such as '=' or '>'.
                pos = before;
                break;
            }
        }

        name = juce::String::fromUTF8 (data + start, (int) (pos - start));
        return true;
    }

    /** An entity after its '&': appends the character it stands for. */
    bool readEntity (juce::String& out)
    {
        // The ';' must be among the next 12 bytes. That fits the longest useful reference,
        // "#x10ffff;" with 9 bytes, and keeps a stray '&' from searching the whole document.
        const auto semicolon = static_cast<const char*> (std::memchr (data + pos, ';', juce::jmin<size_t> (size - pos, 12)));

        if (semicolon == nullptr)
            return refuse ("unterminated entity");

        const auto name = juce::String::fromUTF8 (data + pos, (int) (semicolon - (data + pos)));
        pos = (size_t) (semicolon - data) + 1;

        if (name == "lt")   { out << '<';  return true; }
        if (name == "gt")   { out << '>';  return true; }
        if (name == "amp")  { out << '&';  return true; }
        if (name == "quot") { out << '"';  return true; }
        if (name == "apos") { out << '\''; return true; }

        if (! name.startsWithChar ('#') || name.length() < 2)
            return refuse ("unknown entity");

        // For "&#x41;" the name is "#x41", the digits are "41" and the value is 65, an 'A'. Only a
        // lower-case 'x' marks hexadecimal.
        const bool hex = name[1] == 'x';
        const auto digits = name.substring (hex ? 2 : 1);

        if (digits.isEmpty() || ! digits.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
            return refuse ("bad character reference");

        // Cannot overflow: the 12 byte window leaves room for at most 9 hexadecimal or 10 decimal
        // digits.
        const auto value = hex ? digits.getHexValue64() : digits.getLargeIntValue();

        // The range is checked on the 64-bit value before the cast to a character. Surrogates are
        // refused because they are not characters on their own.
        if (value <= 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)
            || ! isXmlChar ((juce::juce_wchar) value))
            return refuse ("character reference out of range");

        out << juce::String::charToString ((juce::juce_wchar) value);
        return true;
    }

    bool readAttributeValue (juce::String& value)
    {
        const auto quote = peek();

        if (quote != '"' && quote != '\'')
            return refuse ("attribute value without quotes");

        ++pos;
        // Plain characters are not copied one by one: runStart marks the start of a run, which is
        // appended whole when a quote, '&' or '<' ends it.
        auto runStart = pos;

        for (;;)
        {
            if (atEnd())
                return refuse ("unterminated attribute value");

            const auto c = data[pos];

            if (c == quote || c == '&' || c == '<')
            {
                value += juce::String::fromUTF8 (data + runStart, (int) (pos - runStart));

                if (c == quote)
                {
                    ++pos;
                    return true;
                }

                if (c == '<')
                    return refuse ("'<' inside an attribute value");

                ++pos;

                if (! readEntity (value))
                    return false;

                // The next run starts after the entity, whose character is already in the value.
                runStart = pos;
                continue;
            }

            if (! isXmlChar (next()))
                return refuse ("control character in an attribute value");
        }
    }

    /** Adds the text gathered so far as a text node, unless it is only white space. */
    bool flushText (juce::XmlElement& parent, juce::String& text)
    {
        // Judged after entities are resolved, so text made only of "&#32;" is dropped as well.
        const bool onlySpace = text.trim().isEmpty();
        const auto content = std::move (text);
        text.clear();

        if (onlySpace)
            return true;

        if (++nodes > limits.maxElements)
            return refuse ("too many elements");

        parent.addChildElement (juce::XmlElement::createTextElement (content));
        return true;
    }

    /** Reads an element at its '<'. */
    std::unique_ptr<juce::XmlElement> parseElement (int depth)
    {
        // Bounds the recursion, and with it the stack that a deeply nested document can use.
        if (depth > limits.maxDepth)
            return refuse ("elements nested too deeply"), nullptr;

        if (++nodes > limits.maxElements)
            return refuse ("too many elements"), nullptr;

        ++pos; // '<'
        juce::String tag;

        if (! readName (tag))
            return nullptr;

        auto element = std::make_unique<juce::XmlElement> (tag);
        int attributes = 0;

        // Attributes, then '>' or '/>'.
        for (;;)
        {
            const auto before = pos;
            skipSpace();

            if (lookingAt ("/>"))
            {
                pos += 2;
                return element;
            }

            if (peek() == '>')
            {
                ++pos;
                break;
            }

            // No white space was skipped and the tag did not end, so something touches the name or
            // value before it, as in <a b="1"c="2">.
            if (pos == before)
                return refuse ("malformed start tag"), nullptr;

            juce::String name, value;

            if (! readName (name))
                return nullptr;

            skipSpace();

            if (peek() != '=')
                return refuse ("attribute without a value"), nullptr;

            ++pos;
            skipSpace();

            if (! readAttributeValue (value))
                return nullptr;

            // Has to come before setAttribute, which would silently replace the earlier value.
            if (element->hasAttribute (name))
                return refuse ("duplicate attribute"), nullptr;

            if (++attributes > limits.maxAttributes)
                return refuse ("too many attributes"), nullptr;

            element->setAttribute (juce::Identifier (name), value);
        }

        // Content up to the matching end tag.
        juce::String text;
        auto runStart = pos;

        for (;;)
        {
            if (atEnd())
                return refuse ("unterminated element"), nullptr;

            const auto c = data[pos];

            if (c != '<' && c != '&')
            {
                if (! isXmlChar (next()))
                    return refuse ("control character in text"), nullptr;
                continue;
            }

            // Markup or an entity ends the run. The text is kept across comments, CDATA sections
            // and entities, so "a<!--x-->b" becomes the single text node "ab".
            text += juce::String::fromUTF8 (data + runStart, (int) (pos - runStart));

            if (c == '&')
            {
                ++pos;

                if (! readEntity (text))
                    return nullptr;
            }
            else if (lookingAt ("<![CDATA["))
            {
                pos += 9;
                const auto start = pos;

                if (! skipPast ("]]>"))
                    return refuse ("unterminated CDATA section"), nullptr;

                // skipPast stopped after "]]>", so the content ends 3 bytes earlier. It is added
                // as it stands, with no entities resolved.
                text += juce::String::fromUTF8 (data + start, (int) (pos - 3 - start));
            }
            else if (lookingAt ("<!--"))
            {
                if (! skipComment())
                    return nullptr;
            }
            else if (lookingAt ("<?") || lookingAt ("<!"))
            {
                return refuse ("processing instructions and declarations are not accepted inside elements"), nullptr;
            }
            else if (lookingAt ("</"))
            {
                // Text is flushed before an end tag and before each child, which keeps text nodes
                // and elements in document order.
                if (! flushText (*element, text))
                    return nullptr;

                pos += 2;
                juce::String closing;

                if (! readName (closing))
                    return nullptr;

                skipSpace();

                if (closing != tag || peek() != '>')
                    return refuse ("mismatched end tag"), nullptr;

                ++pos;
                return element;
            }
            else
            {
                if (! flushText (*element, text))
                    return nullptr;

                auto child = parseElement (depth + 1);

                if (child == nullptr)
                    return nullptr;

                // The parent element takes ownership of the child.
                element->addChildElement (child.release());
            }

            // Whatever markup was just read must not be copied into the next run of text.
            runStart = pos;
        }
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size, juce::String& error, const Limits& limits)
{
    const auto* text = static_cast<const char*> (data);

    if (text == nullptr || size == 0)
    {
        error = "empty document";
        return {};
    }

    if (! Utf8::isValid (text, size))
    {
        error = "not valid UTF-8 text";
        return {};
    }

    return Parser (text, size, limits).run (error);
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error, const Limits& limits)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating null, which is not part of the document.
    return parse (utf8.getAddress(), utf8.sizeInBytes() - 1, error, limits);
}
} // namespace CheckedXml
