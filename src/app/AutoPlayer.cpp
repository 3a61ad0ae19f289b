#include "app/AutoPlayer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "economy/MM_ChangeGold.h"
#include "economy/MM_CreateSoldier.h"
#include "economy/MM_Gold.h"
#include "economy/MM_UpdateCollider.h"
#include "economy/MM_UpgradePlayerLevel.h"
#include "economy/MM_UpgradeSoldier.h"
#include "game/GameState.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "game/MM_StartAttack.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "ui/UIID.h"
#include "ui/UIManager.h"
#include "ui/UI_Main.h"
#include "ui/UI_Result.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_Player.h"
#include "units/MM_Riding.h"
#include "units/SoldierState.h"

using platform::SceneObject;

namespace {

constexpr double kDecisionInterval = 0.1;  // a person re-reads the screen about ten times a second
constexpr double kTapSettle = 0.5;         // after a tap, the game's time to answer it
constexpr double kPressSettle = 0.05;      // after the joystick finger goes down, the HUD's time to take it
constexpr double kStuckSeconds = 4;        // a walk that gets no nearer for this long is given up
constexpr double kAvoidSeconds = 20;
constexpr double kStandStall = 6;          // standing in a zone that takes nothing for this long
constexpr double kArmyPatience = 6;        // no new soldier for this long: the barracks is full
constexpr float kStallStep = 0.05f;        // less than this in kStallSeconds of steering: pinned
constexpr double kStallSeconds = 0.6;
constexpr double kDetourSeconds = 0.8;
constexpr double kPadPatience = 3;         // on the pad without the attack button: step off and on
constexpr float kEnemyDanger = 14;         // gold this near an enemy is left until the attack
constexpr float kFightPickUp = 6;          // gold this near the commander is picked up in a fight
constexpr float kFightRangeShare = 0.75f;  // stand this share of the gun's range from the enemy
constexpr float kBehindFront = 2.5f;       // and no nearer to it than this behind his front soldier

float Ground(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

bool Live(const SceneObject* o) { return o && o->ActiveInHierarchy() && !o->IsDestroying(); }

int LiveChildren(const platform::Ref<SceneObject>& anchor) {
    int n = 0;
    if (SceneObject* a = anchor.Get())
        for (SceneObject* c : a->Children()) n += c->IsDestroying() ? 0 : 1;
    return n;
}

template <class T>
std::vector<T*> AllInScene(platform::PlatformScene& scene) {
    std::vector<T*> out;
    for (SceneObject* root : scene.AllRoots()) {
        std::vector<T*> found = root->GetAllInChildren<T>();
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

AutoPlayer::AutoPlayer(platform::Platform& context) : p(context) {}

// ---------------------------------------------------------------- what is on the screen

bool AutoPlayer::PanelOpen(int id) const {
    UIManager* ui = UIManager::instance;
    if (!ui || id < 0 || static_cast<size_t>(id) >= ui->Uis.size()) return false;
    return Live(ui->Uis[static_cast<size_t>(id)].Get());
}

// A panel that covers play and waits for an answer (the rate prompt, a shop, settings).
SceneObject* AutoPlayer::OpenPopup() const {
    static constexpr std::array<UIID, 7> kPopups{UIID::UI_Rate,   UIID::UI_Prompt, UIID::UI_Relive, UIID::UI_Setting,
                                                 UIID::UI_Pause,  UIID::UI_Shop,   UIID::UI_GoldShop};
    for (UIID id : kPopups)
        if (PanelOpen(static_cast<int>(id))) return UIManager::instance->Uis[static_cast<size_t>(id)].Get();
    return nullptr;
}

// The button that dismisses a panel, told by its name as a person tells it by its look.
SceneObject* AutoPlayer::PopupCloseButton(SceneObject& panel) const {
    SceneObject* fallback = nullptr;
    for (platform::UiButton* b : panel.GetAllInChildren<platform::UiButton>()) {
        if (!b->IsInteractable()) continue;
        const std::string name = Lower(b->Object().Name());
        if (name.find("close") != std::string::npos) return &b->Object();
        if (!fallback && (name.find("later") != std::string::npos || name.find("back") != std::string::npos ||
                          name.find("continue") != std::string::npos || name.find("resume") != std::string::npos ||
                          name.find("cancel") != std::string::npos || name.rfind("no_", 0) == 0))
            fallback = &b->Object();
    }
    return fallback;
}

std::vector<glm::vec3> AutoPlayer::LivingEnemies() const {
    std::vector<glm::vec3> out;
    MM_GameManager* gm = MM_GameManager::instance;
    SceneObject* level = gm ? gm->m_Level_Obj.Get() : nullptr;
    if (!Live(level)) return out;
    for (MM_EnemySoldier* e : level->GetAllInChildren<MM_EnemySoldier>())
        if (e->state != SoldierState::Death && !e->Object().IsDestroying()) out.push_back(e->Object().Position());
    return out;
}

bool AutoPlayer::WinPointOpen(glm::vec3& pos) const {
    MM_GameManager* gm = MM_GameManager::instance;
    MM_LevelManager* level = gm ? gm->LevelManager() : nullptr;
    SceneObject* win = level ? level->m_GameWin_Obj.Get() : nullptr;
    if (!Live(win)) return false;
    platform::BoxCollider* box = win->Get<platform::BoxCollider>();
    if (!box || !box->Enabled()) return false;
    pos = win->Position();
    return true;
}

int AutoPlayer::SoldiersAt(bool attacking) const {
    MM_GameTra* tra = MM_GameTra::instance;
    if (!tra) return 0;
    return LiveChildren(attacking ? tra->m_GoAttack_Tra : tra->m_PlayerSoldier_Tra);
}

// The stack on the commander's back, by kind.
int AutoPlayer::Carried(int type) const {
    MM_Player* player = MM_Player::instance;
    if (!player) return 0;
    const auto& list = type == 2 ? player->goldList_2 : player->goldList_1;
    int n = 0;
    for (const auto& piece : list) n += piece ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- deciding

bool AutoPlayer::Avoided(glm::vec3 pos, double now) const {
    for (const Avoid& a : avoid)
        if (a.until > now && Ground(a.pos, pos) < 0.75f) return true;
    return false;
}

// The nearest piece lying free (not carried, not flying), no nearer than `safeDistance` to
// any enemy and no farther than `maxDistance` from the commander.
bool AutoPlayer::ChooseGold(glm::vec3 from, const std::vector<glm::vec3>& enemies, float safeDistance,
                            float maxDistance, Goal& out) const {
    SceneObject* commander = MM_Player::instance ? &MM_Player::instance->Object() : nullptr;
    const double now = p.Scene().GetClock().Time();
    float best = maxDistance;
    SceneObject* chosen = nullptr;
    for (MM_Gold* g : AllInScene<MM_Gold>(p.Scene())) {
        SceneObject& o = g->Object();
        if (g->isAnim || o.IsDestroying() || (commander && o.IsChildOf(commander))) continue;
        const glm::vec3 at = o.Position();
        if (Avoided(at, now)) continue;
        bool safe = true;
        for (const glm::vec3& e : enemies) safe = safe && Ground(e, at) >= safeDistance;
        if (!safe) continue;
        const float d = Ground(from, at);
        if (d < best) {
            best = d;
            chosen = &o;
        }
    }
    if (!chosen) return false;
    out.kind = GoalKind::Walk;
    out.pos = chosen->Position();
    out.reach = 0.2f;  // walk onto it: it is picked up on contact
    out.activity = "gold";
    out.object = chosen;
    return true;
}

// What is for sale on the screen: a pay zone, the commander-level station, the upgrade
// station's gold store. `rank` is a competent player's order of buying (lower first).
struct AutoPlayer::Offer {
    SceneObject* object = nullptr;
    glm::vec3 pos{0.0f};
    int rank = 0;
    int left = 0;  // the number still to pay, as written on it
    int kind = 1;  // the gold it takes
};

namespace {

// "12 / 40" or "5/20": the two numbers of a progress label; false when it reads otherwise.
bool ReadFraction(const platform::UiText* text, int& have, int& of) {
    if (!text) return false;
    const std::string& t = text->text;
    const size_t slash = t.find('/');
    if (slash == std::string::npos) return false;
    try {
        have = std::stoi(t.substr(0, slash));
        of = std::stoi(t.substr(slash + 1));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// A pay zone's place in the buying order. Every barracks opens first; then what multiplies the
// army cheaply (the upgrade station, the commander's level, the mount, standing positions,
// which are kept for good); then the higher levels of the barracks and of the upgrade station;
// then the rest.
int Rank(MM_UpdateCollider& zone) {
    const std::string kind = AutoPlayerLog::ZoneKind(zone);
    SceneObject& o = zone.Object();
    if (kind == "barracks") {
        const MM_CreateSoldier* barracks = o.GetInParent<MM_CreateSoldier>();
        return barracks && zone.updateName == barracks->LevelKey(0) ? 0 : 2;
    }
    if (kind == "upgradeStation") {
        const MM_UpgradeSoldier* station = o.GetInParent<MM_UpgradeSoldier>();
        return station && zone.updateName == station->LevelKey(0) ? 1 : 2;  // higher levels: stronger kinds
    }
    if (kind == "position" || kind == "mount") return 1;
    if (kind == "gunship") return 4;
    return 9;
}
// The ranks the stations that are not pay zones fit between.
constexpr int kRankStore = 3;           // the upgrade station's store, while it has few charges
constexpr int kRankCommanderLevel = 1;  // kept for good, and it opens further stations
constexpr int kRankStoreFull = 8;       // a store with charges to spare takes what is left over
constexpr int kFewCharges = 10;

}  // namespace

std::vector<AutoPlayer::Offer> AutoPlayer::Offers() const {
    std::vector<Offer> out;
    for (MM_UpdateCollider* z : AllInScene<MM_UpdateCollider>(p.Scene())) {
        SceneObject& o = z->Object();
        if (o.IsDestroying()) continue;
        const int left = z->targetPro - z->GetShownProgress();
        if (left > 0) out.push_back({&o, o.Position(), Rank(*z), left, z->proType == 2 ? 2 : 1});
    }
    // The commander-level station shows its progress while a level is for sale.
    if (MM_UpgradePlayerLevel* station = MM_UpgradePlayerLevel::instance) {
        int have = 0, of = 0;
        if (Live(station->m_Progress_Obj.Get()) && ReadFraction(station->m_Progress_Text.Get(), have, of) && of > have)
            out.push_back({&station->Object(), station->Object().Position(), kRankCommanderLevel, of - have,
                           station->levelData.unlockGoldType == 2 ? 2 : 1});
    }
    // A built upgrade station shows its store; its charges stand as tokens beside it.
    for (MM_UpgradeSoldier* station : AllInScene<MM_UpgradeSoldier>(p.Scene())) {
        SceneObject* area = station->m_AddGoldCollider_Obj.Get();
        int have = 0, of = 0;
        if (!Live(area) || !ReadFraction(station->m_CurGold_Text.Get(), have, of) || of <= have) continue;
        int tokens = 0;
        if (SceneObject* row = station->m_UpgradeNum_Tra.Get())
            for (SceneObject* t : row->Children()) tokens += Live(t) ? 1 : 0;
        out.push_back({area, area->Position(), tokens < kFewCharges ? kRankStore : kRankStoreFull, of - have,
                       station->subGoldType == 2 ? 2 : 1});
    }
    return out;
}

// Something for sale of a kind the commander carries. What he can finish with what he carries
// comes first, then the buying order (Rank): a station he can afford outright is bought rather
// than the stack being sunk into a barracks level still out of reach (barracks start again
// every level, so the stations would never get their turn). Among equals the nearest he can
// finish, else the one nearest to completion. The offer he already
// stands at keeps him while it still takes gold.
bool AutoPlayer::ChooseZone(glm::vec3 from, Goal& out) const {
    const double now = p.Scene().GetClock().Time();
    const Offer* best = nullptr;
    bool bestFinishes = false;
    float bestDistance = 0;
    const std::vector<Offer> offers = Offers();
    for (const Offer& o : offers) {
        if (Avoided(o.pos, now)) continue;
        const int carried = Carried(o.kind);
        if (carried < 1) continue;
        if (goal.object.Get() == o.object && goal.activity == "pay") {
            best = &o;
            break;
        }
        const bool finishes = o.left <= carried;
        const float d = Ground(from, o.pos);
        const bool better = !best || (finishes != bestFinishes ? finishes
                                      : o.rank != best->rank     ? o.rank < best->rank
                                      : finishes                 ? d < bestDistance
                                      : o.left != best->left     ? o.left < best->left
                                                                 : d < bestDistance);
        if (better) {
            best = &o;
            bestFinishes = finishes;
            bestDistance = d;
        }
    }
    if (!best) return false;
    out.kind = GoalKind::Stand;
    out.pos = best->pos;
    out.reach = 0.6f;
    out.activity = "pay";
    out.object = best->object;
    return true;
}

// A bought mount stands parked while nobody rides it: stand still on it to mount up.
bool AutoPlayer::ChooseRide(Goal& out) const {
    MM_Riding* station = MM_Riding::instance;
    const UI_Main* hud = UI_Main::instance;
    if (!station || !hud || hud->moveType == 2) return false;
    SceneObject* parked = station->m_Riding_Obj.Get();
    SceneObject* spot = station->m_UseCollider_Obj.Get();
    if (!Live(parked) || !Live(spot) || Avoided(spot->Position(), p.Scene().GetClock().Time())) return false;
    out.kind = GoalKind::Stand;
    out.pos = spot->Position();
    out.reach = 0.3f;
    out.activity = "ride";
    out.object = spot;
    return true;
}

bool AutoPlayer::Hard(int enemies, int soldiers) {
    return log.StageRestarts() > 0 || enemies > soldiers;
}

// The exchange area, when it is shown and the commander carries Gold_2 that nothing for sale
// asks for.
bool AutoPlayer::ChooseExchange(glm::vec3, Goal& out) const {
    if (Carried(2) < 1) return false;
    for (const Offer& o : Offers())
        if (o.kind == 2) return false;
    const double now = p.Scene().GetClock().Time();
    for (MM_ChangeGold* c : AllInScene<MM_ChangeGold>(p.Scene())) {
        SceneObject* area = c->m_ChangeCollider_Obj.Get();
        if (!Live(area) || Avoided(area->Position(), now)) continue;
        out.kind = GoalKind::Stand;
        out.pos = area->Position();
        out.reach = 0.6f;
        out.activity = "pay";  // paying in, as at a zone: the stack shrinks while he stands
        out.object = area;
        return true;
    }
    return false;
}

void AutoPlayer::Decide(double now) {
    MM_Player* player = MM_Player::instance;
    const glm::vec3 at = player->Object().Position();
    const std::vector<glm::vec3> enemies = LivingEnemies();
    Goal next;

    // The stage is won: into the win point (after the gold nearby when the level goes on).
    glm::vec3 winPos;
    if (WinPointOpen(winPos)) {
        MM_GameManager* gm = MM_GameManager::instance;
        const bool moreStages = gm->curEnemyID + 1 < static_cast<int>(gm->enemyIDs.size());
        if (!(moreStages && ChooseGold(at, enemies, 0, 15, next))) {
            next.kind = GoalKind::Touch;
            next.pos = winPos;
            next.reach = 0;
            next.activity = "win";
        }
        goal = next;
        return;
    }

    const int home = SoldiersAt(false), out = SoldiersAt(true);
    if (home != lastHome) {
        lastHome = home;
        homeSince = now;
    }
    // The commander fires only while some of his soldiers are out, so he follows them.
    const bool fighting = !enemies.empty() && (out > 0 || now - attackTappedAt < 2);

    if (fighting) {
        // Every strike there is for the taking, before closing in: the gunship takes off, the
        // launcher fires at the group nearest to it.
        if (out > 0) {
            if (SceneObject* button = strikes.ButtonToTap(Hard(static_cast<int>(enemies.size()), home + out), now)) {
                Tap(*button);
                goal = Goal{};
                goal.activity = "strike";
                return;
            }
        }
        // Behind the army, within the gun's range of the nearest enemy, standing still to fire
        // (the range a player learns by watching him shoot).
        glm::vec3 nearest = enemies.front();
        for (const glm::vec3& e : enemies)
            if (Ground(e, at) < Ground(nearest, at)) nearest = e;
        float standOff = std::max(2.0f, player->attackScope * kFightRangeShare);
        // The commander is quicker than his soldiers: he keeps behind the front instead of
        // walking into the enemy alone.
        if (out > 0) {
            float front = 1e9f;
            for (SceneObject* s : MM_GameTra::instance->m_GoAttack_Tra->Children())
                if (!s->IsDestroying()) front = std::min(front, Ground(s->Position(), nearest));
            standOff = std::max(standOff, front + kBehindFront);
        }
        if (ChooseGold(at, enemies, standOff, kFightPickUp, next)) {
            goal = next;
            return;
        }
        glm::vec3 away = at - nearest;
        away.y = 0;
        const float len = glm::length(away);
        away = len > 1e-4f ? away / len : glm::vec3(0, 0, -1);
        next.kind = GoalKind::Stand;
        next.pos = nearest + away * standOff;
        next.reach = std::max(1.0f, player->attackScope * (1.0f - kFightRangeShare));
        next.activity = "fight";
        goal = next;
        return;
    }

    // At the base: gold first, then the zones it pays for (changing Gold_2 that no zone takes).
    if (ChooseGold(at, enemies, kEnemyDanger, std::numeric_limits<float>::max(), next) || ChooseRide(next) ||
        ChooseExchange(at, next) || ChooseZone(at, next)) {
        idleSince = -1;
        goal = next;
        return;
    }
    if (idleSince < 0) idleSince = now;

    // Nothing to buy or pick up: once the barracks have stopped adding soldiers, attack.
    const bool armyReady = home > 0 && now - homeSince >= kArmyPatience && now - idleSince >= kArmyPatience / 2;
    MM_StartAttack* pad = MM_StartAttack::instance;
    if (armyReady && !enemies.empty() && pad && Live(&pad->Object())) {
        const glm::vec3 padPos = pad->Object().Position();
        if (!Avoided(padPos, now)) {
            UI_Main* hud = UI_Main::instance;
            SceneObject* button = hud ? hud->m_StartAttack_Obj.Get() : nullptr;
            const bool onPad = Ground(at, padPos) <= 0.8f;
            if (onPad && Live(button) && player->state == SoldierState::Idle) {
                Tap(*button);
                attackTappedAt = now;
                ++attacks;
                log.Attacked();
                goal = Goal{};
                goal.activity = "attack";
                return;
            }
            next.kind = GoalKind::Stand;
            next.pos = padPos;
            next.reach = 0.5f;
            next.activity = "pad";
            next.object = &pad->Object();
            goal = next;
            return;
        }
    }

    // Waiting for soldiers: back at the start mark, out of the way.
    next.activity = "wait";
    MM_GameTra* tra = MM_GameTra::instance;
    if (SceneObject* start = tra ? tra->m_PlayerStartPos_Tra.Get() : nullptr) {
        next.kind = GoalKind::Stand;
        next.pos = start->Position();
        next.reach = 2.5f;
    }
    goal = next;
}

// Gives up on a goal the commander gets no nearer to (a piece stuck under a wall, a zone that
// takes nothing, a pad that offers no button), for a while.
void AutoPlayer::Track(double now, glm::vec3 at) {
    if (goal.kind == GoalKind::None || goal.kind == GoalKind::Touch) return;
    if (Ground(goal.pos, trackPos) > 1.0f) {
        trackPos = goal.pos;
        trackBest = 1e9f;
        trackSince = now;
    }
    const float d = Ground(goal.pos, at);
    const bool standing = goal.kind == GoalKind::Stand && d <= goal.reach;
    const bool retry = goal.activity == "pad" || goal.activity == "ride";  // step off and on again
    if (standing && goal.activity != "pay" && !retry) return;  // waiting is fine
    if (standing != trackStanding) {  // arrived (or pushed off): measure afresh
        trackStanding = standing;
        trackBest = 1e9f;
        trackSince = now;
    }
    const double patience = retry ? kPadPatience : standing ? kStandStall : kStuckSeconds;
    // Walking gets nearer; standing in a zone makes the stack shrink (Gold_2 counts most, so
    // changing it into Gold_1 counts as progress too).
    const float measure = standing ? static_cast<float>(Carried(1) + 1000 * Carried(2)) : d;
    if (measure < trackBest - (standing ? 0.5f : 0.3f)) {
        trackBest = measure;
        trackSince = now;
    }
    if (now - trackSince > patience) {
        avoid.push_back({goal.pos, now + (retry ? 1.5 : kAvoidSeconds)});
        goal = Goal{};
        trackPos = glm::vec3(1e9f);
    }
    avoid.erase(std::remove_if(avoid.begin(), avoid.end(), [now](const Avoid& a) { return a.until <= now; }),
                avoid.end());
}

// ---------------------------------------------------------------- the finger

// A free spot low on the screen where a thumb rests: the joystick ignores a touch on a button,
// and on anything covering the whole screen (a video playing) there is none.
bool AutoPlayer::Anchor(glm::vec2& spot) const {
    static constexpr std::array<glm::vec2, 5> kSpots{glm::vec2(540, 560), glm::vec2(540, 820), glm::vec2(320, 700),
                                                     glm::vec2(760, 700), glm::vec2(540, 1100)};
    platform::PlatformUi& ui = p.Ui();
    for (const glm::vec2& s : kSpots)
        if (!ui.TopmostAt(s)) {
            spot = s;
            return true;
        }
    return false;
}

bool AutoPlayer::CentreOf(const SceneObject& element, glm::vec2& reference) const {
    const platform::UiRect* rect = element.Get<platform::UiRect>();
    if (!rect) return false;
    p.Ui().Layout();
    glm::vec2 sum(0.0f);
    for (const glm::vec3& c : rect->WorldCorners()) sum += glm::vec2(c);
    reference = sum / 4.0f;
    return true;
}

void AutoPlayer::Lift(platform::PlatformInput& input) {
    if (!held) return;
    const glm::vec2 w = p.Ui().ReferenceToWindow(anchor);
    input.PointerUp(w.x, w.y);
    held = false;
}

// Lifts the joystick finger if it is down, then a press and a release on the element.
void AutoPlayer::Tap(const SceneObject& element) {
    glm::vec2 centre;
    if (!CentreOf(element, centre)) return;
    const glm::vec2 w = p.Ui().ReferenceToWindow(centre);
    if (held) {
        steps.push_back({Step::Type::Up, p.Ui().ReferenceToWindow(anchor)});
        held = false;
    }
    steps.push_back({Step::Type::Down, w});
    steps.push_back({Step::Type::Up, w});
    busyUntil = p.Scene().GetClock().Time() + kTapSettle;
}

// Drags the joystick towards the goal. The HUD turns the commander to the drag's direction on
// the screen (up the screen is +z on the ground, right is +x) and walks him while it is held.
void AutoPlayer::Steer(platform::PlatformInput& input, glm::vec3 at) {
    glm::vec2 dir(goal.pos.x - at.x, goal.pos.z - at.z);
    const float len = glm::length(dir);
    if (len < 1e-4f) return;
    dir /= len;
    // The commander stops dead at a wall rather than sliding along it, so a straight line to a
    // goal past a corner can pin him for good: when held steering gets him nowhere, sidestep
    // (turning to alternate sides on each retry) before heading for the goal again.
    const double now = p.Scene().GetClock().Time();
    if (now < detourUntil) {
        dir = detourDir;
    } else if (!held || Ground(at, stallPos) > kStallStep) {
        stallPos = at;
        stallSince = now;
    } else if (now - stallSince > kStallSeconds) {
        detourSide = -detourSide;
        detourDir = glm::vec2(-dir.y, dir.x) * static_cast<float>(detourSide) - dir * 0.3f;
        detourDir = glm::normalize(detourDir);
        detourUntil = now + kDetourSeconds;
        dir = detourDir;
        stallPos = glm::vec3(1e9f);
    }
    // A held finger the joystick does not answer (the press landed on an overlay, or the HUD let
    // go of it when the commander was replaced) walks no one: lift it and press again, as a
    // person does when the stick does not show under the thumb.
    if (held && now - pressedAt >= kPressSettle && !(UI_Main::instance && UI_Main::instance->IsSteering())) {
        Lift(input);
        return;
    }
    if (!held) {
        if (!Anchor(anchor)) return;  // covered: wait until play shows again
        const glm::vec2 w = p.Ui().ReferenceToWindow(anchor);
        input.PointerDown(w.x, w.y);
        held = true;
        pressedAt = now;
        return;
    }
    const glm::vec2 w = p.Ui().ReferenceToWindow(anchor + dir * kDragLength);
    input.PointerMove(w.x, w.y);
}

void AutoPlayer::Pump(platform::PlatformInput& input, uint64_t) {
    const double now = p.Scene().GetClock().Time();
    Observe(now);
    if (!steps.empty()) {
        const Step s = steps.front();
        steps.pop_front();
        switch (s.type) {
            case Step::Type::Down: input.PointerDown(s.window.x, s.window.y); break;
            case Step::Type::Move: input.PointerMove(s.window.x, s.window.y); break;
            case Step::Type::Up: input.PointerUp(s.window.x, s.window.y); break;
        }
        return;
    }
    if (now < busyUntil) return;

    MM_GameManager* gm = MM_GameManager::instance;
    if (!gm || !UIManager::instance) {
        Lift(input);
        activity = "watch";
        return;
    }
    if (PanelOpen(static_cast<int>(UIID::UI_Result))) {
        Lift(input);
        goal = Goal{};
        UI_Result* result = UI_Result::instance;
        SceneObject* restart = result ? result->m_Restart_Btn_Obj.Get() : nullptr;
        SceneObject* next = result ? result->m_NextLevel_Btn_Obj.Get() : nullptr;
        if (Live(restart)) {
            Tap(*restart);
            ++restarts;
            log.Restarted();
        } else if (Live(next)) {
            Tap(*next);
        }
        busyUntil = now + 1.0;
        activity = "restart";
        return;
    }
    if (SceneObject* popup = OpenPopup()) {
        Lift(input);
        if (SceneObject* close = PopupCloseButton(*popup)) Tap(*close);
        busyUntil = now + 1.0;
        activity = "close";
        return;
    }
    if (gm->gameState == GameState::Playing && AutoPlayerStrikes::Flying()) {
        Fly(input);
        return;
    }
    MM_Player* player = MM_Player::instance;
    if (!Live(UI_Main::instance ? &UI_Main::instance->Object() : nullptr) || gm->gameState != GameState::Playing ||
        !player || !Live(&player->Object()) || player->state == SoldierState::Death) {
        Lift(input);
        goal = Goal{};
        activity = "watch";
        return;
    }

    if (now >= nextDecision) {
        nextDecision = now + kDecisionInterval;
        Decide(now);
        activity = goal.activity;
        if (!steps.empty()) return;  // a tap was queued: it goes first
    }
    const glm::vec3 at = player->Object().Position();
    Track(now, at);
    const bool reached = goal.kind == GoalKind::None || (goal.kind == GoalKind::Stand && Ground(goal.pos, at) <= goal.reach);
    if (reached) {
        Lift(input);
        return;
    }
    if (goal.kind == GoalKind::Walk && Ground(goal.pos, at) <= goal.reach) {
        Lift(input);
        return;
    }
    Steer(input, at);
}

// In flight the joystick steers the gunship: drag towards the enemy group, let go over it.
void AutoPlayer::Fly(platform::PlatformInput& input) {
    activity = "fly";
    glm::vec3 ship, target;
    if (!strikes.FlightGoal(ship, target)) {
        Lift(input);
        goal = Goal{};
        goal.activity = "fly";
        return;
    }
    goal = Goal{};
    goal.kind = GoalKind::Walk;
    goal.pos = target;
    goal.activity = "fly";
    Steer(input, ship);
}

void AutoPlayer::Observe(double now) {
    if (lastObserved >= 0 && now > lastObserved) log.Spent(activity, now - lastObserved);
    lastObserved = now;
    strikes.Observe();
    log.StrikesUsed(strikes.GunshipSorties(), strikes.NuclearStrikes());
    const MM_GameManager* gm = MM_GameManager::instance;
    const MM_Player* player = MM_Player::instance;
    const bool dead = !gm || gm->gameState != GameState::Playing || !player || player->state == SoldierState::Death;
    log.Observe(p.Scene(), now, dead);
    const bool riding = UI_Main::instance && UI_Main::instance->moveType == 2;
    if (riding && !wasRiding) {
        ++rides;
        log.Rode();
    }
    wasRiding = riding;
}

nlohmann::json AutoPlayer::Summary() const {
    nlohmann::json j;
    j["activity"] = activity;
    j["attacks"] = attacks;
    j["restarts"] = restarts;
    j["rides"] = rides;
    j["strikes"] = {{"gunship", strikes.GunshipSorties()}, {"nuke", strikes.NuclearStrikes()}};
    j["totals"] = log.Totals();
    j["stages"] = log.Stages();
    return j;
}
