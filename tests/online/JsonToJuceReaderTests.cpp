/*
 * Feeds JSON text to JsonToJuceReader and checks the ValueTree it fills, mostly through
 * describeTree, which turns a tree into one line of text that a table row can hold. The first
 * table fixes how values, arrays and objects map to properties and children, and which texts are
 * refused. Small generators then build replies at and just past the reader's bounds, where a
 * refusal must also give a reason. The last test covers numbers too long for 64 bits. Each case
 * starts with a fresh tree, because parse adds to the tree it is given.
 */
#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "online/JsonToJuceReader.h"

#include <string>

using fervor::test::describeTree;

namespace
{
// Repeats the opening text and then the closing text, so 3 levels of "[" and "]" give "[[[]]]".
juce::String nested (int levels, const juce::String& open, const juce::String& close)
{
    return juce::String::repeatedString (open, levels) + juce::String::repeatedString (close, levels);
}

// One row of the conversion table. For a refused reply, tree holds the text of the marker property
// set beforehand, not an empty tree.
struct JsonCase
{
    const char* name;
    juce::String json;
    bool parses;
    juce::String tree;   // describeTree of the "response" tree afterwards
};

// In the expected text, properties stand in square brackets as name=value:type and children in
// braces. Object members keep their type and are set last member first. Scalars in an array become
// string properties named by their index, while objects and arrays in it become children called
// "object". So in the nested example "d" comes before "b", and its array [2, {"e": true}] gives
// the property 0=2:string and one child.
std::vector<JsonCase> jsonCases()
{
    // The outermost array is the "response" tree itself, so maxDepth nested arrays leave maxDepth
    // - 1 "object" children, just as [[1]] leaves one. Blank text counts as a successful parse
    // that adds nothing, but a bare number or string at the top is refused.
    return {
        { "empty text", "", true, "response" },
        { "blank text", " \r\n\t", true, "response" },
        { "empty object", "{}", true, "response" },
        { "empty array", "[]", true, "response" },
        { "array of numbers", "[1, 2]", true, "response[0=1:string,1=2:string]" },
        { "array of scalars as text", "[true, null, 2.5, \"s\"]", true, "response[0=1:string,1=:string,2=2.5:string,3=s:string]" },
        { "array in an array", "[[1]]", true, "response{object[0=1:string]}" },
        { "objects in an array keep their order", "[{\"a\":1},{\"b\":2}]", true, "response{object[a=1:int],object[b=2:int]}" },
        { "empty members, last member first", "{\"x\": [], \"y\": {}}", true, "response{y,x}" },
        { "null member", "{\"n\": null}", true, "response[n=:void]" },
        { "properties set last member first", "{\"p\": 1, \"q\": \"two\"}", true, "response[q=two:string,p=1:int]" },
        { "value types", "{\"i\": 7, \"l\": 1099511627776, \"d\": 2.5, \"b\": false}", true,
          "response[b=0:bool,d=2.5:double,l=1099511627776:int64,i=7:int]" },
        { "duplicate keys keep one entry", "{\"a\": 1, \"a\": 2}", true, "response[a=2:int]" },
        { "nested example", "{\"a\": 1, \"b\": {\"c\": \"x\"}, \"d\": [2, {\"e\": true}]}", true,
          "response[a=1:int]{d[0=2:string]{object[e=1:bool]},b[c=x:string]}" },
        { "brackets inside strings do not nest", "{\"s\": \"" + juce::String::repeatedString ("[{", 100) + "\"}", true,
          "response[s=" + juce::String::repeatedString ("[{", 100) + ":string]" },
        { "as deep as accepted", nested (JsonToJuceReader::maxDepth, "[", "]"), true,
          "response" + juce::String::repeatedString ("{object", JsonToJuceReader::maxDepth - 1) + juce::String::repeatedString ("}", JsonToJuceReader::maxDepth - 1) },
        { "one level too deep", nested (JsonToJuceReader::maxDepth + 1, "[", "]"), false, "response[kept=1:int]" },
        { "hostile nesting", nested (200000, "{\"a\":", "}"), false, "response[kept=1:int]" },
        { "unclosed hostile nesting", juce::String::repeatedString ("[", 500000), false, "response[kept=1:int]" },
        { "HTML page", "<html><body>502 Bad Gateway</body></html>", false, "response[kept=1:int]" },
        { "top-level number", "42", false, "response[kept=1:int]" },
        { "top-level string", "\"text\"", false, "response[kept=1:int]" },
        { "truncated object", "{\"a\": [1, 2", false, "response[kept=1:int]" },
        // Numbers are read without overflow: past 64 bits an integer becomes a double, a number
        // beyond a double's range is refused, one too small to tell from 0 is 0.
        { "largest 64-bit integer", "{\"n\": 9223372036854775807}", true, "response[n=9223372036854775807:int64]" },
        { "smallest 32-bit integer", "{\"n\": -2147483648}", true, "response[n=-2147483648:int64]" },
        { "huge exponent", "{\"n\": 1e99999999999999999999}", false, "response[kept=1:int]" },
        { "huge exponent after many digits", "[" + juce::String::repeatedString ("9", 400) + ".5e308]", false, "response[kept=1:int]" },
        { "escapes", "{\"s\": \"a\\u00e9\\ud83c\\udfb9\\n\\/\"}", true,
          "response[s=" + juce::String (juce::CharPointer_UTF8 ("a\xc3\xa9\xf0\x9f\x8e\xb9\n/")) + ":string]" },
        { "trailing commas, as the framework reads them", "{\"a\": [1,], }", true, "response{a[0=1:string]}" },
        { "a member without a name", "{\"\": 1}", false, "response[kept=1:int]" },
        { "a NUL character", "{\"s\": \"\\u0000\"}", false, "response[kept=1:int]" },
    };
}
} // namespace

