/*
 * Exercises the JSON parser used by the data converters. It covers string escapes and their UTF-8
 * output, nested arrays and objects with repeated names, and numbers given as text. It checks that
 * malformed input is refused with an error naming an offset, that nesting depth is bounded and
 * that the given length is kept to.
 */
#include "datatest.h"
#include "json.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using datatest::parse;
using mkdata::JsonValue;
using mkdata::parseJson;

TEST(Json, StringEscapesAndUnicode) {
    const struct {
        const char* json;
        const char* text;
    } cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u0041\u00e9")", "A\xC3\xA9"},                // one and two UTF-8 bytes
        {R"("\u2013")", "\xE2\x80\x93"},                   // three bytes
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},         // surrogate pair -> four bytes
        {R"("\ud83dx")", "\xEF\xBF\xBDx"},                 // lone high half -> U+FFFD
        {R"("\ude00\u0041")", "\xEF\xBF\xBD" "A"},         // lone low half
        {R"("\ud83d\u0041")", "\xEF\xBF\xBD" "A"},         // high half not followed by a low one
        {"\"Reykjav\xC3\xADk\"", "Reykjav\xC3\xADk"},      // raw UTF-8 passes through
    };
    // Surrogate halves that do not form a pair each become U+FFFD, and the character after them is
    // kept.
    for (const auto& c : cases) {
        const JsonValue v = parse(c.json);
        EXPECT_EQ(v.kind, JsonValue::Kind::String) << c.json;
        EXPECT_EQ(v.text, c.text) << c.json;
    }
}

TEST(Json, NestedStructures) {
    const JsonValue v = parse(R"( {"arcs": [[[1, -2], [3e2, 0.5]], []], "t": true, "n": null,
                                   "o": {"k": "v"}, "k": 1, "k": 2} )");
    ASSERT_TRUE(v.isObject());
    const JsonValue* arcs = v.find("arcs");
    ASSERT_TRUE(arcs && arcs->isArray());
    ASSERT_EQ(arcs->items.size(), 2u);
    ASSERT_EQ(arcs->items[0].items.size(), 2u);
    EXPECT_EQ(arcs->items[0].items[0].items[1].number, -2.0);
    EXPECT_EQ(arcs->items[0].items[1].items[0].number, 300.0);
    EXPECT_EQ(arcs->items[0].items[1].items[1].number, 0.5);
    EXPECT_TRUE(arcs->items[1].items.empty());
    EXPECT_TRUE(v.find("t")->boolean);
    EXPECT_EQ(v.find("n")->kind, JsonValue::Kind::Null);
    EXPECT_EQ(mkdata::stringMember(*v.find("o"), "k"), "v");
    EXPECT_EQ(v.find("k")->number, 1.0);  // the first of repeated names
    EXPECT_EQ(v.find("missing"), nullptr);
    // stringMember gives an empty string for a member that is not a string, here the number 1 of
    // the first "k".
    EXPECT_EQ(mkdata::stringMember(v, "k"), "");  // not a string
}

TEST(Json, NumbersGivenAsText) {
    const JsonValue v = parse(R"(["47.449162", "-122.311134", "433", "-1.5e1", 12, "", "12ft",
                                 " ", "0x1A", "1.", "NaN", true])");
    const struct {
        bool ok;
        double value;
    } expected[] = {{true, 47.449162}, {true, -122.311134}, {true, 433}, {true, -15}, {true, 12},
                    {false, 0},        {false, 0},          {false, 0},  {false, 0}, {false, 0},
                    {false, 0},        {false, 0}};
    ASSERT_EQ(v.items.size(), std::size(expected));
    // numberOf accepts JSON numbers and strings holding a complete decimal number. It refuses
    // empty or blank text, units, hex, a trailing point, NaN and booleans. d starts at -999, and
    // the value is checked only when the call reports success.
    for (size_t i = 0; i < v.items.size(); ++i) {
        double d = -999;
        EXPECT_EQ(mkdata::numberOf(v.items[i], d), expected[i].ok) << i;
        if (expected[i].ok) {
            EXPECT_EQ(d, expected[i].value) << i;
        }
    }
}

TEST(Json, MalformedTextIsRefused) {
    const char* cases[] = {
        "",          "[1, 2",      "[1, 2,]",     "{\"a\" 1}",  "{\"a\": 1,}", "{1: 2}",
        "\"abc",     "\"a\\x\"",   "\"\\u12\"",   "\"\\u12G4\"", "\"a\nb\"",   "01",
        "-",         "1.e5",       "1e",          "+1",         ".5",          "1e999",
        "tru",       "nul",        "[1] 2",       "[1]]",       "{\"a\":}",    "[\"\\",
    };
    for (const char* text : cases) {
        JsonValue v;
        std::string error;
        EXPECT_FALSE(parseJson(text, std::strlen(text), v, &error)) << text;
        // Every refusal message includes the word "offset".
        EXPECT_NE(error.find("offset"), std::string::npos) << text;
    }
    // Nesting is bounded instead of exhausting the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    JsonValue v;
    EXPECT_FALSE(parseJson(deep.data(), deep.size(), v));
    // A depth of 200 is accepted while 100000 is refused, so the limit lies between the two.
    const std::string fine = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(parseJson(fine.data(), fine.size(), v));
}

TEST(Json, ReadsOnlyTheGivenBytes) {
    // Each text sits at the very end of its own heap block, so reading one
    // byte too far is caught by the sanitizers and changes the result here.
    const struct {
        const char* text;
        size_t size;
        bool ok;
    } cases[] = {{"[1,2]", 4, false}, {"12345", 2, true}, {"\"ab\"", 3, false},
                 {"\"\\u0041\"", 6, false}, {"true", 3, false}, {"\"\\", 2, false}};
    for (const auto& c : cases) {
        std::unique_ptr<char[]> buf(new char[c.size]);
        std::memcpy(buf.get(), c.text, c.size);
        JsonValue v;
        EXPECT_EQ(parseJson(buf.get(), c.size, v), c.ok) << c.text << " / " << c.size;
        if (c.ok) {
            EXPECT_EQ(v.number, 12.0);
        }
    }
    JsonValue v;
    // A null buffer of length 0 is refused.
    EXPECT_FALSE(parseJson(nullptr, 0, v));
}
