/*
 * Forwards tables and text dictionaries to XJson's encoder and JSON text to its decoder, adding no
 * checks or state of its own.
 */
#include "data/AppJsonExtensions.h"

#include <utility>

#include "data/XJson.h"

std::optional<std::string> AppJsonExtensions::toJsonString(const XJsonValue::Table& table) {
    return XJson::jsonEncode(table);
}

std::optional<std::string> AppJsonExtensions::toJsonString(const XJsonValue::TextDictionary& dictionary) {
    return XJson::jsonEncode(dictionary);
}

std::optional<XJsonValue::Table> AppJsonExtensions::hashtableFromJsonHash(std::string json) {
    return XJson::jsonDecode(std::move(json));
}
