// The checked XML reader: what the program writes reads back exactly as the framework's parser reads
// it, and every malformed or hostile document is refused with a reason, in one pass.

#include <gtest/gtest.h>

#include "core/CheckedXml.h"
#include "core/Utf8.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
// Passes the length explicitly, so a zero byte inside the text reaches the parser instead of
// ending the document.
std::unique_ptr<juce::XmlElement> parseText (const std::string& text, juce::String& error)
{
    return CheckedXml::parse (text.data(), text.size(), error);
}
} // namespace

TEST (CheckedXml, WellFormedDocumentsReadAsTheFrameworkReadsThem)
{
    // Between them the documents use both quote styles, named, decimal and hexadecimal references,
    // CDATA, comments inside and around the root, a byte-order mark, characters of two to four
    // bytes, and names with colons, dots and dashes.
    const std::string documents[] = {
        "<a/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset name=\"Pad &amp; Lead\" n=\"3\"/>",
        "\xef\xbb\xbf<a x='1' y=\"two\"><b/><c>text &lt;here&gt; &#65;&#x42;</c></a>",
        "<!-- before --><a><![CDATA[<raw> & data]]><!-- inside --><b q=\"&quot;&apos;\"/></a><!-- after -->",
        "<PROPERTIES>\n  <VALUE name=\"k\" val=\"Zo\xc3\xab \xe2\x82\xac \xf0\x9f\x8e\xb9\"/>\n</PROPERTIES>\n",
        "<a:b xmlns:a=\"u\" _c.d-e=\"\"><x1>  </x1></a:b>",
    };

    for (const auto& text : documents)
    {
        SCOPED_TRACE (text);
        juce::String error;
        const auto ours = parseText (text, error);
        ASSERT_NE (ours, nullptr) << error;

        // The framework drops a byte-order mark only when it reads a file.
        const auto withoutMark = text.rfind ("\xef\xbb\xbf", 0) == 0 ? text.substr (3) : text;
        const auto theirs = juce::parseXML (juce::String::fromUTF8 (withoutMark.data(), (int) withoutMark.size()));
        ASSERT_NE (theirs, nullptr);
        // With false the order of the attributes has to match too, not only their names and
        // values.
        EXPECT_TRUE (ours->isEquivalentTo (theirs.get(), false));
    }

    // A tree the program saved comes back equal.
    juce::ValueTree tree ("State");
    // Holds what a writer has to escape in an attribute, namely angle brackets, both quotes, an
    // ampersand and a line break, together with a character outside ASCII.
    tree.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("<\"quoted\" & 'single'>\n\xc3\xa9")), nullptr);
    tree.appendChild (juce::ValueTree ("Child").setProperty ("v", 0.25, nullptr), nullptr);
    const auto saved = tree.createXml()->toString();
    juce::String error;
    const auto read = CheckedXml::parse (saved, error);
    ASSERT_NE (read, nullptr) << error;
    EXPECT_TRUE (juce::ValueTree::fromXml (*read).isEquivalentTo (tree));
}

TEST (CheckedXml, MalformedAndHostileDocumentsAreRefused)
{
    // The zero byte case gives its length, 8, because a plain literal would end after "<a>". The
    // malformed sequences show what a lenient decoder would accept: C0 80 decodes to 0, E0 80 AF
    // to a slash, ED A0 80 to the surrogate U+D800, and F4 90 80 80 to U+110000, one past the last
    // code point.
    const std::pair<const char*, std::string> refused[] = {
        { "processing instruction then text inside an element", "<a><?x?>b</a>" },
        { "document ending inside a character reference",      "<a>&#x" },
        { "invalid byte",                                       std::string ("<S>\xff") },
        { "overlong zero (C0 80)",                              std::string ("<a>\xc0\x80</a>") },
        { "overlong slash",                                     std::string ("<a b=\"\xe0\x80\xaf\"/>") },
        { "surrogate half",                                     std::string ("<a>\xed\xa0\x80</a>") },
        { "beyond U+10FFFF",                                    std::string ("<a>\xf4\x90\x80\x80</a>") },
        { "truncated sequence",                                 std::string ("<a>\xe2\x82</a>") },
        { "zero byte",                                          std::string ("<a>\0</a>", 8) },
        { "document type declaration",                          "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>" },
        { "unknown entity",                                     "<a>&nbsp;</a>" },
        { "character reference to zero",                       "<a>&#0;</a>" },
        { "character reference to a surrogate",                "<a>&#xD800;</a>" },
        { "character reference out of range",                  "<a>&#x110000;</a>" },
        { "mismatched end tag",                                 "<a><b></a></b>" },
        { "unterminated element",                               "<a><b/>" },
        { "unterminated comment",                               "<a><!-- </a>" },
        { "unterminated CDATA",                                 "<a><![CDATA[ </a>" },
        { "unterminated attribute",                             "<a b=\"1/>" },
        { "attribute without quotes",                           "<a b=1/>" },
        { "'<' in an attribute",                                "<a b=\"<\"/>" },
        { "duplicate attribute",                                "<a b=\"1\" b=\"2\"/>" },
        { "bad tag name",                                       "<1a/>" },
        { "two roots",                                          "<a/><b/>" },
        { "text before the root",                               "x<a/>" },
        { "control character",                                  std::string ("<a>\x01</a>") },
        { "empty",                                              "" },
        { "only a declaration",                                 "<?xml version=\"1.0\"?>" },
    };

    for (const auto& [what, text] : refused)
    {
        juce::String error;
        EXPECT_EQ (parseText (text, error), nullptr) << what;
        // A refusal without a message would leave the caller nothing to report, so both are
        // required.
        EXPECT_TRUE (error.isNotEmpty()) << what;
    }
}

