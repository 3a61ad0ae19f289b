/*
 * Drives the pile as a state machine in which collision callbacks set flags and Update acts on
 * them. Init clears the state and, if the levels suffice, OnInit_Show builds and offers the pile.
 * OnCollider_Stay starts the countdown, OnUpdate_State runs it and settles the purchase, and
 * OnCanDraw opens the pile for drawing. OnDrawGold hands over goldList piece by piece until
 * OnNoShow hides the pile and the cycle restarts. The one timer, curTime, serves the hidden wait,
 * the countdown and the gap between pieces, so each new use starts it from 0.
 */
#include "economy/MM_ADsDrawGold.h"

#include <algorithm>

#include "data/ObjPool.h"
#include "data/StaticData.h"
#include "data/GoldLedger.h"
#include "data/UserData.h"
#include "economy/MM_Gold.h"
#include "game/MM_GameManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "services/GameAdvert.h"
#include "units/MM_CollisionEvent.h"
#include "units/MM_Player.h"

using platform::Ref;
using platform::SceneObject;

// Lists runtime state beside the settings. Init overwrites the flags, state, curTime and
// playerObj, but a true isStart keeps OnInit from calling Init at all.
void MM_ADsDrawGold::DescribeFields(platform::FieldList& f) {
    f.Add("itemName", &MM_ADsDrawGold::itemName);
    f.Add("isStartShow", &MM_ADsDrawGold::isStartShow);
    f.Add("m_Collider_Obj", &MM_ADsDrawGold::m_Collider_Obj);
    f.Add("m_ADsDraw_Obj", &MM_ADsDrawGold::m_ADsDraw_Obj);
    f.Add("m_ADs_Slider", &MM_ADsDrawGold::m_ADs_Slider);
    f.Add("m_Gold_Obj", &MM_ADsDrawGold::m_Gold_Obj);
    f.Add("m_Gold_Img", &MM_ADsDrawGold::m_Gold_Img);
    f.Add("m_Num_Text", &MM_ADsDrawGold::m_Num_Text);
    f.Add("goldPrice", &MM_ADsDrawGold::goldPrice);
    f.Add("lookTime", &MM_ADsDrawGold::lookTime);
    f.Add("m_Gold_Tra", &MM_ADsDrawGold::m_Gold_Tra);
    f.Add("goldNum", &MM_ADsDrawGold::goldNum);
    f.Add("goldType", &MM_ADsDrawGold::goldType);
    f.Add("goldList", &MM_ADsDrawGold::goldList);
    f.Add("colAndRow", &MM_ADsDrawGold::colAndRow);
    f.Add("createDis", &MM_ADsDrawGold::createDis);
    f.Add("subInterval", &MM_ADsDrawGold::subInterval);
    f.Add("curTime", &MM_ADsDrawGold::curTime);
    f.Add("noShowTime", &MM_ADsDrawGold::noShowTime);
    f.Add("unlockLevel", &MM_ADsDrawGold::unlockLevel);
    f.Add("unlockPlayerLevel", &MM_ADsDrawGold::unlockPlayerLevel);
    f.Add("isUnlock", &MM_ADsDrawGold::isUnlock);
    f.Add("isCanDraw", &MM_ADsDrawGold::isCanDraw);
    f.Add("isDraw", &MM_ADsDrawGold::isDraw);
    f.Add("isLook", &MM_ADsDrawGold::isLook);
    f.Add("isStart", &MM_ADsDrawGold::isStart);
    f.Add("state", &MM_ADsDrawGold::state);
    f.Add("playerObj", &MM_ADsDrawGold::playerObj);
}

void MM_ADsDrawGold::SetShown(SceneObject* obj, bool shown) {
    if (obj) obj->SetActive(shown);
}

void MM_ADsDrawGold::SetSliderShown(bool shown) {
    if (platform::UiSlider* slider = m_ADs_Slider.Get()) slider->Object().SetActive(shown);
}

void MM_ADsDrawGold::OnInit() {
    if (!isStart) Init();
}

void MM_ADsDrawGold::Init() {
    isUnlock = isCanDraw = isDraw = isLook = false;
    state = 0;
    curTime = 0;
    playerObj.Reset();
    SetShown(m_Collider_Obj.Get(), false);
    SetShown(m_ADsDraw_Obj.Get(), false);
    SetShown(m_Gold_Obj.Get(), false);
    SetSliderShown(false);
    SetShown(m_Gold_Tra.Get(), false);
    // Leaving before isStart is set lets a later OnInit try again once the game has started.
    if (!UserData::IsStartGame() && !isStartShow) return;
    isStart = true;
    // Both levels must be reached. If either is too low, isStart is already true, so OnInit does
    // not repeat this test until OnGame_Win clears the flag; Update stays idle meanwhile because
    // isUnlock is false.
    if (unlockLevel <= UserData::GetRecentLevel() && unlockPlayerLevel <= UserData::GetPlayerLevel()) {
        isUnlock = true;
        OnInit_Show();
    }
}

void MM_ADsDrawGold::ShowMarkers() {
    const bool canPay = UserData::GetGold(GoldType::ADsGold) >= goldPrice;
    SetShown(m_ADsDraw_Obj.Get(), !canPay);
    SetShown(m_Gold_Obj.Get(), canPay);
}

