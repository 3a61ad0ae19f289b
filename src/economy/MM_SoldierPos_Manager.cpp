/*
 * Offers a building's standing positions in tiers and keeps the ordered list that soldiers are
 * placed from. Tiers arrive as text such as "0/1/2"; the parser serves both the field codec at
 * load time and OnInit_Unlock at run time. OnInit_Unlock picks the open tier from the saved
 * levels, activates the matching children, sets up their items and then settles the order of
 * posList, which OnAddPosList fills. curPosID indexes that list, so the order has to survive a
 * repeated initialisation.
 */
#include "economy/MM_SoldierPos_Manager.h"

#include <algorithm>
#include <charconv>

#include "data/UserData.h"
#include "economy/MM_SoldierPosItem.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

// On failure, numbers may still hold the values read before the bad part ("0/x" leaves 0), so use
// it only when the result is true.
bool ParseSoldierPosTier(const std::string& text, std::vector<int>& numbers, std::string& error) {
    numbers.clear();
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        const size_t end = slash == std::string::npos ? text.size() : slash;
        const char* first = text.data() + start;
        const char* last = text.data() + end;
        int n = 0;
        const auto [ptr, ec] = std::from_chars(first, last, n);
        // Digits only: from_chars alone would take "-1" and stop quietly at "1x".
        if (first == last || *first == '-' || ec != std::errc() || ptr != last) {
            // An empty part fails too, so "1//2" and a trailing "/" are rejected, as is a number
            // too large for int.
            error = "tier \"" + text + "\": expected child numbers separated by \"/\" (like 0/1/2)";
            return false;
        }
        numbers.push_back(n);
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

bool platform::FieldCodec<SoldierPosTier>::Load(const nlohmann::json& j, SoldierPosTier& out,
                                                FieldLoadContext&, std::string& error) {
    if (!j.is_string()) return error = "expected a string", false;
    std::vector<int> numbers;
    if (!ParseSoldierPosTier(j.get<std::string>(), numbers, error)) return false;
    // out is written only after the text has parsed, so a failed load leaves it untouched.
    out = SoldierPosTier(j.get<std::string>());
    return true;
}

void MM_SoldierPos_Manager::DescribeFields(platform::FieldList& f) {
    f.Add("itemID", &MM_SoldierPos_Manager::itemID);
    f.Add("itemName", &MM_SoldierPos_Manager::itemName);
    f.Add("isGoAttack", &MM_SoldierPos_Manager::isGoAttack);
    f.Add("unlockPlayerLevelList", &MM_SoldierPos_Manager::unlockPlayerLevelList);
    f.Add("unlockGameLevelList", &MM_SoldierPos_Manager::unlockGameLevelList);
    f.Add("unlockPosTraList", &MM_SoldierPos_Manager::unlockPosTraList);
    f.Add("curPosID", &MM_SoldierPos_Manager::curPosID);
    f.Add("posList", &MM_SoldierPos_Manager::posList);
}

// Returns the last index whose two thresholds are both met. With game levels 1, 3, 5 and player
// levels 1, 2, 4, a recent level of 5 and player level 3 give tier 1. Tier 0 is also the answer
// when no threshold is met.
int MM_SoldierPos_Manager::OfferedTier(int recentLevel, int playerLevel) const {
    // Only tiers described by all three lists count, so uneven lists never read past an end.
    const size_t tiers =
        std::min({unlockPlayerLevelList.size(), unlockGameLevelList.size(), unlockPosTraList.size()});
    int best = 0;
    for (size_t i = 0; i < tiers; ++i)
        if (recentLevel >= unlockGameLevelList[i] && playerLevel >= unlockPlayerLevelList[i])
            best = static_cast<int>(i);
    return best;
}

void MM_SoldierPos_Manager::OnInit_Unlock() {
    // IsHasItemPos answers false until the rebuild is finished.
    isStart = false;
    const std::vector<platform::SceneObject*> children = Object().Children();
    for (platform::SceneObject* child : children) child->SetActive(false);

    const int tier = OfferedTier(UserData::GetRecentLevel(), UserData::GetPlayerLevel());
    // Soldiers already standing took their slots in the old order; a re-initialisation in mid
    // level (the base re-evaluated) must not move a later slot onto an occupied position.
    const std::vector<platform::Ref<platform::SceneObject>> before = std::move(posList);
    posList.clear();
    // Tiers add up: tier 2 opens the positions of tiers 0, 1 and 2. The size check matters for an
    // empty list, where OfferedTier still returns 0.
    for (int t = 0; t <= tier && t < static_cast<int>(unlockPosTraList.size()); ++t) {
        std::vector<int> numbers;
        std::string error;
        if (!ParseSoldierPosTier(unlockPosTraList[static_cast<size_t>(t)], numbers, error)) {
            spdlog::warn("{}: {}", Object().Name(), error);  // set from code: scene files are checked on load
            continue;
        }
        for (int n : numbers) {
            // Only the upper bound needs a test, because the parser rejects negative numbers.
            if (n >= static_cast<int>(children.size())) {
                spdlog::warn("{}: tier {} names position {}, but there are {} positions", Object().Name(), t,
                             n, children.size());
                continue;
            }
            platform::SceneObject* child = children[static_cast<size_t>(n)];
            child->SetActive(true);
            if (MM_SoldierPosItem* item = child->Get<MM_SoldierPosItem>()) item->Init(n, &Object(), itemName);
        }
    }
    // Positions kept from before come first in their old order, then the new ones: before C, A and
    // now A, B, C gives C, A, B. Positions not added again drop out.
    std::vector<platform::Ref<platform::SceneObject>> ordered;
    for (const auto& pos : before)
        if (std::find(posList.begin(), posList.end(), pos) != posList.end()) ordered.push_back(pos);
    for (const auto& pos : posList)
        if (std::find(ordered.begin(), ordered.end(), pos) == ordered.end()) ordered.push_back(pos);
    posList = std::move(ordered);
    isStart = true;
}

void MM_SoldierPos_Manager::OnAddPosList(platform::SceneObject* obj) {
    if (!obj) return;
    // A position can be named by more than one tier; a second entry would put two soldiers on it.
    for (const auto& pos : posList)
        if (pos.Get() == obj) return;
    posList.emplace_back(obj);
}

glm::vec3 MM_SoldierPos_Manager::GetCurItemPos() const {
    // The zero vector is also a possible real position, so ask IsHasItemPos first to tell the two
    // apart.
    if (curPosID < 0 || curPosID >= static_cast<int>(posList.size())) return glm::vec3(0.0f);
    platform::SceneObject* pos = posList[static_cast<size_t>(curPosID)].Get();
    return pos ? pos->Position() : glm::vec3(0.0f);
}

void MM_SoldierPos_Manager::OnResetPosID() {
    if (isGoAttack) curPosID = 0;
}

bool MM_SoldierPos_Manager::IsHasItemPos() const {
    // curPosID may run past the end, since OnAddPosID has no limit; that is how a full list shows.
    return isStart && curPosID >= 0 && curPosID < static_cast<int>(posList.size());
}
