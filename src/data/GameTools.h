#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/XJsonValue.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"

// Loading of text resources for the data layer.
class GameTools {
public:
    // Loads the text resource at `path` and maps its JSON onto a new T (T::FromJson). On
    // failure `out` is untouched and `error` holds one line: the file, the place
    // (line:column for bad JSON, a JSON pointer for bad content) and the reason.
    template <class T>
    static bool readJson(const std::string& path, T& out, std::string& error) {
        platform::PlatformResources& resources = platform::Platform::Current().Resources();
        const std::optional<std::string> text = resources.ReadText(path, error);
        if (!text) return false;
        const auto file = resources.Resolve(path);
        return parseJson(*text, file ? file->string() : path, out, error);
    }

    // The same mapping of a table text already in memory; `file` names it in the error line.
    template <class T>
    static bool parseJson(const std::string& text, const std::string& file, T& out, std::string& error) {
        const std::optional<nlohmann::json> document = platform::PlatformResources::ParseJson(text, file, error);
        if (!document) return false;
        T mapped;
        try {
            if (!T::FromJson(*document, file, mapped, error)) return false;
        } catch (const nlohmann::json::exception& e) {
            // A reader that missed a type check still gives the one-line error, not an abort.
            error = file + ": /: " + platform::PlatformResources::JsonReason(e);
            return false;
        }
        out = std::move(mapped);
        return true;
    }

    // The form without an error result: logs the problem and returns an empty T.
    template <class T>
    static T readJson(const std::string& path) {
        T out;
        std::string error;
        if (!readJson(path, out, error)) spdlog::error("{}", error);
        return out;
    }

    // The full text of the resource at `path`; nothing (and `error` set) when it is
    // missing or the path leaves the asset folder.
    static std::optional<std::string> readTxt(const std::string& path, std::string& error);
    // The form without an error result: logs the problem and returns the empty text.
    static std::string readTxt(const std::string& path);

    // The text resource at `path` decoded as a generic JSON table (XJson); nothing when
    // the resource is missing or does not decode (both logged).
    static std::optional<XJsonValue::Table> getHash(const std::string& path);

    // Splits at every `separator`, keeping empty pieces ("3//5" gives "3", "", "5"), as the
    // game's "/"-joined id lists and saved lists are read.
    static std::vector<std::string_view> Split(std::string_view text, char separator = '/');
};
