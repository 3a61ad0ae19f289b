/*
 * Runs a session from building the stage to its win or fail, and keeps the gold on the ground in
 * step with the saved data. Init lays out the gold and the enemy base, while the commander and the
 * base items have their own build calls. A win goes to one of two coroutines: the next enemy base
 * of the same level, or completion of the level and the loading panel. gameState guards all this:
 * once it is Result, further wins and fails are refused until OnInit_LevelObj sets Playing. The
 * goldPosList vectors, their saved copies and the ledger must change together.
 */
#include "game/MM_GameManager.h"

#include <algorithm>
#include <string>

#include <glm/geometric.hpp>

#include "data/GameTools.h"
#include "data/GoldLedger.h"
#include "data/GoldType.h"
#include "data/InvariantFormat.h"
#include "data/LevelData.h"
#include "data/EnemyData.h"
#include "data/PlayerLevelData.h"
#include "data/SoldierData.h"
#include "data/StaticData.h"
#include "services/StatisticData.h"
#include "data/ObjPool.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "game/IGameEvent.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "game/MM_PassLevelAnim.h"
#include "game/MM_SceneTra.h"
#include "economy/MM_Gold.h"
#include "platform/animation/PlatformTween.h"
#include "platform/core/FieldList.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "ui/AddItem_Anim.h"
#include "ui/UIManager.h"
#include "ui/UI_Main.h"
#include "ui/UI_Top.h"
#include "ui/UI_CutTo.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_Player.h"
#include "units/MM_PlayerSoldier.h"
#include "economy/MM_StartGold.h"

namespace {
constexpr float kEffectLife = 0.5f;
constexpr float kFlagGrowTime = 0.5f;

MM_GameTra* Tra() { return MM_GameTra::instance; }
// Takes a pointer to member, so callers name the anchor they want and a missing MM_GameTra ends in
// the same null as an unset anchor.
platform::SceneObject* Anchor(platform::Ref<platform::SceneObject> MM_GameTra::*anchor) {
    MM_GameTra* tra = Tra();
    return tra ? (tra->*anchor).Get() : nullptr;
}

void CallOnInit(platform::SceneObject* obj) {
    if (IGameEvent* e = obj ? obj->Get<IGameEvent>() : nullptr) e->OnInit();
}
void CallOnGameWin(platform::SceneObject* obj) {
    if (IGameEvent* e = obj ? obj->Get<IGameEvent>() : nullptr) e->OnGame_Win();
}

// Returned by value: a handler that adds or removes children of the base cannot invalidate the
// loop that is calling it.
std::vector<platform::SceneObject*> BaseItems() {
    MM_SceneTra* base = MM_SceneTra::instance;
    return base ? base->Object().Children() : std::vector<platform::SceneObject*>{};
}
}  // namespace

void MM_GameManager::DescribeFields(platform::FieldList& f) {
    f.AddEnum("gameState", &MM_GameManager::gameState, {"Init", "Playing", "Pause", "Result"});
    f.Add("timeVar", &MM_GameManager::timeVar);
    f.Add("levelStartPos", &MM_GameManager::levelStartPos);
    f.Add("m_PassLevelAnim_Obj", &MM_GameManager::m_PassLevelAnim_Obj);
    f.Add("m_Gold_Prefab_1", &MM_GameManager::m_Gold_Prefab_1);
    f.Add("m_Gold_Prefab_2", &MM_GameManager::m_Gold_Prefab_2);
    f.Add("m_CreateEffect_Prefab", &MM_GameManager::m_CreateEffect_Prefab);
    f.Add("m_Gold_Sprites", &MM_GameManager::m_Gold_Sprites);
    f.Add("m_AddGoldAnim_Prefabs", &MM_GameManager::m_AddGoldAnim_Prefabs);
    f.Add("m_PlayFlag_Prefab", &MM_GameManager::m_PlayFlag_Prefab);
    f.Add("m_WinEffect_Prefab", &MM_GameManager::m_WinEffect_Prefab);
    f.Add("m_Player_Obj", &MM_GameManager::m_Player_Obj);
    f.Add("isRiding", &MM_GameManager::isRiding);
    f.Add("m_Level_Obj", &MM_GameManager::m_Level_Obj);
    f.Add("curLevel", &MM_GameManager::curLevel);
    f.Add("curEnemyID", &MM_GameManager::curEnemyID);
    f.Add("enemyIDs", &MM_GameManager::enemyIDs);
    f.Add("goldPosList_1", &MM_GameManager::goldPosList_1);
    f.Add("goldPosList_2", &MM_GameManager::goldPosList_2);
    f.Add("isAttack", &MM_GameManager::isAttack);
    f.Add("curTime", &MM_GameManager::curTime);
}

