/*
 * Checks how JSON files become templates and scenes: how references are resolved, which errors a
 * broken file gives, which paths can be read, and in what order hooks run once objects are
 * created. A test writes files below a temporary asset root, calls Make for a Platform that reads
 * from there, and loads through its resources or its scene. The behaviours at the top describe
 * their fields for the loader and push their hooks into the shared order list, which the tests
 * compare. Their types are registered by name once for the suite, because the files refer to them
 * by that name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Platform.h"
#include "support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Global so that behaviours made by the loader can reach it without a pointer to the fixture. The
// fixture's constructor clears it for each test.
std::vector<std::string> order;

// Points at things inside and outside its own template.
class Linker : public Behaviour {
public:
    Ref<SceneObject> muzzle;
    Ref<Linker> self;
    // A plain pointer to another template, which is not part of the copy: every instance points at
    // the same loaded one.
    const Template* other = nullptr;
    std::vector<Ref<SceneObject>> parts;
    int power = 0;
    // Ties the keys of a component in the file to members. A key given with Add may be left out
    // and the member keeps its default; leaving out one given with Required fails the load.
    static void DescribeFields(FieldList& f) {
        f.Add("muzzle", &Linker::muzzle);
        f.Add("self", &Linker::self);
        f.Add("other", &Linker::other);
        f.Add("parts", &Linker::parts);
        f.Required("power", &Linker::power);
    }
};

// An icon that names a sprite, as interface images do.
class Badge : public Behaviour {
public:
    Sprite icon;
    std::vector<Sprite> extras;
    static void DescribeFields(FieldList& f) {
        // Both a single sprite and a list are described the same way; a bad entry in the list is
        // reported with its index.
        f.Add("icon", &Badge::icon);
        f.Add("extras", &Badge::extras);
    }
};

class Recorder : public Behaviour {
public:
    std::string label;
    static void DescribeFields(FieldList& f) { f.Add("label", &Recorder::label); }
    // Uses the label from the file, so the fields must be filled in before Awake runs or the
    // recorded line would lack its name.
    void Awake() override { order.push_back(label + ".Awake"); }
    void Start() override { order.push_back(label + ".Start"); }
};

// A base item: knows whether its creation ran.
class Item : public Behaviour {
public:
    bool created = false;
    static void DescribeFields(FieldList&) {}
    void Awake() override {
        created = true;
        order.push_back(Object().Name() + ".Awake");
    }
    void OnEnable() override { order.push_back(Object().Name() + ".OnEnable"); }
};

// A base anchor: initialises its items from its enable, as the game's anchors do.
class Anchor : public Behaviour {
public:
    int itemsSeen = 0;
    int itemsNotCreated = 0;
    static void DescribeFields(FieldList&) {}
    void Awake() override { order.push_back(Object().Name() + ".Awake"); }
    void OnEnable() override {
        order.push_back(Object().Name() + ".OnEnable");
        // The false leaves inactive items out, so the count covers just those that should already
        // have had their Awake.
        for (Item* item : Object().GetAllInChildren<Item>(false)) {
            // Counts over the anchor's whole life: a second enable would add the items again and
            // show up in the total.
            ++itemsSeen;
            if (!item->created) ++itemsNotCreated;
        }
    }
};

class AssetFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        BehaviourTypes::Register<Linker>("Linker");
        BehaviourTypes::Register<Recorder>("Recorder");
        BehaviourTypes::Register<Item>("Item");
        BehaviourTypes::Register<Anchor>("Anchor");
        BehaviourTypes::Register<Badge>("Badge");
    }
    AssetFixture() {
        // The root is a folder inside the temporary directory and not the directory itself, which
        // gives the tests a place outside the root that is still cleaned up.
        root = unique.Path() / "assets";  // its parent is ours too, for the escape checks
        fs::create_directories(root / "Prefabs");
        fs::create_directories(root / "Scenes");
        order.clear();
    }

    // Takes a path relative to the asset root and creates the folders on the way. The stream is a
    // temporary, so the file is closed and complete when the statement ends. An existing file is
    // overwritten.
    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
    // Replaces the fixture's platform. The new one is built before the assignment destroys the
    // old, so loops call platform.reset() first to keep two from being alive together. The
    // returned reference ends with the next Make or reset.
    Platform& Make() {
        Platform::Options options;
        options.assetRoot = root;
        platform = std::make_unique<Platform>(options);
        return *platform;
    }

    // Declared before platform and therefore destroyed after it, so the files outlast the platform
    // that reads them.
    testsupport::TempDir unique{"garrison-assets"};
    fs::path root;
    std::unique_ptr<Platform> platform;
};

// Shows the forms a reference can take: "@" is the template's own root, "@Barrel/Muzzle" a path
// below it, "@#Linker" a component on the root, and a name without "@" another template file.
const char* kGun = R"({"name": "Gun", "components": [{"type": "Linker", "power": 3,
    "muzzle": "@Barrel/Muzzle", "self": "@#Linker", "other": "Prefabs/Bullet", "parts": ["@Barrel", "@"]}],
  "children": [{"name": "Barrel", "position": [0, 1, 0], "children": [{"name": "Muzzle", "position": [0, 0, 2]}]}]})";

TEST_F(AssetFixture, InstantiatingRemapsInnerReferencesAndKeepsOuterOnes) {
    Write("Prefabs/Gun.json", kGun);
    Write("Prefabs/Bullet.json", R"({"name": "Bullet"})");
    Platform& p = Make();
    std::string error;
    // Loading Gun loads Bullet with it, as nothing else here asks for that file and it is found as
    // loaded further down.
    const Template* gun = p.Resources().LoadTemplate("Prefabs/Gun", error);
    ASSERT_TRUE(gun) << error;
    SceneObject* a = p.Scene().Instantiate(*gun);
    SceneObject* b = p.Scene().Instantiate(*gun);
    // Each copy must point into itself. A reference that was not remapped would still lead to the
    // template's own Barrel or Muzzle.
    for (SceneObject* copy : {a, b}) {
        Linker* l = copy->Get<Linker>();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->power, 3);
        EXPECT_EQ(l->muzzle.Get(), copy->Find("Barrel/Muzzle"));
        EXPECT_EQ(l->self.Get(), l);
        ASSERT_EQ(l->parts.size(), 2u);
        EXPECT_EQ(l->parts[0].Get(), copy->Find("Barrel"));
        EXPECT_EQ(l->parts[1].Get(), copy);
        EXPECT_EQ(l->other, p.Resources().FindLoadedTemplate("Prefabs/Bullet")) << "outside references stay";
        EXPECT_TRUE(copy->ActiveInHierarchy());
    }
    EXPECT_NE(a->Get<Linker>()->muzzle.Get(), b->Get<Linker>()->muzzle.Get());
    EXPECT_FALSE(gun->Root()->ActiveInHierarchy()) << "the template itself stays inactive";
    // The local offsets add up: Barrel is 1 up and Muzzle 2 forward of it, giving (0, 1, 2).
    EXPECT_NEAR(glm::distance(a->Find("Barrel/Muzzle")->Position(), glm::vec3(0, 1, 2)), 0, 1e-5);
}

TEST_F(AssetFixture, BrokenFilesNameTheFileThePlaceAndTheReason) {
    struct Row {
        const char* text;
        const char* expectedPart;
    };
    // The expected text is the place in the file, written as a slash path with list indexes
    // counted from 0, followed by the reason. In ["@", 7] the 7 is at fault, hence parts/1. Broken
    // syntax has no such place and gives the line: the stray bracket is on the second one, hence
    // Bad.json:2. The last row refers to its own file and must end in an error and not in endless
    // loading.
    const Row rows[] = {
        {R"({"name": "X", "components": [{"type": "Nope"}]})", "/components/0/type: unknown type Nope"},
        {R"({"name": "X", "components": [{"type": "Linker"}]})", "/components/0: missing required field \"power\""},
        {R"({"name": "X", "components": [{"type": "Linker", "power": 1, "muzzle": "@Missing"}]})",
         "dangling reference @Missing"},
        {R"({"name": "X", "components": [{"type": "Linker", "power": "strong"}]})", "/components/0/power: expected an integer"},
        {R"({"name": "X", "components": [{"type": "Linker", "power": 1, "parts": ["@", 7]}]})",
         "/components/0/parts/1: expected a reference"},
        {R"({"name": "X", "position": [1, 2]})", "/position: expected an array of 3 numbers"},
        {R"({"name": "X", "colour": 1})", "/colour: unknown key"},
        {R"({"name": "X", "layer": "Nowhere"})", "/layer: unknown layer"},
        {R"({"name": "X", "children": [{"position": [0, 0, 0]}]})", "/children/0: missing required field \"name\""},
        {"{\"name\": \"X\",\n  \"children\": [}", "Bad.json:2:"},
        {R"({"name": "X", "components": [{"type": "Linker", "power": 1, "other": "Prefabs/Bad"}]})", "the template contains itself"},
    };
    for (const Row& row : rows) {
        Write("Prefabs/Bad.json", row.text);
        // Every row reuses the same file name, so each gets a fresh platform and cannot be
        // answered from what an earlier row loaded.
        Platform& p = Make();
        std::string error;
        EXPECT_FALSE(p.Resources().LoadTemplate("Prefabs/Bad", error));
        EXPECT_NE(error.find("Bad.json"), std::string::npos) << error;
        EXPECT_NE(error.find(row.expectedPart), std::string::npos) << "got: " << error;
        // Matters most for the syntax error, whose source text contains a line break that must not
        // reach the message.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        platform.reset();
    }
}

// With the sprite library's check in place (as at start-up), a sprite name that is not in the
// library stops the load at its place; without a check (tools, tests) any name passes.
TEST_F(AssetFixture, SpriteNamesAreCheckedAgainstTheLibraryWhenItIsKnown) {
    struct Row {
        const char* components;
        bool checked;
        const char* expectedPart;  // null: loads
    };
    // Gold_9 appears twice on purpose: it fails with the check in place and loads without it, so
    // the check alone makes the difference.
    const Row rows[] = {
        {R"([{"type": "Badge", "icon": "Gold_1"}])", true, nullptr},
        {R"([{"type": "Badge", "icon": ""}])", true, nullptr},
        {R"([{"type": "Badge", "icon": "Gold_9"}])", true, "Badge.json: /components/0/icon: unknown sprite \"Gold_9\""},
        {R"([{"type": "Badge", "extras": ["Gold_1", "Nope"]}])", true, "/components/0/extras/1: unknown sprite \"Nope\""},
        {R"([{"type": "Badge", "icon": 3}])", true, "/components/0/icon: expected a sprite name"},
        {R"([{"type": "Badge", "icon": "Gold_9"}])", false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.components);
        Write("Prefabs/Badge.json", std::string(R"({"name": "B", "components": )") + row.components + "}");
        Platform& p = Make();
        // Set before the load, because names are checked while the file is read.
        if (row.checked)
            p.Resources().SetSpriteCheck([](const std::string& name) { return name == "Gold_1"; });
        std::string error;
        const Template* t = p.Resources().LoadTemplate("Prefabs/Badge", error);
        if (!row.expectedPart) {
            EXPECT_TRUE(t) << error;
        } else {
            EXPECT_FALSE(t);
            EXPECT_NE(error.find(row.expectedPart), std::string::npos) << "got: " << error;
        }
        platform.reset();
    }
}

TEST_F(AssetFixture, ResourcePathsCannotLeaveTheAssetRoot) {
    Write("Config/A.json", "{}");
    fs::create_directories(root.parent_path() / "outside-garrison");
    // The file really exists, so reading it through ../ or through the link cannot fail merely
    // because nothing is there.
    std::ofstream(root.parent_path() / "outside-garrison" / "secret.txt") << "x";
    fs::create_symlink(root.parent_path() / "outside-garrison" / "secret.txt", root / "Config" / "link.txt");
    Platform& p = Make();
    std::string error;
    // The control case: a path inside the root is read, here without its extension, so the
    // failures below are not caused by a broken setup.
    EXPECT_TRUE(p.Resources().ReadText("Config/A", error));
    // Covers climbing out at the start and from within a folder, an absolute path, a backslash as
    // separator, and a link that lies inside the root but leads out of it.
    for (const char* bad : {"../outside-garrison/secret.txt", "/etc/passwd", "Config/../../x", "Config\\A.json",
                            "Config/link.txt", ""}) {
        EXPECT_FALSE(p.Resources().ReadText(bad, error)) << bad;
    }
}

TEST_F(AssetFixture, StartSceneCreatesEverythingBeforeAnyStart) {
    Write("Scenes/Start.json", R"([
      {"name": "A", "components": [{"type": "Recorder", "label": "A"}]},
      {"name": "B", "components": [{"type": "Recorder", "label": "B"}],
       "children": [{"name": "C", "components": [{"type": "Recorder", "label": "C"}]}]}])");
    Platform& p = Make();
    std::string error;
    ASSERT_TRUE(p.Scene().LoadStartScene("Start", error)) << error;
    p.Frame(1.0 / 60);
    // Objects follow the file, parent before child, so C comes after B. All three Awake lines
    // precede the first Start, so a Start can rely on every object of the scene having been
    // created.
    EXPECT_EQ(order, (std::vector<std::string>{"A.Awake", "B.Awake", "C.Awake", "A.Start", "B.Start", "C.Start"}));
}

TEST_F(AssetFixture, LevelScenesLoadAsynchronouslyAndReplaceEachOther) {
    Write("Scenes/Start.json", R"([{"name": "Manager"}])");
    Write("Scenes/GameScene_1.json", R"([{"name": "Base1", "components": [{"type": "Recorder", "label": "one"}]},
                                         {"name": "Keeper"}])");
    Write("Scenes/GameScene_2.json", R"([{"name": "Base2"}])");
    Platform& p = Make();
    PlatformScene& scene = p.Scene();
    std::string error;
    ASSERT_TRUE(scene.LoadStartScene("Start", error)) << error;

    auto load = scene.LoadSceneAsync("GameScene_1");
    // Set before the first frame runs, so the load cannot activate the scene before it is held
    // back.
    load->allowActivation = false;
    for (int i = 0; i < 5; ++i) p.Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(load->progress, 0.9f) << "held back at 0.9";
    EXPECT_FALSE(load->isDone);
    EXPECT_EQ(scene.FindObject("Base1"), nullptr);
    EXPECT_TRUE(order.empty()) << "nothing of the scene is created before activation";
    load->allowActivation = true;
    p.Frame(1.0 / 60);
    EXPECT_TRUE(load->isDone);
    ASSERT_NE(scene.FindObject("Base1"), nullptr);
    SceneObject* keeper = scene.FindObject("Keeper");
    // Keeper belongs to the first level scene and would go with it, so it has to be marked before
    // the next load activates.
    scene.KeepAcrossLoads(keeper);
    // A ref and not a pointer, because Base1 is destroyed by the second load and is asked about
    // afterwards.
    Ref<SceneObject> base1(scene.FindObject("Base1"));

    auto second = scene.LoadSceneAsync("GameScene_2");
    // Stops as soon as the load is done and gives up after three frames, so a load that hangs
    // fails the next line and does not block the run.
    for (int i = 0; i < 3 && !second->isDone; ++i) p.Frame(1.0 / 60);
    EXPECT_TRUE(second->isDone);
    EXPECT_FALSE(base1) << "the previous level scene is unloaded";
    EXPECT_NE(scene.FindObject("Base2"), nullptr);
    EXPECT_NE(scene.FindObject("Keeper"), nullptr) << "kept across loads";
    EXPECT_NE(scene.FindObject("Manager"), nullptr) << "the start scene stays";
}

TEST_F(AssetFixture, AMissingSceneEndsTheLoadWithAnError) {
    Platform& p = Make();
    auto load = p.Scene().LoadSceneAsync("GameScene_9");
    p.Frame(1.0 / 60);
    // A failed load also counts as done, so a caller that waits for isDone must look at error as
    // well to tell the two apart.
    EXPECT_TRUE(load->isDone);
    EXPECT_NE(load->error.find("missing"), std::string::npos) << load->error;
}

// Holds three items at different places: Gate directly below the anchor, Tower one level deeper
// under a plain object, and Off inactive. The anchor should therefore see two.
const char* kBase = R"({"name": "Base", "components": [{"type": "Anchor"}],
  "children": [{"name": "Gate", "components": [{"type": "Item"}]},
               {"name": "Row", "children": [{"name": "Tower", "components": [{"type": "Item"}]},
                                            {"name": "Off", "active": false, "components": [{"type": "Item"}]}]}]})";

TEST_F(AssetFixture, AnActivationCreatesTheWholeSubtreeBeforeEnablingAny) {
    Write("Prefabs/Base.json", kBase);
    // The same base is embedded in a scene and followed by a second root, Late. Its Awake must
    // come before Base's OnEnable, so the rule is tested across the whole scene and not just
    // within one tree.
    Write("Scenes/GameScene_1.json", std::string("[") + kBase + R"(, {"name": "Late", "components": [{"type": "Item"}]}])");
    enum class Way { SceneLoad, SetActive, Instantiate };
    for (Way way : {Way::SceneLoad, Way::SetActive, Way::Instantiate}) {
        SCOPED_TRACE(static_cast<int>(way));
        // The constructor clears the list once per test, but this loop runs three ways within one
        // test, so each has to start empty.
        order.clear();
        Platform& p = Make();
        PlatformScene& scene = p.Scene();
        std::string error;
        const Template* base = p.Resources().LoadTemplate("Prefabs/Base", error);
        ASSERT_TRUE(base) << error;
        SceneObject* made = nullptr;
        switch (way) {
            case Way::SceneLoad: {
                auto load = scene.LoadSceneAsync("GameScene_1");
                for (int i = 0; i < 3 && !load->isDone; ++i) p.Frame(1.0 / 60);
                ASSERT_TRUE(load->isDone) << load->error;
                made = scene.FindObject("Base");
                break;
            }
            case Way::SetActive: {
                SceneObject* holder = scene.CreateObject("holder");
                // Must come before Instantiate: the copy then stays without hooks until the holder
                // is activated, which makes SetActive the step under test.
                holder->SetActive(false);
                made = scene.Instantiate(*base, holder);
                EXPECT_TRUE(order.empty()) << "nothing under an inactive parent is created";
                holder->SetActive(true);
                break;
            }
            case Way::Instantiate:
                // The parent is active, so the copy is created and enabled within this call and no
                // frame is needed.
                made = scene.Instantiate(*base, scene.CreateObject("parent"));
                break;
        }
        ASSERT_NE(made, nullptr);
        Anchor* anchor = made->Get<Anchor>();
        ASSERT_NE(anchor, nullptr);
        EXPECT_EQ(anchor->itemsSeen, 2);
        EXPECT_EQ(anchor->itemsNotCreated, 0) << "the anchor's enable found every item created";
        EXPECT_FALSE(made->Find("Row/Off", true)->Get<Item>()->created) << "an inactive item is not created";
        const auto isEnable = [](const std::string& line) { return line.ends_with(".OnEnable"); };
        const auto isAwake = [](const std::string& line) { return line.ends_with(".Awake"); };
        const auto firstEnable = std::find_if(order.begin(), order.end(), isEnable);
        ASSERT_NE(firstEnable, order.end());
        // Searches from the first enable to the end of the list; finding no Awake there means that
        // all of them came earlier.
        EXPECT_EQ(std::find_if(firstEnable, order.end(), isAwake), order.end())
            << "every creation before any enable: " << ::testing::PrintToString(order);
        EXPECT_EQ(*firstEnable, "Base.OnEnable") << "enables run parent first";
        platform.reset();
    }
}

}  // namespace
