/*
 * Checks the HUD alone: the joystick, the level bar and its label, the gold counters and the
 * attack button. The fixture builds a canvas, the HUD, a game manager and a commander by hand, and
 * the tests set the manager's and commander's fields directly to stage a situation. Input goes
 * through the scripted finger and takes effect as frames run, while the level bar and gold tests
 * call the HUD's methods and read the widgets at once.
 */
#include <cmath>
#include <string>
#include <vector>

#include "PanelWorld.h"
#include "data/UserData.h"
#include "game/MM_GameManager.h"
#include "game/MM_StartAttack.h"
#include "platform/core/Template.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "ui/UI_Main.h"
#include "units/MM_Player.h"

namespace {

// One tolerance for everything compared here: pixel positions, unit vector components and slider
// values.
constexpr float kEps = 0.01f;

// The HUD spawned straight from its template (so opening it does not build a game), with a
// game manager that is playing and a commander; their own updates are off, only the HUD runs.
class HudTest : public PanelWorld {
protected:
    void SetUp() override {
        Boot();
        platform::SceneObject* canvas = p->Scene().CreateObject("Canvas");
        canvas->Add<platform::UiCanvas>();
        const platform::Template* t = UI_Config::LoadObj("Prefabs/UI/UI_Main");
        ASSERT_NE(t, nullptr);
        hudObj = p->Scene().Instantiate(*t, canvas);
        hud = hudObj->Get<UI_Main>();
        // No frame has run yet, so the HUD must register itself as the instance while it is being
        // instantiated.
        ASSERT_EQ(UI_Main::instance, hud);

        gm = p->Scene().CreateObject("GameManager")->Add<MM_GameManager>();
        // With its update off the manager does not move the state on by itself, so gameState holds
        // what a test writes until the test or a HUD call changes it.
        gm->SetEnabled(false);
        gm->gameState = GameState::Playing;
        playerObj = p->Scene().CreateObject("Commander");
        player = playerObj->Add<MM_Player>();
        player->SetEnabled(false);
        gm->m_Player_Obj = playerObj;
        Frames(1);  // laid out once, as a HUD on screen is
    }

    // Reference pixels (+y up) to window pixels (+y down): the window is the reference canvas.
    static glm::vec2 Window(glm::vec2 reference) { return {reference.x, 1920.0f - reference.y}; }

    // Takes reference points and leaves the finger down, so a Release has to follow before the
    // next press. The waits separate the press from the move, letting the HUD take the press point
    // as the stick's base before the finger travels. For example, reference (540, 620) is pressed
    // at window (540, 1300).
    void PressAndDrag(glm::vec2 from, glm::vec2 to) {
        finger->Press(Window(from)).Wait(1).Move(Window(to)).Wait(1);
        Frames(3);
    }
    void Release(glm::vec2 at) {
        finger->Release(Window(at)).Wait(1);
        Frames(2);
    }

