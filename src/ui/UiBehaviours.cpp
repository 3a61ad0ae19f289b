#include "ui/UiBehaviours.h"

#include "platform/core/BehaviourTypes.h"
#include "ui/ObjectTimeDie.h"
#include "ui/UIManager.h"
#include "ui/UI_CutTo.h"
#include "ui/UI_Loading.h"
#include "ui/UI_Main.h"
#include "ui/UI_Pause.h"
#include "ui/UI_Result.h"
#include "ui/UI_Setting.h"
#include "ui/UI_Top.h"

void RegisterUiBehaviours() {
    platform::BehaviourTypes::Register<ObjectTimeDie>("ObjectTimeDie");
    platform::BehaviourTypes::Register<UIManager>("UIManager");
    platform::BehaviourTypes::Register<UI_Main>("UI_Main");
    platform::BehaviourTypes::Register<UI_Loading>("UI_Loading");
    platform::BehaviourTypes::Register<UI_CutTo>("UI_CutTo");
    platform::BehaviourTypes::Register<UI_Result>("UI_Result");
    platform::BehaviourTypes::Register<UI_Setting>("UI_Setting");
    platform::BehaviourTypes::Register<UI_Pause>("UI_Pause");
    platform::BehaviourTypes::Register<UI_Top>("UI_Top");
}
