/*
 * Checks the JSON codec in both directions, the value model it works on and the two shortcuts
 * built over it. Decoding turns text into a Table or nothing and leaves its outcome in state
 * shared by the XJson functions, so the error index and snippet have to be read before the next
 * decode. Encoding turns a value into text, or gives nothing if any part of it has no JSON form.
 * Most checks are tables of named cases fed to one parameterized test per kind of behaviour.
 * Larger tests cover deep nesting, random numbers, a comma-decimal locale and a full round trip.
 */
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "data/AppJsonExtensions.h"
#include "data/XJson.h"
#include "data/XJsonValue.h"

using Table = XJsonValue::Table;
using List = XJsonValue::List;

// Failure messages show values as JSON (or say they cannot be written).
void PrintTo(const XJsonValue& value, std::ostream* os) {
    // googletest finds this overload through the namespace of the argument's type, so it has to
    // stay outside the unnamed namespace below. A value the encoder refuses still needs a readable
    // message.
    const std::optional<std::string> text = XJson::jsonEncode(value);
    *os << (text ? *text : "<unencodable>");
}
// Needed besides the overload above: for a Table, googletest's own template would be a better
// match than a conversion to XJsonValue.
void PrintTo(const Table& table, std::ostream* os) { PrintTo(XJsonValue(table), os); }