TEST (CheckedXml, BoundsAreKept)
{
    // Small limits let short documents reach each bound, and each text below exceeds only the one
    // it is meant for.
    CheckedXml::Limits limits;
    limits.maxDepth = 8;
    limits.maxElements = 100;
    limits.maxAttributes = 3;

    auto nested = [] (int depth)
    {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<a>";
        for (int i = 0; i < depth; ++i) text += "</a>";
        return text;
    };

    juce::String error;
    // The limit is inclusive: eight levels pass and nine do not. Each call builds the text twice,
    // which works because equal depths give equal sizes and both temporaries live until the call
    // returns.
    EXPECT_NE (CheckedXml::parse (nested (8).data(), nested (8).size(), error, limits), nullptr);
    EXPECT_EQ (CheckedXml::parse (nested (9).data(), nested (9).size(), error, limits), nullptr);

    // A million levels deep ends at once with a refusal, not a stack overflow.
    const auto deep = nested (1000000);
    // No limits are passed here, so the defaults must refuse this text of 7 million bytes.
    EXPECT_EQ (CheckedXml::parse (deep.data(), deep.size(), error), nullptr);

    std::string wide = "<a>";
    // With the root this makes 101 elements, one more than allowed.
    for (int i = 0; i < 100; ++i) wide += "<b/>";
    wide += "</a>";
    EXPECT_EQ (CheckedXml::parse (wide.data(), wide.size(), error, limits), nullptr);

    // Four attributes against a limit of three. Their names differ, so the rule against duplicates
    // can't be what refuses them.
    const std::string attributes = "<a w=\"\" x=\"\" y=\"\" z=\"\"/>";
    EXPECT_EQ (CheckedXml::parse (attributes.data(), attributes.size(), error, limits), nullptr);
}

// Checks the validator on raw bytes, without any XML around them. Overlong forms are refused even
// though they decode to a legal code point: E0 9F BF gives U+07FF, which fits in two bytes.
TEST (Utf8, StrictValidity)
{
    // EF BF BD is U+FFFD, the replacement character, which is valid when it really stands in the
    // text. The cases without a remark are a five-byte form, a continuation byte with no lead, a
    // lead byte with nothing after it, and a zero byte, which is refused although it is a single
    // ASCII byte.
    const std::pair<std::string, bool> cases[] = {
        { "plain", true },
        { "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9", true },
        { "\xef\xbf\xbd", true },
        { "\xc0\x80", false },            // overlong zero
        { "\xc1\xbf", false },            // overlong
        { "\xe0\x9f\xbf", false },        // overlong three-byte
        { "\xf0\x8f\xbf\xbf", false },    // overlong four-byte
        { "\xed\xbf\xbf", false },        // surrogate
        { "\xf4\x90\x80\x80", false },    // above U+10FFFF
        { "\xf8\x88\x80\x80\x80", false },
        { "\x80", false },
        { "\xc3", false },
        { "\xc1/c", false },              // the archive entry name that sent the framework into endless recursion
        { std::string ("a\0b", 3), false },
    };

    // A failure prints the bytes in hexadecimal, since most of these strings can't be shown as
    // text.
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ (Utf8::isValid (bytes.data(), bytes.size()), valid) << juce::String::toHexString (bytes.data(), (int) bytes.size());
}