void MM_GameManager::Awake() {
    instance = this;
    if (!Object().Parent()) Scene().KeepAcrossLoads(&Object());
}

void MM_GameManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void MM_GameManager::Start() {
    if (ObjPool* pool = ObjPool::instance) {
        if (m_Gold_Prefab_1) pool->OnAddPool(m_Gold_Prefab_1);
        if (m_Gold_Prefab_2) pool->OnAddPool(m_Gold_Prefab_2);
    }
}

void MM_GameManager::Update() {
    // Only time spent in Playing counts, so a pause or a camera show does not bring the check
    // closer.
    if (gameState == GameState::Playing && curTime < kLevelCheckTime) {
        curTime += Scene().GetClock().DeltaTime();
        if (curTime >= kLevelCheckTime) {
            // A value past the limit keeps the outer condition false until OnInit_LevelObj sets
            // curTime back to zero.
            curTime = kLevelCheckTime + 1;  // once per level object
            if (!m_Level_Obj)
                StatisticData::OnStatistic_NoHasLevel(UserData::GetRecentLevel(),
                                                      UserData::GetRecentLevelEnemyID(UserData::GetRecentLevel()));
        }
    }
    if (isAttack) {
        // The attack lasts as long as something hangs under m_GoAttack_Tra; a missing anchor
        // counts as empty.
        platform::SceneObject* out = Anchor(&MM_GameTra::m_GoAttack_Tra);
        if (!out || out->ChildCount() == 0) isAttack = false;
    }
}

// Frame time scaled by timeVar: with timeVar 2 and a frame of 0.02 s the result is 0.04. Without a
// manager the plain frame time is returned, and without a running platform zero, so callers need
// no check of their own.
float MM_GameManager::GetDeltaTime() {
    if (!platform::Platform::HasCurrent()) return 0;
    const float dt = platform::Platform::Current().Scene().GetClock().DeltaTime();
    return instance ? instance->timeVar * dt : dt;
}

// ---------------------------------------------------------------- building

void MM_GameManager::Init() {
    if (platform::SceneObject* pass = m_PassLevelAnim_Obj.Get()) pass->SetActive(false);
    OnInit_FallGold();
    OnInit_LevelObj();
}

// The reference is reset along with the destruction, so from here on LevelManager returns null and
// WinPointPos falls back to levelStartPos.
void MM_GameManager::DestroyLevelObj() {
    if (platform::SceneObject* level = m_Level_Obj.Get()) Scene().Destroy(level);
    m_Level_Obj.Reset();
}

MM_LevelManager* MM_GameManager::LevelManager() const {
    platform::SceneObject* level = m_Level_Obj.Get();
    return level ? level->Get<MM_LevelManager>() : nullptr;
}

