/*
 * Holds the anchor objects that spawned things are parented under and empties them on request.
 * Awake publishes the instance, through which MM_SceneTra finds the parent for respawned soldiers.
 * Clearing removes only an anchor's children, so the anchors can be filled again afterwards.
 */
#include "game/MM_GameTra.h"

#include "platform/core/FieldList.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"

void MM_GameTra::DescribeFields(platform::FieldList& f) {
    f.Add("m_PlayerStartPos_Tra", &MM_GameTra::m_PlayerStartPos_Tra);
    f.Add("m_Level_Tra", &MM_GameTra::m_Level_Tra);
    f.Add("m_PlayerSoldier_Tra", &MM_GameTra::m_PlayerSoldier_Tra);
    f.Add("m_GoAttack_Tra", &MM_GameTra::m_GoAttack_Tra);
    f.Add("m_Enemy_Tra", &MM_GameTra::m_Enemy_Tra);
    f.Add("m_Bullet_Tra", &MM_GameTra::m_Bullet_Tra);
    f.Add("m_DeathSoldier_Tra", &MM_GameTra::m_DeathSoldier_Tra);
    f.Add("m_Gold_Tra", &MM_GameTra::m_Gold_Tra);
    f.Add("m_Effect_Tra", &MM_GameTra::m_Effect_Tra);
}

void MM_GameTra::Awake() {
    instance = this;
    // Only an object without a parent is registered to survive scene loads.
    if (!Object().Parent()) Scene().KeepAcrossLoads(&Object());
}

void MM_GameTra::OnDestroy() {
    // If another instance has since replaced this one in Awake, its registration must stay.
    if (instance == this) instance = nullptr;
}

void MM_GameTra::Clear(const platform::Ref<platform::SceneObject>& anchor) {
    // An anchor that yields null is skipped, so Init still clears the others.
    if (platform::SceneObject* a = anchor.Get()) Scene().DestroyChildren(a);
}

// Dying soldiers are cleared too: left alone they would pile up for the whole level.
void MM_GameTra::Init() {
    Clear(m_PlayerSoldier_Tra);
    Clear(m_GoAttack_Tra);
    Clear(m_Enemy_Tra);
    Clear(m_Bullet_Tra);
    Clear(m_DeathSoldier_Tra);
    Clear(m_Gold_Tra);
    Clear(m_Effect_Tra);
}

void MM_GameTra::OnInit_Gold_Tra() { Clear(m_Gold_Tra); }
