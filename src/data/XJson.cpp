/*
 * Reads JSON text into XJsonValue trees and writes them back as plain ASCII. Decoding is a
 * recursive descent: parseValue peeks at the next token and hands over to the parser for that
 * kind, and all of them advance one shared index. When a parser fails, the index stays near the
 * trouble; jsonDecode stores it beside the text, and getLastErrorSnippet cuts its excerpt from
 * those two until the next decode replaces them. Encoding walks the tree the same way, appending
 * to one builder, and gives up on a number that is not finite or a value of unsupported kind.
 */
#include "data/XJson.h"
#include "platform/core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// May leave the index at the end of the text, so callers test for that before reading a byte.
void SkipWhitespace(std::string_view json, size_t& index) {
    while (index < json.size() && IsWhitespace(json[index])) ++index;
}

// Tests single characters, not the grammar: a run such as 1-2 is gathered whole and then refused
// by parseNumber.
bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Clamped because a plain cast of a huge offset could turn negative, even into the -1 that stands
// for no error.
int ToErrorIndex(size_t index) { return index > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(index); }

// For a run that has the form of a number but that no double holds: true when it lies
// nearer zero than the smallest double (and so reads as zero), false when it is too large.
// Only the sign of the decimal exponent matters, as out-of-range runs sit beyond 1E+-300.
bool BelowDoubleRange(std::string_view run) {
    // For 0.00123e-400 the two zeros after the point and the 1 bring this to -3, and the total of
    // -403 means too small. For 12345e400 it reaches 4, and 404 means too large.
    long long scale = 0;  // decimal exponent of the first significant digit, before the written one
    bool seenPoint = false;
    bool seenSignificant = false;
    size_t i = (!run.empty() && run[0] == '-') ? 1 : 0;
    for (; i < run.size() && run[i] != 'e' && run[i] != 'E'; ++i) {
        if (run[i] == '.') {
            seenPoint = true;
        } else if (seenSignificant) {
            // Each integer digit after the first significant one moves that first digit one place
            // up; digits behind the point change nothing.
            if (!seenPoint) ++scale;
        } else if (run[i] != '0') {
            seenSignificant = true;
            // The first significant digit counts its own place: 0.1 is 1E-1, so the scale is -1.
            if (seenPoint) --scale;
        } else if (seenPoint) {
            --scale;
        }
    }
    long long exponent = 0;
    bool negative = false;
    if (i < run.size()) ++i;  // the 'e'
    if (i < run.size() && (run[i] == '-' || run[i] == '+')) negative = run[i++] == '-';
    // The cap keeps an endlessly long exponent from overflowing, and it is large enough to leave
    // the sign of the sum unchanged for any run of realistic length.
    for (; i < run.size(); ++i) exponent = std::min(exponent * 10 + (run[i] - '0'), 1000000000LL);
    return scale + (negative ? -exponent : exponent) < 0;
}

