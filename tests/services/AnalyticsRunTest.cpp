// A whole headless autoplay run through the first level, as the game runs on a desktop: the
// analytics lines land in both files of the data directory, and a broken ad network changes
// nothing about how the level is played.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"

namespace fs = std::filesystem;

namespace {

struct Line {
    std::string event, param, value;
    bool operator==(const Line&) const = default;
};

std::vector<nlohmann::json> ReadJsonLines(const fs::path& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text))
        if (!text.empty()) out.push_back(nlohmann::json::parse(text));
    return out;
}

std::string ValueText(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

struct RunCase {
    const char* name;
    bool deadAds;  // an ads settings file whose network fails every request
};

class AnalyticsRun : public ::testing::TestWithParam<RunCase> {
protected:
    AnalyticsRun() {
        dir = fs::temp_directory_path() /
              ("garrison-analytics-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~AnalyticsRun() override { fs::remove_all(dir); }

    // A copy of the game's assets with only the ads settings changed.
    fs::path AssetsWithDeadAds() {
        const fs::path source = GARRISON_ASSET_DIR;
        const fs::path root = dir / "assets";
        fs::copy(source, root, fs::copy_options::recursive);
        nlohmann::json ads = nlohmann::json::parse(std::ifstream(source / "Settings" / "Ads.json"));
        ads["fillRate"] = 0;
        ads["loadFailureRate"] = 1;
        std::ofstream(root / "Settings" / "Ads.json") << ads.dump(2);
        return root;
    }

    fs::path dir;
};

TEST_P(AnalyticsRun, AnAutoplayRunToLevelTwoWritesEveryEventToBothFiles) {
    AppOptions options;
    options.headless = true;
    options.autoplay = true;
    options.untilLevel = 2;
    options.seed = 7;
    options.today = "2024-03-07";
    options.dataDir = (dir / "data").string();
    options.assetDir = GetParam().deadAds ? AssetsWithDeadAds().string() : std::string(GARRISON_ASSET_DIR);
    {
        GameApp app(options);
        ASSERT_EQ(app.Run(), 0) << "level 2 reached";
    }

    std::vector<Line> events;
    for (const nlohmann::json& j : ReadJsonLines(dir / "data" / "analytics_events.jsonl"))
        events.push_back({j.at("event"), j.at("param"), ValueText(j.at("value"))});
    // In this order, with anything else between them.
    const std::vector<Line> expected{
        {"FirstEvent", "Game", "1"},
        {"FirstEvent", "UnlockBarrack", "CreateSoldier_1*0"},
        {"FirstEvent", "FirstAttack", "1"},
        {"GameLevel", "Win", "level_1_0"},
        {"GameLevel_1", "level", "1"},
        {"PlayerDeath", "PlayerDeath_Level", "1_0"},
    };
    auto at = events.begin();
    for (const Line& e : expected) {
        at = std::find(at, events.end(), e);
        ASSERT_NE(at, events.end()) << GetParam().name << ": missing " << e.event << " " << e.param << "=" << e.value;
    }

    // The attribution file starts the service and then mirrors every logged event.
    const std::vector<nlohmann::json> attribution = ReadJsonLines(dir / "data" / "attribution_events.jsonl");
    ASSERT_GE(attribution.size(), 2u);
    EXPECT_EQ(attribution[0].at("kind"), "init");
    EXPECT_EQ(attribution[1].at("kind"), "start");
    std::vector<Line> sent;
    for (const nlohmann::json& j : attribution) {
        if (j.at("kind") != "event") continue;
        const auto& values = j.at("values");
        ASSERT_EQ(values.size(), 1u) << "one parameter per event";
        sent.push_back({j.at("event"), values.begin().key(), values.begin().value()});
    }
    EXPECT_EQ(sent, events);

    const bool anyAd = std::any_of(events.begin(), events.end(), [](const Line& l) { return l.param == "Advert"; });
    if (GetParam().deadAds) {
        EXPECT_FALSE(anyAd) << "no video ever showed";
    }
}

INSTANTIATE_TEST_SUITE_P(Ads, AnalyticsRun,
                         ::testing::Values(RunCase{"working_ads", false}, RunCase{"dead_ads", true}),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
