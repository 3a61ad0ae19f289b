/*
 * Drives the static panel calls of UIManager in a small world and checks which panel objects are
 * shown, which id is current and how the panels are ordered as siblings. The fixtures call Boot
 * before MakePanelRoot, and the pointer that returns serves only to read the Uis slots or the
 * missing-panel error. Finding a panel spawns it hidden, opening shows it and moves it to the
 * front, and closing hides it and hands the current id back. The last fixture boots from a
 * temporary copy of the assets, so that templates can be left out or altered.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <string>
#include <vector>

#include "PanelWorld.h"
#include "ui/UIParent.h"
#include "ui/UI_Pause.h"
#include "ui/UI_Setting.h"

namespace fs = std::filesystem;

namespace {

class PanelManagerTest : public PanelWorld {
protected:
    void SetUp() override {
        Boot();
        manager = MakePanelRoot();
    }
    UIManager* manager = nullptr;
};

TEST_F(PanelManagerTest, CurrentIdFollowsOpensAndClosesAndReturnsWhereItCameFrom) {
    enum class Op { Open, Close };
    struct Step {
        Op op;
        UIID id;
        UIID from;
        bool found;
        UIID current;
    };
    // The rows run in order on one manager, so each expected id depends on the rows before it. A
    // close goes to the from-id of the panel being closed, or to UI_Main when that is UI_None,
    // whatever else is still shown: closing the loading panel in the third row gives UI_Main
    // although the settings panel was never closed. The last two rows take the values just outside
    // the enum, one past the end and -1.
    const std::vector<Step> steps = {
        {Op::Open, UIID::UI_Setting, UIID::UI_None, true, UIID::UI_Setting},
        {Op::Open, UIID::UI_Loading, UIID::UI_None, true, UIID::UI_Setting},  // loading is never current
        {Op::Close, UIID::UI_Loading, UIID::UI_None, true, UIID::UI_Main},
        {Op::Open, UIID::UI_Setting, UIID::UI_None, true, UIID::UI_Setting},
        {Op::Open, UIID::UI_Pause, UIID::UI_Setting, true, UIID::UI_Pause},
        {Op::Close, UIID::UI_Pause, UIID::UI_None, true, UIID::UI_Setting},  // back where it came from
        {Op::Close, UIID::UI_Setting, UIID::UI_None, true, UIID::UI_Main},   // no from-id: the HUD
        {Op::Open, UIID::UI_Prompt, UIID::UI_None, false, UIID::UI_Main},    // no template, no panel
        {Op::Open, UIID::UI_None, UIID::UI_None, false, UIID::UI_Main},
        {Op::Open, static_cast<UIID>(kUIIDCount), UIID::UI_None, false, UIID::UI_Main},
        {Op::Open, static_cast<UIID>(-1), UIID::UI_None, false, UIID::UI_Main},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (s.op == Op::Open) {
            platform::SceneObject* obj = UIManager::OpenUI(s.id, s.from);
            EXPECT_EQ(obj != nullptr, s.found);
            if (obj) {
                EXPECT_TRUE(obj->ActiveInHierarchy());
                EXPECT_EQ(obj->Get<UIParent>()->GetUiId(), s.id);
                // The from-id is kept on the panel itself, and a later close goes by it. The pause
                // panel opened from UI_Setting therefore returns there, while the settings panel
                // reopened with UI_None returns to the HUD.
                EXPECT_EQ(obj->Get<UIParent>()->GetFromUiId(), s.from);
            }
        } else {
            platform::SceneObject* obj = UIManager::GetUi(s.id);
            ASSERT_NE(obj, nullptr);
            // Passing false hides the panel within the call, so the next line can check it without
            // running a frame. The object is hidden and not destroyed, which keeps obj usable.
            UIManager::CloseUI(obj, false);
            EXPECT_FALSE(obj->ActiveInHierarchy());
        }
        // Checked after failed opens too: an open that returns null must leave the current id as
        // it was.
        EXPECT_EQ(UIManager::GetCurUIID(), s.current);
    }
}

TEST_F(PanelManagerTest, EveryOpenRunsTheCompanionAndPutsThePanelInFront) {
    platform::SceneObject* setting = UIManager::GetUi(UIID::UI_Setting);
    ASSERT_NE(setting, nullptr);
    // The companion has to be set before the open that should bring it up. GetUi makes that
    // possible, because it spawns the settings panel without showing it.
    setting->Get<UIParent>()->m_Top_UIID = UIID::UI_Pause;

    UIManager::OpenUI(UIID::UI_Setting, UIID::UI_None);
    platform::SceneObject* pause = UIManager::GetUi(UIID::UI_Pause);
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(pause->ActiveInHierarchy()) << "the companion opens with its panel";

    UIManager::CloseUI(setting, false);
    EXPECT_TRUE(pause->ActiveInHierarchy()) << "closing a panel leaves its companion open";

    UIManager::CloseUI(pause, false);
    // Another panel is opened in between so that the settings panel, already spawned, has
    // something to overtake when it is opened again.
    UIManager::OpenUI(UIID::UI_Result, UIID::UI_None);
    UIManager::OpenUI(UIID::UI_Setting, UIID::UI_None);  // a second open runs OpenPanel again
    EXPECT_TRUE(pause->ActiveInHierarchy());
    platform::SceneObject* result = UIManager::GetUi(UIID::UI_Result);
    EXPECT_GT(setting->SiblingIndex(), result->SiblingIndex()) << "the reopened panel draws above the others";
    // The last child is the frontmost one. The companion can only hold that place if it is opened
    // after its panel has been moved to the end, and being opened last also makes it the current
    // id.
    EXPECT_EQ(pause->SiblingIndex(), root->ChildCount() - 1) << "its companion, opened last, is frontmost";
    EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_Pause);
}

TEST_F(PanelManagerTest, AnimatedCloseKeepsThePanelUpForHalfASecond) {
    struct Case {
        bool isAnim;
        double shownUntil;  // still visible after this long
        double hiddenBy;
    };
    // The two times bracket the half second of the animated close: still shown at 0.45 s, hidden
    // by 0.55 s. Both rounds use the same panel, so the second also shows that a closed panel can
    // be opened again.
    for (const Case c : {Case{false, 0, 0}, Case{true, 0.45, 0.55}}) {
        SCOPED_TRACE(c.isAnim ? "animated" : "at once");
        platform::SceneObject* obj = UIManager::OpenUI(UIID::UI_Result, UIID::UI_None);
        ASSERT_NE(obj, nullptr);
        UIManager::CloseUI(obj, c.isAnim);
        EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_Main) << "the current id changes at once either way";
        if (!c.isAnim) {
            EXPECT_FALSE(obj->ActiveInHierarchy());
            continue;
        }
        Seconds(c.shownUntil);
        EXPECT_TRUE(obj->ActiveInHierarchy());
        // Only the difference is stepped, since 0.45 s have already passed: another 0.10 s brings
        // the total to 0.55 s.
        Seconds(c.hiddenBy - c.shownUntil);
        EXPECT_FALSE(obj->ActiveInHierarchy());
    }
}

TEST_F(PanelManagerTest, FindingAPanelSpawnsItHiddenAndClosingByIdNeedsNoOpen) {
    // The slot is read directly because GetUi would spawn the panel and so fill it.
    EXPECT_FALSE(manager->Uis[static_cast<size_t>(UIID::UI_Result)]);
    platform::SceneObject* setting = UIManager::GetUi(UIID::UI_Setting);
    ASSERT_NE(setting, nullptr);
    EXPECT_FALSE(setting->ActiveInHierarchy()) << "finding a panel must not show it";
    EXPECT_EQ(UIManager::GetUi(UIID::UI_Setting), setting) << "spawned once";

    UIManager::OpenUI(UIID::UI_Setting, UIID::UI_None);
    // The result panel has not been spawned yet. Closing by id spawns it, leaves it hidden and
    // still moves the current id to UI_Main, although the settings panel is the one that was open.
    UIManager::CloseUIByID(UIID::UI_Result);
    // Reading the slot shows that CloseUIByID did the spawning. A GetUi call here would create a
    // missing panel itself and hide the difference.
    platform::SceneObject* result = manager->Uis[static_cast<size_t>(UIID::UI_Result)].Get();
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->ActiveInHierarchy());
    EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_Main);
    EXPECT_EQ(UIManager::GetUi(UIID::UI_Prompt), nullptr);
}

TEST_F(PanelManagerTest, CloseAllHidesEverySpawnedPanel) {
    std::vector<platform::SceneObject*> open;
    for (UIID id : {UIID::UI_Setting, UIID::UI_Result, UIID::UI_Pause}) open.push_back(UIManager::OpenUI(id, UIID::UI_None));
    UIManager::CloseAllUI();
    for (platform::SceneObject* obj : open) EXPECT_FALSE(obj->ActiveInHierarchy()) << obj->Name();
    EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_Main);
    // A slot filled here would mean that closing everything goes through the spawning lookup and
    // creates panels just to hide them.
    EXPECT_FALSE(manager->Uis[static_cast<size_t>(UIID::UI_CutTo)]) << "a panel never spawned stays unspawned";
}

TEST_F(PanelManagerTest, ClosingAnObjectThatIsNoPanelOnlyLogsItsName) {
    // The ring buffer keeps the last 8 messages in memory, so the logged text can be read back
    // after the call.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    auto logger = spdlog::default_logger();
    // The default logger is shared by the whole process, so its level is remembered here and put
    // back below.
    const auto level = logger->level();
    logger->sinks().push_back(sink);
    logger->set_level(spdlog::level::info);

    platform::SceneObject* plain = p->Scene().CreateObject("Plain", root);
    UIManager::OpenUI(UIID::UI_Setting, UIID::UI_None);
    UIManager::CloseUI(plain, false);

    // This removes the sink added above and relies on nothing else having been pushed since. It
    // comes before the assertions, as a failing ASSERT leaves the test at once and would otherwise
    // keep the extra sink and level for later tests.
    logger->sinks().pop_back();
    logger->set_level(level);
    const std::vector<std::string> lines = sink->last_formatted();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("关闭的界面的名称:Plain"), std::string::npos) << lines.back();
    EXPECT_TRUE(plain->ActiveInHierarchy());
    // An object without a UIParent has no id to return from, so the settings panel opened before
    // it stays current and the object itself stays shown.
    EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_Setting);
}

TEST_F(PanelManagerTest, StartOpensTheLoadingPanelWithoutMakingItCurrent) {
    Frames(2);  // the start step opens it; the next frame builds the requested scene
    platform::SceneObject* loading = UIManager::GetUi(UIID::UI_Loading);
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->ActiveInHierarchy());
    EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_Main);
    EXPECT_EQ(loadedScenes.size(), 1u) << "the loading panel asks for the level scene";
}

// There is no SetUp that builds the root, because this test must hand its own children to
// MakePanelRoot.
class PlacedPanelsTest : public PanelWorld {};

TEST_F(PlacedPanelsTest, PlacedPanelsWinOverTemplatesAndTheLastOfOneNameCounts) {
    Boot();
    platform::SceneObject* first = nullptr;
    platform::SceneObject* second = nullptr;
    platform::SceneObject* decor = nullptr;
    MakePanelRoot([&](platform::SceneObject& r) {
        // Creation order matters: both objects bear the same name, and the later one is expected
        // to serve the id. The object between them has no panel component, yet is hidden at start
        // as well.
        first = p->Scene().CreateObject("UI_Pause", &r);
        first->Add<UI_Pause>();
        decor = p->Scene().CreateObject("Decor", &r);
        second = p->Scene().CreateObject("UI_Pause", &r);
        second->Add<UI_Pause>();
    });
    for (platform::SceneObject* o : {first, second, decor}) EXPECT_FALSE(o->ActiveInHierarchy()) << o->Name();
    EXPECT_EQ(UIManager::OpenUI(UIID::UI_Pause, UIID::UI_None), second);
    EXPECT_FALSE(first->ActiveInHierarchy());
}

// An asset folder with the settings and a chosen set of panel templates.
class MissingPanelTest : public PanelWorld {
protected:
    void TearDown() override {
        // The world is taken down before its asset folder is deleted. This may run twice on the
        // same folder, once from a test's own call and once from the framework; remove_all accepts
        // a path that is already gone, and the base TearDown must bear the repeat too.
        PanelWorld::TearDown();
        if (!dir.empty()) fs::remove_all(dir);
    }
    void MakeAssets(const std::vector<std::string>& leaveOut, const std::string& pauseCompanion = "") {
        // The process id and test name keep test processes running side by side out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("garrison_panels_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier round or run must go first, since fs::copy reports an error for
        // a file that already exists.
        fs::remove_all(dir);
        const fs::path assets = GARRISON_ASSET_DIR;
        fs::create_directories(dir / "Prefabs/UI");
        fs::copy(assets / "Settings", dir / "Settings", fs::copy_options::recursive);
        for (const auto& entry : fs::directory_iterator(assets / "Prefabs/UI")) {
            const std::string stem = entry.path().stem().string();
            // Names are compared without folder or extension, so "UI_Pause" leaves out
            // UI_Pause.json.
            if (std::find(leaveOut.begin(), leaveOut.end(), stem) != leaveOut.end()) continue;
            fs::copy(entry.path(), dir / "Prefabs/UI" / entry.path().filename());
        }
        // The template is read whole before the same path is opened for writing, which empties it.
        // It must be among the copied files and contain exactly the searched text; if not, find
        // gives npos and replace throws out_of_range, failing the test instead of running it on
        // unchanged data.
        if (!pauseCompanion.empty()) {
            std::ifstream in(dir / "Prefabs/UI/UI_Pause.json");
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string from = "\"m_Top_UIID\": \"UI_None\"";
            text.replace(text.find(from), from.size(), "\"m_Top_UIID\": \"" + pauseCompanion + "\"");
            std::ofstream(dir / "Prefabs/UI/UI_Pause.json") << text;
        }
        Boot(dir.string(), false);
    }
    fs::path dir;
};

TEST_F(MissingPanelTest, APanelTheGameOpensWithoutATemplateStopsStartUpNamingTheFile) {
    // Each required id gets a world of its own with just that template left out, so the error can
    // only be about that file.
    for (UIID id : UIManager::RequiredPanels()) {
        const std::string name = UIParent::UIIDNames()[static_cast<size_t>(id)];
        SCOPED_TRACE(name);
        MakeAssets({name});
        UIManager* manager = MakePanelRoot();
        const std::string& error = manager->MissingPanelError();
        EXPECT_NE(error.find("Prefabs/UI/" + name + ".json"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(UI_Config::loadError, error) << "the front-end stops on it";
        EXPECT_EQ(UIManager::OpenUI(id, UIID::UI_None), nullptr);
        // Called by hand so that the next round boots from nothing; the framework calls it once
        // more after the last round.
        TearDown();
    }
}

TEST_F(MissingPanelTest, AMissingCompanionIsAStartUpErrorToo) {
    // No template is left out here. The pause panel is optional itself, but once its template is
    // present the companion it names must have one too.
    MakeAssets({}, "UI_Relive");  // a reserved id that no template serves
    UIManager* manager = MakePanelRoot();
    EXPECT_NE(manager->MissingPanelError().find("Prefabs/UI/UI_Relive.json"), std::string::npos)
        << manager->MissingPanelError();
}

TEST_F(MissingPanelTest, OptionalPanelsMayBeMissing) {
    MakeAssets({"UI_Pause"});
    UIManager* manager = MakePanelRoot();
    // A missing optional panel leaves both error texts empty and shows only as a null result when
    // it is opened.
    EXPECT_EQ(manager->MissingPanelError(), "");
    EXPECT_EQ(UI_Config::loadError, "");
    EXPECT_EQ(UIManager::OpenUI(UIID::UI_Pause, UIID::UI_None), nullptr);
}

}  // namespace
