/*
 * Plays the HUD through the booted game: panels open and close, taps and drags land on real
 * buttons, and the checks read the resulting panels, texts, game state and commander position. The
 * fixture waits for the loading panel to give way to the HUD before a test body runs. Time moves
 * only when a test runs frames, so a gesture shows its effect after Seconds, RunUntil or Tap.
 */
#include "support/GameWorld.h"

#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "ui/UIManager.h"
#include "ui/UI_CutTo.h"
#include "ui/UI_Main.h"
#include "ui/UI_Result.h"
#include "ui/UI_Top.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "data/GoldType.h"
#include "data/UserData.h"
#include "units/MM_Player.h"

namespace {

// A panel UIManager returns no object for counts as not showing, so this can be polled while the
// game is still loading.
bool Showing(UIID id) {
    platform::SceneObject* obj = UIManager::GetUi(id);
    return obj && obj->ActiveInHierarchy();
}

// The real game from start-up until the HUD is up after the first load.
class HudScenario : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        ASSERT_TRUE(RunUntil([] { return Showing(UIID::UI_Main) && !Showing(UIID::UI_Loading); }, 10))
            << "the loading panel hands over to the HUD";
        gm = MM_GameManager::instance;
        ASSERT_NE(gm, nullptr);
        ASSERT_TRUE(gm->m_Player_Obj);
        Seconds(0.5);
    }
    glm::vec3 CommanderPos() { return gm->m_Player_Obj->Position(); }

    // Points into the context booted by SetUp. Restart() destroys that context, so a test that
    // calls it must not use gm or CommanderPos() afterwards.
    MM_GameManager* gm = nullptr;
};

TEST_F(HudScenario, StartUpEndsInPlayWithTheCommanderAndTheHud) {
    EXPECT_EQ(gm->gameState, GameState::Playing);
    EXPECT_TRUE(Showing(UIID::UI_Top)) << "the top bar comes with the HUD";
    EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_Top) << "the companion is opened last";
    EXPECT_FALSE(Scene().ActiveLevelSceneName().empty()) << "the level scene was activated";
    EXPECT_EQ(UI_Main::instance->m_GoldNum_Text_1->text, "0");
    EXPECT_EQ(UI_Top::instance->m_ADsGoldNum_Text->text, "0");
}

TEST_F(HudScenario, TheTopBarShowsTheSavedAdGoldFromTheFirstFrameOfPlay) {
    UserData::SetGold(GoldType::ADsGold, 12);
    // Restart copies the entries of the current save store before tearing the context down, so the
    // 12 has to be in the store by now. SetUp is not run again, hence the repeated wait for the
    // HUD below.
    Restart();
    ASSERT_TRUE(RunUntil([] { return Showing(UIID::UI_Main) && !Showing(UIID::UI_Loading); }, 10));
    ASSERT_NE(UI_Top::instance, nullptr);
    EXPECT_EQ(UI_Top::instance->m_ADsGoldNum_Text->text, "12");
    EXPECT_EQ(UI_Top::instance->m_ADsGold_Img->sprite.name, "ADsGold");
    ASSERT_TRUE(UI_Top::instance->m_AddADsGold_Btn_Obj->ActiveInHierarchy()) << "the way to the gold shop";
    Tap(*UI_Top::instance->m_AddADsGold_Btn_Obj);
    EXPECT_TRUE(Showing(UIID::UI_GoldShop));
}

TEST_F(HudScenario, ADragOnTheGroundWalksTheCommanderAndAPressOnAButtonDoesNot) {
    const glm::vec3 before = CommanderPos();
    const glm::vec2 settings = WindowCentre(*UI_Main::instance->m_Setting_Btn_Obj);
    finger->Drag(settings, settings + glm::vec2(-300, 600), 40);
    Seconds(1);
    EXPECT_LT(glm::distance(CommanderPos(), before), 0.01f) << "a press on the settings button never steers";
    EXPECT_FALSE(Showing(UIID::UI_Setting)) << "released off the button: no click";

    finger->Drag({540, 1300}, {540, 1000}, 60);  // up the screen
    // 72 frames, which must cover the whole drag and its release: the checks below expect the
    // commander to have walked and already stopped.
    Seconds(1.2);
    const glm::vec3 after = CommanderPos();
    EXPECT_GT(after.z - before.z, 0.5f) << "dragging up walks him forward";
    EXPECT_FALSE(MM_Player::instance->isMove) << "the release stopped him";
    EXPECT_FALSE(UI_Main::instance->m_MoveUI_Obj->ActiveSelf());
}

TEST_F(HudScenario, TheSettingsButtonOpensTheSettingsPanel) {
    Tap(*UI_Main::instance->m_Setting_Btn_Obj);
    EXPECT_TRUE(Showing(UIID::UI_Setting));
    EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_Setting);
}

TEST_F(HudScenario, RestartAfterAFallBuildsANewCommanderAtTheStart) {
    MM_Player::instance->OnAddHarm(100000);
    ASSERT_TRUE(RunUntil([] { return Showing(UIID::UI_Result); }, 5)) << "the fall opens the result panel";
    EXPECT_EQ(gm->gameState, GameState::Result);
    // Tap runs three frames, and the new commander has to be in place within them. The game
    // manager stays the same one, so CommanderPos() follows its m_Player_Obj to the new object.
    Tap(*UI_Result::instance->m_Restart_Btn_Obj);
    EXPECT_FALSE(Showing(UIID::UI_Result));
    EXPECT_EQ(gm->gameState, GameState::Playing);
    ASSERT_TRUE(MM_Player::instance);
    EXPECT_NE(MM_Player::instance->state, SoldierState::Death);
    const glm::vec3 start = MM_GameTra::instance->m_PlayerStartPos_Tra->Position();
    EXPECT_LT(glm::distance(CommanderPos(), start), 0.01f);
}

TEST_F(HudScenario, TheTransitionAfterAStageWinReopensTheHudAndContinuesTheSequence) {
    platform::SceneObject* cut = UIManager::OpenUI(UIID::UI_CutTo, UIID::UI_None);
    ASSERT_NE(cut, nullptr);
    cut->Get<UI_CutTo>()->Init(2);
    const double opened = GameTime();
    // The panel is still read through this pointer on the frame it closes, so closing has to
    // deactivate the object, not destroy it. The 0.05 s tolerance below is three frames.
    ASSERT_TRUE(RunUntil([&] { return !cut->ActiveInHierarchy(); }, 5));
    EXPECT_NEAR(GameTime() - opened, 2.5, 0.05);
    EXPECT_TRUE(Showing(UIID::UI_Main));
    EXPECT_TRUE(gm->m_PassLevelAnim_Obj->ActiveSelf()) << "the settlers walk on";
    Seconds(1.1);
    EXPECT_FALSE(gm->m_PassLevelAnim_Obj->ActiveSelf());
    EXPECT_EQ(gm->gameState, GameState::Playing);
}

}  // namespace
