#include "game/MM_Settler.h"

#include "platform/animation/AnimationController.h"
#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"

void MM_Settler::DescribeFields(platform::FieldList& f) { f.Add("animator", &MM_Settler::animator); }

// The first showing starts the walk in the same frame the settler is created: its start
// step must not put it back to idle then.
void MM_Settler::Start() {
    if (!animSet) SetAnimState(0);
}

void MM_Settler::Init() { SetAnimState(0); }

void MM_Settler::SetAnimState(int state) {
    animState = state;
    animSet = true;
    if (!animator) animator = Object().GetInChildren<platform::AnimationController>(true);
    if (platform::AnimationController* a = animator.Get()) a->SetInteger(ANIMSTATE, state);
}
