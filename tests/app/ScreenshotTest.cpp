#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/Picture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using Result = GameRun;
std::string ReadFile(const fs::path& p) { return GameRun::ReadFile(p); }

// Image pixels of a rectangle given in the 1080x1920 reference canvas (a 540x960 picture is half).
struct Area {
    int x0, y0, x1, y1;
};

bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Colours that cover at least `minPixels` of the pixels selected.
int DistinctColours(const Picture& p, int minPixels, const std::vector<bool>* mask = nullptr) {
    std::map<int, int> counts;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (mask && !(*mask)[static_cast<size_t>(y) * p.width + x]) continue;
            ++counts[ColourKey(p.At(x, y))];
        }
    int distinct = 0;
    for (const auto& [colour, n] : counts) distinct += n >= minPixels ? 1 : 0;
    return distinct;
}

double LargestColourShare(const Picture& p) {
    std::map<int, int> counts;
    int most = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) most = std::max(most, ++counts[ColourKey(p.At(x, y))]);
    return static_cast<double>(most) / (static_cast<double>(p.width) * p.height);
}

// Screen canvases switched off, wherever a scene or template declares one.
void HideScreenCanvases(json& node) {
    if (node.is_array()) {
        for (json& child : node) HideScreenCanvases(child);
        return;
    }
    if (!node.is_object()) return;
    if (node.contains("components") && node["components"].is_array())
        for (const json& c : node["components"])
            if (c.value(c.contains("class") ? "class" : "type", json("")) == "UiCanvas" && c.value("mode", 0) == 0)
                node["active"] = false;
    if (node.contains("children")) HideScreenCanvases(node["children"]);
}

// A label of our own over the scene: a dark panel with a yellow text, in reference pixels
// 90..990 across and 820..1100 down from the top.
const Rgb kPanel{0x20, 0x20, 0x28};
const Rgb kInk{0xFF, 0xD4, 0x00};
const Area kLabelArea{90 / 2, 820 / 2, 990 / 2, 1100 / 2};

json LabelCanvas(const std::string& text) {
    return json::parse(R"({"name": "ShotLabel", "components": [{"type": "UiCanvas", "sortOrder": 30000}],
      "children": [{"name": "Panel",
        "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                        "anchoredPosition": [90, 820], "sizeDelta": [900, 280]},
                       {"type": "UiImage", "color": "#202028"}],
        "children": [{"name": "Text",
          "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                         {"type": "UiText", "text": ")" +
                       text + R"(", "fontSize": 120, "color": "#FFD400"}]}]}]})");
}

// The game binary run as CI runs it: no display, the offscreen video driver, no sound card.
class Screenshot : public ::testing::Test {
protected:
    Screenshot() {
        dir = unique.Path();
    }

    Result Run(const std::string& args, const std::string& videoDriver = "offscreen") {
        return GameRun::Start(dir, args, "SDL_VIDEODRIVER=" + videoDriver + " SDL_AUDIODRIVER=dummy");
    }
    // The picture a run wrote, or an empty one (and a failure) when it wrote none.
    static Picture ReadShot(const fs::path& png, const std::string& name) {
        Picture p = ReadPicture(png);
        EXPECT_FALSE(p.rgba.empty()) << name << ": no readable PNG at " << png;
        return p;
    }
    // Renders a scene into name.png: 30 frames at 540x960, a fresh save store each time.
    Picture Shoot(const std::string& name, const std::string& scene, const std::string& assets = "") {
        const fs::path png = dir / (name + ".png");
        std::string args = "--scene " + scene + " --screenshot " + png.string() +
                           " --frames 30 --size 540x960" + " --data-dir " + (dir / ("data-" + name)).string();
        if (!assets.empty()) args += " --assets " + assets;
        const Result r = Run(args);
        EXPECT_EQ(r.code, 0) << name << ": " << r.err;
        return ReadShot(png, name);
    }
    fs::path CopyAssets(const std::string& name) {
        const fs::path copy = dir / name;
        fs::copy(GARRISON_ASSET_DIR, copy, fs::copy_options::recursive);
        return copy;
    }
    static json ReadJson(const fs::path& p) { return json::parse(ReadFile(p)); }
    static void WriteJson(const fs::path& p, const json& j) { std::ofstream(p) << j.dump(1); }

