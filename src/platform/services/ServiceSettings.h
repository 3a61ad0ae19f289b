#pragma once
#include <cstddef>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace platform {

// assets/Settings/Services.json: keys and ids of the analytics services and the store page.
struct ServiceSettings {
    static constexpr const char* kSettingsFile = "Services.json";
    static constexpr size_t kDevKeyLength = 22;

    // A secret: never log, show or write it; JsonLinesAnalytics::KeyFingerprint() names it safely.
    std::string attributionDevKey;
    std::string androidPackageId;  // reverse-domain package name
    std::string iosAppId;          // the store's numeric id, as digits
    std::string rateUrl;           // the game's store page, opened by the rate prompt

    // Errors are one line: "file: /json/pointer: reason" or "file:line:column: reason".
    // They never quote the developer key.
    static std::optional<ServiceSettings> Parse(const std::string& text, const std::string& fileName,
                                                std::string& error);

private:
    static std::optional<ServiceSettings> ParseChecked(const std::string& text, const std::string& fileName,
                                                       std::string& error);
};

// Helpers shared by the services' settings parsers, so every settings file reports errors alike.
// Each sets `error` to the whole line and returns false / nothing on failure.
std::optional<nlohmann::json> ParseSettingsJson(const std::string& text, const std::string& fileName,
                                                std::string& error);
std::string SettingsError(const std::string& fileName, const std::string& pointer, const std::string& reason);
// `object` must be a JSON object holding exactly `keys`.
bool CheckSettingsKeys(const nlohmann::json& object, const std::string& pointer,
                       std::initializer_list<const char*> keys, const std::string& fileName,
                       std::string& error);
// A non-empty string.
bool ReadSettingsString(const nlohmann::json& object, const std::string& pointer, const char* key,
                        std::string& out, const std::string& fileName, std::string& error);
// A finite number in [min, max].
bool ReadSettingsNumber(const nlohmann::json& object, const std::string& pointer, const char* key, double min,
                        double max, double& out, const std::string& fileName, std::string& error);
bool ReadSettingsInt(const nlohmann::json& object, const std::string& pointer, const char* key, int min,
                     int max, int& out, const std::string& fileName, std::string& error);

}  // namespace platform
