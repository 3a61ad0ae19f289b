#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class MM_UpdateCollider;
namespace platform {
class PlatformScene;
}  // namespace platform

// The built-in player's record of its own run, one entry per stage (one enemy base of a level),
// from what it saw on the screen: the level and base on the HUD, its gold counters, the zones
// it completed, its deaths and the strikes it used. A pacing table is made from it.
//
// Gold picked up is every rise of a counter during play; gold paid every fall, except the
// stack he drops when he dies and what the counters lose between stages (both counted as
// dropped). Changing Gold_2 into Gold_1 therefore shows as Gold_2 paid and Gold_1 picked up.
class AutoPlayerLog {
public:
    // What a pay zone buys, told by the building it stands at: "barracks", "position",
    // "upgradeStation", "mount", "gunship" or "other".
    static std::string ZoneKind(MM_UpdateCollider& zone);

    // Once a frame. `dead` while the commander lies dead (his stack falls then).
    void Observe(platform::PlatformScene& scene, double now, bool dead);
    void Restarted() { ++Current().restarts; }
    void Attacked() { ++Current().attacks; }
    void Rode() { ++Current().purchases["mountRide"]; }
    void StrikesUsed(int sorties, int nukes);
    // Game seconds spent on each activity (the player's word for what it does), per stage.
    void Spent(const std::string& activity, double seconds) { Current().activitySeconds[activity] += seconds; }
    // Deaths in the stage being played.
    int StageRestarts() { return Current().restarts; }

    // The stages so far, the last one still running.
    nlohmann::json Stages() const;
    // Totals over the run.
    nlohmann::json Totals() const;

private:
    struct Stage {
        int level = 0;
        int base = 0;
        double start = 0;
        double end = 0;
        bool won = false;
        int restarts = 0;
        int attacks = 0;
        int picked[3] = {0, 0, 0};
        int paid[3] = {0, 0, 0};
        int dropped[3] = {0, 0, 0};
        std::map<std::string, int> purchases;
        std::map<std::string, double> activitySeconds;
        int sorties = 0;
        int nukes = 0;
    };
    Stage& Current();
    nlohmann::json ToJson(const Stage& s) const;

    std::vector<Stage> stages;
    int lastGold[3] = {-1, -1, -1};
    int lastPlayerLevel = -1;
    int lastSorties = 0, lastNukes = 0;
    // Zones seen this level (save name -> what it buys, its price) and the ones already counted.
    std::map<std::string, std::pair<std::string, int>> zones;
    std::set<std::string> counted;
    double nextScan = 0;  // the zones are looked over twice a second, not every frame
};
