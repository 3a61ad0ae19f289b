/*
 * Checks how a unit's health reacts to hits and healing, which colliders its switches touch, how
 * the health bar divides its values, and how a trigger zone relays contacts to callbacks. Health
 * cases call the unit directly and need no steps, while relay cases depend on physics steps to
 * produce enter, stay and exit. Those share a zone, a relay and a mover that SetUpZone must create
 * before PassThrough moves the mover in and out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SoldierWorld.h"
#include "platform/physics/MeshCollider.h"
#include "platform/ui/UiSlider.h"
#include "units/MM_CollisionEvent.h"
#include "units/MM_Soldier.h"
#include "units/MM_SoldierHP.h"

namespace {

// A unit that records its deaths the way every real unit guards them.
class DeathProbe : public MM_Soldier {
public:
    int deaths = 0;
    // Stays at -1 until a death is recorded, a value no case expects.
    float curBloodAtDeath = -1;
    void OnDeath() override {
        // The state set below makes a repeated call return here, so deaths counts only the first
        // one and curBloodAtDeath keeps its value.
        if (state == SoldierState::Death) return;
        ++deaths;
        curBloodAtDeath = curBlood;
        state = SoldierState::Death;
    }
};

struct HealthCase {
    const char* name;
    std::vector<float> hits;
    float heal;  // applied after the hits (0: none)
    bool invincible;
    // Expected results; with a maximum of 100 the two add up to 100 in every row.
    float harm, curBlood;
    int deaths;
};

class SoldierHealthTest : public SoldierWorld {};

TEST_F(SoldierHealthTest, DamageHealingAndDeathFollowTheHealthRules) {
    // Death needs a hit that goes past the maximum: 60 + 40 uses up exactly 100 and leaves the
    // unit alive at 0, and one more point kills it. Healing stops at full health: 30 of harm
    // healed by 50 ends at 0, not at -20.
    const HealthCase cases[] = {
        {"exact hit leaves 0 alive", {60, 40}, 0, false, 100, 0, 0},
        {"any hit after exactly 0 kills", {60, 40, 1}, 0, false, 100, 0, 1},
        {"overkill clamps at full damage", {150}, 0, false, 100, 0, 1},
        {"hits on the dead do not kill again", {150, 10, 10}, 0, false, 100, 0, 1},
        {"invincible keeps its health", {500, 500}, 0, true, 0, 100, 0},
        {"overhealing restores exactly full", {30}, 50, false, 0, 100, 0},
        {"partial heal", {30}, 10, false, 20, 80, 0},
    };
    for (const HealthCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeathProbe* unit = Scene().CreateObject("Unit")->Add<DeathProbe>();
        unit->isInvincible = c.invincible;
        unit->OnInit_Blood(100);
        for (float h : c.hits) unit->OnAddHarm(h);
        if (c.heal > 0) unit->OnAddBlood(c.heal);
        EXPECT_FLOAT_EQ(unit->Harm(), c.harm);
        EXPECT_FLOAT_EQ(unit->curBlood, c.curBlood);
        EXPECT_EQ(unit->deaths, c.deaths);
    }
}

TEST_F(SoldierHealthTest, DeathRunsBeforeTheHealthIsUpdated) {
    DeathProbe* unit = Scene().CreateObject("Unit")->Add<DeathProbe>();
    unit->OnInit_Blood(100);
    unit->OnAddHarm(60);
    unit->OnAddHarm(50);
    // The first hit leaves 40. The second brings the harm to 110, and OnDeath still sees 40; the
    // drop to 0 comes after it. An OnDeath override therefore can't rely on curBlood being 0.
    EXPECT_FLOAT_EQ(unit->curBloodAtDeath, 40);
    EXPECT_FLOAT_EQ(unit->curBlood, 0);
}

TEST_F(SoldierHealthTest, ColliderSwitchesActOnlyOnTheNamedKind) {
    struct Case {
        ColliderType type;
        int present;  // 0 box, 1 sphere, 2 capsule, 3 mesh
        bool acts;
    };
    // The last two rows name a kind that doesn't match the collider on the object: a box under
    // Capsule, and a capsule under the value 7. Both must be left as they were.
    const Case cases[] = {{ColliderType::Box, 0, true},     {ColliderType::Sphere, 1, true},
                          {ColliderType::Capsule, 2, true}, {ColliderType::Mesh, 3, true},
                          {ColliderType::Capsule, 0, false}, {static_cast<ColliderType>(7), 2, false}};
    for (const Case& c : cases) {
        // Gives each row its own number in a failure message: the last one shows as 72, type 7
        // with collider 2.
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.present);
        platform::SceneObject* o = Scene().CreateObject("Unit");
        platform::Collider* collider = nullptr;
        switch (c.present) {
            case 0: collider = o->Add<platform::BoxCollider>(); break;
            case 1: collider = o->Add<platform::SphereCollider>(); break;
            case 2: collider = o->Add<platform::CapsuleCollider>(); break;
            default: collider = o->Add<platform::MeshCollider>(); break;
        }
        MM_Soldier* unit = o->Add<MM_Soldier>();
        unit->colliderType = c.type;
        unit->OnCollider_Enabled_False();
        unit->OnCollider_Trigger_True();
        // A collider starts enabled and not a trigger, so where the switches don't act, those
        // starting values must still be there.
        EXPECT_EQ(collider->Enabled(), !c.acts);
        EXPECT_EQ(collider->isTrigger, c.acts);
        unit->OnCollider_Enabled_True();
        unit->OnCollider_Trigger_False();
        // Holds for every row: switched colliders are restored, and the others never changed.
        EXPECT_TRUE(collider->Enabled());
        EXPECT_FALSE(collider->isTrigger);
    }
}

TEST_F(SoldierHealthTest, HealthBarShowsCurrentOverMaximum) {
    platform::SceneObject* o = Scene().CreateObject("Bar");
    auto* slider = o->Add<platform::UiSlider>();
    MM_SoldierHP* bar = o->Add<MM_SoldierHP>();
    bar->m_HP_Slider = slider;
    // Whole numbers on purpose: the bar must show 0.3, where an integer division would give 0.
    bar->OnShowCurHP(3, 10);
    EXPECT_FLOAT_EQ(slider->MaxValue(), 10);
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.3f);
    // The maximum changes along with the current value, so the bar must take over the new 60: 45 /
    // 60 is 0.75.
    bar->OnShowCurHP(45.0f, 60.0f);
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.75f);
}

// ---------------------------------------------------------------- contact relay

class SoldierRelayTest : public SoldierWorld {
protected:
    // A static trigger zone with a relay at the origin, and a kinematic mover far away.
    void SetUpZone() {
        zone = Scene().CreateObject("Zone");
        zone->SetLayer(Ctx().Layers().LayerOf("Zone"));
        auto* box = zone->Add<platform::BoxCollider>();
        box->isTrigger = true;
        // Reaches 1 unit from the origin along each axis, so the mover waiting at x = 10 is well
        // outside.
        box->size = glm::vec3(2);
        relay = zone->Add<MM_CollisionEvent>();
        mover = Body("Mover", StaticData::PLAYER, glm::vec3(10, 0, 0));
    }
    // Walks the mover into the zone, keeps it there, and out again.
    void PassThrough() {
        mover->SetPosition(glm::vec3(0, 0, 0));
        // Contacts are only noticed while steps run: one for the enter, the rest for stays.
        Steps(5);
        mover->SetPosition(glm::vec3(10, 0, 0));
        Steps(2);
    }
    // Null until SetUpZone has run, so each test calls it first.
    platform::SceneObject* zone = nullptr;
    platform::SceneObject* mover = nullptr;
    MM_CollisionEvent* relay = nullptr;
};

TEST_F(SoldierRelayTest, RelaysEnterStayAndExitWithTheOtherObject) {
    SetUpZone();
    int enters = 0, stays = 0, exits = 0;
    platform::SceneObject* seen = nullptr;
    relay->Init([&](platform::SceneObject* o) { ++enters, seen = o; }, [&](platform::SceneObject*) { ++stays; },
                [&](platform::SceneObject*) { ++exits; });
    PassThrough();
    EXPECT_EQ(enters, 1);
    // Five steps inside the zone, less the one that reports the enter, leave at least four stays.
    EXPECT_GE(stays, 4);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(seen, mover);
}

TEST_F(SoldierRelayTest, OnlyAnEnterCallbackIgnoresStaysAndExits) {
    SetUpZone();
    int enters = 0;
    // Stays and exits still occur during the pass; the relay has to skip its empty callbacks.
    relay->Init([&](platform::SceneObject*) { ++enters; }, nullptr, nullptr);
    PassThrough();
    EXPECT_EQ(enters, 1);
}

// Zones bind their handlers here; a zone destroyed while the relay lives on (a base item
// reset, a level change) must not be called back.
TEST_F(SoldierRelayTest, CallbacksDieWithTheirOwner) {
    SetUpZone();
    struct Owner : platform::Behaviour {
        int enters = 0;
    };
    platform::SceneObject* ownerObj = Scene().CreateObject("Owner");
    Owner* owner = ownerObj->Add<Owner>();
    platform::Ref<Owner> watch(owner);
    int calls = 0;
    // The last argument ties the callbacks to owner's lifetime. The lambda holds a plain pointer,
    // so a call after the owner is destroyed would write through a dangling one.
    relay->Init([&calls, owner](platform::SceneObject*) { ++calls, ++owner->enters; }, nullptr, nullptr, owner);
    Scene().Destroy(ownerObj);
    Steps(1);
    // Makes sure the owner is really gone; otherwise the zero calls below would prove nothing.
    ASSERT_FALSE(watch);
    PassThrough();
    EXPECT_EQ(calls, 0);
    // The relay has also dropped the stored callback, not just skipped it.
    EXPECT_FALSE(relay->enterCallBack);

    // Rebinding to a live owner works again.
    Owner* second = Scene().CreateObject("Owner2")->Add<Owner>();
    relay->Init([&calls](platform::SceneObject*) { ++calls; }, nullptr, nullptr, second);
    PassThrough();
    EXPECT_EQ(calls, 1);
}

TEST_F(SoldierRelayTest, ACallbackMayRebindTheRelayWhileItRuns) {
    SetUpZone();
    int first = 0, second = 0;
    relay->Init(
        [&](platform::SceneObject*) {
            ++first;
            // Replaces the very callback that is running. The new one must not fire for the
            // current enter, only for the next.
            relay->Init([&](platform::SceneObject*) { ++second; }, nullptr, nullptr);
        },
        nullptr, nullptr);
    PassThrough();
    // The first pass ended outside the zone, so this one produces a fresh enter, which goes to the
    // second callback: one call each.
    PassThrough();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

}  // namespace
