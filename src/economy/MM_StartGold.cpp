/*
 * Builds a pile of gold pieces from saved counts and passes it to the player one unit per interval
 * while he stays in the trigger. OnCreateGold loads the counts and stacks the pieces, the trigger
 * callbacks start and stop the transfer, and Update paces OnSubGold. The saved counts and the
 * "drawn" flag in UserData decide whether a pile exists; isStart stops a second build.
 * SetNextLevelGold and OnGame_Win write new counts and clear the flags, so the next OnCreateGold
 * can build again.
 */
#include "economy/MM_StartGold.h"

#include <algorithm>

#include "data/ObjPool.h"
#include "data/StaticData.h"
#include "data/GoldLedger.h"
#include "data/UserData.h"
#include "economy/MM_Gold.h"
#include "game/MM_GameManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "units/MM_Player.h"

using platform::Ref;
using platform::SceneObject;

namespace {
constexpr float kPileSpacing = 0.02f;  // height between two pieces of the pile
constexpr float kPileBase = 0.01f;     // the bottom piece rests half a piece above the ground
}  // namespace

void MM_StartGold::DescribeFields(platform::FieldList& f) {
    f.Add("itemName", &MM_StartGold::itemName);
    f.Add("goldNum_1", &MM_StartGold::goldNum_1);
    f.Add("goldNum_2", &MM_StartGold::goldNum_2);
    f.Add("subInterval", &MM_StartGold::subInterval);
    f.Add("goldList_1", &MM_StartGold::goldList_1);
    f.Add("goldList_2", &MM_StartGold::goldList_2);
    f.Add("curGold_1", &MM_StartGold::curGold_1);
    f.Add("curGold_2", &MM_StartGold::curGold_2);
    f.Add("curTime", &MM_StartGold::curTime);
    f.Add("isStart", &MM_StartGold::isStart);
    f.Add("isSub", &MM_StartGold::isSub);
    f.Add("playerObj", &MM_StartGold::playerObj);
}

void MM_StartGold::Awake() {
    instance = this;
    // The configured amounts are written only on the first run; later starts keep the saved
    // counts, so a partly emptied pile is not refilled.
    if (UserData::IsFirstUnlock(itemName)) {
        UserData::SetIsDrawStartGold(0);
        UserData::SetItemHasGold(itemName, 1, goldNum_1);
        UserData::SetItemHasGold(itemName, 2, goldNum_2);
        UserData::SetIsFirstUnlock(itemName, 1);
    }
}

void MM_StartGold::OnDestroy() {
    // Another pile may have taken over instance in its Awake, and that one must stay registered.
    if (instance == this) instance = nullptr;
}

void MM_StartGold::OnInit() { Init(); }

void MM_StartGold::Init() { OnCreateGold(); }

void MM_StartGold::DestroyPieces() {
    // Handed pieces were moved to the backpack, so only the pile's own pieces are children here.
    Scene().DestroyChildren(&Object());
    goldList_1.clear();
    goldList_2.clear();
}

void MM_StartGold::OnCreateGold() {
    // Rebuilding during a hand-over would destroy pieces still being counted out, and a drawn pile
    // stays gone until its flag is cleared.
    if (isStart || isSub || UserData::IsDrawStartGold()) return;
    isStart = true;
    isSub = false;
    DestroyPieces();
    curGold_1 = std::max(UserData::GetItemHasGold(itemName, 1), 0);
    curGold_2 = std::max(UserData::GetItemHasGold(itemName, 2), 0);

    MM_GameManager* gm = MM_GameManager::instance;
    ObjPool* pool = ObjPool::instance;
    // The counts are already loaded here, so the gold can still be handed over without pieces to
    // show.
    if (!gm || !pool) return;
    auto build = [&](int type, int count, int firstSlot, std::vector<Ref<SceneObject>>& list) {
        const platform::Template* prefab = type == 2 ? gm->m_Gold_Prefab_2 : gm->m_Gold_Prefab_1;
        if (!prefab) return;
        for (int i = 0; i < count; ++i) {
            SceneObject* piece = pool->GetPoolObj(prefab, &Object(), false);
            if (!piece) return;
            piece->SetActive(true);
            // Slot 0 lies at 0.01 and slot 1 at 0.03; with goldNum_1 at 10, the first Gold_2 piece
            // lies at 10 * 0.02 + 0.01 = 0.21.
            if (MM_Gold* gold = piece->Get<MM_Gold>())
                gold->Init(glm::vec3(0, (i + firstSlot) * kPileSpacing + kPileBase, 0), 0);
            list.push_back(Ref<SceneObject>(piece));
        }
    };
    build(1, curGold_1, 0, goldList_1);
    // Gold_2 starts above a full Gold_1 part, so the pile keeps its shape as it empties.
    build(2, curGold_2, goldNum_1, goldList_2);
}

