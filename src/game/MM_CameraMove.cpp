/*
 * Moves the rig that the view follows, either by placing it at once or by playing a queued tour
 * that ends back at the commander. SetMoveFirstUnlock queues a point and raises isMove; Update
 * then runs the moveState machine frame by frame, with Travel doing the movement and EndShow
 * resetting the state. While isMove is set, SetMovePos does nothing, so ordinary placement cannot
 * pull the rig out of a tour.
 */
#include "game/MM_CameraMove.h"

#include <glm/geometric.hpp>

#include "game/MM_GameManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "units/MM_Player.h"

namespace {
constexpr float kArriveDistance = 0.1f;
}

void MM_CameraMove::DescribeFields(platform::FieldList& f) {
    f.Add("m_Camera_Obj", &MM_CameraMove::m_Camera_Obj);
    f.Add("cameraPoss", &MM_CameraMove::cameraPoss);
    f.Add("cameraRotates", &MM_CameraMove::cameraRotates);
    f.Add("moveSpeed", &MM_CameraMove::moveSpeed);
    f.Add("curSpeed", &MM_CameraMove::curSpeed);
    f.Add("movePosList", &MM_CameraMove::movePosList);
    f.Add("stayTime", &MM_CameraMove::stayTime);
    f.Add("curPosID", &MM_CameraMove::curPosID);
    f.Add("isMove", &MM_CameraMove::isMove);
    f.Add("moveState", &MM_CameraMove::moveState);
    f.Add("curTime", &MM_CameraMove::curTime);
    f.Add("endPos", &MM_CameraMove::endPos);
}

void MM_CameraMove::Awake() {
    instance = this;
    if (!Object().Parent()) Scene().KeepAcrossLoads(&Object());
}

void MM_CameraMove::OnDestroy() {
    // Only the current holder clears the pointer: a rig destroyed after another one's Awake must
    // not wipe out its successor.
    if (instance == this) instance = nullptr;
}

void MM_CameraMove::Start() {
    Object().SetPosition(glm::vec3(0.0f));
    platform::SceneObject* camera = m_Camera_Obj.Get();
    if (!camera) return;
    if (!cameraPoss.empty()) camera->SetLocalPosition(cameraPoss[0]);
    if (!cameraRotates.empty()) camera->SetLocalEulerAngles(cameraRotates[0]);
}

void MM_CameraMove::SetMovePos(glm::vec3 _pos) {
    if (isMove) return;
    Object().SetPosition(_pos);
}

void MM_CameraMove::SetMoveFirstUnlock(glm::vec3 _pos, float _stayTime, float _moveSpeed) {
    stayTime = _stayTime;
    // The exact float comparison works because 999999 is a whole number a float holds without
    // rounding.
    curSpeed = _moveSpeed == kDefaultSpeed ? moveSpeed : _moveSpeed;
    if (MM_Player* player = MM_Player::instance) player->isMove = false;
    // A show during the win or fail sequence must not turn it back into play when it ends.
    if (MM_GameManager* gm = MM_GameManager::instance; gm && gm->gameState != GameState::Result)
        gm->gameState = GameState::Pause;
    movePosList.push_back(_pos);
    // A request during a show only joins the queue: with A being visited at index 0, adding B
    // leaves endPos at A, and B gets its turn when curPosID becomes 1.
    if (curPosID >= 0 && curPosID < static_cast<int>(movePosList.size())) endPos = movePosList[curPosID];
    isMove = true;
}

bool MM_CameraMove::Travel(float dt) {
    const glm::vec3 pos = Object().Position();
    const glm::vec3 to = endPos - pos;
    const float distance = glm::length(to);
    const float step = curSpeed * dt;
    // At speed 10 and dt 0.02 the step is 0.2, so with 0.15 left the rig lands on endPos instead
    // of overshooting. The same branch takes distance 0, which would otherwise divide by zero.
    Object().SetPosition(distance <= step ? endPos : pos + to / distance * step);
    return glm::distance(Object().Position(), endPos) < kArriveDistance;
}

void MM_CameraMove::Update() {
    if (!isMove) return;
    const float dt = Scene().GetClock().DeltaTime();
    switch (moveState) {
        case 0:
            if (Travel(dt)) {
                moveState = 1;
                curTime = 0;
            }
            break;
        case 1:
            curTime += dt;
            if (curTime < stayTime) break;
            curTime = 0;
            ++curPosID;
            if (curPosID < static_cast<int>(movePosList.size())) {
                endPos = movePosList[curPosID];
                moveState = 0;
                break;
            }
            movePosList.clear();
            curPosID = 0;
            if (MM_Player* player = MM_Player::instance) {
                // Taken once, as the trip back begins; the commander's later movement does not
                // change it.
                endPos = player->Object().Position();
                moveState = 2;
            } else {
                EndShow();
            }
            break;
        default:
            if (Travel(dt)) EndShow();
            break;
    }
}

// The queue is emptied here too: a show that ends while travelling back to a point
// requested late must not leave that point to be shown again by the next request.
void MM_CameraMove::EndShow() {
    isMove = false;
    moveState = 0;
    curTime = 0;
    movePosList.clear();
    curPosID = 0;
    if (MM_GameManager* gm = MM_GameManager::instance; gm && gm->gameState == GameState::Pause)
        gm->gameState = GameState::Playing;
}
