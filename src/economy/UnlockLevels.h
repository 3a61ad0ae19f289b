#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Ref.h"

namespace platform {
class SceneObject;
}
class MM_UpdateCollider;

namespace unlock {

// The per-level lists of a base item bought level by level (a barracks, the soldier-upgrade
// station, the gunship): thresholds, prices and one pay zone per level, as set in its scene.

// Editor lists may be shorter than the level count; a missing entry reads as `fallback`.
int At(const std::vector<int>& values, int index, int fallback);

// Shows or hides an editor-set object, which may be unset.
void SetShown(const platform::Ref<platform::SceneObject>& obj, bool shown);

// The pay zone of `level`, or null when the list has no such level or it holds no zone.
MM_UpdateCollider* PayZoneAt(const std::vector<platform::Ref<platform::SceneObject>>& zones, int level);

// Shows the zone of `level` and sets it to collect `price` of `goldType` under the save key
// `key`, calling `paid` when full; warns, naming `owner`, when that level has no zone.
void OfferPayZone(const std::vector<platform::Ref<platform::SceneObject>>& zones, int level, const std::string& owner,
                  std::string key, int price, int goldType, std::function<void()> paid);

// Reading the thresholds as the campaign offers them, at campaign level R and commander level P.

// The highest level index among the first `count` whose thresholds, and every lower one's,
// hold; -1 for none. What a player who buys each level as soon as it is offered has built.
int TopUnlockedLevel(const std::vector<int>& levels, const std::vector<int>& playerLevels, size_t count, int R, int P);

// How many position tiers a grid offers: every tier up to the highest whose thresholds hold,
// and tier 0 always.
size_t OfferedTierCount(const std::vector<int>& levels, const std::vector<int>& playerLevels, int R, int P);

}  // namespace unlock