void MM_GameManager::OnInit_LevelObj() {
    DestroyLevelObj();
    curLevel = UserData::GetRecentLevel();
    if (curLevel > static_cast<int>(UI_Config::levelConfig.levels.size())) curLevel = UserData::GetTemporaryLevel();
    // Progress through the enemy bases is filed under the saved level number, not under the
    // temporary level; IOnGame_Win_2 writes it with the same key.
    curEnemyID = UserData::GetRecentLevelEnemyID(UserData::GetRecentLevel());

    // A missing record or template leaves the stage without a level object; the
    // ten-second check reports that instead of the game stopping here.
    const LevelData* levelData = UI_Config::GetLevelData(curLevel);
    // Cleared before the lookup, so a missing record cannot leave the previous level's bases in
    // the list. A record of "3/5/9" gives three entries, and curEnemyID 1 picks 5.
    enemyIDs.clear();
    if (levelData)
        for (std::string_view part : GameTools::Split(levelData->enemyIDs, '/')) enemyIDs.emplace_back(part);
    if (!enemyIDs.empty()) {
        // A saved index beyond the list falls back to the last base: index 4 with three entries
        // becomes 2. The cast to int matters, as a negative index compared with an unsigned size
        // would count as huge.
        if (curEnemyID >= static_cast<int>(enemyIDs.size())) curEnemyID = static_cast<int>(enemyIDs.size()) - 1;
        if (curEnemyID < 0) curEnemyID = 0;
        int enemyID = -1;
        InvariantFormat::ParseInt(enemyIDs[static_cast<size_t>(curEnemyID)], enemyID);
        const EnemyData* enemy = UI_Config::GetEnemyData(enemyID);
        const platform::Template* prefab = enemy ? UI_Config::LoadObj(enemy->prefab) : nullptr;
        platform::SceneObject* parent = Anchor(&MM_GameTra::m_Level_Tra);
        if (prefab) {
            platform::SceneObject* level = Scene().Instantiate(*prefab, parent);
            // Position and m_Level_Obj are set before OnInit, so the level's own setup runs in its
            // final place and can already be reached through the manager.
            level->SetPosition(levelStartPos);
            m_Level_Obj = level;
            CallOnInit(level);
        } else {
            spdlog::warn("level {} base {}: no enemy-base template", curLevel, curEnemyID);
        }
    } else {
        spdlog::warn("level {} has no level record or no enemy bases", curLevel);
    }
    // Play starts even if no level object was built; resetting curTime arms the check in Update
    // that reports this case.
    gameState = GameState::Playing;
    curTime = 0;
}

// Only puts a piece into the world: neither the ledger nor the position lists change here. That
// lets OnInit_FallGold rebuild saved pieces without counting them twice. Returns null if the
// prefab, the pool or a pooled object is missing.
platform::SceneObject* MM_GameManager::SpawnLooseGold(int type, glm::vec3 pos) {
    const platform::Template* prefab = GoldPrefab(type);
    ObjPool* pool = ObjPool::instance;
    if (!prefab || !pool) return nullptr;
    platform::SceneObject* piece = pool->GetPoolObj(prefab, Anchor(&MM_GameTra::m_Gold_Tra), false);
    if (!piece) return nullptr;
    piece->SetPosition(pos);
    if (MM_Gold* gold = piece->Get<MM_Gold>()) gold->Init(pos, 1);
    return piece;
}

void MM_GameManager::OnInit_FallGold() {
    GoldLedger::Adopt();  // before any gold of this level moves
    if (MM_GameTra* tra = Tra()) tra->OnInit_Gold_Tra();
    // The lists are loaded from the save before spawning, one piece for each position, so every
    // piece laid out here has an entry to be removed at pickup.
    goldPosList_1 = UserData::GetFallGoldPosList(1);
    goldPosList_2 = UserData::GetFallGoldPosList(2);
    for (const glm::vec3& p : goldPosList_1) SpawnLooseGold(1, p);
    for (const glm::vec3& p : goldPosList_2) SpawnLooseGold(2, p);
}

void MM_GameManager::OnInit_Player() {
    platform::SceneObject* start = Anchor(&MM_GameTra::m_PlayerStartPos_Tra);
    OnRefreshPlayer(start ? start->Position() : glm::vec3(0.0f));
}

// Chooses the unit for the commander's level, mounted or on foot. Without a level record it
// returns before the other overload runs, so a commander already standing there is kept.
void MM_GameManager::OnRefreshPlayer(glm::vec3 _pos) {
    const PlayerLevelData* level = UI_Config::GetPlayerLevelData(UserData::GetPlayerLevel());
    if (!level) {
        spdlog::warn("commander level {} has no record: no commander built", UserData::GetPlayerLevel());
        return;
    }
    OnRefreshPlayer(isRiding ? level->ridingID : level->soldierID, _pos);
}