    // Plain pointers to objects the scene owns; they are valid until the context is shut down.
    platform::SceneObject* hudObj = nullptr;
    UI_Main* hud = nullptr;
    MM_GameManager* gm = nullptr;
    platform::SceneObject* playerObj = nullptr;
    MM_Player* player = nullptr;
};

TEST_F(HudTest, TheKnobStopsAtTheRadiusWhileTheCommanderGetsTheWholeDrag) {
    struct Case {
        const char* name;
        glm::vec2 drag;
    };
    const glm::vec2 start(540, 620);
    for (const Case& c : {Case{"short", {100, 0}}, Case{"at the rim", {0, 150}}, Case{"long", {300, 0}},
                          Case{"diagonal", {-300, 400}}}) {
        SCOPED_TRACE(c.name);
        PressAndDrag(start, start + c.drag);
        ASSERT_TRUE(hud->IsSteering());
        const float length = glm::length(c.drag);
        // The expected reach follows the HUD's own radius, so changing the radius does not break
        // the test. The diagonal drag (-300, 400) has length 500 and unit (-0.6, 0.8): mouseDir
        // must keep the full (-300, 400), while the knob sits at the unit times the smaller of 500
        // and the radius.
        const float reach = std::min(length, hud->mouseRadius);
        const glm::vec2 unit = c.drag / length;

        EXPECT_NEAR(hud->mouseDir.x, c.drag.x, kEps);
        EXPECT_NEAR(hud->mouseDir.y, c.drag.y, kEps);
        EXPECT_NEAR(hud->mouseDis, reach, kEps);
        ASSERT_TRUE(hud->m_MoveUI_Obj->ActiveInHierarchy());
        EXPECT_NEAR(glm::length(glm::vec2(hud->m_MoveUI_Obj->Position()) - start), 0, kEps) << "base under the finger";
        const glm::vec2 knob(hud->m_CurMouseDis_Tra->Position());
        EXPECT_NEAR(knob.x, start.x + unit.x * reach, kEps);
        EXPECT_NEAR(knob.y, start.y + unit.y * reach, kEps);
        const glm::vec3 arrowUp = hud->m_CurMouseDir_Tra->Up();
        EXPECT_NEAR(arrowUp.x, unit.x, kEps) << "the arrow points along the drag";
        EXPECT_NEAR(arrowUp.y, unit.y, kEps);
        EXPECT_TRUE(player->isMove);
        EXPECT_EQ(player->state, SoldierState::Move);

        Release(start + c.drag);
        EXPECT_FALSE(hud->IsSteering());
        EXPECT_FALSE(hud->m_MoveUI_Obj->ActiveSelf());
        // The base must return to its stored rest position and the knob to the base's centre, or
        // the next drag in this loop would start from a displaced joystick.
        const glm::vec3 rest = hud->m_MoveUI_Obj->LocalPosition();
        EXPECT_NEAR(glm::length(rest - hud->mouseUIStartPos), 0, kEps);
        EXPECT_NEAR(glm::length(hud->m_CurMouseDis_Tra->LocalPosition()), 0, kEps);
        EXPECT_FALSE(player->isMove);
        EXPECT_EQ(player->state, SoldierState::Idle);
    }
}

TEST_F(HudTest, APressThatLandsOnAButtonDoesNotSteerEvenWhenDraggedOff) {
    const glm::vec2 button = WindowCentre(*hud->m_Setting_Btn_Obj);
    // WindowCentre answers in window pixels, but PressAndDrag expects reference pixels and flips y
    // itself. Flipping here first makes the two cancel out, so the press lands on the button.
    const glm::vec2 reference(button.x, 1920.0f - button.y);
    PressAndDrag(reference, reference + glm::vec2(-400, -600));
    EXPECT_FALSE(hud->IsSteering());
    ASSERT_TRUE(hud->clickObject);
    // The press may hit a graphic nested inside the button, so a child counts as well as the
    // button itself.
    EXPECT_TRUE(hud->clickObject->IsChildOf(hud->m_Setting_Btn_Obj.Get()) || hud->clickObject == hud->m_Setting_Btn_Obj);
    EXPECT_FALSE(hud->m_MoveUI_Obj->ActiveSelf());
    EXPECT_FALSE(player->isMove);
    EXPECT_EQ(player->state, SoldierState::Idle);
    Release(reference + glm::vec2(-400, -600));
    EXPECT_FALSE(player->isMove);
}

TEST_F(HudTest, TheJoystickOnlySteersALivingCommanderDuringPlay) {
    struct Case {
        const char* name;
        GameState state;
        SoldierState commander;
        bool commanderExists;
    };
    for (const Case& c : {Case{"result", GameState::Result, SoldierState::Idle, true},
                          Case{"camera show", GameState::Pause, SoldierState::Idle, true},
                          Case{"dead", GameState::Playing, SoldierState::Death, true},
                          Case{"no commander", GameState::Playing, SoldierState::Idle, false}}) {
        SCOPED_TRACE(c.name);
        // All cases share one HUD and commander, so state, commander state and isMove are set
        // afresh each time to drop what the previous case left.
        gm->gameState = c.state;
        player->state = c.commander;
        player->isMove = false;
        // Only the static instance is cleared; the object and gm->m_Player_Obj remain. The HUD
        // therefore has to respect the instance, and the fixture's own pointer can still be
        // checked below.
        if (!c.commanderExists) MM_Player::instance = nullptr;
        PressAndDrag({300, 500}, {300, 800});
        EXPECT_FALSE(hud->IsSteering());
        EXPECT_FALSE(hud->m_MoveUI_Obj->ActiveSelf());
        EXPECT_FALSE(player->isMove);
        // The finger is down even though nothing was steered; lifting it lets the next case begin
        // with a new press.
        Release({300, 800});
        MM_Player::instance = player;
    }
}

TEST_F(HudTest, ADragThatOutlivesPlayLeavesNoJoystickOnScreen) {
    PressAndDrag({300, 500}, {300, 800});
    ASSERT_TRUE(hud->IsSteering());
    // Play ends while the finger is still down, so the release arrives in a state where steering
    // is not allowed. The HUD must still put the joystick away.
    gm->gameState = GameState::Result;
    Release({300, 800});
    EXPECT_FALSE(hud->m_MoveUI_Obj->ActiveSelf());
    EXPECT_FALSE(hud->IsSteering());
}

TEST_F(HudTest, ResumingTheAppStopsTheCommanderAndHidesTheJoystick) {
    PressAndDrag({300, 500}, {300, 800});
    ASSERT_TRUE(player->isMove);
    p->Scene().SendApplicationPause(true);
    // No frame runs between this call and the checks, so the stop has to happen in the pause
    // callbacks themselves and not in a later update. The finger is never lifted.
    p->Scene().SendApplicationPause(false);
    EXPECT_FALSE(hud->m_MoveUI_Obj->ActiveSelf());
    EXPECT_FALSE(player->isMove);
    EXPECT_EQ(player->state, SoldierState::Idle);
}

// A level of three bases whose second is being fought.
class LevelBarTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        LevelData one;
        one.level = 1;
        // Three ids separated by slashes make three bases. The saved index 1 below counts from
        // zero and so means the second of them.
        one.enemyIDs = "7/8/9";
        UI_Config::levelConfig.levels = {one};
        UserData::SetRecentLevel(1);
        UserData::SetRecentLevelEnemyID(1, 1);
        gm->curLevel = 1;
        // Reads the level table and the saved progress, so it comes after both are set; tests that
        // change the save call it again.
        hud->OnInit_LevelProgress();
    }
    platform::SceneObject* Row() { return hud->m_LevelTarget_Tra.Get(); }
    std::string MarkerSprite(int i) { return Row()->Child(i)->Get<platform::UiImage>()->sprite.name; }
};

