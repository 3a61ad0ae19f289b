#include "units/MM_PlayerRiding.h"

#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/CapsuleCollider.h"
#include "units/MM_Riding.h"

void MM_PlayerRiding::SetSoldierState(SoldierState _state, float _time) {
    if (_state != SoldierState::Death) {
        MM_Player::SetSoldierState(_state, _time);
        return;
    }
    // The mount goes first: the station puts a regular commander where he fell, then this
    // one is removed (at the end of the frame) and fails the level with the commander's death.
    if (MM_Riding::instance) MM_Riding::instance->OnPlayerRidingDeath(Object().Position());
    Scene().Destroy(&Object());
    MM_Player::SetSoldierState(_state, _time);

    // The commander left standing there was built while the stack was still counted on his
    // back; it has just fallen, so his back is emptied. He stays until the result panel's
    // restart replaces him, and meanwhile must neither pick the spilled stack straight back
    // up nor die (and fail the level) a second time: he is out of play.
    MM_Player* standIn = MM_Player::instance;
    if (standIn && standIn != this) {
        standIn->OnInit_Gold();
        standIn->isInvincible = true;
        if (auto* capsule = standIn->Object().Get<platform::CapsuleCollider>()) capsule->SetEnabled(false);
    }
}

void MM_PlayerRiding::OnDeath() {
    if (state != SoldierState::Death) SetSoldierState(SoldierState::Death, 0);
}
