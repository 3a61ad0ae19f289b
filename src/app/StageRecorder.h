#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Ref.h"

namespace platform {
class SceneObject;
}

// Watches one running game and appends one JSON line per finished stage (one enemy base of a
// level) to a file, for balancing. It only reads the game: the saved keys, the game manager
// and the two strikes, once per frame (Sample).
//
// A stage begins when the previous one is won (or when the recorder starts) and ends when the
// commander touches its win point: the moment the save moves on to the next base of the level
// ("RecentLevelEnemy_<level>") or to the next level ("recentlevel"). So the stages of a run
// tile its game time, transitions included.
//
// Gold, per kind (Gold_1, Gold_2 carried; ADsGold the saved balance), read from the saved
// counts after every frame:
//   goldEarned  every rise of the count: pieces picked up or given (start gold, ad piles,
//               the exchange zone's Gold_1), ad gold bought;
//   goldSpent   every fall that is a payment: pieces paid into pay zones, upgrade stations and
//               the exchange zone, ad gold paid for strikes or in the shop;
//   goldLost    a fall in a frame where the commander died (his stack drops to the ground,
//               and counts as earned again when picked up) or the level ended (the stack is
//               cleared). A payment made in that very frame counts as lost too.
// so for every stage and kind:  goldHeld.end = goldHeld.start + earned - spent - lost.
//
// purchases: what the stage bought, name -> times: a pay zone whose saved progress reached
// its target (by zone name), a commander level ("PlayerLevel"), a soldier upgrade
// ("UpgradeNum_" + station). deaths: commander deaths; soldiersLost and enemiesKilled: soldiers
// of either side that fell (seen under the anchor of the dead). strikesUsed: gunship sorties and
// nuclear strikes launched. result: "win", or "timeout" for the stage still running when the
// recorder was closed (a stage that had not run a single frame is left out).
//
// Close writes one last line {"end": {...}} with how the run ended, so a reader tells a run
// that finished from one that crashed (no end line).
class StageRecorder {
public:
    // Opens (truncates) `path`, creating its folder; false with `error` set when it cannot.
    // `seed` is the run's --seed, written into every line (null when the clock chose it).
    bool Open(const std::string& path, std::optional<uint64_t> seed, std::string& error);
    // For the run's driver: with a `path`, a recorder opened and started from the game as it
    // stands now; without one, nothing (and true).
    static bool StartFor(const std::string& path, std::optional<uint64_t> seed,
                         std::unique_ptr<StageRecorder>& out, std::string& error);
    bool IsOpen() const { return fd >= 0; }
    // Right after Open (the starting point), then after every frame; `gameSeconds` is the
    // scene clock.
    void Sample(double gameSeconds);
    // Writes the running stage as a timeout and the end line; `exitCode` is the run's status.
    void Close(int exitCode, double gameSeconds);
    ~StageRecorder();

    // The gold kinds in the order of the arrays below: Gold_1, Gold_2, ADsGold.
    static constexpr int kGoldKinds = 3;
    using Gold = std::array<int, kGoldKinds>;
    static nlohmann::json GoldJson(const Gold& g);

    struct Stage {
        int level = 0;
        int base = 0;      // index within the level
        int bases = 0;     // bases the level has
        int enemyId = -1;  // the enemy-base record fought
        double startSeconds = 0;
        long frames = 0;
        Gold heldStart{}, earned{}, spent{}, lost{};
        std::map<std::string, int> purchases;
        int deaths = 0;
        int soldiersLost = 0, enemiesKilled = 0;
        int gunship = 0, nuclear = 0;
    };

private:
    void BeginStage(int level, int base, double gameSeconds);
    void EndStage(const char* result, double gameSeconds);
    void TrackGold(bool lossFrame);
    void TrackPurchases();
    void TrackStrikes();
    void TrackFallen();
    void WriteLine(const nlohmann::json& line);

    int fd = -1;
    std::optional<uint64_t> seed;
    bool started = false;
    Stage stage;
    Gold lastGold{};
    int lastDeathNum = 0;
    int lastPlayerLevel = 0;
    struct Zone {
        std::string key;  // its saved progress
        int target = 0;
        int progress = 0;  // as last read
    };
    std::map<std::string, Zone> zones;                // by zone name
    platform::Ref<platform::SceneObject> baseAnchor;  // of the level scene last looked through
    std::map<std::string, int> upgradeNums;           // by station name, as last seen
    bool gunshipOut = false, nuclearOut = false;
    // The fallen already counted; they lie under the anchor of the dead for a few seconds.
    std::vector<platform::Ref<platform::SceneObject>> fallen;
    long framesSinceScan = 0, framesSinceRead = 0;
    int stagesWritten = 0;
};