TEST_F(LevelBarTest, OneMarkerPerBaseAndTheBarRunsAcrossTheBaseBeingFought) {
    ASSERT_EQ(Row()->ChildCount(), 3) << "markers are added for every base";
    const std::vector<std::string> expected = {"Marker_On", "Marker_Off", "Marker_Off"};
    // The first base is already taken, so its marker alone is lit. With a bar of length L centred
    // on zero, the markers stand at -L/6, L/6 and L/2, the last one at the bar's right end.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Row()->Child(i)->ActiveSelf());
        EXPECT_EQ(MarkerSprite(i), expected[static_cast<size_t>(i)]) << "marker " << i;
        // Each marker sits at the right end of its base's share of the bar.
        EXPECT_NEAR(Row()->Child(i)->LocalPosition().x, -hud->targetLength / 2 + hud->targetLength * (i + 1) / 3.0f, kEps);
    }
    EXPECT_GT(hud->targetLength, 0);
    EXPECT_FLOAT_EQ(hud->m_Level_Slider->MaxValue(), 3);

    struct Step {
        int sum, killed;
        float bar;
        const char* secondMarker;
    };
    // The bar value is the base's index plus the share killed: 5 of 20 on base 1 gives 1 + 0.25 =
    // 1.25. At 20 of 20 it reaches 2, and the base's own marker lights up.
    for (const Step& s : {Step{20, 0, 1.0f, "Marker_Off"}, Step{20, 5, 1.25f, "Marker_Off"},
                          Step{20, 20, 2.0f, "Marker_On"}}) {
        hud->OnShowLevelSlider(s.sum, s.killed);
        EXPECT_NEAR(hud->m_Level_Slider->Value(), s.bar, kEps) << s.killed << " of " << s.sum;
        EXPECT_EQ(MarkerSprite(1), s.secondMarker) << s.killed << " of " << s.sum;
    }
}

