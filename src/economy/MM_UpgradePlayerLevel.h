#pragma once
#include <string>

#include "data/PlayerLevelData.h"
#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class Collider;
class FieldList;
class SceneObject;
class UiImage;
class UiText;
}  // namespace platform

// The commander-level station: takes gold piece by piece, like a pay zone, until the price of
// the commander's current level is paid; the commander then rises one level, is rebuilt where
// he stands from the new level's record, and the whole base re-evaluates what it offers.
class MM_UpgradePlayerLevel : public platform::Behaviour, public IGameEvent {
public:
    static inline MM_UpgradePlayerLevel* instance = nullptr;

    platform::Ref<platform::SceneObject> m_Progress_Obj;
    platform::Ref<platform::UiImage> m_Progress_Img;
    platform::Ref<platform::UiText> m_Progress_Text;
    platform::Ref<platform::UiImage> m_Gold_Img;
    platform::Ref<platform::UiImage> m_PlayerLevel_Img;
    platform::Ref<platform::UiText> m_PlayerLevel_Text;
    platform::Ref<platform::SceneObject> m_MaxLevel_Obj;
    std::string itemName = "UpgradePlayerLevel";
    int addGold = 1;
    PlayerLevelData levelData;
    float addInterval = 0.1f;
    // Units sent so far, pieces still in flight included.
    int curPro = 0;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerStay(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;

    void Init();
    void OnUpdate_AddProgress();
    // Landing of one paid piece.
    void OnAddProgress();
    void OnShowCurProgress();
    void OnShowCurPlayerLevel();

    bool IsUnlock() const { return isUnlock; }
    bool IsAdd() const { return isAdd; }
    bool HasPlayer() const { return static_cast<bool>(playerObj); }

    // ---- IGameEvent
    void OnInit() override { Init(); }

private:
    bool IsPlayer(const platform::Collider& other) const;

    bool isUnlock = false;
    float curTime = 0.0f;
    bool isAdd = false;
    platform::Ref<platform::SceneObject> playerObj;
    bool levelUpOwed = false;
};
