/*
 * Tracks the commander on a trigger pad and tells the HUD whether to offer the attack button.
 * Entering records his object, staying refreshes the button from his state, and leaving clears
 * both the object and isStart.
 */
#include "game/MM_StartAttack.h"

#include "data/StaticData.h"
#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "ui/UI_Main.h"
#include "units/MM_Player.h"

void MM_StartAttack::DescribeFields(platform::FieldList& f) {
    f.Add("m_StartAnim_Obj", &MM_StartAttack::m_StartAnim_Obj);
    f.Add("playerObj", &MM_StartAttack::playerObj);
    f.Add("isStart", &MM_StartAttack::isStart);
}

void MM_StartAttack::Awake() { instance = this; }

void MM_StartAttack::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void MM_StartAttack::OnInit() {
    if (platform::SceneObject* anim = m_StartAnim_Obj.Get()) anim->SetActive(false);
}

bool MM_StartAttack::IsPlayer(const platform::Collider& other) const {
    return other.Object().Layer() == Ctx().Layers().LayerOf(StaticData::PLAYER);
}

void MM_StartAttack::OnTriggerEnter(platform::Collider& other) {
    if (IsPlayer(other)) playerObj = &other.Object();
}

void MM_StartAttack::OnTriggerStay(platform::Collider& other) {
    // While isStart is set the button is left alone, until OnTriggerExit clears the flag.
    if (!IsPlayer(other) || isStart) return;
    UI_Main* hud = UI_Main::instance;
    if (!hud) return;
    // The commander's detector may be the collider here: his behaviour sits above it.
    MM_Player* player = other.Object().GetInParent<MM_Player>();
    // Sent on every stay callback that gets this far, so walking on the pad withdraws the offer. A
    // collider without an MM_Player above it also gives false.
    hud->OnShow_StartAttackBtn(player && player->state == SoldierState::Idle);
}

void MM_StartAttack::OnTriggerExit(platform::Collider& other) {
    if (!IsPlayer(other)) return;
    playerObj.Reset();
    isStart = false;
}