TEST_F(LevelBarTest, ABaseWithNoSoldiersCountedYetShowsNothingTaken) {
    // Dividing zero killed by zero soldiers would give NaN. The share must be 0 instead, which
    // leaves the bar at the start of base 1.
    hud->OnShowLevelSlider(0, 0);
    EXPECT_FALSE(std::isnan(hud->curValue));
    EXPECT_FLOAT_EQ(hud->curValue, 0);
    EXPECT_NEAR(hud->m_Level_Slider->Value(), 1.0f, kEps);
    EXPECT_EQ(MarkerSprite(1), "Marker_Off");
}

TEST_F(LevelBarTest, ASavedBaseIndexPastTheLevelShowsItsLastBase) {
    // Index 5 is past the three bases and must be clamped to 2, the last one. The bar then starts
    // at 2, with the second marker lit and the third still to be won.
    UserData::SetRecentLevelEnemyID(1, 5);
    hud->OnInit_LevelProgress();
    EXPECT_EQ(hud->curEnemyID, 2);
    EXPECT_NEAR(hud->m_Level_Slider->Value(), 2.0f, kEps);
    EXPECT_EQ(MarkerSprite(1), "Marker_On");
    EXPECT_EQ(MarkerSprite(2), "Marker_Off");
}

TEST_F(LevelBarTest, TheLevelLabelNamesTheCampaignLevelInThePlayersLanguage) {
    struct Case {
        const char* language;
        int savedLevel;
        const char* shown;
    };
    // Past the table the layout is a drawn one, but the count the player sees goes on.
    for (const Case& c : {Case{"English", 1, "Level 1"}, Case{"English", 12, "Level 12"}, Case{"Chinese", 3, "关卡 3"}}) {
        // The table holds a single level here, so "Level 12" can only come from the saved number,
        // not from a table row.
        SCOPED_TRACE(c.shown);
        UI_Config::SetLang(UI_Config::LangFromDevice(c.language));
        UserData::SetRecentLevel(c.savedLevel);
        hud->OnInit_LevelProgress();
        EXPECT_EQ(hud->m_Level_Text->text, c.shown);
    }
}

TEST_F(HudTest, GoldCountersShowTheSavedCarriedGold) {
    UserData::SetGold(1, 1234);
    UserData::SetGold(2, 7);
    hud->OnShow_Gold();
    // The expected text goes through the same conversion, so this pins that the counter uses it
    // with 2 as its second argument, not what 1234 looks like.
    EXPECT_EQ(hud->m_GoldNum_Text_1->text, UI_Config::OnNumConversions(1234, 2));
    EXPECT_EQ(hud->m_GoldNum_Text_2->text, "7");
}

TEST_F(HudTest, TheAttackButtonSendsTheArmyAndHidesUntilThePadAsksAgain) {
    // The pad has to exist before the tap, because the button's effect is checked on its isStart
    // as well as on the game manager.
    MM_StartAttack* pad = p->Scene().CreateObject("Pad")->Add<MM_StartAttack>();
    hud->OnShow_StartAttackBtn(true);
    ASSERT_TRUE(hud->m_StartAttack_Obj->ActiveInHierarchy());
    Tap(*hud->m_StartAttack_Obj);
    EXPECT_TRUE(pad->isStart);
    EXPECT_FALSE(hud->m_StartAttack_Obj->ActiveSelf());
    EXPECT_TRUE(gm->isAttack) << "the game manager was told to attack";
    EXPECT_FALSE(player->isMove) << "the tap did not steer";
}

}  // namespace