TEST (JsonToJuceReader, ConvertsRepliesByTheFixedRule)
{
    for (const auto& c : jsonCases())
    {
        juce::ValueTree tree ("response");

        // A refused reply leaves the tree as it was.
        if (! c.parses)
            tree.setProperty ("kept", 1, nullptr);

        EXPECT_EQ (JsonToJuceReader::parse (c.json, tree), c.parses) << c.name;
        // The marker makes this check meaningful for refused replies: without it, a tree that was
        // cleared and one that was never touched would both read "response".
        EXPECT_EQ (describeTree (tree), c.tree) << c.name;
    }
}

// A scalar has no name to be stored under when it stands alone, so varToTree returns false for it.
// Inside an array its index serves as the name.
TEST (JsonToJuceReader, ObjectRuleRefusesScalars)
{
    juce::ValueTree tree ("t");

    for (const auto& scalar : { juce::var(), juce::var (3), juce::var (true), juce::var ("x") })
        EXPECT_FALSE (JsonToJuceReader::varToTree (scalar, tree, 0));

    // All four scalars went to the same tree, so this one check shows that none of them left
    // anything behind.
    EXPECT_EQ (describeTree (tree), "t");
}

namespace
{
/** An object of that many different keys "key0", "key1", ... with numbers. */
juce::String objectOfKeys (int count, int firstKey = 0)
{
    // The text is built in a std::string and converted once, since juce::String searches for its
    // end on each append, which is slow for 80,000 keys. The values count from 0 whatever firstKey
    // is: objectOfKeys (2, 5) gives {"key5":0,"key6":1}.
    std::string text ("{");

    for (int i = 0; i < count; ++i)
        text += (i > 0 ? ",\"key" : "\"key") + std::to_string (firstKey + i) + "\":" + std::to_string (i);

    return juce::String (text + "}");
}

/** An array of that many numbers. */
juce::String plainArray (int count)
{
    std::string text ("[");

    for (int i = 0; i < count; ++i)
        text += (i > 0 ? "," : "") + std::to_string (i);

    return juce::String (text + "]");
}

/** An array of that many empty objects. */
juce::String arrayOfObjects (int count)
{
    std::string text ("[");

    for (int i = 0; i < count; ++i)
        text += i > 0 ? ",{}" : "{}";

    return juce::String (text + "]");
}

/** An array of objects of 100 keys each, every key a different name. */
juce::String distinctNames (int objects)
{
    std::string text ("[");

    // Object o starts at key o * 100, so two objects give key0 to key99 and key100 to key199 with
    // no name repeated. At 100 keys each, the objects stay well below the member bound, which
    // leaves the bound on names as the one being tested.
    for (int o = 0; o < objects; ++o)
        text += (o > 0 ? "," : "") + objectOfKeys (100, o * 100).toStdString();

    return juce::String (text + "]");
}
} // namespace

