#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
class UiImage;
class UiSlider;
class UiText;
}  // namespace platform

// A small pile of gold in the base that is bought, not paid for: standing still on it for
// `lookTime` seconds takes `goldPrice` ad gold, or asks for a rewarded video when the player
// has too little. The bought pile then flies piece by piece into the backpack while he stands
// on it; an emptied pile hides and comes back `noShowTime` seconds later.
class MM_ADsDrawGold : public platform::Behaviour, public IGameEvent {
public:
    static constexpr const char* kPlacement = "DrawGold";

    std::string itemName = "ADsDrawGold";
    bool isStartShow = false;
    platform::Ref<platform::SceneObject> m_Collider_Obj;
    platform::Ref<platform::SceneObject> m_ADsDraw_Obj;
    platform::Ref<platform::UiSlider> m_ADs_Slider;
    platform::Ref<platform::SceneObject> m_Gold_Obj;
    platform::Ref<platform::UiImage> m_Gold_Img;
    platform::Ref<platform::UiText> m_Num_Text;
    int goldPrice = 1;
    float lookTime = 2.0f;
    platform::Ref<platform::SceneObject> m_Gold_Tra;
    int goldNum = 10;
    int goldType = 1;
    std::vector<platform::Ref<platform::SceneObject>> goldList;
    std::vector<int> colAndRow{2, 1};  // columns, rows per layer
    glm::vec3 createDis{1.0f, 0.02f, 0.5f};
    float subInterval = 0.1f;
    float curTime = 0.0f;
    float noShowTime = 60.0f;
    float unlockLevel = 1;
    float unlockPlayerLevel = 1;

    static void DescribeFields(platform::FieldList& f);

    void Update() override;

    void Init();
    void OnUpdate_State();
    void OnCollider_Enter(platform::SceneObject* obj);
    void OnCollider_Stay(platform::SceneObject* obj);
    void OnCollider_Exit(platform::SceneObject* obj);
    // The pile is bought: by ad gold, or as the reward of the video.
    void OnCanDraw();
    void OnDrawGold();
    void OnNoShow();
    void OnInit_Show();
    void OnInit_Gold();

    // ---- IGameEvent
    void OnInit() override;
    void OnGame_Win() override;

    int GetState() const { return state; }
    bool IsUnlock() const { return isUnlock; }
    bool IsCanDraw() const { return isCanDraw; }
    bool IsDraw() const { return isDraw; }
    bool IsLook() const { return isLook; }

private:
    bool IsPlayer(const platform::SceneObject* obj) const;
    void ShowMarkers();
    void SetSliderShown(bool shown);
    void DestroyPieces();
    static void SetShown(platform::SceneObject* obj, bool shown);

    bool isUnlock = false;
    bool isCanDraw = false;
    bool isDraw = false;
    bool isLook = false;
    bool isStart = false;
    int state = 0;  // 0 hidden, 1 offered, 2 bought
    platform::Ref<platform::SceneObject> playerObj;
};