void AppendUnit(unsigned unit, std::string& builder) {
    static const char HEX[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', HEX[(unit >> 12) & 0xF], HEX[(unit >> 8) & 0xF], HEX[(unit >> 4) & 0xF],
                            HEX[unit & 0xF]};
    builder.append(escape, sizeof escape);
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at `i` (shortest form, no surrogates, at most
// U+10FFFF) with its code point, or 0 when the byte there does not start one.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& codePoint) {
    // Does no bounds check of its own. Each branch compares `left` first, and the short-circuit
    // keeps later bytes from being read past the end.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    const size_t left = text.size() - i;
    // C0 and C1 are left out because they could only begin overlong forms. C3 A9 gives 3 shifted
    // by 6, plus 0x29, which is 0xE9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left < 2 || !IsContinuation(byte(1))) return 0;
        codePoint = (char32_t(lead & 0x1F) << 6) | (byte(1) & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !IsContinuation(byte(1)) || !IsContinuation(byte(2))) return 0;
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
        if (lead == 0xED && byte(1) > 0x9F) return 0;  // a surrogate
        codePoint = (char32_t(lead & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !IsContinuation(byte(1)) || !IsContinuation(byte(2)) || !IsContinuation(byte(3)))
            return 0;
        if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
        if (lead == 0xF4 && byte(1) > 0x8F) return 0;  // beyond U+10FFFF
        codePoint = (char32_t(lead & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
                    (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
        return 4;
    }
    // Reached by ASCII bytes, stray continuation bytes and leads that UTF-8 does not use, such as
    // FF.
    return 0;
}

// Room for the longest shortest form: sign, 17 digits, point, e, exponent sign and three exponent
// digits make 24. The conversions add no terminator, so the returned end pointer is the only mark
// of length.
constexpr size_t NUMBER_BUFFER = 32;

// Lays out significant digits (no trailing zeros) with the decimal exponent of the first one
// the way printf("%.15G") does: plain between 1E-05 and 1E+15, else d.dddE+XX.
char* LayoutGeneral(bool negative, const char* digits, int count, int exponent, char* out) {
    // With digits 12345, exponent 2 gives 123.45, exponent 7 gives 12345000, exponent -3 gives
    // 0.0012345 and exponent 20 gives 1.2345E+20.
    if (negative) *out++ = '-';
    if (exponent < -4 || exponent >= 15) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            for (int i = 1; i < count; ++i) *out++ = digits[i];
        }
        *out++ = 'E';
        *out++ = exponent < 0 ? '-' : '+';
        int magnitude = exponent < 0 ? -exponent : exponent;
        // The exponent has at least two digits, as in 1E+20; a third is written only when needed,
        // as in 1E-100.
        if (magnitude >= 100) {
            *out++ = static_cast<char>('0' + magnitude / 100);
            magnitude %= 100;
        }
        *out++ = static_cast<char>('0' + magnitude / 10);
        *out++ = static_cast<char>('0' + magnitude % 10);
        return out;
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        // The digit before the point is already a zero, so one fewer is needed here: exponent -3
        // takes two.
        for (int i = 0; i < -exponent - 1; ++i) *out++ = '0';
        for (int i = 0; i < count; ++i) *out++ = digits[i];
        return out;
    }
    // Positions beyond the known digits are filled with zeros, restoring the trailing ones that
    // were left out of `digits`.
    for (int i = 0; i <= exponent; ++i) *out++ = i < count ? digits[i] : '0';
    if (count > exponent + 1) {
        *out++ = '.';
        for (int i = exponent + 1; i < count; ++i) *out++ = digits[i];
    }
    return out;
}

// printf("%.15G") of a finite number, never affected by the locale. Most numbers in game data
// have a shortest round-trip form of at most 15 digits, and for a normal double those digits
// are exactly its 15-digit rounding (half an ulp is less than half a unit of the 15th digit),
// so the fast shortest conversion is laid out by hand. Longer forms and subnormals take the
// exact precision conversion, which is several times slower.
char* FormatGeneral15(double number, char* out) {
    if (number == 0) {
        // Zero compares equal to negative zero, so the sign bit has to be asked for separately to
        // write -0.
        if (std::signbit(number)) *out++ = '-';
        *out++ = '0';
        return out;
    }
    // Subnormals are kept out because their shortest form can differ from the 15-digit rounding:
    // the smallest double is 5E-324 in short, but 4.94065645841247E-324 with 15 digits.
    if (std::fabs(number) >= std::numeric_limits<double>::min()) {
        char shortest[NUMBER_BUFFER];
        const auto result = platform::FloatToChars(shortest, shortest + sizeof shortest, number, std::chars_format::scientific);
        const char* c = shortest;  // [-]d[.ddd]e(+|-)XX
        const bool negative = *c == '-';
        if (negative) ++c;
        // Splits the scientific form into parts: -1.2345e+03 becomes a sign, the digits 12345 and
        // exponent 3, which are laid out as -1234.5.
        char digits[NUMBER_BUFFER];
        int count = 0;
        for (; *c != 'e'; ++c)
            if (*c != '.') digits[count++] = *c;
        ++c;
        const bool negativeExponent = *c++ == '-';
        int exponent = 0;
        for (; c != result.ptr; ++c) exponent = exponent * 10 + (*c - '0');
        // The sum 0.1 + 0.2 needs 17 digits, 0.30000000000000004, so it goes on to the precision
        // conversion and comes out as 0.3.
        if (count <= 15) return LayoutGeneral(negative, digits, count, negativeExponent ? -exponent : exponent, out);
    }
    const auto result = platform::FloatToChars(out, out + NUMBER_BUFFER, number, std::chars_format::general, 15);
    // The conversion writes a small e, while the hand layout uses a capital one; both paths must
    // look alike.
    for (char* c = out; c != result.ptr; ++c)
        if (*c == 'e') *c = 'E';
    return result.ptr;
}

// Printable ASCII that goes out as it is.
bool IsPlain(unsigned char c) { return c >= 32 && c <= 126 && c != '"' && c != '\\'; }

}  // namespace

// Returns a table only when the top-level value is an object. Text after the end of that value is
// not examined.
std::optional<XJsonValue::Table> XJson::jsonDecode(std::optional<std::string> json) {
    if (!json) {
        lastDecode.clear();
        // With the stored text empty, index 0 still says that the decode failed, while the snippet
        // comes out empty.
        lastErrorIndex = 0;
        return std::nullopt;
    }
    // The text is moved in before the view is taken, since the view points into lastDecode; it
    // must stay unchanged until parsing ends.
    lastDecode = std::move(*json);
    const std::string_view text = lastDecode;
    size_t index = 0;
    XJsonValue value;
    if (!parseValue(text, index, 0, value)) {
        lastErrorIndex = ToErrorIndex(index);
        return std::nullopt;
    }
    XJsonValue::Table* table = value.AsTable();
    if (!table) {
        // Valid JSON, but a list or a single value is not a table: report it where it starts.
        size_t start = 0;
        SkipWhitespace(text, start);
        lastErrorIndex = ToErrorIndex(start);
        return std::nullopt;
    }
    // Marks success, so getLastErrorSnippet returns an empty string although the text is still
    // held.
    lastErrorIndex = -1;
    return std::move(*table);
}

std::optional<std::string> XJson::jsonEncode(const XJsonValue& json) {
    std::string builder;
    builder.reserve(BUILDER_CAPACITY);
    // A failure part way leaves an unfinished text in the builder; it is dropped here and the
    // caller gets no value.
    if (!serializeValue(json, builder)) return std::nullopt;
    return builder;
}

std::optional<std::string> XJson::jsonEncode(const XJsonValue::Table& json) {
    std::string builder;
    builder.reserve(BUILDER_CAPACITY);
    if (!serializeTable(json, builder)) return std::nullopt;
    return builder;
}

std::optional<std::string> XJson::jsonEncode(const XJsonValue::TextDictionary& json) {
    std::string builder;
    builder.reserve(BUILDER_CAPACITY);
    serializeDictionary(json, builder);
    return builder;
}

// Returns up to 21 bytes: five before the error, the one at it and fifteen after. For index 2 in a
// ten-byte text the range is clipped to 0..9.
std::string XJson::getLastErrorSnippet() {
    if (lastErrorIndex == -1) return "";
    const long long size = static_cast<long long>(lastDecode.size());
    const long long start = std::max(0LL, static_cast<long long>(lastErrorIndex) - 5);
    // Signed arithmetic matters here: for an empty text size - 1 is -1, which the next test
    // catches.
    const long long end = std::min(static_cast<long long>(lastErrorIndex) + 15, size - 1);
    if (end < start) return "";
    return lastDecode.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1));
}

