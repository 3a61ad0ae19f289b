#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "data/GoldType.h"
#include "data/SoldierPosData.h"

// The only access to save data: stateless operations over the platform's key-value store
// (Platform::Current().Prefs()). Every getter reads the store and every setter writes it
// at once; nothing is cached. Getters never write, so reading a damaged value can never
// destroy the rest of a player's save.
class UserData {
public:
    // ---- settings and first start
    static void OpenSound();   // also sets the global volume to 1
    static void CloseSound();  // also sets the global volume to 0
    static bool IsOpenSound();
    static void OpenShake();
    static void CloseShake();
    static bool IsOpenShake();
    static void SetLang(int lang);
    static int GetLang();
    static void SetFirstLoginGame(int value);
    static int GetFirstLoginGame();

    // ---- days
    static void SetToday();  // stores today's date if it differs from the stored one
    static std::string GetToday();
    static bool IsPassDay();
    static void SetFirstGame();  // adds 1
    static int GetFirstGame();
    static bool IsFirstGame();
    static void SetLoginDays(int days);
    static int GetLoginDays();
    // Counts one more login day; days 2, 5 and 7 are reported to analytics.
    static void AddLoginDays();

    // ---- campaign progress
    static void SetRecentLevel(int level);
    static int GetRecentLevel();
    static void SetRecentLevelEnemyID(int level, int id);
    static int GetRecentLevelEnemyID(int level);
    static void SetTemporaryLevel(int level);
    static int GetTemporaryLevel();  // read within 1..the level table's record count
    static void SetRecentLoadID(int id);
    static int GetRecentLoadID();
    static void SetIsStartGame(int value);
    static bool IsStartGame();
    static void SetPlayerLevel(int level);
    static int GetPlayerLevel();  // read within 1..the player-level table's record count
    static void SetPlayerDeathNum(int num);
    static int GetPlayerDeathNum();

    // ---- gold. The number form ("Gold_1") and the name form ("Gold_ADsGold") are separate
    // key families: the game uses numbers for the carried kinds and the name for ad gold.
    static void SetGold(int type, int num);
    static int GetGold(int type);
    static bool SubGold(int type, int num);  // false, and no change, when it would go below 0
    static void AddGold(int type, int num);
    static void SetGold(GoldType type, int num);
    static int GetGold(GoldType type);
    static bool SubGold(GoldType type, int num);
    static void AddGold(GoldType type, int num);
    static void SetFallGoldPosList(int type, const std::vector<glm::vec3>& positions);
    static std::vector<glm::vec3> GetFallGoldPosList(int type);
    static void SetItemHasGold(const std::string& name, int type, int num);
    static int GetItemHasGold(const std::string& name, int type);
    static void SetIsDrawStartGold(int value);
    static bool IsDrawStartGold();

    // ---- base items and units
    static void SetHasPlayerSoldier(const std::vector<SoldierPosData>& soldiers);
    static std::vector<SoldierPosData> GetHasPlayerSoldier();
    static void SetIsEnemyDeath(const std::string& name, int value);
    static bool IsEnemyDeath(const std::string& name);
    static void SetUnlockProgress(const std::string& name, int value);
    static int GetUnlockProgress(const std::string& name);
    static void SetUnlockLevel(const std::string& name, int level);
    static int GetUnlockLevel(const std::string& name);
    static void SetUpgradeNum(const std::string& name, int num);
    static int GetUpgradeNum(const std::string& name);
    static void SetCoolTime(const std::string& name, float seconds);
    static float GetCoolTime(const std::string& name);
    static void SetIsFirstUnlock(const std::string& name, int value);
    static bool IsFirstUnlock(const std::string& name);  // true while the value is 0
    static void SetFirstUnlockBarrack(const std::string& name, int value);
    static bool IsFirstUnlockBarrack(const std::string& name);  // true while the value is not 1

    // ---- rating and ads
    static void SetIsRate(int value);
    static bool IsRate();
    static void SetIsOpenRate(int level, int value);
    static bool IsOpenRate(int level);                // true while the value is 0 or less
    static void SetToday_1(const std::string& name);  // stores today if it differs
    static std::string GetToday_1(const std::string& name);
    static bool IsPassDay_1(const std::string& name);
    static void SetDayLookADSum(const std::string& placement, int num);
    static int GetDayLookADSum(const std::string& placement);
    // The daily tally of a rewarded placement; stops at 3 a day (see the .cpp).
    static void AddDayLookADSum(const std::string& placement);
    static void SetIsStatisticADSum(const std::string& placement, int value);
    static int GetIsStatisticADSum(const std::string& placement);
    static bool IsStatisticADSum(const std::string& placement);
    static void AddIsStatisticADSum(const std::string& placement);

    // ---- the list encodings, public for the tools that read a save
    static std::string EncodePoints(const std::vector<glm::vec3>& points);
    static std::vector<glm::vec3> DecodePoints(const std::string& text);
    static std::string EncodeSoldiers(const std::vector<SoldierPosData>& soldiers);
    static std::vector<SoldierPosData> DecodeSoldiers(const std::string& text);
};