void MM_GameManager::OnRefreshPlayer(int _soldierID, glm::vec3 _pos) {
    // The old commander goes first, whatever follows: if the new unit has no template,
    // m_Player_Obj stays empty. Code that uses it therefore has to check it.
    if (platform::SceneObject* old = m_Player_Obj.Get()) Scene().Destroy(old);
    m_Player_Obj.Reset();
    const SoldierData* data = UI_Config::GetSoldierData(_soldierID);
    const platform::Template* prefab = data ? UI_Config::LoadObj(data->prefab) : nullptr;
    if (!prefab) {
        spdlog::warn("unit {} has no template: no commander built", _soldierID);
        return;
    }
    platform::SceneObject* player = Scene().Instantiate(*prefab, Tra() ? &Tra()->Object() : nullptr);
    player->SetPosition(_pos);
    m_Player_Obj = player;
    // Has no effect while a camera show is running, since SetMovePos then ignores the call.
    if (MM_CameraMove* camera = MM_CameraMove::instance) camera->SetMovePos(_pos);
    CallOnInit(player);
    if (m_CreateEffect_Prefab) {
        platform::SceneObject* effect = Scene().Instantiate(*m_CreateEffect_Prefab, Anchor(&MM_GameTra::m_Effect_Tra));
        effect->SetPosition(_pos);
        Scene().Destroy(effect, kEffectLife);
    }
}

// Shows the items again before initialising them, because IOnGame_Win_2 hides them during the
// passage. OnGame_IsUnlock repeats only the OnInit calls and leaves the active flags as they are.
void MM_GameManager::OnInit_GameTra() {
    for (platform::SceneObject* item : BaseItems()) {
        item->SetActive(true);
        CallOnInit(item);
    }
}

void MM_GameManager::OnGame_IsUnlock() {
    for (platform::SceneObject* item : BaseItems()) CallOnInit(item);
}

// ---------------------------------------------------------------- attack and targeting

void MM_GameManager::OnGoAttack() {
    if (MM_Player* player = m_Player_Obj ? m_Player_Obj->Get<MM_Player>() : nullptr) player->OnIsCanAttack_True();
    if (MM_SceneTra* base = MM_SceneTra::instance) base->OnGoAttack_PlayerSoldier();
    // Raised after the soldiers have been told to go; if nothing ends up under m_GoAttack_Tra, the
    // next Update lowers it again.
    isAttack = true;
}

// More than a query: when nobody is out, it also withdraws the commander's permission to attack.
bool MM_GameManager::IsHasPlayerSoldier() {
    platform::SceneObject* out = Anchor(&MM_GameTra::m_GoAttack_Tra);
    if (out && out->ChildCount() > 0) return true;
    if (MM_Player* player = m_Player_Obj ? m_Player_Obj->Get<MM_Player>() : nullptr) player->OnIsCanAttack_False();
    return false;
}