bool MM_StartGold::IsPlayer(const platform::Collider& other) const {
    return other.Object().Layer() == Ctx().Layers().LayerOf(StaticData::PLAYER);
}

void MM_StartGold::OnTriggerEnter(platform::Collider& other) {
    if (!IsPlayer(other)) return;
    // The collider may sit on a child of the commander, so the component is looked up through the
    // parents.
    if (MM_Player* player = other.Object().GetInParent<MM_Player>()) OnStart_SubGold(&player->Object());
}

void MM_StartGold::OnTriggerExit(platform::Collider& other) {
    if (IsPlayer(other)) OnEnd_SubGold();
}

void MM_StartGold::OnStart_SubGold(SceneObject* obj) {
    // While a hand-over runs, another enter event changes neither its receiver nor its timer.
    if (!obj || UserData::IsDrawStartGold() || isSub) return;
    if (curGold_1 <= 0 && curGold_2 <= 0) return;
    playerObj = obj;
    curTime = 0;
    isSub = true;
}

void MM_StartGold::OnEnd_SubGold() {
    playerObj.Reset();
    isSub = false;
}

void MM_StartGold::Update() {
    if (!isSub) return;
    curTime += Scene().GetClock().DeltaTime();
    // At most one unit moves per frame, and OnSubGold drops the surplus time: with an interval of
    // 0.1 and frames of 0.04, a unit leaves on every third frame.
    if (curTime >= subInterval) OnSubGold();
}

void MM_StartGold::OnSubGold() {
    if (!isSub || !playerObj) return;
    curTime = 0;
    MM_Player* player = playerObj->Get<MM_Player>();
    // A fallen commander takes nothing: the pile keeps its gold for the next one.
    if (!player || player->state == SoldierState::Death) {
        OnEnd_SubGold();
        return;
    }
    auto handOver = [&](int type, int& count, std::vector<Ref<SceneObject>>& list) {
        // The lowered count is also the index of the top piece: 10 becomes 9, list[9] is taken and
        // the list shrinks to 9.
        --count;
        // The piece leaves the pile's list: it is now the commander's, never both.
        SceneObject* piece = nullptr;
        // The list can be shorter than the count when pieces could not be created. With 10 units
        // and 6 pieces, the first four units go without a piece and the fifth takes list[5].
        if (count < static_cast<int>(list.size())) {
            piece = list[count].Get();
            list.resize(count);
        }
        GoldLedger::Move move;  // out of the pile and onto the stack in one save
        GoldLedger::Earn(type, 1);
        UserData::SetItemHasGold(itemName, type, count);
        if (piece && !piece->IsDestroying()) player->OnAddGold(type, 1, piece);
        else player->OnAddGold(type, 1);  // no piece to fly: the unit still reaches the stack
    };
    if (curGold_2 > 0) handOver(2, curGold_2, goldList_2);
    else if (curGold_1 > 0) handOver(1, curGold_1, goldList_1);

    if (curGold_1 <= 0 && curGold_2 <= 0) {
        // Marks the pile as used up, so neither OnCreateGold nor OnStart_SubGold acts on it until
        // new gold is set.
        UserData::SetIsDrawStartGold(1);
        OnEnd_SubGold();
    }
}

void MM_StartGold::SetNextLevelGold(int _gold_1, int _gold_2) {
    // Gold still left in the pile stays the player's: the ground gold joins it.
    int left_1 = 0;
    int left_2 = 0;
    // The leftover counts only if the pile was not drawn. With 3 units left and 5 from the ground
    // the new count is 8; a negative amount adds nothing.
    if (!UserData::IsDrawStartGold()) {
        left_1 = std::max(UserData::GetItemHasGold(itemName, 1), 0);
        left_2 = std::max(UserData::GetItemHasGold(itemName, 2), 0);
    }
    UserData::SetItemHasGold(itemName, 1, left_1 + std::max(_gold_1, 0));
    UserData::SetItemHasGold(itemName, 2, left_2 + std::max(_gold_2, 0));
    UserData::SetIsDrawStartGold(0);
    // OnCreateGold refuses to run while isStart or isSub is set, so both must be cleared before
    // the new counts can become a pile.
    isStart = false;
    isSub = false;
    playerObj.Reset();
}

// Unlike SetNextLevelGold, a win replaces any leftover with the configured amounts. The new pile
// appears only when OnCreateGold runs again.
void MM_StartGold::OnGame_Win() {
    DestroyPieces();
    UserData::SetIsDrawStartGold(0);
    UserData::SetItemHasGold(itemName, 1, goldNum_1);
    UserData::SetItemHasGold(itemName, 2, goldNum_2);
    isStart = false;
    isSub = false;
    playerObj.Reset();
}
