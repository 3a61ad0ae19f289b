/*
 * Drives the loading, transition, settings, pause and rate-prompt panels through UIManager and
 * checks what is on screen afterwards. The fixtures boot a small world and disable the object that
 * MakePanelRoot returns, so a test opens its panels itself and times them in game seconds. Level,
 * scene and rate settings live in static data and the save, so each table case writes the values
 * it depends on before it acts.
 */
#include <set>
#include <string>
#include <vector>

#include "PanelWorld.h"
#include "data/UserData.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "ui/UI_CutTo.h"
#include "ui/UI_Loading.h"
#include "ui/UI_Pause.h"
#include "ui/UI_Main.h"
#include "ui/UI_Setting.h"

namespace {

// A panel that does not exist counts as not showing, and so does one under an inactive parent.
bool Showing(UIID id) {
    platform::SceneObject* obj = UIManager::GetUi(id);
    return obj && obj->ActiveInHierarchy();
}

// Replaces the level table with three known levels, so the expected scene names follow from the
// values set here.
class LoadingTest : public PanelWorld {
protected:
    void SetUp() override {
        Boot();
        // Three levels: a fixed scene, a drawn scene, a fixed scene.
        LevelData a, b, c;
        a.level = 1, a.enemyIDs = "1", a.sceneType = 0, a.sceneID = 4;
        // sceneType 1 takes the scene from the saved draw, so the 9 must never turn up in a scene
        // name.
        b.level = 2, b.enemyIDs = "1/2", b.sceneType = 1, b.sceneID = 9;
        c.level = 3, c.enemyIDs = "1", c.sceneType = 0, c.sceneID = 6;
        UI_Config::levelConfig.levels = {a, b, c};
        MakePanelRoot()->SetEnabled(false);  // each test opens the panel itself
    }
    UI_Loading* Loading() { return UIManager::GetPanel<UI_Loading>(UIID::UI_Loading); }
};

// sceneType 0 uses the level's own sceneID, sceneType 1 the recent load ID. Level 2 with load ID 3
// therefore loads GameScene_3. Level 7 lies past the three-level table, so temporary level 3
// decides and gives GameScene_6.
TEST_F(LoadingTest, LoadsTheSceneOfTheLevelBeingPlayed) {
    struct Case {
        const char* name;
        int recentLevel, temporaryLevel, loadID;
        std::string scene;
    };
    const std::vector<Case> cases = {
        {"fixed scene", 1, 0, 2, "GameScene_4"},
        {"drawn scene", 2, 0, 3, "GameScene_3"},
        {"past the table: the temporary level's fixed scene", 7, 3, 2, "GameScene_6"},
        {"past the table: the temporary level's drawn scene", 7, 2, 1, "GameScene_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserData::SetRecentLevel(c.recentLevel);
        UserData::SetTemporaryLevel(c.temporaryLevel);
        UserData::SetRecentLoadID(c.loadID);
        // Emptied for each case, so the count below covers one opening of the panel only.
        loadedScenes.clear();
        UIManager::OpenUI(UIID::UI_Loading, UIID::UI_None);
        Frames(1);
        ASSERT_EQ(loadedScenes.size(), 1u);
        EXPECT_EQ(loadedScenes[0], c.scene);
        // The load has to finish before the next case, because opening the panel during a load
        // follows that load and would not start another.
        ASSERT_GT(SecondsUntil([] { return !Showing(UIID::UI_Loading); }, 5), 0) << "the load finishes";
    }
}

// Samples the bar while the panel is up and notes whether the load completes before the bar is
// visibly full.
TEST_F(LoadingTest, ALoadHeldAtNinetyPercentFillsTheBarThenOpensTheHud) {
    UserData::SetRecentLevel(1);
    UIManager::OpenUI(UIID::UI_Loading, UIID::UI_None);
    UI_Loading* loading = Loading();
    ASSERT_NE(loading, nullptr);
    ASSERT_TRUE(loading->async);
    // Kept apart from the panel so that isDone can still be read after the panel has closed.
    const auto load = loading->async;
    float lastBar = 0;
    bool activatedEarly = false;
    const double took = SecondsUntil(
        [&] {
            // Returns before sampling once the panel is gone, so lastBar holds the last value seen
            // on screen.
            if (!Showing(UIID::UI_Loading)) return true;
            lastBar = loading->m_Loading_Slider->Value();
            // The bar shows the load's share of 0.9, so a smoothed value of 0.8955 reads as 0.8955
            // / 0.9 = 0.995. A load that is done below that mark was let through too soon.
            if (load->isDone && lastBar < 0.995f) activatedEarly = true;
            return false;
        },
        10);
    EXPECT_FALSE(activatedEarly) << "the scene may appear only once the bar is full";
    EXPECT_GE(lastBar, 0.995f);
    EXPECT_LE(lastBar, 1.0f);
    EXPECT_TRUE(load->isDone);
    EXPECT_TRUE(Showing(UIID::UI_Main));
    // The smoothed value reaches 0.8955 (shown 0.995) about 2.6 s after the load reports 0.9.
    EXPECT_GT(took, 2.4);
    EXPECT_LT(took, 2.9);
    const std::string tip = loading->m_LoadingInfo_Text->text;
    // The panel may show any of its infoSum tips, so the text is looked up in the set of all of
    // them.
    std::set<std::string> tips;
    for (int i = 0; i < loading->infoSum; ++i) tips.insert(UI_Config::GetTxt("txt_loading_info_" + std::to_string(i)));
    EXPECT_FALSE(tip.empty());
    EXPECT_TRUE(tips.count(tip)) << tip;
}

TEST_F(LoadingTest, ReopeningWhileItsSceneLoadsFollowsThatLoad) {
    UserData::SetRecentLevel(1);
    UIManager::OpenUI(UIID::UI_Loading, UIID::UI_None);
    Frames(1);
    const auto first = Loading()->async;
    UIManager::OpenUI(UIID::UI_Loading, UIID::UI_None);
    // The same load object shows that the second opening did not start over; the single entry in
    // loadedScenes at the end confirms it.
    EXPECT_EQ(Loading()->async, first);
    EXPECT_TRUE(first->error.empty());
    EXPECT_GT(SecondsUntil([] { return Showing(UIID::UI_Main); }, 5), 0);
    EXPECT_EQ(loadedScenes, std::vector<std::string>{"GameScene_4"});
}

TEST_F(LoadingTest, WithoutNetworkTheBarWaitsWhenTheGameAsksForIt) {
    StaticData::detectionNetwork = 1;
    p->App().SetInternetReachable(false);
    UIManager::OpenUI(UIID::UI_Loading, UIID::UI_None);
    // An ordinary load is over in less than 3 s, so a bar still at zero after 5 s is really
    // waiting for the network.
    Seconds(5);
    EXPECT_TRUE(Showing(UIID::UI_Loading));
    EXPECT_FLOAT_EQ(Loading()->m_Loading_Slider->Value(), 0);
    p->App().SetInternetReachable(true);
    EXPECT_GT(SecondsUntil([] { return Showing(UIID::UI_Main); }, 5), 0);
}

TEST_F(LoadingTest, TimedModeFillsInTwoSeconds) {
    UIManager::OpenUI(UIID::UI_Loading, UIID::UI_None);
    // The panel is already open in its normal mode; this call switches it to the timed one, whose
    // length does not depend on a load.
    Loading()->Init(0);
    EXPECT_FLOAT_EQ(Loading()->m_Loading_Slider->MaxValue(), Loading()->maxValue);
    const double took = SecondsUntil([] { return !Showing(UIID::UI_Loading); }, 5);
    EXPECT_NEAR(took, 2.0, 0.05);
    EXPECT_TRUE(Showing(UIID::UI_Main));
}

// A manager that does not run its start, so only the panel under test acts.
class QuietPanelsTest : public PanelWorld {
protected:
    void SetUp() override {
        Boot();
        MakePanelRoot()->SetEnabled(false);
    }
};

// A plain run closes after 2.5 s. Preparing again at 0.3 s restarts the whole run, so it closes at
// 0.3 + 2.5 = 2.8 s.
TEST_F(QuietPanelsTest, TheTransitionPausesThenFillsAndReopensTheHud) {
    struct Case {
        const char* name;
        double reinitAfter;  // < 0: no second preparation
        double closesAfter;
    };
    for (const Case& c : {Case{"plain", -1, 2.5}, Case{"prepared again", 0.3, 2.8}}) {
        SCOPED_TRACE(c.name);
        platform::SceneObject* obj = UIManager::OpenUI(UIID::UI_CutTo, UIID::UI_None);
        ASSERT_NE(obj, nullptr);
        UI_CutTo* cut = obj->Get<UI_CutTo>();
        EXPECT_FALSE(cut->m_Slider->Object().ActiveSelf()) << "the bar is hidden while preparing";
        double elapsed = 0;
        if (c.reinitAfter > 0) {
            Seconds(c.reinitAfter);
            elapsed = c.reinitAfter;
            cut->Init(1);
        }
        const double rest = SecondsUntil([&] { return !obj->ActiveInHierarchy(); }, 5);
        // A timeout returns -1 and stops here, before it could enter the sum below.
        ASSERT_GT(rest, 0);
        EXPECT_NEAR(elapsed + rest, c.closesAfter, 0.05);
        EXPECT_TRUE(Showing(UIID::UI_Main));
        // Closed again so that the next case sees the HUD reopened by its own transition.
        UIManager::CloseUIByID(UIID::UI_Main);
    }
}

// Pointers to members let one loop cover both switches. Each is tapped twice, which checks both
// directions and leaves the setting as it was found.
TEST_F(QuietPanelsTest, EachSwitchFlipsItsSettingAndItsLookAndBackAgain) {
    struct Case {
        const char* name;
        bool (*isOn)();
        platform::Ref<platform::SceneObject> UI_Setting::*button;
        platform::Ref<platform::UiImage> UI_Setting::*image;
    };
    UIManager::OpenUI(UIID::UI_Setting, UIID::UI_None);
    UI_Setting* setting = UIManager::GetPanel<UI_Setting>(UIID::UI_Setting);
    ASSERT_NE(setting, nullptr);
    Frames(1);
    for (const Case& c : {Case{"sound", &UserData::IsOpenSound, &UI_Setting::m_Sound_Btn_Obj, &UI_Setting::m_Sound_Img},
                          Case{"vibration", &UserData::IsOpenShake, &UI_Setting::m_Shake_Btn_Obj, &UI_Setting::m_Shake_Img}}) {
        SCOPED_TRACE(c.name);
        platform::SceneObject* button = (setting->*c.button).Get();
        platform::UiImage* image = (setting->*c.image).Get();
        // Read from the save instead of assumed, so the test holds whichever way the switch
        // starts.
        const bool first = c.isOn();
        const auto expectLook = [&](bool on) {
            EXPECT_EQ(c.isOn(), on);
            EXPECT_EQ(image->sprite.name, on ? "Switch_On" : "Switch_Off");
            // The first child is the look for on and the second the look for off; exactly one of
            // them may be active.
            EXPECT_EQ(button->Child(0)->ActiveSelf(), on);
            EXPECT_EQ(button->Child(1)->ActiveSelf(), !on);
        };
        expectLook(first);
        Tap(*button);
        expectLook(!first);
        Tap(*button);
        expectLook(first);
    }
    Tap(*setting->m_Close_Btn_Obj);
    EXPECT_FALSE(Showing(UIID::UI_Setting));
    // Closing the settings must also hand the current panel back to the HUD, not just hide the
    // object.
    EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_Main);
}

TEST_F(QuietPanelsTest, ThePausePanelClosesFromItsButton) {
    platform::SceneObject* pause = UIManager::OpenUI(UIID::UI_Pause, UIID::UI_None);
    ASSERT_NE(pause, nullptr);
    Frames(1);
    Tap(*pause->Get<UI_Pause>()->m_Close_Btn_Obj);
    EXPECT_FALSE(pause->ActiveInHierarchy());
}

}  // namespace

