/*
 * Checks the language files and the UI panel templates as they lie in the source tree, without
 * starting the game. The keys of both languages are read into sets and compared, then each
 * template is parsed and its object tree walked, with every label, font size and loading tip
 * tested on the way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// A key is the text before the first '='; lines without one are skipped and repeated keys merge. A
// file that cannot be opened gives an empty set, which the checks at the start of the test catch.
std::set<std::string> LanguageKeys(const std::string& file) {
    std::ifstream in(fs::path(GARRISON_SOURCE_DIR) / "assets/Language" / file);
    std::set<std::string> keys;
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) keys.insert(line.substr(0, eq));
    }
    return keys;
}

// Calls visit(object, component) for every component in a template's tree.
template <class Visit>
void Walk(const nlohmann::json& object, const Visit& visit) {
    for (const auto& c : object.value("components", nlohmann::json::array())) visit(object, c);
    for (const auto& child : object.value("children", nlohmann::json::array())) Walk(child, visit);
}

TEST(PanelContent, EveryLabelHasItsTextInEveryLanguageAndStaysReadableOnASmallPhone) {
    const std::set<std::string> english = LanguageKeys("English.txt");
    const std::set<std::string> chinese = LanguageKeys("Chinese.txt");
    ASSERT_FALSE(english.empty());
    EXPECT_EQ(english, chinese) << "both languages carry the same keys";

    int panels = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(GARRISON_SOURCE_DIR) / "assets/Prefabs/UI")) {
        std::ifstream in(entry.path());
        const nlohmann::json root = nlohmann::json::parse(in);
        ++panels;
        const std::string file = entry.path().filename().string();
        Walk(root, [&](const nlohmann::json& object, const nlohmann::json& c) {
            const std::string type = c.value("type", "");
            const std::string name = object.value("name", "");
            if (type == "TextNode_2") {
                EXPECT_TRUE(english.count(name)) << file << ": label " << name << " has no text";
            }
            // 36 reference pixels are 18 screen pixels on a 540 x 960 window.
            if (type == "UiText") {
                // A text without a fontSize is taken as 40 and passes.
                EXPECT_GE(c.value("fontSize", 40.0), 36.0) << file << ": " << name;
            }
            if (type == "UI_Loading") {
                for (int i = 0; i < c.value("infoSum", 0); ++i)
                    EXPECT_TRUE(english.count("txt_loading_info_" + std::to_string(i))) << "tip " << i;
            }
        });
    }
    // Without this, a nearly empty folder would pass, because the loop would have little to check.
    EXPECT_GE(panels, 6);
}

}  // namespace
