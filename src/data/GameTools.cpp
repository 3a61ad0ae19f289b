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
