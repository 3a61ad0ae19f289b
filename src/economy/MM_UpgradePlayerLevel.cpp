#include "economy/MM_UpgradePlayerLevel.h"

#include <algorithm>

#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "data/GoldLedger.h"
#include "data/UserData.h"
#include "game/MM_GameManager.h"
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

void MM_UpgradePlayerLevel::DescribeFields(platform::FieldList& f) {
    f.Add("m_Progress_Obj", &MM_UpgradePlayerLevel::m_Progress_Obj);
    f.Add("m_Progress_Img", &MM_UpgradePlayerLevel::m_Progress_Img);
    f.Add("m_Progress_Text", &MM_UpgradePlayerLevel::m_Progress_Text);
    f.Add("m_Gold_Img", &MM_UpgradePlayerLevel::m_Gold_Img);
    f.Add("m_PlayerLevel_Img", &MM_UpgradePlayerLevel::m_PlayerLevel_Img);
    f.Add("m_PlayerLevel_Text", &MM_UpgradePlayerLevel::m_PlayerLevel_Text);
    f.Add("m_MaxLevel_Obj", &MM_UpgradePlayerLevel::m_MaxLevel_Obj);
    f.Add("itemName", &MM_UpgradePlayerLevel::itemName);
    f.Add("addGold", &MM_UpgradePlayerLevel::addGold);
    f.Add("isUnlock", &MM_UpgradePlayerLevel::isUnlock);
    f.Add("addInterval", &MM_UpgradePlayerLevel::addInterval);
    f.Add("curTime", &MM_UpgradePlayerLevel::curTime);
    f.Add("isAdd", &MM_UpgradePlayerLevel::isAdd);
    f.Add("playerObj", &MM_UpgradePlayerLevel::playerObj);
    f.Add("curPro", &MM_UpgradePlayerLevel::curPro);
}

void MM_UpgradePlayerLevel::Awake() { instance = this; }

void MM_UpgradePlayerLevel::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void MM_UpgradePlayerLevel::Init() {
    if (SceneObject* marker = m_MaxLevel_Obj.Get()) marker->SetActive(false);
    playerObj.Reset();
    isAdd = false;
    isUnlock = false;
    levelUpOwed = false;

    const int level = UserData::GetPlayerLevel();
    const PlayerLevelData* record = UI_Config::GetPlayerLevelData(level);
    levelData = record ? *record : PlayerLevelData{};
    if (!record) levelData.level = level;
    OnShowCurPlayerLevel();
    curPro = UserData::GetUnlockProgress(itemName);

    const int records = static_cast<int>(UI_Config::playerLevelConfig.levelDatas.size());
    if (record && levelData.level < records && UserData::GetRecentLevel() >= levelData.unlockLevel) {
        if (SceneObject* progress = m_Progress_Obj.Get()) progress->SetActive(true);
        OnShowCurProgress();
        isUnlock = true;
        // Fully paid but not raised: the game stopped while the last piece was in the air.
        levelUpOwed = curPro >= levelData.unlockGold;
    } else {
        if (SceneObject* marker = m_MaxLevel_Obj.Get()) marker->SetActive(true);
        if (SceneObject* progress = m_Progress_Obj.Get()) progress->SetActive(false);
    }
}

void MM_UpgradePlayerLevel::OnShowCurProgress() {
    const int price = levelData.unlockGold;
    const int saved = UserData::GetUnlockProgress(itemName);
    if (platform::UiImage* img = m_Progress_Img.Get())
        img->SetFillAmount(
            price > 0 ? std::clamp(static_cast<float>(saved) / static_cast<float>(price), 0.0f, 1.0f) : 1.0f);
    if (platform::UiText* text = m_Progress_Text.Get())
        text->text = std::to_string(saved) + " / " + std::to_string(price);
    // Later levels are priced in the other kind: the icon follows, or the bar would ask for
    // coins while taking gems.
    if (MM_GameManager* gm = MM_GameManager::instance)
        gm->OnShowGold(levelData.unlockGoldType, 0, m_Gold_Img.Get(), nullptr);
}

