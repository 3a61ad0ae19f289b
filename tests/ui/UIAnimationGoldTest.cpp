// Reward icons: a gold grant flies one icon per unit (at most ten) to its HUD counter and pays
// out 0.8 s later; each icon's flight ends once, with its object gone.
#include <glm/geometric.hpp>

#include "data/GoldType.h"
#include "data/UserData.h"
#include "game/MM_GameManager.h"
#include "platform/core/SceneObject.h"
#include "support/GameWorld.h"
#include "ui/AddItem_Anim.h"
#include "ui/UIManager.h"
#include "ui/UI_Main.h"
#include "ui/UI_Top.h"
#include "units/MM_Player.h"

namespace {

// Runs the gold icons inside the real game world. Each test starts a grant or a single flight,
// steps simulated time to just before and just after a deadline, and compares the stored gold, the
// callbacks and the icons alive under the game manager. The waits in a test add up, so changing
// one moves all the checks after it.
class UIAnimationGold : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        // A loading screen that does not exist counts as gone, but one still active holds the
        // tests back. Player and top bar must exist too, as the grants fly to them.
        ASSERT_TRUE(RunUntil(
            [] {
                platform::SceneObject* hud = UIManager::GetUi(UIID::UI_Main);
                platform::SceneObject* loading = UIManager::GetUi(UIID::UI_Loading);
                return hud && hud->ActiveInHierarchy() && !(loading && loading->ActiveInHierarchy()) &&
                       MM_Player::instance && UI_Top::instance;
            },
            10))
            << "the HUD and the top bar are up";
        gm = MM_GameManager::instance;
        ASSERT_NE(gm, nullptr);
        Seconds(0.5);
    }

    // Finds live icons among the manager's children. One that is being destroyed can still be
    // listed there, so it is left out, or the counts would run high for a moment.
    std::vector<AddItem_Anim*> Icons() {
        std::vector<AddItem_Anim*> out;
        for (platform::SceneObject* c : gm->Object().Children())
            if (auto* a = c->Get<AddItem_Anim>(); a && !c->IsDestroying()) out.push_back(a);
        return out;
    }

    MM_GameManager* gm = nullptr;
};

TEST_F(UIAnimationGold, AdGoldGrantFliesTenIconsToTheTopBarAndAddsAllOfItAfterPointEightSeconds) {
    // Later checks use the difference from this balance, so they hold whatever gold the world
    // starts with.
    const int before = UserData::GetGold(GoldType::ADsGold);
    int called = 0;
    const glm::vec3 from(540, 900, 0);
    gm->OnAddGoldAnim(static_cast<int>(GoldType::ADsGold), 25, from, [&] { ++called; });
    EXPECT_EQ(Icons().size(), 10u) << "one icon per unit, at most ten";
    // 0.75 s and then 0.1 s more bracket the payout at 0.8 s.
    Seconds(0.75);
    EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), before) << "not before the icons land";
    EXPECT_EQ(called, 0);
    Seconds(0.1);
    EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), before + 25) << "the whole amount, not the icon count";
    EXPECT_EQ(called, 1);
    // The label is read a frame after the balance changed, to give the top bar time to show it.
    Frames(1);
    EXPECT_EQ(UI_Top::instance->m_ADsGoldNum_Text->text, std::to_string(before + 25))
        << "the counter shows it";

    // By then the icons sit on the counter; a moment later they are gone.
    const glm::vec3 counter = UI_Top::instance->m_ADsGold_Obj->Position();
    for (AddItem_Anim* icon : Icons()) EXPECT_LT(glm::distance(icon->Object().Position(), counter), 40.0f);
    // About 1.05 s after the grant, past the 0.9 s that one flight takes.
    Seconds(0.2);
    EXPECT_TRUE(Icons().empty());
    EXPECT_EQ(called, 1);
}

TEST_F(UIAnimationGold, CarriedGoldGrantGoesToTheCommanderWithOneIconPerPiece) {
    struct Case {
        int type, num;
        size_t icons;
    };
    // Below the cap, above it, and zero: 3 pieces give 3 icons, 12 give 10 but still pay 12, and 0
    // gives no icon and leaves the balance as it was.
    for (const Case c : {Case{1, 3, 3}, Case{2, 12, 10}, Case{1, 0, 0}}) {
        // Type and number in one figure, for example 212 for type 2 with 12 pieces.
        SCOPED_TRACE(c.type * 100 + c.num);
        const int before = UserData::GetGold(c.type);
        gm->OnAddGoldAnim(c.type, c.num, glm::vec3(300, 600, 0), nullptr);
        EXPECT_EQ(Icons().size(), c.icons);
        Seconds(0.85);
        EXPECT_EQ(UserData::GetGold(c.type), before + c.num);
        // Lets the flights finish, so the next case counts its own icons from none.
        Seconds(0.5);
        EXPECT_TRUE(Icons().empty());
    }
}

TEST_F(UIAnimationGold, AnIconsFlightEndsOnceAfterItsObjectIsGone) {
    ASSERT_GE(gm->m_AddGoldAnim_Prefabs.size(), 1u);
    platform::SceneObject* icon = Scene().Instantiate(*gm->m_AddGoldAnim_Prefabs[0], &gm->Object());
    auto* anim = icon->Get<AddItem_Anim>();
    ASSERT_NE(anim, nullptr);
    int calls = 0;
    bool goneFirst = false;
    // The raw pointer cannot tell when the icon is gone; this reference turns false then, and is
    // what the callback and the last check look at.
    platform::Ref<platform::SceneObject> ref(icon);
    anim->OnAnimInit(glm::vec3(200, 200, 0), glm::vec3(800, 1700, 0), &gm->Object(), [&] {
        ++calls;
        // True when destruction has begun but the object still exists, so the callback runs
        // between those two moments.
        goneFirst = ref && ref->IsDestroying();
    });
    EXPECT_EQ(icon->LocalScale(), glm::vec3(0.0f)) << "grows from nothing";
    Seconds(0.85);
    EXPECT_EQ(calls, 0) << "0.9 s of flight";
    // 0.85 s and 0.95 s lie on either side of the 0.9 s flight.
    Seconds(0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(goneFirst) << "the callback runs after the icon is destroyed";
    Frames(2);
    EXPECT_FALSE(ref) << "and it really goes";

    // Ended early by hand and then by its own tween: still one call.
    platform::SceneObject* second = Scene().Instantiate(*gm->m_AddGoldAnim_Prefabs[0], &gm->Object());
    int secondCalls = 0;
    second->Get<AddItem_Anim>()->OnAnimInit(glm::vec3(0.0f), glm::vec3(100, 100, 0), &gm->Object(),
                                            [&] { ++secondCalls; });
    // Two calls by hand, then a second of frames in which the flight would have ended by itself:
    // three chances to call back, of which one may count.
    second->Get<AddItem_Anim>()->OnObjDestroy();
    second->Get<AddItem_Anim>()->OnObjDestroy();
    Seconds(1);
    EXPECT_EQ(secondCalls, 1);
}

}  // namespace