namespace {

// The rate prompt is stood in for by a placed panel of that name, so the rule can be seen.
class RatePromptTest : public PanelWorld {
protected:
    void SetUp() override {
        Boot();
        MakePanelRoot([this](platform::SceneObject& r) {
            prompt = p->Scene().CreateObject("UI_Rate", &r);
            // The component only makes the placed object a panel; the tests look at nothing but
            // whether the object is active.
            prompt->Add<UI_Pause>();
        })->SetEnabled(false);
        hud = UIManager::GetPanel<UI_Main>(UIID::UI_Main);
        ASSERT_NE(hud, nullptr);
        hud->Object().SetActive(true);
    }
    // These statics outlive a test and the cases change them, so they are set back here for the
    // tests that run later in the same process.
    void TearDown() override {
        StaticData::isOpenRate = 1;
        StaticData::firstRateLevel = 1;
        StaticData::rateLevelInterval = 1;
        PanelWorld::TearDown();
    }
    platform::SceneObject* prompt = nullptr;
    UI_Main* hud = nullptr;
};

// The prompt opens only if the switch is on, the player has not rated, this level has not shown it
// yet and the interval fits. With a first level of 1, an interval of 2 opens it at level 6 but not
// at 5, and an interval of 0 opens it at level 2 alone.
TEST_F(RatePromptTest, ThePromptComesOncePerLevelFromTheSecondUntilThePlayerRates) {
    struct Case {
        const char* name;
        int level, first, interval, switchOn;
        bool rated, shownHere, opens;
    };
    const std::vector<Case> cases = {
        {"first level", 1, 1, 1, 1, false, false, false},
        {"second level", 2, 1, 1, 1, false, false, true},
        {"already shown at this level", 2, 1, 1, 1, false, true, false},
        {"every level after", 5, 1, 1, 1, false, false, true},
        {"rated", 5, 1, 1, 1, true, false, false},
        {"switched off", 5, 1, 1, 0, false, false, false},
        {"no interval: only the level after the first", 2, 1, 0, 1, false, false, true},
        {"no interval: not later", 3, 1, 0, 1, false, false, false},
        {"every second level: on it", 6, 1, 2, 1, false, false, true},
        {"every second level: between", 5, 1, 2, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserData::SetRecentLevel(c.level);
        StaticData::firstRateLevel = c.first;
        StaticData::rateLevelInterval = c.interval;
        StaticData::isOpenRate = c.switchOn;
        UserData::SetIsRate(c.rated ? 1 : 0);
        // The mark is stored per level, and levels 2 and 5 occur in several cases, so it is
        // written each time, also when it should be clear.
        UserData::SetIsOpenRate(c.level, c.shownHere ? 1 : 0);
        // Hidden first, since a prompt left open by the previous case would look like one opened
        // by this call.
        prompt->SetActive(false);
        hud->OnIsOpenRate();
        EXPECT_EQ(prompt->ActiveSelf(), c.opens);
    }
}

}  // namespace