// Skips whitespace, consumes one token and returns its kind. For a string or number only the first
// character is consumed, so parseValue merely peeks at those and lets parseString or parseNumber
// start from the unmoved index.
int XJson::nextToken(std::string_view json, size_t& index) {
    SkipWhitespace(json, index);
    if (index == json.size()) return TOKEN_NONE;
    switch (json[index++]) {
        case '{': return TOKEN_CURLY_OPEN;
        case '}': return TOKEN_CURLY_CLOSE;
        case '[': return TOKEN_SQUARED_OPEN;
        case ']': return TOKEN_SQUARED_CLOSE;
        case ',': return TOKEN_COMMA;
        case '"': return TOKEN_STRING;
        case ':': return TOKEN_COLON;
        case '-': case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': return TOKEN_NUMBER;
        default: break;
    }
    // Gives back the byte the switch took, so the literals are compared from their first letter
    // and an unknown byte leaves the index on itself.
    --index;
    // The byte after a literal is not looked at: "trueish" reads as true followed by junk.
    const std::string_view rest = json.substr(index);
    if (rest.starts_with("false")) {
        index += 5;
        return TOKEN_FALSE;
    }
    if (rest.starts_with("true")) {
        index += 4;
        return TOKEN_TRUE;
    }
    if (rest.starts_with("null")) {
        index += 4;
        return TOKEN_NULL;
    }
    return TOKEN_NONE;
}

// The index is passed by value, so the caller's position does not move, not even past whitespace.
int XJson::lookAhead(std::string_view json, size_t index) { return nextToken(json, index); }