void MM_ADsDrawGold::OnInit_Show() {
    state = 1;
    curTime = 0;
    SceneObject* area = m_Collider_Obj.Get();
    SetShown(area, true);
    // These callbacks feed the countdown and the drawing. OnInit_Show also runs each time the pile
    // returns, so they are handed over again on every reappearance.
    if (MM_CollisionEvent* relay = area ? area->Get<MM_CollisionEvent>() : nullptr)
        relay->Init([this](SceneObject* obj) { OnCollider_Enter(obj); },
                    [this](SceneObject* obj) { OnCollider_Stay(obj); },
                    [this](SceneObject* obj) { OnCollider_Exit(obj); }, this);
    ShowMarkers();
    if (UserData::GetGold(GoldType::ADsGold) >= goldPrice)
        if (MM_GameManager* gm = MM_GameManager::instance)
            gm->OnShowGold(static_cast<int>(GoldType::ADsGold), goldPrice, m_Gold_Img.Get(), m_Num_Text.Get());
    SetShown(m_Gold_Tra.Get(), true);
    OnInit_Gold();
}

// The list is cleared together with the children so that it keeps no references to destroyed
// pieces.
void MM_ADsDrawGold::DestroyPieces() {
    if (SceneObject* parent = m_Gold_Tra.Get()) Scene().DestroyChildren(parent);
    goldList.clear();
}

void MM_ADsDrawGold::OnInit_Gold() {
    DestroyPieces();
    SceneObject* parent = m_Gold_Tra.Get();
    MM_GameManager* gm = MM_GameManager::instance;
    ObjPool* pool = ObjPool::instance;
    // An early return here leaves goldList empty, since the old pieces have already been removed.
    if (!parent || !gm || !pool || goldNum < 1) return;
    const platform::Template* prefab = goldType == 2 ? gm->m_Gold_Prefab_2 : gm->m_Gold_Prefab_1;
    if (!prefab) return;
    // A missing, zero or negative entry counts as 1, so the grid has at least one column and one
    // row.
    const int columns = std::max(colAndRow.size() > 0 ? colAndRow[0] : 1, 1);
    const int rows = std::max(colAndRow.size() > 1 ? colAndRow[1] : 1, 1);
    int c = 0, r = 0, l = 0;
    for (int k = 0; k < goldNum; ++k) {
        // Columns are centred on the parent: with 2 columns and a step of 1.0, x is -0.5 and then
        // 0.5. Each full layer raises y by createDis.y.
        const glm::vec3 local(createDis.x * c - createDis.x * (columns - 1) * 0.5f, createDis.y * l,
                              createDis.z * (rows - 1) * 0.5f + createDis.z * r);
        SceneObject* piece = pool->GetPoolObj(prefab, parent, false);
        if (!piece) return;
        piece->SetActive(true);
        piece->SetLocalPosition(local);
        if (MM_Gold* gold = piece->Get<MM_Gold>()) gold->Init(local, 0);
        goldList.push_back(Ref<SceneObject>(piece));
        // Fills columns first, then rows, then layers. With 2 columns and 2 rows, pieces 0 and 1
        // form the first row, 2 and 3 the second, and piece 4 starts the next layer.
        if (++c < columns) continue;
        c = 0;
        if (r + 1 < rows) {
            ++r;
        } else {
            r = 0;
            ++l;
        }
    }
}

void MM_ADsDrawGold::Update() { OnUpdate_State(); }

void MM_ADsDrawGold::OnUpdate_State() {
    // A locked or won pile does nothing here, whatever state holds; without this test, state 0
    // would bring a locked pile into view after noShowTime.
    if (!isUnlock) return;
    const float dt = Scene().GetClock().DeltaTime();
    switch (state) {
        case 0:
            curTime += dt;
            if (curTime >= noShowTime) OnInit_Show();
            break;
        case 1: {
            // Repeated every frame because the ad gold balance can change while the pile is on
            // offer.
            ShowMarkers();
            if (!isLook || isCanDraw) break;
            curTime += dt;
            // The slider's range was set to 0..lookTime when the countdown began, so the elapsed
            // seconds are its value directly.
            if (platform::UiSlider* slider = m_ADs_Slider.Get()) slider->SetValueWithoutNotify(curTime);
            if (curTime < lookTime) break;
            // The countdown ends before payment is tried. If neither gold nor a video completes
            // the purchase, state stays 1 and a later OnCollider_Stay can start a full new
            // countdown.
            curTime = 0;
            isLook = false;
            SetSliderShown(false);
            SetShown(m_Gold_Obj.Get(), false);
            if (UserData::SubGold(GoldType::ADsGold, goldPrice)) {
                OnCanDraw();
            } else if (GameAdvert* ads = GameAdvert::instance) {
                // A reward that comes back once the pile is no longer on offer buys nothing.
                ads->ShowRequestRewardBasedVideo(kPlacement, platform::OwnedBy(this, [this] {
                                                     if (isUnlock && state == 1) OnCanDraw();
                                                 }));
            }
            break;
        }
        case 2:
            // Being bought is not enough: isDraw is set by the next OnCollider_Stay with an idle
            // player, so a reward that arrives after he has left waits for his return.
            if (!isCanDraw || !isDraw || !playerObj || goldList.empty()) break;
            curTime += dt;
            // The timer restarts from 0 after each piece, so at most one leaves per frame. Ten
            // pieces at 0.1 s take at least one second.
            if (curTime >= subInterval) OnDrawGold();
            break;
        default:
            break;
    }
}

