#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Template.h"

namespace platform {

class PlatformScene;

// Texts, templates and scene files by path under the asset root ("Config/LevelConfig",
// "Prefabs/UI/UI_Main"); the extension may be left out. Paths that would leave the root
// are refused. Templates are loaded once and kept for the whole run.
class PlatformResources {
public:
    using LayerLookup = std::function<int(const std::string& name)>;

    PlatformResources(PlatformScene& scene, std::filesystem::path root);

    const std::filesystem::path& Root() const { return root; }
    void SetLayerLookup(LayerLookup lookup) { layerOf = std::move(lookup); }
    // Sprite names in templates and scenes are checked against this (the sprite library).
    void SetSpriteCheck(std::function<bool(const std::string&)> check) { spriteExists = std::move(check); }
    const std::function<bool(const std::string&)>& SpriteCheck() const { return spriteExists; }

    // The file for a resource path (trying .json and .txt when there is no extension), or
    // nothing when it does not exist or would leave the root.
    std::optional<std::filesystem::path> Resolve(const std::string& path) const;
    static bool IsSafePath(const std::string& path);

    std::optional<std::string> ReadText(const std::string& path, std::string& error) const;
    // Parses JSON with "file:line:column: reason" errors. Every error of the JSON library (a
    // number out of range as much as bad syntax) comes back as such a line, never as an exception.
    std::optional<nlohmann::json> ReadJson(const std::string& path, std::string& error) const;
    static std::optional<nlohmann::json> ParseJson(const std::string& text, const std::string& file, std::string& error);
    // The parse under both JSON readers: on failure `offset` is the index of the offending
    // character and `reason` the library's message without its "[json.exception...] " tag.
    static std::optional<nlohmann::json> ParseJsonText(const std::string& text, size_t& offset, std::string& reason);
    // The library's message without its "[json.exception...] " tag.
    static std::string JsonReason(const nlohmann::json::exception& e);
    // A value quoted in a one-line error: at most `maxChars` characters, built without
    // serialising the whole value, so a huge or deeply nested value costs no more than a short one.
    static std::string JsonPreview(const nlohmann::json& value, size_t maxChars = 40);
    // "line:column" (both from 1) of a character offset.
    static std::string LineColumn(const std::string& text, size_t offset);

    // Hostile content is read with a 1 MB stack in mind (phones, browsers): an object tree may be
    // this many objects deep (template instances count with their own depth), and a template may
    // load other templates this many files deep.
    static constexpr int kMaxObjectDepth = 64;
    static constexpr size_t kMaxTemplateNesting = 16;

    const Template* LoadTemplate(const std::string& path, std::string& error);
    const Template* FindLoadedTemplate(const std::string& path) const;
    // Builds the named scene's roots (held inactive) from Scenes/<name>.json.
    bool BuildScene(const std::string& name, std::vector<SceneObject*>& roots, std::string& error);

    // Loads every template and builds (then discards) every scene, so broken content stops
    // start-up instead of a level later. Returns the first error.
    bool ValidateAll(std::string& error);

    int LayerOf(const std::string& name) const { return layerOf ? layerOf(name) : (name == "Default" ? 0 : -1); }

private:
    PlatformScene& scene;
    std::filesystem::path root;
    mutable std::filesystem::path realRoot;  // root with its links resolved, on first use
    LayerLookup layerOf;
    std::function<bool(const std::string&)> spriteExists;
    std::map<std::string, std::unique_ptr<Template>> templates;
    std::vector<std::string> loading;  // templates being loaded, to catch cycles
};

}  // namespace platform
