/*
 * Reads the per-level lists of base items with bounds checks, so short lists and unset objects
 * need no special care from callers. OfferPayZone shows and starts a level's zone, while the two
 * functions at the end turn thresholds into a level or a tier count.
 */
#include "economy/UnlockLevels.h"

#include <utility>

#include "economy/MM_UpdateCollider.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

namespace unlock {

int At(const std::vector<int>& values, int index, int fallback) {
    return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<size_t>(index)] : fallback;
}

void SetShown(const platform::Ref<platform::SceneObject>& obj, bool shown) {
    if (platform::SceneObject* o = obj.Get()) o->SetActive(shown);
}

MM_UpdateCollider* PayZoneAt(const std::vector<platform::Ref<platform::SceneObject>>& zones, int level) {
    if (level < 0 || level >= static_cast<int>(zones.size())) return nullptr;
    platform::SceneObject* obj = zones[static_cast<size_t>(level)].Get();
    return obj ? obj->Get<MM_UpdateCollider>() : nullptr;
}

void OfferPayZone(const std::vector<platform::Ref<platform::SceneObject>>& zones, int level, const std::string& owner,
                  std::string key, int price, int goldType, std::function<void()> paid) {
    if (level >= 0 && level < static_cast<int>(zones.size())) SetShown(zones[static_cast<size_t>(level)], true);
    MM_UpdateCollider* zone = PayZoneAt(zones, level);
    // The object may already be shown at this point, but without a zone component nothing is
    // started and paid is never called.
    if (!zone) {
        spdlog::warn("{}: no pay zone for level {}", owner, level);
        return;
    }
    zone->Init(std::move(key), price, goldType, std::move(paid));
}

int TopUnlockedLevel(const std::vector<int>& levels, const std::vector<int>& playerLevels, size_t count, int R, int P) {
    int top = -1;
    for (size_t L = 0; L < count && L < levels.size() && L < playerLevels.size(); ++L) {
        // Stops at the first gap: for levels 1, 5, 3 with R = 3 and the commander's thresholds
        // met, the result is 0 although level 2 holds.
        if (R < levels[L] || P < playerLevels[L]) break;
        top = static_cast<int>(L);
    }
    return top;
}

// Does not stop at a gap: the same 1, 5, 3 with R = 3 gives 3 tiers, tier 1 included.
size_t OfferedTierCount(const std::vector<int>& levels, const std::vector<int>& playerLevels, int R, int P) {
    size_t tiers = 1;
    for (size_t t = 0; t < levels.size() && t < playerLevels.size(); ++t)
        if (R >= levels[t] && P >= playerLevels[t]) tiers = t + 1;
    return tiers;
}

}  // namespace unlock
