#include "economy/MM_UpdateCollider.h"

#include <algorithm>
#include <string>
#include <utility>

#include "data/StaticData.h"
#include "data/GoldLedger.h"
#include "data/UserData.h"
#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "units/MM_Player.h"

using platform::SceneObject;

void MM_UpdateCollider::DescribeFields(platform::FieldList& f) {
    f.Add("m_Progress_Img", &MM_UpdateCollider::m_Progress_Img);
    f.Add("m_Progress_Text", &MM_UpdateCollider::m_Progress_Text);
    f.Add("m_Gold_Img", &MM_UpdateCollider::m_Gold_Img);
    f.Add("updateName", &MM_UpdateCollider::updateName);
    f.Add("addPro", &MM_UpdateCollider::addPro);
    f.Add("targetPro", &MM_UpdateCollider::targetPro);
    f.Add("curPro", &MM_UpdateCollider::curPro);
    f.Add("proType", &MM_UpdateCollider::proType);
    f.Add("addInterval", &MM_UpdateCollider::addInterval);
    f.Add("curTime", &MM_UpdateCollider::curTime);
    f.Add("isAdd", &MM_UpdateCollider::isAdd);
    f.Add("playerObj", &MM_UpdateCollider::playerObj);
}

void MM_UpdateCollider::Init(std::string _name, int _targetPro, int _proType, std::function<void()> _callBack) {
    // Pieces still flying were credited already; their late landings must not move the new
    // display (a piece lost with a cleared anchor would otherwise hold the zone back forever).
    flyingPro = 0;
    ++initEpoch;
    callBack = std::move(_callBack);
    updateName = std::move(_name);
    proType = _proType;
    targetPro = _targetPro;
    curPro = SavedProgress();
    OnShowCurProgress();
}

void MM_UpdateCollider::SetCallBack(std::function<void()> _action) { callBack = std::move(_action); }

// A save beyond the target (a price lowered since) counts as complete, a negative one as 0.
int MM_UpdateCollider::SavedProgress() const {
    return std::clamp(UserData::GetUnlockProgress(updateName), 0, std::max(targetPro, 0));
}

int MM_UpdateCollider::GetShownProgress() const {
    return std::clamp(SavedProgress() - flyingPro, 0, std::max(targetPro, 0));
}

void MM_UpdateCollider::OnShowCurProgress() {
    const int p = GetShownProgress();
    if (platform::UiImage* img = m_Progress_Img.Get())
        img->SetFillAmount(targetPro > 0 ? static_cast<float>(p) / static_cast<float>(targetPro) : 1.0f);
    if (platform::UiText* text = m_Progress_Text.Get()) text->text = std::to_string(targetPro - p);
    if (p >= targetPro) {
        isAdd = false;
        // The handler usually hides this zone or gives it a new name: run a copy.
        if (std::function<void()> handler = callBack) handler();
    }
}

void MM_UpdateCollider::OnAddProgress(int _credit) {
    curTime = 0;
    flyingPro = std::max(flyingPro - _credit, 0);
    OnShowCurProgress();
}

void MM_UpdateCollider::Update() { OnUpdate_AddProgress(); }

void MM_UpdateCollider::OnUpdate_AddProgress() {
    if (!isAdd || !playerObj || curPro >= targetPro) return;
    if (proType != 1 && proType != 2) return;
    if (UserData::GetGold(proType) < 1) return;
    curTime += Scene().GetClock().DeltaTime();
    if (curTime < addInterval) return;
    curTime = 0;

    MM_Player* player = playerObj->Get<MM_Player>();
    if (!player) return;
    // Never take more than the zone still needs, and credit exactly what was taken.
    const int amount = std::min(std::max(addPro, 1), targetPro - curPro);
    const int epoch = initEpoch;
    auto landing = platform::OwnedBy(this, [this, amount, epoch] {
        if (epoch != initEpoch) {
            curTime = 0;
            return;
        }
        // A commander with no piece to show pays without a flight: land after the credit.
        if (sending) {
            landedAtOnce = true;
            return;
        }
        OnAddProgress(amount);
    });
    sending = true;
    landedAtOnce = false;
    GoldLedger::Move move;  // the gold leaves him and the zone is credited in one save
    const bool paid = player->OnSubGold(proType, amount, Object().Position(), std::move(landing));
    sending = false;
    if (!paid) return;
    // The gold has just left the save: the zone is credited in the same step, so no moment
    // exists where a quit loses the piece. The display waits for the landing.
    flyingPro += amount;
    UserData::SetUnlockProgress(updateName, std::max(UserData::GetUnlockProgress(updateName), 0) + amount);
    curPro += amount;
    if (curPro >= targetPro) {
        curPro = targetPro;
        isAdd = false;
    }
    if (landedAtOnce) OnAddProgress(amount);
}

bool MM_UpdateCollider::IsPlayer(platform::Collider& other) const {
    return other.Object().Layer() == Ctx().Layers().LayerOf(StaticData::PLAYER);
}

void MM_UpdateCollider::OnTriggerEnter(platform::Collider& other) {
    if (!IsPlayer(other)) return;
    if (MM_Player* player = other.Object().GetInParent<MM_Player>()) playerObj = &player->Object();
    OnShowCurProgress();
}

void MM_UpdateCollider::OnTriggerStay(platform::Collider& other) {
    if (isAdd || !IsPlayer(other)) return;
    MM_Player* player = other.Object().GetInParent<MM_Player>();
    if (!player) return;
    playerObj = &player->Object();
    isAdd = player->state == SoldierState::Idle && curPro < targetPro;
}

void MM_UpdateCollider::OnTriggerExit(platform::Collider& other) {
    if (!IsPlayer(other)) return;
    playerObj.Reset();
    isAdd = false;
    // The save already holds every piece sent, landed or not, so nothing is sent twice.
    curPro = SavedProgress();
}
