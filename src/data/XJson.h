#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "data/XJsonValue.h"

// Small self-contained JSON reader and writer over XJsonValue, for generic text resources
// (the balance tables go through the typed mapper instead). Lenient on input: commas between
// members and elements are optional, extra ones are ignored, and anything after the first
// complete value is ignored. Positions are byte offsets into the UTF-8 text.
//
// The error state is process-wide and describes the most recent jsonDecode; main thread only.
class XJson {
public:
    static constexpr int TOKEN_NONE = 0;
    static constexpr int TOKEN_CURLY_OPEN = 1;
    static constexpr int TOKEN_CURLY_CLOSE = 2;
    static constexpr int TOKEN_SQUARED_OPEN = 3;
    static constexpr int TOKEN_SQUARED_CLOSE = 4;
    static constexpr int TOKEN_COLON = 5;
    static constexpr int TOKEN_COMMA = 6;
    static constexpr int TOKEN_STRING = 7;
    static constexpr int TOKEN_NUMBER = 8;
    static constexpr int TOKEN_TRUE = 9;
    static constexpr int TOKEN_FALSE = 10;
    static constexpr int TOKEN_NULL = 11;

    // Initial capacity of the encoder's output text.
    static constexpr size_t BUILDER_CAPACITY = 2000;

    // The table the text holds, or nothing when the input is missing (nullopt), malformed,
    // or its top-level value is not an object. Never throws. Sets the error state afresh:
    // a missing input counts as a failure at 0 with an empty text.
    static std::optional<XJsonValue::Table> jsonDecode(std::optional<std::string> json);

    // The JSON text of the tree, or nothing when some value in it cannot be written (an
    // Unsupported object, or a NaN or infinite number, which JSON has no form for).
    static std::optional<std::string> jsonEncode(const XJsonValue& json);
    // Same output without copying the tree into a value first.
    static std::optional<std::string> jsonEncode(const XJsonValue::Table& json);
    static std::optional<std::string> jsonEncode(const XJsonValue::TextDictionary& json);

    static bool lastDecodeSuccessful() { return lastErrorIndex == -1; }
    static int getLastErrorIndex() { return lastErrorIndex; }
    // "" after a success; otherwise the last input from 5 bytes before the error position
    // to 15 bytes after it, clipped to the text.
    static std::string getLastErrorSnippet();

private:
    // Nesting deeper than this is refused as malformed, so hostile input cannot overflow
    // the stack of the recursive reader.
    static constexpr int MAX_DEPTH = 512;

    static int nextToken(std::string_view json, size_t& index);
    static int lookAhead(std::string_view json, size_t index);
    // Each returns false on failure, leaving `index` where parsing stopped.
    static bool parseValue(std::string_view json, size_t& index, int depth, XJsonValue& out);
    static bool parseObject(std::string_view json, size_t& index, int depth, XJsonValue::Table& out);
    static bool parseArray(std::string_view json, size_t& index, int depth, XJsonValue::List& out);
    static bool parseString(std::string_view json, size_t& index, std::string& out);
    static bool parseNumber(std::string_view json, size_t& index, double& out);

    static bool serializeValue(const XJsonValue& value, std::string& builder);
    static bool serializeTable(const XJsonValue::Table& table, std::string& builder);
    static void serializeDictionary(const XJsonValue::TextDictionary& dictionary, std::string& builder);
    static bool serializeNumber(double number, std::string& builder);
    static void serializeString(std::string_view text, std::string& builder);

    // -1 when the last decode succeeded, else the byte position where it stopped.
    static inline int lastErrorIndex = -1;
    static inline std::string lastDecode;
};
