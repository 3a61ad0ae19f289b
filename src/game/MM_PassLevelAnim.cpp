/*
 * Walks a group of settlers in a straight line between two marks and keeps the camera on them.
 * Enabling the object puts the settlers at the start and caches the marks' world positions, OnMove
 * starts the walk, and Update advances it. OnMove has to come after enabling, because OnEnable
 * clears isMove.
 */
#include "game/MM_PassLevelAnim.h"

#include <glm/geometric.hpp>

#include "game/MM_CameraMove.h"
#include "game/MM_Settler.h"
#include "platform/core/FieldList.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"

void MM_PassLevelAnim::DescribeFields(platform::FieldList& f) {
    f.Add("m_Settlers_Obj", &MM_PassLevelAnim::m_Settlers_Obj);
    f.Add("m_StartPos_Tra_1", &MM_PassLevelAnim::m_StartPos_Tra_1);
    f.Add("m_EndPos_Tra_1", &MM_PassLevelAnim::m_EndPos_Tra_1);
    f.Add("moveSpeed", &MM_PassLevelAnim::moveSpeed);
    f.Add("isMove", &MM_PassLevelAnim::isMove);
    f.Add("startPos", &MM_PassLevelAnim::startPos);
    f.Add("endPos", &MM_PassLevelAnim::endPos);
}

void MM_PassLevelAnim::OnEnable() {
    isMove = false;
    platform::SceneObject* settlers = m_Settlers_Obj.Get();
    if (settlers) {
        settlers->SetActive(true);
        // The local position is copied, so the settlers land on the mark only if both share the
        // same parent space.
        if (platform::SceneObject* start = m_StartPos_Tra_1.Get()) settlers->SetLocalPosition(start->LocalPosition());
        if (MM_CameraMove* camera = MM_CameraMove::instance) camera->SetMovePos(settlers->Position());
    }
    if (platform::SceneObject* start = m_StartPos_Tra_1.Get()) startPos = start->Position();
    if (platform::SceneObject* end = m_EndPos_Tra_1.Get()) endPos = end->Position();
}

void MM_PassLevelAnim::OnMove() {
    if (platform::SceneObject* settlers = m_Settlers_Obj.Get())
        for (MM_Settler* s : settlers->GetAllInChildren<MM_Settler>(true)) s->SetAnimState(1);
    isMove = true;
}

void MM_PassLevelAnim::Update() {
    if (!isMove) return;
    platform::SceneObject* settlers = m_Settlers_Obj.Get();
    if (!settlers) return;
    // The camera gets the position from before this frame's step.
    if (MM_CameraMove* camera = MM_CameraMove::instance) camera->SetMovePos(settlers->Position());
    const glm::vec3 pos = settlers->Position();
    const glm::vec3 to = endPos - pos;
    const float distance = glm::length(to);
    const float step = moveSpeed * Scene().GetClock().DeltaTime();
    // At speed 1 a 0.02 second frame gives a step of 0.02, so a remaining distance of 0.01 snaps
    // to endPos. The snap also avoids dividing by zero after arrival.
    settlers->SetPosition(distance <= step ? endPos : pos + to / distance * step);
}