void MM_UpgradePlayerLevel::OnShowCurPlayerLevel() {
    if (platform::UiText* text = m_PlayerLevel_Text.Get())
        text->text = std::to_string(UserData::GetPlayerLevel());
}

bool MM_UpgradePlayerLevel::IsPlayer(const platform::Collider& other) const {
    return other.Object().Layer() == Ctx().Layers().LayerOf(StaticData::PLAYER);
}

void MM_UpgradePlayerLevel::OnTriggerEnter(platform::Collider& other) {
    if (!IsPlayer(other)) return;
    if (MM_Player* player = other.Object().GetInParent<MM_Player>()) playerObj = &player->Object();
}

// Paying starts only once he stands still; once started it goes on while he moves inside.
void MM_UpgradePlayerLevel::OnTriggerStay(platform::Collider& other) {
    if (!isUnlock || isAdd || !IsPlayer(other)) return;
    MM_Player* player = other.Object().GetInParent<MM_Player>();
    if (!player) return;
    playerObj = &player->Object();
    isAdd = player->state == SoldierState::Idle && curPro < levelData.unlockGold;
}

void MM_UpgradePlayerLevel::OnTriggerExit(platform::Collider& other) {
    if (!IsPlayer(other)) return;
    playerObj.Reset();
    isAdd = false;
}

void MM_UpgradePlayerLevel::Update() { OnUpdate_AddProgress(); }

void MM_UpgradePlayerLevel::OnUpdate_AddProgress() {
    if (levelUpOwed) {
        // Settled once the commander exists, so the rebuild finds him where he is.
        MM_GameManager* gm = MM_GameManager::instance;
        if (gm && gm->m_Player_Obj) {
            levelUpOwed = false;
            OnAddProgress();
        }
        return;
    }
    if (!isUnlock || !isAdd || !playerObj) return;
    MM_Player* player = playerObj->Get<MM_Player>();
    if (!player || player->isStart) return;
    const int type = levelData.unlockGoldType;
    const int price = levelData.unlockGold;
    if (UserData::GetGold(type) < 1 || curPro >= price) return;
    curTime += Scene().GetClock().DeltaTime();
    if (curTime < addInterval) return;
    curTime = 0;

    // Counted before the call so a piece that lands at once is saved with it; taken back if
    // the commander refuses, so the price is only ever paid with gold that left him.
    const int before = curPro;
    curPro = std::min(curPro + addGold, price);
    GoldLedger::Move move;  // the gold leaves him and the progress is credited in one save
    const bool paid = player->OnSubGold(type, addGold, Object().Position(),
                                        platform::OwnedBy(this, [this] { OnAddProgress(); }));
    if (!paid) {
        curPro = before;
        return;
    }
    // The gold has left him: the progress is saved now, so a quit while the piece flies
    // loses nothing.
    UserData::SetUnlockProgress(itemName, curPro);
    // A piece that landed at once may already have raised the level and re-initialised here.
    if (curPro >= levelData.unlockGold) isAdd = false;
}

void MM_UpgradePlayerLevel::OnAddProgress() {
    curTime = 0;
    UserData::SetUnlockProgress(itemName, curPro);
    if (curPro < levelData.unlockGold) {
        OnShowCurProgress();
        return;
    }
    isAdd = false;
    curPro = 0;
    {
        // Paid progress and the level it buys change together: a kill between them lost the level.
        GoldLedger::Move move;
        UserData::SetUnlockProgress(itemName, 0);
        UserData::SetPlayerLevel(UserData::GetPlayerLevel() + 1);
    }
    OnShowCurPlayerLevel();
    if (MM_GameManager* gm = MM_GameManager::instance) {
        SceneObject* commander = gm->m_Player_Obj.Get();
        const glm::vec3 at = commander ? commander->Position() : Object().Position();
        gm->OnRefreshPlayer(at);
        gm->OnGame_IsUnlock();
    }
}
