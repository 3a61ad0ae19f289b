#pragma once
#include "platform/core/Ref.h"
#include "ui/UIParent.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// The rate prompt. A high rating (four stars or more) sends the player to the store page; a
// low one thanks them on page 2 and never does. Either marks the player as rated for good.
class UI_Rate : public UIParent {
public:
    static inline UI_Rate* instance = nullptr;

    platform::Ref<platform::SceneObject> m_Panel_Obj_1;      // stars, confirm, close 1
    platform::Ref<platform::SceneObject> m_Start_List_Tra;   // stars; each star's child 1 is its lit look
    platform::Ref<platform::SceneObject> m_Confirm_Btn_Obj;  // hidden until a star is chosen
    platform::Ref<platform::SceneObject> m_Close_Btn_Obj_1;
    platform::Ref<platform::SceneObject> m_Panel_Obj_2;  // after a low rating
    platform::Ref<platform::SceneObject> m_Close_Btn_Obj_2;
    int starNum = 0;  // chosen star, 0 = one star
    bool isClick = false;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;  // instance, buttons
    void OnDestroy() override;

    void OpenPanel() override;  // Init, then the companion

    void Init();
    void OnShow_Panel_1_True();
    void OnShow_Panel_1_False();
    void OnShow_Panel_2_True();
    void OnShow_Panel_2_False();

    void OnClickStarItem(int id);
    void OnClick_Close_Btn_1();
    void OnClick_Close_Btn_2();
    void OnClick_Confirm_Btn();
    void OnClick_Retrun_Btn();
    void OnClick_Evaluate_Btn();  // go to the store

private:
    void Close();
};