bool MM_ADsDrawGold::IsPlayer(const SceneObject* obj) const {
    return obj && obj->Layer() == Ctx().Layers().LayerOf(StaticData::PLAYER);
}

void MM_ADsDrawGold::OnCollider_Enter(SceneObject* obj) {
    if (!IsPlayer(obj)) return;
    // The colliding object may be a child of the player, so the object that holds MM_Player is
    // stored; OnDrawGold looks for the component directly on it.
    if (MM_Player* player = obj->GetInParent<MM_Player>()) playerObj = &player->Object();
}

void MM_ADsDrawGold::OnCollider_Stay(SceneObject* obj) {
    // Once isDraw is set, this returns early, so moving about inside the area does not interrupt
    // the drawing; leaving it does.
    if (!isUnlock || isDraw || !IsPlayer(obj)) return;
    MM_Player* player = obj->GetInParent<MM_Player>();
    if (!player) return;
    playerObj = &player->Object();
    // Moving cancels the countdown instead of pausing it: after 1.5 of 2 seconds, one step means
    // the full 2 seconds again.
    if (player->state != SoldierState::Idle) {
        isDraw = false;
        if (isLook) SetSliderShown(false);
        isLook = false;
        return;
    }
    // No new countdown while a video plays or pays: its reward may be this pile's, and a
    // second video could buy nothing.
    const bool videoBusy = GameAdvert::instance && GameAdvert::instance->IsShowing();
    if (isCanDraw) {
        isDraw = true;
    } else if (!isLook && state == 1 && !videoBusy) {
        isLook = true;
        // Clears time left over from a cancelled countdown, which would otherwise shorten this
        // one.
        curTime = 0;
        if (platform::UiSlider* slider = m_ADs_Slider.Get()) {
            slider->SetMinValue(0);
            slider->SetMaxValue(lookTime);
            slider->SetValueWithoutNotify(0);
        }
        SetSliderShown(true);
    }
}

void MM_ADsDrawGold::OnCollider_Exit(SceneObject* obj) {
    if (!IsPlayer(obj)) return;
    // Only isDraw is cleared; isCanDraw and goldList stay, so a bought pile keeps its remaining
    // pieces and needs no second payment.
    isDraw = false;
    // Walking off cancels a purchase in progress, so nothing is bought behind his back.
    if (isLook) SetSliderShown(false);
    isLook = false;
}

void MM_ADsDrawGold::OnCanDraw() {
    // Leaving state 1 also makes a later video reward for the same offer fail its check, so the
    // pile cannot be bought twice.
    state = 2;
    isCanDraw = true;
    SetShown(m_ADsDraw_Obj.Get(), false);
    SetShown(m_Gold_Obj.Get(), false);
    isLook = false;
    curTime = 0;
    SetSliderShown(false);
}

void MM_ADsDrawGold::OnDrawGold() {
    if (!playerObj || goldList.empty()) return;
    MM_Player* player = playerObj->Get<MM_Player>();
    // A fallen commander takes nothing: the pile waits for the next one.
    if (!player || player->state == SoldierState::Death) {
        playerObj.Reset();
        isDraw = false;
        return;
    }
    curTime = 0;
    // Takes the piece created last, so the pile shrinks from its top layer down. It leaves the
    // list before the hand-over, and a reference that has gone null still counts as one gold.
    SceneObject* piece = goldList.back().Get();
    goldList.pop_back();
    GoldLedger::Move move;
    GoldLedger::Earn(goldType, 1);
    if (piece && !piece->IsDestroying()) player->OnAddGold(goldType, 1, piece);
    else player->OnAddGold(goldType, 1);  // no piece to fly: the gold still reaches the stack
    // The last piece starts the hidden wait at once; OnInit_Show builds a new pile when it ends.
    if (goldList.empty()) OnNoShow();
}

void MM_ADsDrawGold::OnNoShow() {
    curTime = 0;
    state = 0;
    isLook = isCanDraw = isDraw = false;
    SetShown(m_Collider_Obj.Get(), false);
    SetShown(m_ADsDraw_Obj.Get(), false);
    SetShown(m_Gold_Obj.Get(), false);
    SetSliderShown(false);
    SetShown(m_Gold_Tra.Get(), false);
}

void MM_ADsDrawGold::OnGame_Win() {
    // Clearing isStart lets the next OnInit run Init again, and clearing isUnlock stops Update and
    // makes a pending video reward do nothing. Init later resets state, which is left as it was
    // here.
    isStart = isUnlock = isCanDraw = isDraw = false;
    isLook = false;
    DestroyPieces();
    UserData::SetIsDrawStartGold(0);
}
