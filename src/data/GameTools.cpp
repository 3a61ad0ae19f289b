/*
 * Loads text resources through the current platform, decodes them as generic tables and splits
 * joined lists. The forms without an error parameter log the reason and return an empty result.
 */
#include "data/GameTools.h"

#include "data/XJson.h"

std::optional<std::string> GameTools::readTxt(const std::string& path, std::string& error) {
    return platform::Platform::Current().Resources().ReadText(path, error);
}

std::string GameTools::readTxt(const std::string& path) {
    std::string error;
    const std::optional<std::string> text = readTxt(path, error);
    if (!text) {
        spdlog::warn("{}", error);
        return "";
    }
    return *text;
}

std::optional<XJsonValue::Table> GameTools::getHash(const std::string& path) {
    std::string error;
    const std::optional<std::string> text = readTxt(path, error);
    if (!text) {
        spdlog::warn("{}", error);
        return std::nullopt;
    }
    std::optional<XJsonValue::Table> table = XJson::jsonDecode(*text);
    if (!table)
        spdlog::warn("{}: not a JSON table (stopped at character {})", path, XJson::getLastErrorIndex());
    return table;
}

// The pieces are views into `text`, which must outlive them. Empty input gives one empty piece,
// not none.
std::vector<std::string_view> GameTools::Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t cut = text.find(separator, start);
        parts.push_back(text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
        if (cut == std::string_view::npos) break;
        // After a trailing separator `start` equals the size, which substr still accepts, so "3/"
        // gives "3" and "".
        start = cut + 1;
    }
    return parts;
}