// Parses one value and leaves the index just behind it. On failure `out` may be partly filled, so
// callers must not use it.
bool XJson::parseValue(std::string_view json, size_t& index, int depth, XJsonValue& out) {
    switch (lookAhead(json, index)) {
        case TOKEN_STRING: {
            std::string text;
            if (!parseString(json, index, text)) return false;
            out = std::move(text);
            return true;
        }
        case TOKEN_NUMBER: {
            double number = 0;
            if (!parseNumber(json, index, number)) return false;
            out = number;
            return true;
        }
        case TOKEN_CURLY_OPEN: {
            // The depth counts the containers around this value. The limit bounds the recursion,
            // so deeply nested text fails as a parse error instead of exhausting the stack.
            if (depth >= MAX_DEPTH) return false;
            // The container is placed in `out` first and then filled where it lies, which avoids
            // moving it afterwards.
            out = XJsonValue::Table();
            return parseObject(json, index, depth + 1, *out.AsTable());
        }
        case TOKEN_SQUARED_OPEN: {
            if (depth >= MAX_DEPTH) return false;
            out = XJsonValue::List();
            return parseArray(json, index, depth + 1, *out.AsList());
        }
        case TOKEN_TRUE:
            nextToken(json, index);
            out = true;
            return true;
        case TOKEN_FALSE:
            nextToken(json, index);
            out = false;
            return true;
        case TOKEN_NULL:
            nextToken(json, index);
            out = nullptr;
            return true;
        default:
            return false;
    }
}

// Expects the index before the opening brace, as parseValue only peeked at it. The depth passed in
// already includes this object.
bool XJson::parseObject(std::string_view json, size_t& index, int depth, XJsonValue::Table& out) {
    nextToken(json, index);  // {
    for (;;) {
        const int token = lookAhead(json, index);
        if (token == TOKEN_NONE) return false;
        // Commas are simply skipped, so they are not required: {"a":1 "b":2} and {"a":1,,"b":2,}
        // both give two members.
        if (token == TOKEN_COMMA) {
            nextToken(json, index);
        } else if (token == TOKEN_CURLY_CLOSE) {
            nextToken(json, index);
            return true;
        } else {
            std::string name;
            if (!parseString(json, index, name)) return false;
            if (nextToken(json, index) != TOKEN_COLON) return false;
            XJsonValue value;
            if (!parseValue(json, index, depth, value)) return false;
            out.Set(std::move(name), std::move(value));
        }
    }
}

// Follows the same pattern as parseObject, including the skipped commas: [1,,2,] gives two
// elements, not four.
bool XJson::parseArray(std::string_view json, size_t& index, int depth, XJsonValue::List& out) {
    nextToken(json, index);  // [
    for (;;) {
        const int token = lookAhead(json, index);
        if (token == TOKEN_NONE) return false;
        if (token == TOKEN_COMMA) {
            nextToken(json, index);
        } else if (token == TOKEN_SQUARED_CLOSE) {
            nextToken(json, index);
            return true;
        } else {
            // The element is added first and parsed in place. The reference stays valid because
            // nested arrays grow their own lists, not this one.
            out.emplace_back();
            if (!parseValue(json, index, depth, out.back())) return false;
        }
    }
}