namespace {

// Adds the quotes but escapes nothing, so callers pass text that is already in its escaped form.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// ---------------------------------------------------------------------------------------
// Decoding

TEST(XJsonDecodeTest, ReadsNestedValuesAsDoublesListsAndTexts) {
    const std::optional<Table> table = XJson::jsonDecode(R"({"a":1, "b":[true,null,"x"]})");
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(XJson::lastDecodeSuccessful());
    // -1 means no error. 0 cannot serve for that, because it is a real position in failing input.
    EXPECT_EQ(XJson::getLastErrorIndex(), -1);
    ASSERT_EQ(table->Size(), 2u);
    const XJsonValue* a = table->Find("a");
    // Find and the As functions answer with a null pointer when there is no match, so each result
    // is checked with a stopping assertion before it is used.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->AsNumber(), nullptr);
    EXPECT_EQ(*a->AsNumber(), 1.0);
    EXPECT_EQ(*table, (Table{{"a", 1.0}, {"b", List{true, nullptr, "x"}}}));
}

struct AcceptedCase {
    // Becomes part of the test's name, where googletest accepts only letters, digits and
    // underscores, and it must be unique within its instantiation.
    const char* name;
    const char* json;
    Table expected;
};

// Has no state of its own; it ties the parameter type to the tests so that one body can run over a
// table of cases.
class XJsonDecodeAcceptedTest : public testing::TestWithParam<AcceptedCase> {};

TEST_P(XJsonDecodeAcceptedTest, DecodesToTable) {
    const std::optional<Table> table = XJson::jsonDecode(GetParam().json);
    // The recorded position and snippet go into the message, since an empty result alone would not
    // say where parsing stopped.
    ASSERT_TRUE(table.has_value()) << "error at " << XJson::getLastErrorIndex() << ": "
                                   << XJson::getLastErrorSnippet();
    EXPECT_EQ(*table, GetParam().expected);
    EXPECT_TRUE(XJson::lastDecodeSuccessful());
    EXPECT_EQ(XJson::getLastErrorSnippet(), "");
}

// The decoder is more forgiving than the JSON standard, and these cases fix how far. Commas may be
// missing, repeated or trailing, and reading ends at the brace that closes the top-level table, so
// text after it is not examined.
INSTANTIATE_TEST_SUITE_P(
    XJsonLenient, XJsonDecodeAcceptedTest,
    testing::Values(
        AcceptedCase{"MissingComma", R"({"a":1 "b":2})", Table{{"a", 1.0}, {"b", 2.0}}},
        AcceptedCase{"TrailingComma", R"({"a":1,})", Table{{"a", 1.0}}},
        AcceptedCase{"ExtraCommas", R"({,,"a":[,1,,2,],,})", Table{{"a", List{1.0, 2.0}}}},
        AcceptedCase{"Whitespace", " \t\r\n{ \"a\" :\n[ 1 , { } ] }", Table{{"a", List{1.0, Table{}}}}},
        AcceptedCase{"TrailingTextIgnored", R"({"a":true} and then junk)", Table{{"a", true}}},
        AcceptedCase{"Empty", "{}", Table{}},
        AcceptedCase{"Literals", R"({"t":true,"f":false,"n":null})",
                     Table{{"t", true}, {"f", false}, {"n", nullptr}}},
        // A repeated name keeps its first place and its last value.
        AcceptedCase{"RepeatedName", R"({"a":1,"b":2,"a":3})", Table{{"a", 3.0}, {"b", 2.0}}},
        // Member names are taken from after whatever byte stands in the quote's place.
        AcceptedCase{"NameQuoteUnchecked", R"({1a":1})", Table{{"a", 1.0}}}),
    [](const testing::TestParamInfo<AcceptedCase>& info) { return std::string(info.param.name); });

struct StringCase {
    const char* name;
    const char* escaped;  // the JSON text between the quotes
    std::string expected;
};

class XJsonDecodeStringTest : public testing::TestWithParam<StringCase> {};

// Wraps the fragment as the value of one member, so the escapes pass through the whole decoder and
// not through a string helper alone.
TEST_P(XJsonDecodeStringTest, DecodesEscapes) {
    const std::string json = std::string("{\"s\":\"") + GetParam().escaped + "\"}";
    const std::optional<Table> table = XJson::jsonDecode(json);
    ASSERT_TRUE(table.has_value()) << json;
    const XJsonValue* s = table->Find("s");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->AsText(), nullptr);
    EXPECT_EQ(*s->AsText(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    XJsonEscapes, XJsonDecodeStringTest,
    testing::Values(StringCase{"Plain", "hello world", "hello world"},
                    StringCase{"QuoteBackslashSlash", R"(\"\\\/)", "\"\\/"},
                    StringCase{"Controls", R"(\b\f\n\r\t)", "\b\f\n\r\t"},
                    StringCase{"UnicodeAsEntity", R"(\u0041)", "&#x0041;"},
                    StringCase{"UnicodeKeepsCase", R"(x\u00E9y)", "x&#x00E9;y"},
                    StringCase{"UnknownEscapeDropped", R"(a\qb)", "ab"},
                    StringCase{"RawUtf8Kept", "caf\xC3\xA9 \xE9\x87\x91", "caf\xC3\xA9 \xE9\x87\x91"},
                    StringCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<StringCase>& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    const char* text;
    double expected;
};

class XJsonDecodeNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(XJsonDecodeNumberTest, DecodesAsDouble) {
    const std::string json = std::string("{\"n\": ") + GetParam().text + "}";
    const std::optional<Table> table = XJson::jsonDecode(json);
    ASSERT_TRUE(table.has_value()) << json << " failed at " << XJson::getLastErrorIndex();
    const XJsonValue* n = table->Find("n");
    ASSERT_NE(n, nullptr);
    ASSERT_NE(n->AsNumber(), nullptr);
    EXPECT_EQ(*n->AsNumber(), GetParam().expected);
    // 0.0 and -0.0 compare equal, so the sign needs its own check for "-0" and "-1e-400".
    EXPECT_EQ(std::signbit(*n->AsNumber()), std::signbit(GetParam().expected));
}

// The two ends of the range are treated differently: a number too small for a double becomes zero
// and keeps its sign, while one too large is a decoding failure, as 1e400 shows among the
// malformed cases. The long fraction reaches the same underflow without an exponent.
INSTANTIATE_TEST_SUITE_P(
    XJsonNumbers, XJsonDecodeNumberTest,
    testing::Values(NumberCase{"Integer", "42", 42.0}, NumberCase{"Negative", "-2.5", -2.5},
                    NumberCase{"Exponent", "1e3", 1000.0}, NumberCase{"UpperExponent", "1E-2", 0.01},
                    NumberCase{"SignedExponent", "1e+2", 100.0}, NumberCase{"NegativeZero", "-0", -0.0},
                    NumberCase{"Fraction", "0.1", 0.1}, NumberCase{"Large", "1.7976931348623157e308", 1.7976931348623157e308},
                    // Nearer zero than any double: zero, as every JSON reader gives.
                    NumberCase{"Underflow", "1e-400", 0.0}, NumberCase{"NegativeUnderflow", "-1e-400", -0.0},
                    NumberCase{"UnderflowWithoutExponent",
                               "0.0000000000000000000000000000000000000000000000000000000000000000000000000000"
                               "0000000000000000000000000000000000000000000000000000000000000000000000000000000"
                               "0000000000000000000000000000000000000000000000000000000000000000000000000000000"
                               "0000000000000000000000000000000000000000000000000000000000000000000000000000000"
                               "00000000000000000000000000000000000000000000000000000000000000000000000000000001",
                               0.0}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    std::string json;
    // A byte offset counted from 0. It may equal the length of the text when the input ends too
    // early.
    int errorIndex;
};

class XJsonDecodeFailureTest : public testing::TestWithParam<FailureCase> {};

// Three things have to agree on failure: the empty result, the success flag and the recorded
// index.
TEST_P(XJsonDecodeFailureTest, ReturnsNothingAndRecordsWhereItStopped) {
    EXPECT_FALSE(XJson::jsonDecode(GetParam().json).has_value());
    EXPECT_FALSE(XJson::lastDecodeSuccessful());
    EXPECT_EQ(XJson::getLastErrorIndex(), GetParam().errorIndex);
}

// The index depends on what went wrong. A missing value is reported right after the colon, even if
// spaces follow, and a bad number or literal at its first byte, so 1-2 gives 5 and not 6. An
// unclosed text gives its length: {"a":1 is six bytes, hence 6. For a missing colon it is the byte
// after the one found in the colon's place.
INSTANTIATE_TEST_SUITE_P(
    XJsonMalformed, XJsonDecodeFailureTest,
    testing::Values(FailureCase{"MissingValue", R"({"a":})", 5},
                    FailureCase{"MissingValueAfterSpaces", R"({"a":   })", 5},
                    FailureCase{"Unclosed", R"({"a":1)", 6}, FailureCase{"MissingColon", R"({"a" 1})", 6},
                    FailureCase{"UnterminatedString", R"({"a":"xyz)", 9},
                    FailureCase{"ShortUnicodeEscape", R"({"a":"\u12)", 8},
                    FailureCase{"BackslashAtEnd", "{\"a\":\"x\\", 8},
                    FailureCase{"NumberWithInnerSign", R"({"a":1-2})", 5},
                    FailureCase{"LoneMinus", R"({"a":-})", 5}, FailureCase{"BareExponent", R"({"a":1e})", 5},
                    FailureCase{"NumberTooLarge", R"({"a": 1e400})", 6},
                    FailureCase{"LeadingPlus", R"({"a":+1})", 5}, FailureCase{"LeadingPoint", R"({"a":.5})", 5},
                    FailureCase{"LiteralCase", R"({"a":True})", 5},
                    FailureCase{"ShortLiteral", R"({"a":tru})", 5},
                    // A failure deep inside fails the whole document, not just the member.
                    FailureCase{"NestedObject", R"({"a":{"b":}, "c":1})", 10},
                    FailureCase{"NestedArray", R"({"a":[1,}, "c":1})", 8},
                    FailureCase{"Empty", "", 0}, FailureCase{"OnlySpaces", "   ", 0},
                    FailureCase{"NotJson", "hello", 0},
                    // Valid JSON that is not a table: reported at the value's first byte.
                    FailureCase{"TopLevelList", "[1, 2]", 0}, FailureCase{"TopLevelText", "  \"text\"", 2},
                    FailureCase{"TopLevelNumber", "\n42", 1}, FailureCase{"TopLevelNull", "null", 0}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The first text is never closed, so it must fail in any case. What counts is that 200000 open
// arrays end in a recorded error and not in an exhausted stack. Byte 5 is the first bracket, so an
// index above 5 shows that parsing did go into the nesting.
TEST(XJsonDecodeTest, RefusesHostileNestingWithoutCrashing) {
    const std::string deep = "{\"a\":" + std::string(200000, '[');
    EXPECT_FALSE(XJson::jsonDecode(deep).has_value());
    EXPECT_FALSE(XJson::lastDecodeSuccessful());
    EXPECT_GT(XJson::getLastErrorIndex(), 5);

    // Keeps the refusal from being too strict: 400 nested arrays inside the table must still
    // decode.
    const std::string fine = "{\"a\":" + std::string(400, '[') + std::string(400, ']') + "}";
    EXPECT_TRUE(XJson::jsonDecode(fine).has_value());
}

TEST(XJsonDecodeTest, SnippetSpansFiveBeforeToFifteenAfter) {
    // The value after "beta": is missing; parsing stops at the comma, byte 19.
    const std::string json = R"({"alpha":1, "beta":, "gamma":3, "delta":4})";
    EXPECT_FALSE(XJson::jsonDecode(json).has_value());
    ASSERT_EQ(XJson::getLastErrorIndex(), 19);
    // Five bytes before the error, the byte itself and fifteen after make 21, starting at 19 - 5 =
    // 14.
    EXPECT_EQ(XJson::getLastErrorSnippet(), json.substr(14, 21));

    // Clipped at both ends of the text.
    EXPECT_FALSE(XJson::jsonDecode(R"({"a":})").has_value());
    // The error is at byte 5, so the start falls exactly on 0 and the end is cut at the end of the
    // text.
    EXPECT_EQ(XJson::getLastErrorSnippet(), R"({"a":})");
    EXPECT_FALSE(XJson::jsonDecode(R"({"a":"xyz)").has_value());
    // Here the index is 9, the length of the text, so there is nothing after it and the snippet
    // runs from byte 4 to the end.
    EXPECT_EQ(XJson::getLastErrorSnippet(), R"(:"xyz)");
}

// The decode state is replaced as a whole by each call, success included. Each step first leaves
// one kind of result behind and then checks that the next call does not inherit it.
TEST(XJsonDecodeTest, ErrorStateDescribesOnlyTheLatestDecode) {
    EXPECT_FALSE(XJson::jsonDecode(R"({"a":})").has_value());
    EXPECT_EQ(XJson::getLastErrorIndex(), 5);

    EXPECT_TRUE(XJson::jsonDecode(R"({"a":2})").has_value());
    EXPECT_TRUE(XJson::lastDecodeSuccessful());
    EXPECT_EQ(XJson::getLastErrorIndex(), -1);
    EXPECT_EQ(XJson::getLastErrorSnippet(), "");

    // A missing input is a failure of its own, not the previous result carried over.
    EXPECT_FALSE(XJson::jsonDecode(R"({"broken)").has_value());
    // The failed decode just before makes this meaningful: index 0 and an empty snippet have to be
    // set for the missing input itself.
    EXPECT_FALSE(XJson::jsonDecode(std::nullopt).has_value());
    EXPECT_FALSE(XJson::lastDecodeSuccessful());
    EXPECT_EQ(XJson::getLastErrorIndex(), 0);
    EXPECT_EQ(XJson::getLastErrorSnippet(), "");

    EXPECT_TRUE(XJson::jsonDecode(std::string("{}")).has_value());
    EXPECT_TRUE(XJson::lastDecodeSuccessful());
}

// ---------------------------------------------------------------------------------------
// Encoding

struct EncodeCase {
    const char* name;
    // Takes many C++ types through implicit conversion, so a case tests the conversion to a value
    // as well as the writing of it.
    XJsonValue value;
    std::string expected;
};

class XJsonEncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(XJsonEncodeTest, WritesExpectedText) {
    const std::optional<std::string> text = XJson::jsonEncode(GetParam().value);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, GetParam().expected);
}

// Fixes the exact spacing: a comma is followed by a space, a colon is not. A Table is written in
// insertion order, but a TextDictionary in key order, so b given before a comes out as a, b. A
// null C string becomes null and not an empty text.
INSTANTIATE_TEST_SUITE_P(
    XJsonStructure, XJsonEncodeTest,
    testing::Values(
        EncodeCase{"OneEntry", Table{{"x", 2.5}}, R"({"x":2.5})"},
        EncodeCase{"InsertionOrder", Table{{"z", 1}, {"a", "b"}}, R"({"z":1, "a":"b"})"},
        EncodeCase{"Nested", Table{{"a", List{1, true, nullptr, "s"}}, {"b", Table{}}, {"c", List{}}},
                   R"({"a":[1, true, null, "s"], "b":{}, "c":[]})"},
        EncodeCase{"Null", XJsonValue(), "null"}, EncodeCase{"False", false, "false"},
        EncodeCase{"NullCString", static_cast<const char*>(nullptr), "null"},
        EncodeCase{"Dictionary", XJsonValue::TextDictionary{{"b", "2"}, {"a", "1\n"}},
                   R"({"a":"1\n", "b":"2"})"},
        EncodeCase{"DictionaryInsideTable", Table{{"d", XJsonValue::TextDictionary{{"k", "v"}}}},
                   R"({"d":{"k":"v"}})"},
        EncodeCase{"KeysEscaped", Table{{"a\"b", 1}}, R"({"a\"b":1})"}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// Numbers get at most 15 significant digits, and an exponent is used from 1E+15 upwards and below
// 0.0001. Longer integers are rounded: 123456789012345678 comes out as 1.23456789012346E+17. A
// float is widened first, which exposes its own error in 0.1f. An unsigned char counts as a
// number, unlike a plain char, which is text.
INSTANTIATE_TEST_SUITE_P(
    XJsonNumbers, XJsonEncodeTest,
    testing::Values(EncodeCase{"Whole", 3, "3"}, EncodeCase{"Half", 0.5, "0.5"},
                    EncodeCase{"ExponentFrom15Digits", 1e15, "1E+15"},
                    EncodeCase{"LargestPlain", 100000000000000.0, "100000000000000"},
                    EncodeCase{"SmallExponent", 0.00001, "1E-05"}, EncodeCase{"SmallestPlain", 0.0001, "0.0001"},
                    EncodeCase{"NegativeZero", -0.0, "-0"}, EncodeCase{"Negative", -12.75, "-12.75"},
                    EncodeCase{"Tenth", 0.1, "0.1"}, EncodeCase{"Third", 1.0 / 3.0, "0.333333333333333"},
                    EncodeCase{"BigInteger", 123456789012345678LL, "1.23456789012346E+17"},
                    EncodeCase{"FifteenDigits", 123456789012345.0, "123456789012345"},
                    EncodeCase{"Huge", 1e100, "1E+100"}, EncodeCase{"Float", 0.25f, "0.25"},
                    EncodeCase{"FloatWidened", 0.1f, "0.100000001490116"},
                    EncodeCase{"UnsignedByteIsNumber", static_cast<unsigned char>(200), "200"},
                    EncodeCase{"Short", static_cast<short>(-7), "-7"}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    XJsonStrings, XJsonEncodeTest,
    testing::Values(EncodeCase{"Ascii", "plain text/with slash", Quoted("plain text/with slash")},
                    EncodeCase{"QuoteAndBackslash", "say \"hi\" \\o/", Quoted(R"(say \"hi\" \\o/)")},
                    EncodeCase{"Controls", "\b\t\n\f\r", Quoted(R"(\b\t\n\f\r)")},
                    EncodeCase{"OtherControls", std::string("\x01\x1f\x7f", 3), Quoted(R"(\u0001\u001f\u007f)")},
                    EncodeCase{"NulByte", std::string("a\0b", 3), Quoted(R"(a\u0000b)")},
                    EncodeCase{"AccentedUtf8", "\xC3\xA9", Quoted(R"(\u00e9)")},
                    EncodeCase{"CodePointCharacter", U'\u00e9', Quoted(R"(\u00e9)")},
                    EncodeCase{"AsciiCharacter", 'q', Quoted("q")},
                    EncodeCase{"ThreeByteUtf8", "\xE9\x87\x91\xE5\xB8\x81", Quoted(R"(\u91d1\u5e01)")},
                    EncodeCase{"AstralAsSurrogatePair", "\xF0\x9F\x98\x80", Quoted(R"(\ud83d\ude00)")},
                    EncodeCase{"AstralCharacter", U'\U0001F600', Quoted(R"(\ud83d\ude00)")},
                    EncodeCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", Quoted(R"(\udbff\udfff)")},
                    // Bytes that are not UTF-8 go out one by one as their own value.
                    EncodeCase{"Latin1Byte", "caf\xE9", Quoted(R"(caf\u00e9)")},
                    EncodeCase{"ByteCharacter", '\xE9', Quoted(R"(\u00e9)")},
                    EncodeCase{"TruncatedSequence", "\xC3", Quoted(R"(\u00c3)")},
                    EncodeCase{"TruncatedThenAscii", "\xE9\x87z", Quoted(R"(\u00e9\u0087z)")},
                    EncodeCase{"Overlong", "\xC0\x80", Quoted(R"(\u00c0\u0080)")},
                    EncodeCase{"EncodedSurrogate", "\xED\xA0\x80", Quoted(R"(\u00ed\u00a0\u0080)")},
                    EncodeCase{"BeyondUnicode", "\xF4\x90\x80\x80", Quoted(R"(\u00f4\u0090\u0080\u0080)")}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// Built-in arrays, std::array and std::vector all become JSON lists, with their elements converted
// in turn.
INSTANTIATE_TEST_SUITE_P(
    XJsonArrays, XJsonEncodeTest,
    testing::Values(EncodeCase{"CArray",
                               [] {
                                   // A built-in array has to exist as a named object before it can
                                   // be passed as an array, so a lambda creates it where the case
                                   // needs it.
                                   const int items[] = {1, 2, 3};
                                   return XJsonValue(items);
                               }(),
                               "[1, 2, 3]"},
                    EncodeCase{"StdArray", std::array<std::string, 2>{"a", "b"}, R"(["a", "b"])"},
                    EncodeCase{"Vector", std::vector<double>{0.5, -1}, "[0.5, -1]"},
                    EncodeCase{"VectorOfTables", std::vector<Table>{Table{{"k", 1}}}, R"([{"k":1}])"}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

struct UnencodableCase {
    const char* name;
    XJsonValue value;
};

class XJsonEncodeRefusedTest : public testing::TestWithParam<UnencodableCase> {};

// One part that cannot be written makes the whole result empty; no partial text is handed out.
TEST_P(XJsonEncodeRefusedTest, GivesNothing) { EXPECT_FALSE(XJson::jsonEncode(GetParam().value).has_value()); }

// Carries just a type name and has no JSON form. It is shared by the refused cases, the accessor
// test and the shortcut test.
const XJsonValue::Unsupported TEXTURE{"Texture2D"};

// The value sits at the top, in a table, deep inside and last in a list, because the refusal has
// to travel up through each level even after earlier elements were written without trouble. A
// float infinity stays infinite when widened, so it is refused too.
INSTANTIATE_TEST_SUITE_P(
    XJsonAnywhere, XJsonEncodeRefusedTest,
    testing::Values(UnencodableCase{"TopLevel", TEXTURE}, UnencodableCase{"InTable", Table{{"a", 1}, {"t", TEXTURE}}},
                    UnencodableCase{"DeepInside",
                                    Table{{"a", List{1, Table{{"b", List{"x", TEXTURE}}}}}, {"c", 2}}},
                    UnencodableCase{"LastOfList", List{1, 2, TEXTURE}},
                    // JSON has no form for these; writing "inf" would give a text no reader accepts.
                    UnencodableCase{"NaN", Table{{"n", std::numeric_limits<double>::quiet_NaN()}}},
                    UnencodableCase{"Infinity", List{std::numeric_limits<double>::infinity()}},
                    UnencodableCase{"NegativeInfinity", -std::numeric_limits<float>::infinity()}),
    [](const testing::TestParamInfo<UnencodableCase>& info) { return std::string(info.param.name); });

// Every number must come out as printf("%.15G") writes it in the C locale, whichever
// conversion path it takes: shortest-form digits, long fractions, subnormals, huge integers.
TEST(XJsonEncodeNumberTest, MatchesFifteenDigitGeneralFormat) {
    // The fixed seed gives the same sequence on each run, so a mismatch can be reproduced.
    std::mt19937_64 random(20240607);
    // Serves twice: as the number of decimals, and as a scale, where 0 to 9 times 4 minus 18 gives
    // powers from -18 to 18.
    std::uniform_int_distribution<int> decimals(0, 9);
    std::uniform_int_distribution<long long> mantissa(-99999999999LL, 99999999999LL);
    // Edges that random picks would hardly hit. 999999999999999 just fits in 15 digits while
    // 9999999999999999 rounds up to 1E+16, 0.30000000000000004 shortens to 0.3, and 5e-324 is the
    // smallest subnormal.
    std::vector<double> numbers = {0.1, 1e15, 1e-5, 999999999999999.0, 9999999999999999.0, 0.30000000000000004,
                                   5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 123456.7890123456};
    for (int i = 0; i < 100000; ++i) {
        // Random bit patterns spread over the whole exponent range, including subnormals. Copying
        // the bytes is the defined way to view them as a double.
        const std::uint64_t bits = random();
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        // Some patterns are NaN or infinity, which the encoder refuses, so they would stop the
        // test below.
        if (std::isfinite(number)) numbers.push_back(number);
        // Values as game data writes them: a few decimals, at every scale.
        numbers.push_back(static_cast<double>(mantissa(random)) / std::pow(10.0, decimals(random)) *
                          std::pow(10.0, decimals(random) * 4 - 18));
    }
    int mismatches = 0;
    for (const double number : numbers) {
        char expected[64];
        // snprintf follows the current C locale, so the comparison needs that locale's decimal
        // point to be a dot. The locale test further down must therefore put it back when it ends.
        std::snprintf(expected, sizeof expected, "%.15G", number);
        const std::optional<std::string> text = XJson::jsonEncode(number);
        ASSERT_TRUE(text.has_value());
        // The counter goes up for each mismatch, but only the first five are printed, so a general
        // fault does not flood the log. The total is checked after the loop.
        if (*text != expected && ++mismatches <= 5)
            ADD_FAILURE() << std::hexfloat << number << ": wrote " << *text << ", expected " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(XJsonRoundTripTest, EncodedTableDecodesBackToTheSameTable) {
    Table inner{{"hp", 250}, {"speed", 3.75}, {"alive", true}, {"target", nullptr}};
    const Table original{{"name", "Garrison \"A\"\t/1"},
                         {"units", List{inner, inner, Table{}}},
                         {"scores", List{0, -1, 1e-7, 123456789012345.0, 9.5e20}},
                         {"empty", List{}}};
    const std::optional<std::string> text = XJson::jsonEncode(original);
    ASSERT_TRUE(text.has_value());
    const std::optional<Table> decoded = XJson::jsonDecode(*text);
    ASSERT_TRUE(decoded.has_value()) << *text;
    EXPECT_EQ(*decoded, original);
}

// Installs a global C++ locale that writes "0,5" (and the C locale of that name if the
// machine has one), restoring both afterwards.
class XJsonLocaleTest : public testing::Test {
protected:
    // With this facet a stream would print 1234.5 as 1.234,5: a comma for the decimal point and a
    // dot between groups of three digits, where "\3" is the group size as a character code.
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    void SetUp() override {
        // The new locale takes ownership of the facet, so there is no matching delete. The call
        // returns the locale it replaces, which is kept for TearDown.
        previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
        // A null name only asks for the current setting. The answer is copied into a string
        // because later setlocale calls may overwrite the buffer it points to.
        previousC = std::setlocale(LC_ALL, nullptr);
        // Stops at the first name the machine knows. A failed call changes nothing, so without any
        // of them the test still runs with the C++ locale alone replaced.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
            if (std::setlocale(LC_ALL, name)) break;
    }
    void TearDown() override {
        std::setlocale(LC_ALL, previousC.c_str());
        std::locale::global(previous);
    }

    std::locale previous;
    std::string previousC;
};

// 1234.5 is large enough to show grouping as well as the decimal point, and 2.5e-7 covers the
// exponent form. Decoding is checked too, since a comma-decimal parser would stop at the dot.
TEST_F(XJsonLocaleTest, NumbersIgnoreTheUserLocale) {
    const std::optional<std::string> text = XJson::jsonEncode(Table{{"x", 1234.5}, {"y", 2.5e-7}});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, R"({"x":1234.5, "y":2.5E-07})");

    const std::optional<Table> table = XJson::jsonDecode(R"({"x":1234.5})");
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table->Find("x")->AsNumber(), 1234.5);
}

// ---------------------------------------------------------------------------------------
// The value model and the shortcuts

TEST(XJsonValueTest, AccessorsAnswerOnlyForTheirOwnKind) {
    // An int is stored as a Number, and no conversion happens on reading: asking a number for its
    // text gives a null pointer. Number 2 and text "2" are therefore different values.
    const XJsonValue number = 2;
    EXPECT_EQ(number.GetKind(), XJsonValue::Kind::Number);
    EXPECT_EQ(number.AsText(), nullptr);
    EXPECT_EQ(number.AsTable(), nullptr);
    const XJsonValue text = "2";
    EXPECT_EQ(text.GetKind(), XJsonValue::Kind::Text);
    EXPECT_EQ(text.AsNumber(), nullptr);
    EXPECT_NE(number, text);
    EXPECT_TRUE(XJsonValue().IsNull());
    EXPECT_EQ(XJsonValue(TEXTURE).AsUnsupported()->typeName, "Texture2D");
}

TEST(XJsonValueTest, LargeTableKeepsOrderAndFindsAfterCopy) {
    // Big enough to be searched through its index rather than in place.
    Table table;
    for (int i = 0; i < 100; ++i) table.Set("k" + std::to_string(i), i);
    // Replaces an existing entry, so the size stays at 100 and k50 keeps its place in the order.
    table.Set("k50", "replaced");
    ASSERT_EQ(table.Size(), 100u);

    Table copy = table;
    // Changed after the copy was made. Both later tables must still give 7 for k7, which shows
    // that their lookups reach their own entries and not the original's.
    table.Set("k7", "changed in the original only");
    Table assigned;
    // Assignment to an existing table is a separate operation from copy construction, so both
    // results go through the same checks.
    assigned = copy;
    for (const Table* t : {&copy, &assigned}) {
        ASSERT_NE(t->Find("k99"), nullptr);
        EXPECT_EQ(*t->Find("k99"), XJsonValue(99));
        EXPECT_EQ(*t->Find("k50"), XJsonValue("replaced"));
        EXPECT_EQ(*t->Find("k7"), XJsonValue(7));
        EXPECT_FALSE(t->Contains("k100"));
        int i = 0;
        // Walking the table must give k0 to k99 in the order they were added, with the replaced
        // k50 still in position 50.
        for (const auto& [key, value] : *t) EXPECT_EQ(key, "k" + std::to_string(i++));
    }
    // The independence is checked in the other direction as well: growing one copy must not add a
    // key to the other.
    copy.Set("new", 1);
    EXPECT_EQ(copy.Size(), 101u);
    EXPECT_FALSE(assigned.Contains("new"));
}

// Forty members share twenty names, so each name comes twice. k0 gets 0 and then 20, k19 gets 19
// and then 39, and the later value must win while the first position is kept. The comma after the
// last member relies on the decoder's leniency.
TEST(XJsonValueTest, DecodedLargeObjectKeepsLastValueOfRepeatedName) {
    std::string json = "{";
    for (int i = 0; i < 40; ++i) json += "\"k" + std::to_string(i % 20) + "\":" + std::to_string(i) + ",";
    json += "}";
    const std::optional<Table> table = XJson::jsonDecode(json);
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->Size(), 20u);
    EXPECT_EQ(table->begin()->first, "k0");
    EXPECT_EQ(*table->Find("k0"), XJsonValue(20));
    EXPECT_EQ(*table->Find("k19"), XJsonValue(39));
}

// The shortcuts add no rules of their own: refusal, escaping and spacing match those of the
// encoder.
TEST(XJsonExtensionsTest, ShortcutsGoThroughTheCodec) {
    EXPECT_EQ(AppJsonExtensions::toJsonString(Table{{"x", 2.5}, {"y", "z"}}), R"({"x":2.5, "y":"z"})");
    EXPECT_EQ(AppJsonExtensions::toJsonString(Table{{"t", TEXTURE}}), std::nullopt);
    EXPECT_EQ(AppJsonExtensions::toJsonString(XJsonValue::TextDictionary{{"lang", "\xC3\xA9"}}),
              R"({"lang":"\u00e9"})");

    const std::optional<Table> table = AppJsonExtensions::hashtableFromJsonHash(R"({"level":3})");
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, (Table{{"level", 3}}));
    EXPECT_FALSE(AppJsonExtensions::hashtableFromJsonHash(R"({"level":})").has_value());
    // A failure through the shortcut is recorded in the same shared state. In {"level":} the colon
    // is byte 8, so the missing value is reported at 9.
    EXPECT_EQ(XJson::getLastErrorIndex(), 9);
}

}  // namespace
