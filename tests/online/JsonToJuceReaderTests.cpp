#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "online/JsonToJuceReader.h"

using fervor::test::describeTree;

namespace
{
juce::String nested (int levels, const juce::String& open, const juce::String& close)
{
    return juce::String::repeatedString (open, levels) + juce::String::repeatedString (close, levels);
}

struct JsonCase
{
    const char* name;
    juce::String json;
    bool parses;
    juce::String tree;   // describeTree of the "response" tree afterwards
};

std::vector<JsonCase> jsonCases()
{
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
        EXPECT_EQ (describeTree (tree), c.tree) << c.name;
    }
}

TEST (JsonToJuceReader, ObjectRuleRefusesScalars)
{
    juce::ValueTree tree ("t");

    for (const auto& scalar : { juce::var(), juce::var (3), juce::var (true), juce::var ("x") })
        EXPECT_FALSE (JsonToJuceReader::varToTree (scalar, tree, 0));

    EXPECT_EQ (describeTree (tree), "t");
}