// Appends to `out` without clearing it, so callers pass an empty string. On success the index is
// behind the closing quote.
bool XJson::parseString(std::string_view json, size_t& index, std::string& out) {
    SkipWhitespace(json, index);
    if (index == json.size()) return false;
    ++index;  // the opening quote; member names arrive here unchecked
    for (;;) {
        // Copies everything up to the next quote or backslash in one piece; raw line breaks and
        // bytes above 127 pass through unchanged.
        const size_t runStart = index;
        while (index < json.size() && json[index] != '"' && json[index] != '\\') ++index;
        out.append(json.data() + runStart, index - runStart);
        if (index == json.size()) return false;
        if (json[index++] == '"') return true;
        if (index == json.size()) return false;
        switch (json[index++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u':
                // Kept as a markup entity of the four characters, not decoded.
                if (json.size() - index < 4) return false;
                // Each escape adds eight characters, and a surrogate pair gives two entities. The
                // four characters are not checked for being hex digits. Encoding the text again
                // keeps the entity, as its characters are all plain ASCII.
                out += "&#x";
                out.append(json.substr(index, 4));
                out += ';';
                index += 4;
                break;
            default:
                break;  // an unknown escape drops both characters
        }
    }
}

// Takes the longest run of number characters and demands that the conversion uses all of it. The
// index and `out` change only once that has succeeded, except that leading whitespace is skipped.
bool XJson::parseNumber(std::string_view json, size_t& index, double& out) {
    SkipWhitespace(json, index);
    size_t end = index;
    while (end < json.size() && IsNumberChar(json[end])) ++end;
    const char* first = json.data() + index;
    const char* last = json.data() + end;
    double value = 0;
    const auto result = platform::FloatFromChars(first, last, value, std::chars_format::general);
    if (result.ptr != last) return false;  // 1-2, a lone -, 1e: fail where the number starts
    if (result.ec == std::errc::result_out_of_range) {
        // Too small reads as zero; too large has no double and no JSON form to write back.
        const std::string_view run(first, end - index);
        // 1e400 is refused, while 1e-400 becomes 0 and -1e-400 becomes -0.
        if (!BelowDoubleRange(run)) return false;
        value = run[0] == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc()) {
        return false;
    }
    out = value;
    index = end;
    return true;
}

// Appends the JSON form of one value. A false result from any depth is passed straight up, leaving
// the builder unfinished.
bool XJson::serializeValue(const XJsonValue& value, std::string& builder) {
    switch (value.GetKind()) {
        case XJsonValue::Kind::Null:
            builder += "null";
            return true;
        case XJsonValue::Kind::Boolean:
            builder += *value.AsBoolean() ? "true" : "false";
            return true;
        case XJsonValue::Kind::Number:
            return serializeNumber(*value.AsNumber(), builder);
        case XJsonValue::Kind::Text:
            serializeString(*value.AsText(), builder);
            return true;
        case XJsonValue::Kind::List: {
            builder += '[';
            bool first = true;
            for (const XJsonValue& item : *value.AsList()) {
                // The separator goes before every item but the first, so no comma trails and an
                // empty list is written as [].
                if (!first) builder += ", ";
                first = false;
                if (!serializeValue(item, builder)) return false;
            }
            builder += ']';
            return true;
        }
        case XJsonValue::Kind::Table:
            return serializeTable(*value.AsTable(), builder);
        case XJsonValue::Kind::TextDictionary:
            serializeDictionary(*value.AsTextDictionary(), builder);
            return true;
        case XJsonValue::Kind::Unsupported:
            return false;
    }
    return false;
}

// Writes members in the order the table yields them, with a space after the comma but none after
// the colon: {"a":1, "b":2}.
bool XJson::serializeTable(const XJsonValue::Table& table, std::string& builder) {
    builder += '{';
    bool first = true;
    for (const auto& [key, item] : table) {
        if (!first) builder += ", ";
        first = false;
        serializeString(key, builder);
        builder += ':';
        if (!serializeValue(item, builder)) return false;
    }
    builder += '}';
    return true;
}

// Has no result to check, since text can always be written; unlike a table, it holds no numbers or
// unsupported values.
void XJson::serializeDictionary(const XJsonValue::TextDictionary& dictionary, std::string& builder) {
    builder += '{';
    bool first = true;
    for (const auto& [key, item] : dictionary) {
        if (!first) builder += ", ";
        first = false;
        serializeString(key, builder);
        builder += ':';
        serializeString(item, builder);
    }
    builder += '}';
}

bool XJson::serializeNumber(double number, std::string& builder) {
    // JSON has no notation for infinity or NaN, so a single such number makes the whole encode
    // fail.
    if (!std::isfinite(number)) return false;
    char buffer[NUMBER_BUFFER];
    builder.append(buffer, FormatGeneral15(number, buffer));
    return true;
}

// Plain runs are copied in bulk; each remaining byte or UTF-8 sequence becomes an escape, which
// keeps the output ASCII.
void XJson::serializeString(std::string_view text, std::string& builder) {
    builder += '"';
    size_t i = 0;
    while (i < text.size()) {
        const size_t runStart = i;
        while (i < text.size() && IsPlain(static_cast<unsigned char>(text[i]))) ++i;
        builder.append(text.data() + runStart, i - runStart);
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': builder += "\\\""; ++i; continue;
            case '\\': builder += "\\\\"; ++i; continue;
            case '\b': builder += "\\b"; ++i; continue;
            case '\t': builder += "\\t"; ++i; continue;
            case '\n': builder += "\\n"; ++i; continue;
            case '\f': builder += "\\f"; ++i; continue;
            case '\r': builder += "\\r"; ++i; continue;
            default: break;
        }
        char32_t codePoint = 0;
        // A byte below 0x80 that gets this far is a control character or DEL, so it skips decoding
        // and takes the one-byte path.
        const size_t length = c < 0x80 ? 0 : DecodeUtf8(text, i, codePoint);
        if (length == 0) {
            // A control character, or a byte that is not valid UTF-8: written as its own value,
            // so no byte is lost and the output stays plain ASCII.
            AppendUnit(c, builder);
            ++i;
        } else if (codePoint >= 0x10000) {
            // JSON escapes hold 16 bits, so higher code points need a surrogate pair. U+1F600
            // leaves 0xF600, whose top bits 0x3D give d83d and whose low ten bits 0x200 give de00.
            codePoint -= 0x10000;
            AppendUnit(0xD800 + (codePoint >> 10), builder);
            AppendUnit(0xDC00 + (codePoint & 0x3FF), builder);
            i += length;
        } else {
            AppendUnit(codePoint, builder);
            i += length;
        }
    }
    builder += '"';
}
