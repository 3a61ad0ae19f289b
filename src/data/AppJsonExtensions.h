#pragma once
#include <optional>
#include <string>

#include "data/XJsonValue.h"

// One-line shortcuts over XJson for the common table and dictionary cases.
class AppJsonExtensions {
public:
    // Nothing when the table holds a value that cannot be written (see XJson::jsonEncode).
    static std::optional<std::string> toJsonString(const XJsonValue::Table& table);
    // A dictionary of texts can always be written; optional only to match the table form.
    static std::optional<std::string> toJsonString(const XJsonValue::TextDictionary& dictionary);
    // The table the text holds, or nothing; sets XJson's error state.
    static std::optional<XJsonValue::Table> hashtableFromJsonHash(std::string json);
};
