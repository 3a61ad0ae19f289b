/*
 * Picks the strike button worth tapping, finds where to steer the gunship, and counts the strikes
 * that start. The button choice reads the HUD through Offer, while steering and counting read the
 * gunship, nuke and enemy groups themselves, so a strike started elsewhere is counted too.
 * ButtonToTap alone writes tappedAt and Observe alone writes the counters, so neither depends on
 * the other being called first.
 */
#include "app/AutoPlayerStrikes.h"

#include <array>

#include "game/MM_GameManager.h"
#include "game/MM_LevelManager.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "strikes/MM_Nbomb.h"
#include "strikes/MM_SupportWeapon.h"
#include "ui/UI_BtnShowTime.h"
#include "ui/UI_Main.h"
#include "units/MM_EnemyManager.h"

using platform::SceneObject;

namespace {

bool Shown(const platform::Ref<SceneObject>& o) {
    const SceneObject* obj = o.Get();
    return obj && obj->ActiveInHierarchy() && !obj->IsDestroying();
}

// Height is left out: a ship at (0, 9, 0) is 5 away from a group at (3, 0, 4).
float Ground(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// What the button offers, by its look: 0 nothing, 1 a free use, 2 a paid offer.
int Offer(const platform::Ref<SceneObject>& button) {
    if (!Shown(button)) return 0;
    const platform::UiButton* b = button->Get<platform::UiButton>();
    const UI_BtnShowTime* show = button->Get<UI_BtnShowTime>();
    if (!b || !b->IsInteractable() || !show) return 0;
    // Tested before the paid offer, so a button showing both counts as 1 and is tapped in an easy
    // stage too.
    if (Shown(show->m_Cool_Obj)) return 1;
    if (Shown(show->m_Show_Obj) && (Shown(show->m_ADsGold_Obj) || Shown(show->m_Free_Obj))) return 2;
    return 0;
}

}  // namespace

SceneObject* AutoPlayerStrikes::ButtonToTap(bool hard, double now) {
    UI_Main* hud = UI_Main::instance;
    if (!hud || hud->moveType == 1) return nullptr;
    // The gunship first: its volleys clear a group, and the nuke then takes the next one.
    const std::array<const platform::Ref<SceneObject>*, 2> buttons{&hud->m_SupportWeapon_Btn_Obj, &hud->m_Nbomb_Btn_Obj};
    for (size_t i = 0; i < buttons.size(); ++i) {
        // A button tapped at 20 is passed over until now reaches 30, and the loop still tries the
        // other one. The start value of -1e9 lets the first tap through.
        if (now - tappedAt[i] < kRetapSeconds) continue;
        const int offer = Offer(*buttons[i]);
        if (offer == 1 || (offer == 2 && hard)) {
            tappedAt[i] = now;
            return buttons[i]->Get();
        }
    }
    return nullptr;
}

bool AutoPlayerStrikes::Flying() {
    const UI_Main* hud = UI_Main::instance;
    return hud && hud->moveType == 1 && MM_SupportWeapon::instance && MM_SupportWeapon::instance->isGoAttack;
}

// Either output may already be written when this returns false, so use them only on true.
bool AutoPlayerStrikes::FlightGoal(glm::vec3& ship, glm::vec3& target) const {
    const MM_SupportWeapon* gunship = MM_SupportWeapon::instance;
    const SceneObject* obj = gunship ? gunship->weaponObj.Get() : nullptr;
    // Only in the steering phase does the stick fly it; once it fires it hovers by itself.
    if (!obj || gunship->MoveType() != 1 || gunship->IsAttack()) return false;
    ship = obj->Position();
    MM_GameManager* gm = MM_GameManager::instance;
    MM_LevelManager* level = gm ? gm->LevelManager() : nullptr;
    if (!level) return false;
    // The group nearest to the ship that still has soldiers standing; the win point when none.
    bool found = false;
    float best = 0;
    if (SceneObject* groups = level->m_EnemyManager_Tra.Get())
        for (SceneObject* c : groups->Children()) {
            const MM_EnemyManager* g = c->Get<MM_EnemyManager>();
            if (!g || !g->IsHasEnemySoldier() || c->IsDestroying()) continue;
            const float d = Ground(c->Position(), ship);
            // best counts only once found is set, so the first valid group is taken at any
            // distance. On a tie the earlier child stays.
            if (!found || d < best) {
                found = true;
                best = d;
                target = c->Position();
            }
        }
    if (!found) {
        const SceneObject* win = level->m_GameWin_Obj.Get();
        if (!win) return false;
        target = win->Position();
    }
    return Ground(ship, target) > kHoverDistance;
}

void AutoPlayerStrikes::Observe() {
    const MM_SupportWeapon* gunship = MM_SupportWeapon::instance;
    const bool flying = gunship && gunship->isGoAttack;
    // Counts the change from false to true: false, true, true, false, true adds 2. A strike that
    // starts and ends between two calls goes uncounted, so call this every frame.
    if (flying && !wasFlying) ++gunshipSorties;
    wasFlying = flying;
    const MM_Nbomb* nbomb = MM_Nbomb::instance;
    const bool firing = nbomb && nbomb->isGoAttack;
    if (firing && !wasFiring) ++nuclearStrikes;
    wasFiring = firing;
}