platform::SceneObject* MM_GameManager::GetPlayerSoldier(glm::vec3 _pos) const {
    platform::SceneObject* out = Anchor(&MM_GameTra::m_GoAttack_Tra);
    if (!out) return nullptr;
    platform::SceneObject* best = nullptr;
    float bestDistance = kFarDistance;
    for (platform::SceneObject* c : out->Children()) {
        const float d = glm::distance(c->Position(), _pos);
        // The first child is accepted at any distance, so a soldier beyond kFarDistance is still
        // found when he is the only one. On equal distances the earlier child stays.
        if (!best || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

platform::SceneObject* MM_GameManager::GetEnemyManager(glm::vec3 _pos) const {
    MM_LevelManager* level = LevelManager();
    platform::SceneObject* groups = level ? level->m_EnemyManager_Tra.Get() : nullptr;
    if (!groups) return nullptr;
    platform::SceneObject* best = nullptr;
    float bestDistance = kFarDistance;
    for (platform::SceneObject* c : groups->Children()) {
        MM_EnemyManager* g = c->Get<MM_EnemyManager>();
        // Groups with no soldiers left are passed over. Unlike the soldier search, this one needs
        // a distance below kFarDistance, so the result is null if every remaining group is farther
        // away.
        if (!g || !g->IsHasEnemySoldier()) continue;
        const float d = glm::distance(c->Position(), _pos);
        if (d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

void MM_GameManager::OnRefreshEnemyManager() {
    platform::SceneObject* out = Anchor(&MM_GameTra::m_GoAttack_Tra);
    if (!out || out->ChildCount() == 0) return;
    MM_LevelManager* level = LevelManager();
    // Once the level is won, the soldiers keep the targets they have.
    if (!level || level->IsGameWin()) return;
    // The whole troop gets one target, the group nearest to the first soldier, so it does not
    // split up. The target can be null and is handed on as such.
    platform::SceneObject* target = GetEnemyManager(out->Child(0)->Position());
    // The loop runs over its own list, so a soldier who leaves the anchor while refreshing does
    // not upset it.
    const std::vector<platform::SceneObject*> soldiers = out->Children();
    for (platform::SceneObject* s : soldiers) {
        if (MM_PlayerSoldier* p = s->Get<MM_PlayerSoldier>()) {
            p->enemyManager = target;
            p->OnRefreshEnemyObj();
        }
    }
}

// ---------------------------------------------------------------- win and fail

void MM_GameManager::OnGame_Win() {
    if (gameState == GameState::Result) return;
    gameState = GameState::Result;
    // Reported before the index moves on: winning at index 1 of level 4 is sent as "4_1".
    StatisticData::OnStatistic_LevelWin(std::to_string(UserData::GetRecentLevel()) + "_" + std::to_string(curEnemyID));
    // With three bases, a win at index 1 gives 2, which is still in the list, so the next base
    // follows. A win at index 2 gives 3 and completes the level.
    ++curEnemyID;
    if (curEnemyID < static_cast<int>(enemyIDs.size()))
        StartRoutine(IOnGame_Win_2());
    else
        StartRoutine(IOnGame_Win_1());
}

// A death while a win is being played out must not open the result panel over it.
void MM_GameManager::OnGame_Fail() {
    if (gameState == GameState::Result) return;
    gameState = GameState::Result;
    StatisticData::OnStatistic_LevelFail(std::to_string(UserData::GetRecentLevel()));
    UIManager::OpenUI(UIID::UI_Result, UIID::UI_None);
}

void MM_GameManager::OnGame_Next_2() { StartRoutine(IOnGame_Next_2()); }

// Needs the level object, so both win routines ask for it before they destroy the level.
glm::vec3 MM_GameManager::WinPointPos() const {
    MM_LevelManager* level = LevelManager();
    if (level && level->m_GameWin_Obj) return level->m_GameWin_Obj->Position();
    return levelStartPos;
}

void MM_GameManager::ClearFallGold() {
    GoldLedger::Move move;  // the gold left on the ground stays behind with the level
    // Pieces on the ground count as owned in the ledger, so dropping their positions has to spend
    // the same number. The sizes must be read before the lists are cleared. The piece objects
    // themselves are not removed here.
    GoldLedger::Spend(1, static_cast<int>(goldPosList_1.size()));
    GoldLedger::Spend(2, static_cast<int>(goldPosList_2.size()));
    goldPosList_1.clear();
    goldPosList_2.clear();
    SaveGoldPosList(1);
    SaveGoldPosList(2);
}

// The position is passed by value, because the coroutine resumes long after the call and a
// reference might no longer be valid. The sequence takes 3 seconds with a win effect and 1 second
// without one.
platform::Routine MM_GameManager::IOnWinPointFlag(glm::vec3 pos) {
    co_await platform::WaitSeconds(0.5);
    if (m_PlayFlag_Prefab) {
        platform::SceneObject* flag = Scene().Instantiate(*m_PlayFlag_Prefab, Anchor(&MM_GameTra::m_Effect_Tra));
        flag->SetPosition(pos);
        // Starts at zero size so that the tween makes the flag grow to full size in half a second.
        flag->SetLocalScale(glm::vec3(0.0f));
        Ctx().Tween().Scale(flag, 1.0f, kFlagGrowTime);
    }
    co_await platform::WaitSeconds(0.5);
    if (m_WinEffect_Prefab) {
        platform::SceneObject* effect = Scene().Instantiate(*m_WinEffect_Prefab, Anchor(&MM_GameTra::m_Effect_Tra));
        effect->SetPosition(pos);
        co_await platform::WaitSeconds(2);
    }
}

platform::Routine MM_GameManager::IOnGame_Win_1() {
    // The level's completion is saved as one step: a kill half-way would start the next level
    // with the last one's barracks, soldiers or gold.
    Ctx().Prefs().BeginBatch();
    const int next = UserData::GetRecentLevel() + 1;
    UserData::SetRecentLevel(next);
    platform::Random& rng = Ctx().Rng();
    // The scene of the coming level is drawn among the level scenes that exist from startLoadID to
    // loadSum: a draw of a missing scene would leave the loading panel up for good.
    std::vector<int> scenes;
    // Both ends are included. The draw below picks an index into the scenes found, not a scene
    // number, so gaps in the numbering do no harm: with scenes 2, 3 and 5 the index is 0, 1 or 2.
    for (int n = StaticData::startLoadID; n <= StaticData::loadSum; ++n)
        if (Ctx().Resources().Resolve("Scenes/GameScene_" + std::to_string(n))) scenes.push_back(n);
    if (!scenes.empty())
        UserData::SetRecentLoadID(scenes[static_cast<size_t>(rng.RangeInt(0, static_cast<int>(scenes.size())))]);
    else
        spdlog::error("no level scene GameScene_{}..{}: the drawn scene stays {}", StaticData::startLoadID,
                      StaticData::loadSum, UserData::GetRecentLoadID());
    const int levelCount = static_cast<int>(UI_Config::levelConfig.levels.size());
    if (next > levelCount) {
        // The upper bound is exclusive, hence the + 1 that lets the last level be drawn. The
        // result is saved, so a later OnInit_LevelObj builds this same level instead of drawing
        // again.
        curLevel = rng.RangeInt(StaticData::startRandomLevel, levelCount + 1);
        UserData::SetTemporaryLevel(curLevel);
    }
    ClearFallGold();
    if (MM_SceneTra* base = MM_SceneTra::instance) base->OnClearPlayerSoldier();
    UserData::SetIsStartGame(0);

    // The base items, the commander and the level are told inside the batch, so preferences they
    // write in OnGame_Win belong to the same commit.
    for (platform::SceneObject* item : BaseItems()) CallOnGameWin(item);
    if (MM_Player* player = m_Player_Obj ? m_Player_Obj->Get<MM_Player>() : nullptr) {
        player->isMove = false;
        player->OnGame_Win();
    }
    CallOnGameWin(m_Level_Obj.Get());
    // Must come before the first co_await: up to here the routine runs without a break, so no
    // other code's writes can slip into the open batch.
    Ctx().Prefs().CommitBatch();

    co_await IOnWinPointFlag(WinPointPos());

    // The beaten level stays visible while the flag and effect play, and is removed only now.
    DestroyLevelObj();
    if (MM_GameTra* tra = Tra()) tra->Init();
    UIManager::CloseUIByID(UIID::UI_Main);
    UIManager::OpenUI(UIID::UI_Loading, UIID::UI_None);
}

platform::Routine MM_GameManager::IOnGame_Win_2() {
    {
        // The braces close the move before the first co_await, so it is not held open over the
        // following seconds.
        GoldLedger::Move move;  // the next stage and its pile of the ground's gold, in one save
        UserData::SetRecentLevelEnemyID(UserData::GetRecentLevel(), curEnemyID);
        // The start pile takes its counts from the lists, so this has to run before ClearFallGold
        // empties them.
        if (MM_StartGold* startGold = MM_StartGold::instance)
            startGold->SetNextLevelGold(static_cast<int>(goldPosList_1.size()), static_cast<int>(goldPosList_2.size()));
        ClearFallGold();
    }
    if (MM_Player* player = m_Player_Obj ? m_Player_Obj->Get<MM_Player>() : nullptr) player->isMove = false;
    CallOnGameWin(m_Level_Obj.Get());

    co_await IOnWinPointFlag(WinPointPos());

    // Looks up the object and the camera anew on each call, as either may have gone during a wait.
    // The second call, a second later, also places the rig if a camera show made it ignore the
    // first.
    auto passPos = [this] {
        platform::SceneObject* pass = m_PassLevelAnim_Obj.Get();
        if (pass && MM_CameraMove::instance) MM_CameraMove::instance->SetMovePos(pass->Position());
    };
    passPos();
    co_await platform::WaitSeconds(1);
    passPos();
    if (platform::SceneObject* pass = m_PassLevelAnim_Obj.Get()) {
        pass->SetActive(true);
        if (MM_PassLevelAnim* anim = pass->Get<MM_PassLevelAnim>()) anim->OnMove();
    }
    co_await platform::WaitSeconds(1);
    // Hidden only once the passage animation has been running for a second; IOnGame_Next_2 brings
    // the items back through OnInit_GameTra.
    for (platform::SceneObject* item : BaseItems()) item->SetActive(false);
    if (MM_GameTra* tra = Tra()) tra->Init();
    DestroyLevelObj();
    co_await platform::WaitSeconds(2);
    // Replaces the old commander with a new one at the start position, before the gold, the
    // soldiers and the next enemy base are built.
    OnInit_Player();
    if (platform::SceneObject* panel = UIManager::OpenUI(UIID::UI_CutTo, UIID::UI_None))
        if (UI_CutTo* cut = panel->Get<UI_CutTo>()) cut->Init(2);
    co_await platform::WaitSeconds(0.5);
    if (platform::SceneObject* pass = m_PassLevelAnim_Obj.Get()) pass->SetActive(false);
    OnInit_FallGold();
    if (MM_SceneTra* base = MM_SceneTra::instance) base->OnInit_PlayerSoldier();
    // Comes last because it sets gameState to Playing: until then the state is still Result, and
    // no second win or fail can start. It picks the new base from the index saved at the top of
    // this routine.
    OnInit_LevelObj();
}

// Second half of the passage: plays the animation for a second, then shows and initialises the
// base items and returns the camera to the commander.
platform::Routine MM_GameManager::IOnGame_Next_2() {
    if (platform::SceneObject* pass = m_PassLevelAnim_Obj.Get()) {
        pass->SetActive(true);
        if (MM_PassLevelAnim* anim = pass->Get<MM_PassLevelAnim>()) anim->OnMove();
    }
    co_await platform::WaitSeconds(1);
    if (platform::SceneObject* pass = m_PassLevelAnim_Obj.Get()) pass->SetActive(false);
    OnInit_GameTra();
    if (MM_CameraMove* camera = MM_CameraMove::instance; camera && m_Player_Obj)
        camera->SetMovePos(m_Player_Obj->Position());
}

// ---------------------------------------------------------------- dropped gold

void MM_GameManager::SaveGoldPosList(int type) { UserData::SetFallGoldPosList(type == 2 ? 2 : 1, GoldPosList(type)); }

// For newly created gold: one coin is earned in the ledger for the one position added, which keeps
// ClearFallGold's count right. Any type other than 2 is booked as type 1.
void MM_GameManager::OnCreateFallGold(int _type, glm::vec3 _pos) {
    GoldLedger::Move move;
    GoldLedger::Earn(_type == 2 ? 2 : 1, 1);
    GoldPosList(_type).push_back(_pos);
    SpawnLooseGold(_type == 2 ? 2 : 1, _pos);
    SaveGoldPosList(_type);
}

// Records a position only: nothing is earned and no piece is spawned, so both remain the caller's
// business.
void MM_GameManager::OnAddFallGoldPos(int _type, glm::vec3 _pos) {
    GoldPosList(_type).push_back(_pos);
    SaveGoldPosList(_type);
}

void MM_GameManager::OnRemoveFallGoldPos(int _type, glm::vec3 _pos) {
    std::vector<glm::vec3>& list = GoldPosList(_type);
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Compares the coordinates exactly, so callers must pass the position as it was stored;
        // OnPickUpAllGold passes startPos rather than where the piece is now. Only the first match
        // goes, so two pieces dropped on the same spot need two calls.
        if (*it == _pos) {
            list.erase(it);
            break;
        }
    }
    SaveGoldPosList(_type);
}

void MM_GameManager::OnPickUpAllGold() {
    platform::SceneObject* anchor = Anchor(&MM_GameTra::m_Gold_Tra);
    MM_Player* player = m_Player_Obj ? m_Player_Obj->Get<MM_Player>() : nullptr;
    if (!anchor || !player) return;
    // The pieces are gathered first, because handing one to the commander may take it away from
    // the anchor being looped over. Inactive pieces, those being destroyed and those already in an
    // animation are left out.
    std::vector<MM_Gold*> free;
    for (platform::SceneObject* c : anchor->Children())
        if (MM_Gold* g = c->ActiveInHierarchy() && !c->IsDestroying() ? c->Get<MM_Gold>() : nullptr; g && !g->isAnim)
            free.push_back(g);
    GoldLedger::Move move;  // every piece off the ground and onto the stack in one save
    for (MM_Gold* g : free) {
        // Nothing is earned here: the gold was already counted while it lay on the ground and only
        // changes place.
        OnRemoveFallGoldPos(g->type, g->startPos);
        player->OnAddGold(g->type, 1, &g->Object());
    }
}

// ---------------------------------------------------------------- display helpers

void MM_GameManager::OnShowGold(int _type, int _num, platform::UiImage* _image, platform::UiText* _text) {
    // Types count from 1 and sprites from 0, so type 3 uses sprite 2. A type without a sprite
    // keeps the image as it was, but the number is still written.
    const int index = _type - 1;
    if (_image && index >= 0 && index < static_cast<int>(m_Gold_Sprites.size()))
        _image->sprite = m_Gold_Sprites[static_cast<size_t>(index)];
    if (_text) _text->text = std::to_string(_num);
}

void MM_GameManager::OnShowGold(int _type, int _num, platform::SceneObject* _imageObj, platform::SceneObject* _textObj) {
    OnShowGold(_type, _num, _imageObj ? _imageObj->Get<platform::UiImage>() : nullptr,
               _textObj ? _textObj->Get<platform::UiText>() : nullptr);
}

void MM_GameManager::OnShowGold(int _type, platform::UiImage* _image, platform::UiText* _text) {
    OnShowGold(_type, UserData::GetGold(static_cast<GoldType>(_type)), _image, _text);
}

void MM_GameManager::OnAddGoldAnim(int _type, int _num, glm::vec3 _pos, std::function<void()> _action) {
    StartRoutine(IOnAddGoldAnim(_type, _num, _pos, std::move(_action)));
}

platform::Routine MM_GameManager::IOnAddGoldAnim(int _type, int _num, glm::vec3 _pos, std::function<void()> _action) {
    // The counter the icons land on; with none showing they hop and fly back to where they began.
    platform::SceneObject* target = nullptr;
    // Types 1 and 2 fly to their counters on the main panel, every other type to the counter of
    // UI_Top.
    if (_type == 1 || _type == 2) {
        if (UI_Main* hud = UI_Main::instance) target = (_type == 2 ? hud->m_Gold_Obj_2 : hud->m_Gold_Obj_1).Get();
    } else if (UI_Top* top = UI_Top::instance) {
        target = top->m_ADsGold_Obj.Get();
    }
    const glm::vec3 endPos = target ? target->Position() : _pos;
    const int index = _type - 1;
    const platform::Template* icon = index >= 0 && index < static_cast<int>(m_AddGoldAnim_Prefabs.size())
                                         ? m_AddGoldAnim_Prefabs[static_cast<size_t>(index)]
                                         : nullptr;
    if (_num > 0 && icon) {
        // The cap limits only the icons: a grant of 500 shows at most kMaxGoldAnimIcons of them,
        // yet the full 500 is added below.
        const int count = std::min(_num, kMaxGoldAnimIcons);
        for (int i = 0; i < count; ++i) {
            platform::SceneObject* copy = Scene().Instantiate(*icon, &Object());
            if (AddItem_Anim* anim = copy ? copy->Get<AddItem_Anim>() : nullptr)
                anim->OnAnimInit(_pos, endPos, &Object(), nullptr);
        }
    }
    // The amount is granted after a fixed delay, whether or not any icons were shown; until then
    // neither ledger nor user data has changed.
    co_await platform::WaitSeconds(kGoldAnimGrantDelay);
    if (_type == 1 || _type == 2) {
        // Groups the booking and the hand-over to the commander, so a save cannot contain one
        // without the other. The commander is looked up after the wait, as he may have been
        // rebuilt meanwhile.
        GoldLedger::Move move;
        GoldLedger::Earn(_type, _num);
        if (MM_Player* player = MM_Player::instance) player->OnAddGold(_type, _num);
        else UserData::AddGold(_type, _num);  // no commander right now: he carries it once rebuilt
    } else {
        UserData::AddGold(static_cast<GoldType>(_type), _num);
        if (UI_Top* top = UI_Top::instance) top->OnShow_ADsGold();
    }
    // Runs last, after the move has closed, so the callback already sees the new amount.
    if (_action) _action();
}