TEST (JsonToJuceReader, RefusesRepliesOverItsBoundsWithAReason)
{
    // A null reason marks a reply that must be accepted. The counts come from the reader's
    // constants but the reasons spell out 1000 and 200000, so changing a bound means changing
    // these texts too. The 5000 objects pass because the limit of 1000 elements applies to plain
    // values only. For names, maxNames / 100 objects stay within the bound and one more object
    // exceeds it, even if the division leaves a remainder.
    const struct { const char* name; juce::String json; const char* reason; } cases[] = {
        // 80,000 different keys in one object: the framework's parser took minutes over it.
        { "80,000 keys",                        objectOfKeys (80000),                                 "more than 1000 members" },
        { "1001 keys",                          objectOfKeys (JsonToJuceReader::maxMembers + 1),      "more than 1000 members" },
        { "1001 plain array elements",          plainArray (JsonToJuceReader::maxMembers + 1),        "more than 1000 plain elements" },
        { "1000 plain array elements",          plainArray (JsonToJuceReader::maxMembers),            nullptr },
        { "5000 objects in an array",           arrayOfObjects (5000),                                nullptr },
        { "more values than allowed",           arrayOfObjects (JsonToJuceReader::maxValues),         "more than 200000 values" },
        { "more different names than allowed",  distinctNames (JsonToJuceReader::maxNames / 100 + 1), "different member names" },
        { "as many different names as allowed", distinctNames (JsonToJuceReader::maxNames / 100),     nullptr },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("response");
        juce::String error;
        EXPECT_EQ (JsonToJuceReader::parse (c.json, tree, error), c.reason == nullptr) << c.name << ": " << error;

        if (c.reason != nullptr)
        {
            EXPECT_TRUE (error.contains (c.reason)) << c.name << ": " << error;
            // The tree began empty, so any property or child here would be part of a refused
            // reply.
            EXPECT_EQ (tree.getNumProperties() + tree.getNumChildren(), 0) << c.name;
        }
    }

    // Exactly the largest object allowed converts whole.
    juce::ValueTree tree ("response");
    ASSERT_TRUE (JsonToJuceReader::parse (objectOfKeys (JsonToJuceReader::maxMembers), tree));
    EXPECT_EQ (tree.getNumProperties(), JsonToJuceReader::maxMembers);
    // Keys and values both count from 0, so the last of 1000 members is key999 with the value 999;
    // finding it shows that the end of the object was not dropped.
    EXPECT_EQ ((int) tree["key999"], 999);
}

// The third number is 2 to the power of 64, one more than an unsigned 64-bit integer can hold. The
// second has a fraction and an exponent as well: about -1.23e29 times 100 gives -1.23e31. The last
// is too small for a double and becomes 0.
TEST (JsonToJuceReader, ReadsOverlongNumbersAsDoubles)
{
    // The framework's parser overflowed a signed integer on these.
    for (const auto& [json, expected] : { std::pair<const char*, double> { "{\"n\": 123456789012345678901234567890}", 1.2345678901234568e29 },
                                          std::pair<const char*, double> { "{\"n\": -123456789012345678901234567890.5e2}", -1.2345678901234568e31 },
                                          std::pair<const char*, double> { "{\"n\": 18446744073709551616}", 18446744073709551616.0 },
                                          std::pair<const char*, double> { "{\"n\": 1e-99999999999999999999}", 0.0 } })
    {
        juce::ValueTree tree ("response");
        ASSERT_TRUE (JsonToJuceReader::parse (json, tree)) << json;
        // The type is checked separately because the cast below would also turn a stored integer
        // into a double.
        EXPECT_TRUE (tree["n"].isDouble()) << json;
        EXPECT_DOUBLE_EQ ((double) tree["n"], expected) << json;
    }
}
