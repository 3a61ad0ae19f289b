/*
 * Checks the sprite library from both sides: the shipped JSON files must load and include the
 * sprites listed here, and small definitions written in the tests must be read or refused as
 * expected. Shape layers end up as rows of floats in one shared table, while glyph layers are kept
 * with their sprite, so the tests look into that table by offset. Errors are expected to name the
 * file and the place inside it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "render/SpriteLibrary.h"

namespace platform {
namespace {

// Reads the real assets from the source tree, so renaming or removing one of the listed sprites
// fails here.
TEST(SpriteLibraryTest, ShipsTheSpritesTheGameDraws) {
    SpriteLibrary library;
    std::string error;
    ASSERT_TRUE(library.LoadDirectory(std::string(GARRISON_SOURCE_DIR) + "/assets/Sprites", error)) << error;
    const char* needed[] = {"Gold_1",         "Gold_2",        "ADsGold",       "GroundMarker", "Switch_On",
                            "Switch_Off",     "Star_On",       "Star_Off",      "Icon_Attack",  "Icon_Gunship",
                            "Icon_Nuclear",   "Icon_Sound",    "Icon_Vibration", "Icon_Settings", "Icon_Pause",
                            "Icon_Close",     "Icon_Video",    "Icon_Lock",     "Icon_Arrow",   "Joystick_Base",
                            "Joystick_Knob"};
    for (const char* name : needed) EXPECT_TRUE(library.HasSprite(name)) << name;
    EXPECT_TRUE(library.HasSprite("Sprites/Gold_1"));  // resource paths work as names
    // The counterpart to the checks above: an unknown name must be refused, even one that differs
    // from a shipped sprite by a single digit.
    EXPECT_FALSE(library.HasSprite("Gold_3"));
    // Every shape layer of every file is packed once; glyph layers are drawn as text instead.
    size_t shapeLayers = 0;
    // Counts the layers again straight from the files, independently of the library. Only files
    // directly in this directory are visited, and those that are not .json are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GARRISON_SOURCE_DIR) + "/assets/Sprites")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const nlohmann::json j = nlohmann::json::parse(in);
        for (const auto& layer : j.at("layers"))
            if (layer.value("shape", "") != "glyph") ++shapeLayers;
    }
    ASSERT_GT(shapeLayers, 0u);
    // Five texels of four floats make 20 floats a layer, so three shape layers would give 60.
    EXPECT_EQ(library.LayerTable().size(), shapeLayers * 5 * 4) << "five RGBA texels per shape layer";
}

TEST(SpriteLibraryTest, ReadsShapesColoursAndModes) {
    SpriteLibrary library;
    std::string error;
    auto definition = nlohmann::json::parse(R"({
        "size": [200, 100], "mode": "slice", "border": 30,
        "layers": [
            {"shape": "rect", "center": [100, 50], "size": [200, 100], "cornerRadius": 80, "fill": "#FF000080"},
            {"shape": "glyph", "text": "!", "center": [100, 50], "fontSize": 60, "fill": [0, 0, 1]},
            {"shape": "star", "center": [100, 50], "radius": 40, "innerRadius": 20, "points": 5.7, "cut": true}
        ]})");
    ASSERT_TRUE(library.Add("Thing", definition, "Thing.json", error)) << error;
    const SpriteLibrary::Sprite* sprite = library.Find("Thing");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->mode, SpriteLibrary::Mode::Slice);
    // The glyph sits between the two shapes in the definition but is counted apart from them.
    EXPECT_EQ(sprite->shapeLayers, 2);
    ASSERT_EQ(sprite->glyphLayers.size(), 1u);
    // A colour given as three numbers gets an alpha of 1.
    EXPECT_EQ(sprite->glyphLayers[0].fill, glm::vec4(0, 0, 1, 1));
    const std::vector<float>& t = library.LayerTable();
    ASSERT_EQ(t.size(), 2u * 5 * 4) << "the two shape layers, five RGBA texels each";
    // The glyph takes no row, so the star follows the rectangle directly and its values start at
    // 20: the cut flag is t[21] and the number of points t[31].
    const size_t stride = SpriteLibrary::kTexelsPerLayer * 4;
    EXPECT_EQ(t[0], static_cast<float>(SpriteLibrary::Shape::Rect));
    // The definition asks for 80, but the rectangle is only 100 high.
    EXPECT_FLOAT_EQ(t[10], 50.0f);  // corner radius clamped to the half height
    EXPECT_NEAR(t[15], 128.0f / 255.0f, 1e-6f);  // fill alpha from #RRGGBBAA
    EXPECT_EQ(t[stride + 1], 1.0f);  // the star cuts
    // The 5.7 in the definition is cut down to 5, not rounded up to 6.
    EXPECT_EQ(t[stride + 11], 5.0f);  // whole points
}

// The place is written as a path into the JSON with indices from 0, so "/layers/1/fill" is the
// second layer's colour. A missing key is reported under the path it would have had, as with the
// ring that has no width.
TEST(SpriteLibraryTest, BrokenDefinitionsAreRefusedWithTheirPlace) {
    struct Case {
        const char* json;
        const char* place;
    };
    const Case cases[] = {
        {R"([])", "(root)"},
        {R"({"layers": []})", "/layers"},
        {R"({"layers": [{"shape": "hexagon"}]})", "/layers/0/shape"},
        {R"({"layers": [{"center": [1, 2]}]})", "/layers/0/shape"},
        {R"({"layers": [{"shape": "circle", "center": [1], "radius": 3}]})", "/layers/0/center"},
        {R"({"layers": [{"shape": "circle", "center": [1, 2], "radius": "big"}]})", "/layers/0/radius"},
        {R"({"layers": [{"shape": "ring", "center": [1, 2], "radius": 3}]})", "/layers/0/width"},
        {R"({"layers": [{"shape": "circle", "center": [1, 2], "radius": 3}, {"shape": "circle", "center": [1, 2], "radius": 3, "fill": "red"}]})",
         "/layers/1/fill"},
        {R"({"layers": [{"shape": "triangle", "points": [[0, 0], [1, 1]]}]})", "/layers/0/points"},
        {R"({"layers": [{"shape": "star", "center": [0, 0], "radius": 5, "innerRadius": 2, "points": 2}]})",
         "/layers/0/points"},
        {R"({"layers": [{"shape": "glyph", "center": [0, 0], "fontSize": 5, "text": ""}]})", "/layers/0/text"},
        {R"({"mode": "tile", "layers": [{"shape": "circle", "center": [1, 2], "radius": 3}]})", "/mode"},
        {R"({"size": [0, 10], "layers": [{"shape": "circle", "center": [1, 2], "radius": 3}]})", "/size"},
    };
    for (const Case& c : cases) {
        // A new library for each case, so no result can come from an earlier definition.
        SpriteLibrary library;
        std::string error;
        EXPECT_FALSE(library.Add("Broken", nlohmann::json::parse(c.json), "Broken.json", error)) << c.json;
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test: file and place are fixed, the wording after them is free.
        EXPECT_EQ(error.rfind("Broken.json: " + std::string(c.place), 0), 0u) << error;
        EXPECT_FALSE(library.HasSprite("Broken"));
    }
    SpriteLibrary library;
    std::string error;
    // A directory that does not exist is reported through the return value and the error text,
    // which must contain the path.
    EXPECT_FALSE(library.LoadDirectory("/nonexistent/Sprites", error));
    EXPECT_NE(error.find("/nonexistent/Sprites"), std::string::npos);
}

}  // namespace
}  // namespace platform
