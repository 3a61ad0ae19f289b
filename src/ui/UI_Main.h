#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Ref.h"
#include "ui/UIParent.h"

namespace platform {
class FieldList;
class SceneObject;
class UiSlider;
class UiText;
}  // namespace platform

// The main HUD: the joystick that steers the commander, the two gold counters, the level
// progress bar with one marker per enemy base, and the action buttons. Opening it builds
// the play state of the level through the game manager.
//
// Joystick positions are reference pixels of the screen canvas (1080 x 1920, +y up), so a
// drag up the screen is +y and the knob stays the same size on every window.
class UI_Main : public UIParent {
public:
    static inline UI_Main* instance = nullptr;

    // ---- joystick
    platform::Ref<platform::SceneObject> m_MoveUI_Obj;       // base, hidden while no finger is down
    platform::Ref<platform::SceneObject> m_CurMouseDis_Tra;  // knob, child of the base
    platform::Ref<platform::SceneObject> m_CurMouseDir_Tra;  // direction arrow
    glm::vec3 mouseUIStartPos{0.0f};                         // the base's local rest position
    float mouseRadius = 150;
    glm::vec3 mouseStartPos{0.0f};
    glm::vec3 mouseEndPos{0.0f};
    glm::vec3 mouseDir{0.0f};
    float mouseDis = 0;
    platform::Ref<platform::SceneObject> clickObject;  // UI element under the finger at touch-down
    int moveType = 0;  // 0 commander, 1 support gunship (flight), 2 mounted commander

    // ---- level progress
    platform::Ref<platform::SceneObject> m_LevelProgress_Obj;
    platform::Ref<platform::UiSlider> m_Level_Slider;
    platform::Ref<platform::SceneObject> m_LevelTarget_Tra;  // its children are the base markers
    std::vector<platform::Sprite> targetSprites;             // [0] not taken, [1] taken
    float targetLength = 0;
    glm::vec3 targetStartPos{0.0f};
    float targetInterval = 0;
    int curEnemyID = 0;
    float curValue = 0;
    platform::Ref<platform::UiText> m_Level_Text;  // "Level 3": the campaign level being played

    // ---- buttons and counters
    platform::Ref<platform::SceneObject> m_Setting_Btn_Obj;
    platform::Ref<platform::SceneObject> m_StartAttack_Obj;
    platform::Ref<platform::SceneObject> m_Nbomb_Btn_Obj;
    platform::Ref<platform::SceneObject> m_SupportWeapon_Btn_Obj;
    platform::Ref<platform::SceneObject> m_PickUpGold_Btn_Obj;
    platform::Ref<platform::SceneObject> m_Gold_Obj_1;
    platform::Ref<platform::UiText> m_GoldNum_Text_1;
    platform::Ref<platform::SceneObject> m_Gold_Obj_2;
    platform::Ref<platform::UiText> m_GoldNum_Text_2;

    bool isStart = false;  // true while Init runs

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void Update() override;        // the joystick
    void FixedUpdate() override;   // which action buttons show
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    void OpenPanel() override;  // Init, then the companion

    // Builds the level's play state: game manager, commander, camera, bar, counters, rate rule.
    void Init();
    void OnShow_Gold();
    // Shows the defeated share `_num` of `_sum` soldiers of the base being fought.
    void OnShowLevelSlider(int _sum, int _num);
    void OnShow_StartAttackBtn(bool _isShow);
    void SetMoveType(int _type);
    void OnInit_LevelProgress();
    void OnIsOpenRate();

    void OnClick_Setting_Btn();
    void OnClick_StartAttack_Btn();

    // ---- the strikes and the pick-up, as the offer buttons deliver them
    void OnBuy_Nbomb();           // counts as cooled down, then fires
    void OnBuy_SupportWeapon();   // counts as cooled down, then takes off
    void OnPickUpGold();
    // Plain handlers a control may be bound to instead: free when ready, else a rewarded video.
    void OnClick_Nbomb_Btn();
    void OnClick_SupportWeapon_Btn();
    void OnClick_PickUpGold_Btn();
    // Dropped pieces on the ground from which the pick-up offer shows.
    static constexpr int kPickUpGoldMin = 6;

    // ---- joystick steps, one per pointer event (Update feeds them from the input service)
    void OnPointerDown(glm::vec2 screenPos, platform::SceneObject* uiUnderFinger);
    void OnPointerHeld(glm::vec2 screenPos);
    void OnPointerUp();
    bool IsSteering() const { return isSteering; }

private:
    bool CanSteer() const;
    void ResetJoystick();
    void TurnArrow();
    void OnShow_StrikeBtns();
    void OnShow_PickUpGoldBtn();

    bool isSteering = false;  // this press began off the UI while play was on
};