    // Text-coloured pixels in the label's area, and how wide they spread.
    static void Ink(const Picture& p, int& count, int& spread) {
        int minX = p.width, maxX = -1;
        count = 0;
        for (int y = kLabelArea.y0; y < kLabelArea.y1; ++y)
            for (int x = kLabelArea.x0; x < kLabelArea.x1; ++x)
                if (Near(p.At(x, y), kInk, 48)) {
                    ++count;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        spread = maxX >= minX ? maxX - minX : 0;
    }
    static double PanelShare(const Picture& p) {
        int hits = 0, total = 0;
        for (int y = kLabelArea.y0 + 3; y < kLabelArea.y1 - 3; ++y)
            for (int x = kLabelArea.x0 + 3; x < kLabelArea.x1 - 3; ++x, ++total)
                hits += Near(p.At(x, y), kPanel, 12);
        return total ? static_cast<double>(hits) / total : 0.0;
    }

    testsupport::TempDir unique{"garrison-shot"};
    fs::path dir;
};

// The CI smoke test: the sandbox scene in a window without a display shows a world of several
// colours under an interface of several colours, and a known text comes out as text.
TEST_F(Screenshot, TheSandboxShowsItsWorldItsInterfaceAndText) {
    const Picture full = Shoot("full", "Sandbox");
    ASSERT_EQ(full.width, 540);
    ASSERT_EQ(full.height, 960);

    // The same scene with its screen canvases off: what is left is the world.
    const fs::path noUi = CopyAssets("assets-no-ui");
    for (const auto& entry : fs::recursive_directory_iterator(noUi)) {
        const fs::path p = entry.path();
        if (p.extension() != ".json" ||
            (p.parent_path().filename() != "Scenes" && p.string().find("/Prefabs/") == std::string::npos))
            continue;
        json j = ReadJson(p);
        HideScreenCanvases(j);
        WriteJson(p, j);
    }
    const Picture world = Shoot("world", "Sandbox", noUi.string());
    ASSERT_EQ(world.width, full.width);
    ASSERT_EQ(world.height, full.height);
    const int pixels = world.width * world.height;
    EXPECT_GE(DistinctColours(world, pixels / 1000), 5) << "the world: ground, walls, units, sky";
    EXPECT_LT(LargestColourShare(world), 0.8) << "not one flat colour";

    // Where the two differ is the interface layer.
    std::vector<bool> ui(static_cast<size_t>(pixels), false);
    int uiPixels = 0;
    for (int y = 0; y < full.height; ++y)
        for (int x = 0; x < full.width; ++x)
            if (!Near(full.At(x, y), world.At(x, y), 40)) {
                ui[static_cast<size_t>(y) * full.width + x] = true;
                ++uiPixels;
            }
    EXPECT_GT(uiPixels, pixels / 200) << "the interface covers part of the screen";
    EXPECT_GE(DistinctColours(full, 40, &ui), 3) << "the interface: panels, buttons, text";

    // A label of our own: its text must put ink on its panel.
    const fs::path labelled = CopyAssets("assets-label");
    json scene = ReadJson(labelled / "Scenes" / "Sandbox.json");
    scene.push_back(LabelCanvas("Garrison 42"));
    WriteJson(labelled / "Scenes" / "SandboxLabel.json", scene);
    const Picture label = Shoot("label", "SandboxLabel", labelled.string());
    ASSERT_EQ(label.width, full.width);
    int ink = 0, spread = 0, inkBefore = 0, spreadBefore = 0;
    Ink(label, ink, spread);
    Ink(full, inkBefore, spreadBefore);
    const int area = (kLabelArea.x1 - kLabelArea.x0) * (kLabelArea.y1 - kLabelArea.y0);
    EXPECT_GT(PanelShare(label), 0.55) << "the panel is drawn, opaque";
    EXPECT_GT(ink - inkBefore, area / 50) << "text-coloured pixels on the panel";
    EXPECT_GT(spread, 200) << "across the width of a line of text, not a dot";
}

// What the interface adds to a rectangle of the picture, against the same frame without it.
struct AreaLook {
    double covered = 0;  // share of pixels the interface changed
    double darker = 0;   // share of pixels at most half as bright as the world there
    int ink = 0;         // pixels of `inkColour` that the world does not have there
    int spread = 0;      // how far across the changed pixels reach
};

int Brightness(Rgb c) { return c.r + c.g + c.b; }

AreaLook LookAt(const Picture& full, const Picture& world, Area a, Rgb inkColour, int inkTolerance) {
    AreaLook look;
    int total = 0, covered = 0, darker = 0, minX = a.x1, maxX = a.x0 - 1;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x, ++total) {
            const Rgb f = full.At(x, y), w = world.At(x, y);
            if (!Near(f, w, 40)) {
                ++covered;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
            darker += 2 * Brightness(f) <= Brightness(w);
            look.ink += Near(f, inkColour, inkTolerance) && !Near(w, inkColour, inkTolerance);
        }
    look.covered = total ? static_cast<double>(covered) / total : 0;
    look.darker = total ? static_cast<double>(darker) / total : 0;
    look.spread = maxX >= minX ? maxX - minX : 0;
    return look;
}

// The HUD in play on a small phone: the two gold counters with their icons and numbers, the
// ad-gold counter of the top bar, and the level bar with its base marker are all drawn where
// the panel templates put them (areas in 540 x 960 pixels, half the reference canvas).
TEST_F(Screenshot, TheHudInPlayDrawsTheGoldCountersAndTheLevelBar) {
    const auto shoot = [&](const std::string& name, const std::string& assets) {
        const fs::path png = dir / (name + ".png");
        const Result r = Run("--screenshot " + png.string() + " --frames 400 --size 540x960 --seed 5 --assets " +
                             assets + " --data-dir " + (dir / ("data-" + name)).string());
        EXPECT_EQ(r.code, 0) << name << ": " << r.err;
        return ReadShot(png, name);
    };
    const Picture full = shoot("hud", GARRISON_ASSET_DIR);
    const fs::path noUi = CopyAssets("assets-no-ui");
    json start = ReadJson(noUi / "Scenes" / "Start.json");
    DisableScreenCanvases(start);
    WriteJson(noUi / "Scenes" / "Start.json", start);
    const Picture world = shoot("hud-world", noUi.string());
    ASSERT_EQ(full.width, 540);
    ASSERT_EQ(full.height, 960);
    ASSERT_EQ(world.width, full.width);
    ASSERT_EQ(world.height, full.height);

    const Rgb white{0xFF, 0xFF, 0xFF};
    const Rgb coin{0xF6, 0xC4, 0x2B};
    const Rgb gem{0x2F, 0x8F, 0xE0};
    const Rgb video{0x39, 0xB5, 0x4A};
    struct Counter {
        const char* name;
        Area body, icon, number;
        Rgb iconColour;
    };
    for (const Counter& c : {Counter{"gold 1", {23, 24, 177, 66}, {27, 27, 65, 63}, {75, 27, 175, 63}, coin},
                             Counter{"gold 2", {23, 79, 177, 121}, {27, 82, 65, 118}, {75, 82, 175, 118}, gem},
                             Counter{"ad gold", {368, 99, 522, 141}, {372, 102, 410, 138}, {420, 102, 480, 138}, video}}) {
        SCOPED_TRACE(c.name);
        const AreaLook body = LookAt(full, world, c.body, white, 30);
        EXPECT_GT(body.covered, 0.6) << "the counter's backing is drawn";
        EXPECT_GT(body.spread, 140) << "across its whole width";
        EXPECT_GT(LookAt(full, world, c.icon, c.iconColour, 40).ink, 150) << "its icon in the icon's colour";
        const AreaLook number = LookAt(full, world, c.number, white, 30);
        EXPECT_GT(number.ink, 25) << "the number is written in white";
    }

    const AreaLook bar = LookAt(full, world, {192, 47, 390, 63}, white, 30);
    EXPECT_GT(bar.covered, 0.9) << "the level bar is drawn";
    EXPECT_GT(bar.darker, 0.8) << "its dark track, nothing filled at the start of a level";
    EXPECT_GT(bar.spread, 190);
    const AreaLook marker = LookAt(full, world, {396, 40, 424, 70}, white, 40);
    EXPECT_GT(marker.covered, 0.5) << "the base marker at the bar's right end";
    EXPECT_GT(marker.ink, 20) << "its white rim";

    // Nothing of the HUD lies in the middle of the screen, where the world is played.
    EXPECT_LT(LookAt(full, world, {40, 300, 500, 700}, white, 30).covered, 0.01);
}

// A scene of our own, so these checks do not wait for anyone else's content.
const char* kShotScene = R"([
  {"name": "Main Camera", "position": [0, 9, -9], "rotation": [40, 0, 0], "components": [{"type": "Camera", "fieldOfView": 50}]},
  {"name": "Light", "rotation": [50, 30, 0], "components": [{"type": "Light"}]},
  {"name": "Ground", "scale": [30, 1, 30], "components": [{"type": "MeshRenderer", "primitive": "Plane", "color": "#6DAE5A"}]},
  {"name": "Soldier", "components": [{"type": "AnimationController",
     "states": [{"name": "Walk", "length": 0.8, "parameter": "AnimState", "value": 0}]}],
   "children": [
     {"name": "Body", "position": [0, 1, 0], "scale": [0.6, 0.4, 0.4],
      "components": [{"type": "MeshRenderer", "primitive": "Capsule", "color": "#3366EE", "castShadow": true, "part": "Body"}]},
     {"name": "LegL", "position": [-0.15, 0.35, 0], "scale": [0.18, 0.35, 0.18],
      "components": [{"type": "MeshRenderer", "primitive": "Capsule", "color": "#223366", "part": "LegL"}]},
     {"name": "LegR", "position": [0.15, 0.35, 0], "scale": [0.18, 0.35, 0.18],
      "components": [{"type": "MeshRenderer", "primitive": "Capsule", "color": "#223366", "part": "LegR"}]}]},
  {"name": "Puff", "position": [1.5, 1, -1], "components": [{"type": "Effect", "kind": "Burst", "size": 1.5, "duration": 5}]}
])";

