#include "app/GameBoot.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppBehaviours.h"
#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "platform/core/Platform.h"
#include "platform/services/JsonLinesAnalytics.h"
#include "platform/services/LocalAdNetwork.h"
#include "render/SpriteLibrary.h"
#include "services/StatisticData.h"
#include "ui/UIManager.h"

namespace fs = std::filesystem;

std::unique_ptr<platform::Platform> GameBoot::CreateContext(const ContextOptions& options) {
    platform::Platform::Options po;
    po.assetRoot = options.assetDir;
    po.seed = options.seed;
    auto context = std::make_unique<platform::Platform>(po);
    platform::PlatformApp& app = context->App();
    app.SetDeviceLanguageFrom(options.deviceLanguage);
    if (!options.today.empty()) app.SetToday(options.today);
    RegisterAppBehaviours();
    return context;
}

GameBoot::GameBoot(platform::Platform& platform, std::string assetDir)
    : platform(platform), assetDir(std::move(assetDir)) {}

bool GameBoot::CheckContent(bool checkPanels, std::string& error) {
    // Every reader turns the JSON library's errors into its one line; this is the backstop
    // for one that missed a case, so broken content still exits with its reason, not an abort.
    try {
        if (!CheckJsonSyntax(error)) return false;
        if (!platform.LoadProjectSettings(error)) return false;
        // The sprite library first: the tables and templates name its sprites.
        auto sprites = std::make_shared<platform::SpriteLibrary>();
        if (!sprites->LoadDirectory((fs::path(assetDir) / "Sprites").string(), error)) return false;
        platform.Resources().SetSpriteCheck([sprites](const std::string& name) { return sprites->HasSprite(name); });
        if (!UI_Config::CheckContent(error)) return false;
        if (checkPanels && !CheckPanels(error)) return false;
        return platform.Resources().ValidateAll(error);
    } catch (const nlohmann::json::exception& e) {
        error = assetDir + ": broken content: " + platform::PlatformResources::JsonReason(e);
        return false;
    }
}

// The panel manager finds a missing panel only once the start scene runs, after the save
// store has been written to: look for every panel the game opens before that.
bool GameBoot::CheckPanels(std::string& error) {
    for (UIID id : UIManager::RequiredPanels()) {
        const std::string path = UIManager::PrefabPath(id);
        if (platform.Resources().Resolve(path)) continue;
        error = path + ".json: panel template missing (the game opens this panel)";
        return false;
    }
    return true;
}

// The layer and sprite readers name a file they cannot parse but not the place; the shared
// parse gives line:column for bad syntax and for numbers out of range alike.
bool GameBoot::CheckJsonSyntax(std::string& error) {
    std::vector<std::string> paths{"Settings/Project"};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(assetDir) / "Sprites", ec))
        if (entry.path().extension() == ".json") paths.push_back("Sprites/" + entry.path().filename().string());
    std::sort(paths.begin() + 1, paths.end());
    for (const std::string& path : paths) {
        if (!platform.Resources().Resolve(path)) continue;  // the reader itself reports a missing file
        if (!platform.Resources().ReadJson(path, error)) return false;
    }
    return true;
}

void GameBoot::ConnectServices(const std::string& analyticsDir) {
    const platform::ServiceSettings& services = platform.Services();
    StatisticData::appKey = services.attributionDevKey;
    StatisticData::appID_Android = services.androidPackageId;
    StatisticData::appID_IOS = services.iosAppId;
    StaticData::rateUrl = services.rateUrl;
    platform.SetAnalytics(std::make_unique<platform::JsonLinesAnalytics>(analyticsDir));
    platform.SetAds(std::make_unique<platform::LocalAdNetwork>(platform.AdSettings(), platform.Rng()));
}

bool GameBoot::LoadStartScene(const std::string& scene, std::string& error) {
    if (!platform.Scene().LoadStartScene(scene, error)) return false;
    if (!UI_Config::loadError.empty()) {
        error = UI_Config::loadError;
        return false;
    }
    return true;
}
