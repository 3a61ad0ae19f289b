#include "economy/MM_ChangeGold.h"

#include <algorithm>
#include <vector>

#include "data/StaticData.h"
#include "data/GoldLedger.h"
#include "data/UserData.h"
#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "units/MM_CollisionEvent.h"
#include "units/MM_Player.h"

using platform::SceneObject;

void MM_ChangeGold::DescribeFields(platform::FieldList& f) {
    f.Add("itemName", &MM_ChangeGold::itemName);
    f.Add("isStartShow", &MM_ChangeGold::isStartShow);
    f.Add("m_ChangeCollider_Obj", &MM_ChangeGold::m_ChangeCollider_Obj);
    f.Add("goldVar", &MM_ChangeGold::goldVar);
    f.Add("changeInterval", &MM_ChangeGold::changeInterval);
    f.Add("unlockLevel", &MM_ChangeGold::unlockLevel);
    f.Add("unlockPlayerLevel", &MM_ChangeGold::unlockPlayerLevel);
    f.Add("curTime", &MM_ChangeGold::curTime);
    f.Add("isUnlock", &MM_ChangeGold::isUnlock);
    f.Add("isChange", &MM_ChangeGold::isChange);
    f.Add("playerObj", &MM_ChangeGold::playerObj);
}

void MM_ChangeGold::OnInit() { Init(); }

void MM_ChangeGold::Init() {
    isUnlock = false;
    isChange = false;
    SceneObject* area = m_ChangeCollider_Obj.Get();
    if (area) area->SetActive(false);
    if (!UserData::IsStartGame() && !isStartShow) return;
    if (UserData::GetRecentLevel() < unlockLevel || UserData::GetPlayerLevel() < unlockPlayerLevel) return;
    isUnlock = true;
    if (!area) return;
    area->SetActive(true);
    if (MM_CollisionEvent* relay = area->Get<MM_CollisionEvent>()) {
        relay->Init([this](SceneObject* obj) { OnChangeGold_Enter(obj); },
                    [this](SceneObject* obj) { OnChangeGold_Stay(obj); },
                    [this](SceneObject* obj) { OnChangeGold_Exit(obj); }, this);
    }
}

bool MM_ChangeGold::IsPlayer(const SceneObject* obj) const {
    return obj && obj->Layer() == Ctx().Layers().LayerOf(StaticData::PLAYER);
}

void MM_ChangeGold::OnChangeGold_Enter(SceneObject* obj) { OnChangeGold_Stay(obj); }

void MM_ChangeGold::OnChangeGold_Stay(SceneObject* obj) {
    if (!IsPlayer(obj)) return;
    MM_Player* player = obj->GetInParent<MM_Player>();
    if (!player) return;
    playerObj = &player->Object();
    isChange = player->state == SoldierState::Idle;
}

void MM_ChangeGold::OnChangeGold_Exit(SceneObject* obj) {
    if (IsPlayer(obj)) isChange = false;
}

void MM_ChangeGold::Update() { OnUpdate_ChangeGold(); }

void MM_ChangeGold::OnUpdate_ChangeGold() {
    if (!isUnlock || !isChange || !playerObj || UserData::GetGold(2) <= 0) return;
    curTime += Scene().GetClock().DeltaTime();
    if (curTime >= changeInterval) OnChangeGold();
}

void MM_ChangeGold::OnChangeGold() {
    curTime = 0;
    MM_Player* player = playerObj ? playerObj->Get<MM_Player>() : nullptr;
    if (!player) return;
    SceneObject* area = m_ChangeCollider_Obj.Get();
    const glm::vec3 target = area ? area->Position() : Object().Position();
    auto landing = platform::OwnedBy(this, [this] {
        if (sending) landedAtOnce = true;
        else OnDrawGold();
    });
    sending = true;
    landedAtOnce = false;
    GoldLedger::Move move;  // the Gold_2 out and its change in, in one save
    const bool paid = player->OnSubGold(2, 1, target, std::move(landing));
    sending = false;
    if (!paid) return;
    GoldLedger::Earn(1, goldVar);
    // The change is saved in the same step as the Gold_2 leaves, so a quit while the piece
    // flies loses nothing. The stack grows at the landing's re-layout, and the landing then
    // flies the new pieces in from here.
    UserData::AddGold(1, goldVar);
    if (landedAtOnce) {
        player->OnShowCurGold();
        OnDrawGold();
    }
}

void MM_ChangeGold::OnDrawGold() {
    // The change is already carried: its newest Gold_1 pieces start from here and fly in.
    MM_Player* player = MM_Player::instance;
    if (!player) return;
    const glm::vec3 from = Object().Position();
    auto& list = player->goldList_1;
    const int count = std::min<int>(goldVar, static_cast<int>(list.size()));
    std::vector<SceneObject*> pieces;
    for (int i = 0; i < count; ++i) {
        SceneObject* piece = list[list.size() - 1 - static_cast<size_t>(i)].Get();
        if (piece && !piece->IsDestroying()) pieces.push_back(piece);
    }
    for (SceneObject* piece : pieces) {
        piece->SetActive(true);
        piece->SetPosition(from);
        player->OnAddGold(1, 1, piece);  // already carried: only the flight
    }
}