TEST_F(Screenshot, TheSamePictureEveryTimeAndTheFramesAreCounted) {
    const fs::path assets = CopyAssets("assets");
    json scene = json::parse(kShotScene);
    scene.push_back(LabelCanvas("Garrison 42"));
    WriteJson(assets / "Scenes" / "Shot.json", scene);
    const Picture first = Shoot("first", "Shot", assets.string());
    const Picture second = Shoot("second", "Shot", assets.string());
    ASSERT_EQ(first.width, 540);
    EXPECT_TRUE(first.rgba == second.rgba) << "fixed frame time and seed: a repeatable picture";
    EXPECT_GE(DistinctColours(first, 200), 4);
    int ink = 0, spread = 0;
    Ink(first, ink, spread);
    EXPECT_GT(ink, 300);

    const Result r = Run("--scene Shot --assets " + assets.string() +
                         " --frames 7 --state --no-vsync --data-dir " + (dir / "data-state").string());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"frames\":7"), std::string::npos) << r.out;
}

TEST_F(Screenshot, WithoutGlTheGameSaysSoInOneLineAndHeadlessStillRuns) {
    const fs::path data = dir / "data";
    for (const std::string& args :
         std::vector<std::string>{"--frames 3", "--headless --screenshot " + (dir / "x.png").string()}) {
        const Result r = Run(args + " --data-dir " + data.string(), "dummy");
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_NE(r.err.find("OpenGL"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--headless"), std::string::npos) << "the way out is named: " << r.err;
        EXPECT_FALSE(fs::exists(data / "save.db")) << "nothing written when no window can be had";
        EXPECT_FALSE(fs::exists(dir / "x.png"));
    }
    const Result headless = Run("--headless --frames 3 --state --data-dir " + data.string(), "dummy");
    ASSERT_EQ(headless.code, 0) << headless.err;
    EXPECT_NE(headless.out.find("\"frames\":3"), std::string::npos) << headless.out;
}

TEST_F(Screenshot, AScreenshotThatCannotBeWrittenFailsWithItsPath) {
    const std::string target = (dir / "no" / "such" / "folder" / "shot.png").string();
    const Result r = Run("--screenshot " + target + " --frames 2 --data-dir " + (dir / "data").string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(target), std::string::npos) << r.err;
}

}  // namespace
