/*
 * Reads and writes the player's saved state as named values in the platform's preference store. A
 * getter and its setter share a key, per-item ones adding a name or number to it, and the getter's
 * fallback decides what a fresh save looks like; after a key is changed, existing saves read as
 * unset. Lists are packed into one '/'-separated string by the Encode methods and read back by the
 * matching Decode methods. The temporary level and the player level are limited to the size of
 * UI_Config's tables when read.
 */
#include "data/UserData.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "data/GameTools.h"
#include "data/InvariantFormat.h"
#include "data/StaticData.h"
#include "services/StatisticData.h"
#include "data/UI_Config.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"

namespace {

platform::PlatformPrefs& Store() { return platform::Platform::Current().Prefs(); }
int GetInt(const std::string& key, int fallback = 0) { return Store().GetInt(key, fallback); }
void SetInt(const std::string& key, int value) { Store().SetInt(key, value); }
std::string TodayText() { return platform::Platform::Current().App().Today(); }

// The overload is chosen by the argument's type: a plain int puts its digits in the key, a
// GoldType its name. A balance written through one form has to be read through the same form.
std::string GoldKey(int type) { return "Gold_" + std::to_string(type); }
std::string GoldKey(GoldType type) { return "Gold_" + GoldTypeName(type); }

// Gold arithmetic shared by both key families, in 64 bits: a huge add saturates at the
// int range instead of wrapping a balance negative.
int Saturate(long long value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
void AddTo(const std::string& key, int num) {
    // The cast widens the sum before it is taken: 2000000000 + 500000000 is 2500000000 in 64 bits
    // and is stored as 2147483647.
    SetInt(key, Saturate(static_cast<long long>(GetInt(key)) + num));
}
bool SubFrom(const std::string& key, int num) {
    const long long rest = static_cast<long long>(GetInt(key)) - num;
    // A balance too small is left as it was and false is returned, while spending it down to
    // exactly 0 succeeds. A negative num raises the balance, so the result still has to be
    // saturated.
    if (rest < 0) return false;
    SetInt(key, Saturate(rest));
    return true;
}

// A saved level that a table no longer reaches (the table was shortened by an update, or the
// save was edited) would make every lookup of it find nothing; read it as the nearest level the
// table has. Levels run from 1 to the record count. Nothing is written: the save keeps its value.
// Before the tables are loaded there is nothing to clamp to.
int ClampToTable(int level, size_t records) {
    // std::clamp also needs an upper bound that is not below the lower one, which an empty table
    // would break.
    if (records == 0) return level;
    const int last = records > static_cast<size_t>(std::numeric_limits<int>::max())
                         ? std::numeric_limits<int>::max()
                         : static_cast<int>(records);
    // With 10 records a saved 12 reads as 10 and a saved 0 as 1.
    return std::clamp(level, 1, last);
}

}  // namespace

// ---------------------------------------------------------------- settings and first start

void UserData::OpenSound() {
    // Saving the choice alone would not change the current volume, so it is set here too.
    SetInt("sound", 1);
    platform::Platform::Current().Audio().SetGlobalVolume(1);
}
void UserData::CloseSound() {
    SetInt("sound", 0);
    platform::Platform::Current().Audio().SetGlobalVolume(0);
}
// An unset value reads as 1, so sound starts switched on; shaking works the same way.
bool UserData::IsOpenSound() { return GetInt("sound", 1) == 1; }
void UserData::OpenShake() { SetInt("Shake", 1); }
void UserData::CloseShake() { SetInt("Shake", 0); }
bool UserData::IsOpenShake() { return GetInt("Shake", 1) == 1; }
void UserData::SetLang(int lang) { SetInt("lang", lang); }
int UserData::GetLang() { return GetInt("lang", StaticData::defaultLang); }
void UserData::SetFirstLoginGame(int value) { SetInt("FirstLoginGame", value); }
int UserData::GetFirstLoginGame() { return GetInt("FirstLoginGame"); }

// ---------------------------------------------------------------- days

void UserData::SetToday() {
    const std::string today = TodayText();
    if (GetToday() != today) Store().SetString("today", today);
}
std::string UserData::GetToday() { return Store().GetString("today", ""); }
// Exact text comparison: moving the device clock either way counts as a new day.
bool UserData::IsPassDay() { return GetToday() != TodayText(); }
// Adds one to a counter rather than setting a flag. UI_Config::FreshData calls it once per new
// day, so IsFirstGame holds from the first counted day until the next.
void UserData::SetFirstGame() { SetInt("firstGame", GetFirstGame() + 1); }
int UserData::GetFirstGame() { return GetInt("firstGame"); }
bool UserData::IsFirstGame() { return GetFirstGame() == 1; }
void UserData::SetLoginDays(int days) { SetInt("LoginDays", days); }
int UserData::GetLoginDays() { return GetInt("LoginDays"); }

void UserData::AddLoginDays() {
    // The count is a total, not a streak: a gap between days does not reset it. Rising by one per
    // call, it passes each of the three milestones once unless SetLoginDays moves it.
    const int days = GetLoginDays() + 1;
    SetLoginDays(days);
    if (days == 2 || days == 5 || days == 7) StatisticData::OnStatistic_LoginDays(days, GetRecentLevel());
}

// ---------------------------------------------------------------- campaign progress

void UserData::SetRecentLevel(int level) { SetInt("recentlevel", level); }
int UserData::GetRecentLevel() { return GetInt("recentlevel", StaticData::startLevel); }
void UserData::SetRecentLevelEnemyID(int level, int id) {
    SetInt("RecentLevelEnemy_" + std::to_string(level), id);
}
int UserData::GetRecentLevelEnemyID(int level) {
    return GetInt("RecentLevelEnemy_" + std::to_string(level), StaticData::startEnemyID);
}
void UserData::SetTemporaryLevel(int level) { SetInt("TemporaryLevel", level); }
int UserData::GetTemporaryLevel() {
    // The setter stores the number unchanged; the limit applies on reading, so a table that grows
    // again gives the saved level back.
    return ClampToTable(GetInt("TemporaryLevel", StaticData::startRandomLevel), UI_Config::levelConfig.levels.size());
}
void UserData::SetRecentLoadID(int id) { SetInt("RecentLoadID", id); }
int UserData::GetRecentLoadID() { return GetInt("RecentLoadID", StaticData::startLoadID); }
void UserData::SetIsStartGame(int value) { SetInt("IsStartGame", value); }
bool UserData::IsStartGame() { return GetInt("IsStartGame") == 1; }
void UserData::SetPlayerLevel(int level) { SetInt("PlayerLevel", level); }
int UserData::GetPlayerLevel() {
    return ClampToTable(GetInt("PlayerLevel", StaticData::startPlayerLevel),
                        UI_Config::playerLevelConfig.levelDatas.size());
}
void UserData::SetPlayerDeathNum(int num) { SetInt("PlayerDeathNum", num); }
int UserData::GetPlayerDeathNum() { return GetInt("PlayerDeathNum"); }

// ---------------------------------------------------------------- gold

void UserData::SetGold(int type, int num) { SetInt(GoldKey(type), num); }
int UserData::GetGold(int type) { return GetInt(GoldKey(type)); }
bool UserData::SubGold(int type, int num) { return SubFrom(GoldKey(type), num); }
void UserData::AddGold(int type, int num) { AddTo(GoldKey(type), num); }
void UserData::SetGold(GoldType type, int num) { SetInt(GoldKey(type), num); }
int UserData::GetGold(GoldType type) { return GetInt(GoldKey(type)); }
bool UserData::SubGold(GoldType type, int num) { return SubFrom(GoldKey(type), num); }
void UserData::AddGold(GoldType type, int num) { AddTo(GoldKey(type), num); }

void UserData::SetFallGoldPosList(int type, const std::vector<glm::vec3>& positions) {
    // The new list replaces the old one whole, as the points of a type share a single string; an
    // empty list is stored as empty text and reads back as no points.
    Store().SetString("FallGoldPos_" + std::to_string(type), EncodePoints(positions));
}
std::vector<glm::vec3> UserData::GetFallGoldPosList(int type) {
    return DecodePoints(Store().GetString("FallGoldPos_" + std::to_string(type), ""));
}
void UserData::SetItemHasGold(const std::string& name, int type, int num) {
    // Item name and type both go into the key, so an item keeps a separate amount for each type.
    SetInt("ItemHasGold_" + name + "_" + std::to_string(type), num);
}
int UserData::GetItemHasGold(const std::string& name, int type) {
    return GetInt("ItemHasGold_" + name + "_" + std::to_string(type));
}
void UserData::SetIsDrawStartGold(int value) { SetInt("IsDrawStartGold", value); }
bool UserData::IsDrawStartGold() { return GetInt("IsDrawStartGold") == 1; }

// ---------------------------------------------------------------- base items and units

void UserData::SetHasPlayerSoldier(const std::vector<SoldierPosData>& soldiers) {
    Store().SetString("HasPlayerSoldier", EncodeSoldiers(soldiers));
}
std::vector<SoldierPosData> UserData::GetHasPlayerSoldier() {
    return DecodeSoldiers(Store().GetString("HasPlayerSoldier", ""));
}
void UserData::SetIsEnemyDeath(const std::string& name, int value) { SetInt("IsEnemyDeath_" + name, value); }
// A value above 0 counts as dead, and a name with nothing saved reads as alive.
bool UserData::IsEnemyDeath(const std::string& name) { return GetInt("IsEnemyDeath_" + name) > 0; }
void UserData::SetUnlockProgress(const std::string& name, int value) {
    SetInt("UnlockProgress_" + name, value);
}
int UserData::GetUnlockProgress(const std::string& name) { return GetInt("UnlockProgress_" + name); }
void UserData::SetUnlockLevel(const std::string& name, int level) { SetInt("UnlockLevel_" + name, level); }
int UserData::GetUnlockLevel(const std::string& name) { return GetInt("UnlockLevel_" + name); }
void UserData::SetUpgradeNum(const std::string& name, int num) { SetInt("UpgradeNum_" + name, num); }
int UserData::GetUpgradeNum(const std::string& name) { return GetInt("UpgradeNum_" + name); }
void UserData::SetCoolTime(const std::string& name, float seconds) {
    Store().SetFloat("CoolTime_" + name, seconds);
}
// A name with no saved time reads as 3600 seconds, not 0, so an unset cool time looks like a full
// hour.
float UserData::GetCoolTime(const std::string& name) { return Store().GetFloat("CoolTime_" + name, 3600.0f); }
void UserData::SetIsFirstUnlock(const std::string& name, int value) {
    SetInt("IsFirstUnlock_" + name, value);
}
// The answer is inverted against the stored value: unset or 0 means the first unlock is still to
// come, and storing a non-zero value ends that.
bool UserData::IsFirstUnlock(const std::string& name) { return GetInt("IsFirstUnlock_" + name) == 0; }
void UserData::SetFirstUnlockBarrack(const std::string& name, int value) {
    SetInt("FirstUnlockBarrack_" + name, value);
}
bool UserData::IsFirstUnlockBarrack(const std::string& name) {
    return GetInt("FirstUnlockBarrack_" + name) != 1;
}

// ---------------------------------------------------------------- rating and ads

void UserData::SetIsRate(int value) { SetInt("IsRate", value); }
bool UserData::IsRate() { return GetInt("IsRate") == 1; }
void UserData::SetIsOpenRate(int level, int value) { SetInt("IsOpenRate_" + std::to_string(level), value); }
// True while the value is 0 or less, so a level with nothing stored counts as open and a positive
// value closes it.
bool UserData::IsOpenRate(int level) { return GetInt("IsOpenRate_" + std::to_string(level)) <= 0; }
void UserData::SetToday_1(const std::string& name) {
    const std::string today = TodayText();
    if (GetToday_1(name) != today) Store().SetString("today_" + name, today);
}
std::string UserData::GetToday_1(const std::string& name) {
    // The fallback has no leading zeros and so cannot equal a "yyyy-MM-dd" date; a name with
    // nothing stored counts as a passed day.
    return Store().GetString("today_" + name, "2017-1-1");
}
bool UserData::IsPassDay_1(const std::string& name) { return GetToday_1(name) != TodayText(); }
void UserData::SetDayLookADSum(const std::string& placement, int num) {
    SetInt("DayLookADSum_" + placement, num);
}
int UserData::GetDayLookADSum(const std::string& placement) { return GetInt("DayLookADSum_" + placement); }

void UserData::AddDayLookADSum(const std::string& placement) {
    const std::string day = "AD_" + placement;
    // The first call of a new day resets count and flag before the flag is tested; otherwise
    // yesterday's flag would end the method at once and the new day would count nothing.
    if (IsPassDay_1(day)) {
        SetDayLookADSum(placement, 0);
        SetIsStatisticADSum(placement, 0);
        SetToday_1(day);
    }
    if (IsStatisticADSum(placement)) return;
    // The third video of the day sets the flag; the counter then stays at 3.
    if (GetDayLookADSum(placement) == 2) SetIsStatisticADSum(placement, 1);
    SetDayLookADSum(placement, GetDayLookADSum(placement) + 1);
}

void UserData::SetIsStatisticADSum(const std::string& placement, int value) {
    SetInt("IsStatisticADSum_" + placement, value);
}
int UserData::GetIsStatisticADSum(const std::string& placement) {
    return GetInt("IsStatisticADSum_" + placement);
}
bool UserData::IsStatisticADSum(const std::string& placement) { return GetIsStatisticADSum(placement) > 0; }
// Raises the value further when it is already positive; IsStatisticADSum treats 1 and 2 alike.
void UserData::AddIsStatisticADSum(const std::string& placement) {
    SetIsStatisticADSum(placement, GetIsStatisticADSum(placement) + 1);
}

// ---------------------------------------------------------------- list encodings

std::string UserData::EncodePoints(const std::vector<glm::vec3>& points) {
    std::string text;
    for (const glm::vec3& p : points) {
        for (int axis = 0; axis < 3; ++axis) {
            // A separator goes before each number except the very first, so two points become six
            // parts with no '/' at either end, which the reading by threes in DecodePoints relies
            // on.
            if (!text.empty()) text += '/';
            text += InvariantFormat::Float(p[axis]);
        }
    }
    return text;
}

// Two parts or fewer read as no points; then whole triples, a trailing partial one
// ignored. This game never writes a bad number, but a damaged save may hold one: that
// triple is skipped (and logged) so the other positions survive, and nothing is written.
std::vector<glm::vec3> UserData::DecodePoints(const std::string& text) {
    std::vector<glm::vec3> points;
    const std::vector<std::string_view> parts = GameTools::Split(text);
    if (parts.size() <= 2) return points;
    // The bound leaves out an incomplete triple: with 7 parts the loop runs for i = 0 and 3, and i
    // = 6 stops because 8 is not below 7.
    for (size_t i = 0; i + 2 < parts.size(); i += 3) {
        glm::vec3 p;
        if (InvariantFormat::ParseFloat(parts[i], p.x) && InvariantFormat::ParseFloat(parts[i + 1], p.y) &&
            InvariantFormat::ParseFloat(parts[i + 2], p.z)) {
            points.push_back(p);
        } else {
            // Dividing by 3 gives the zero-based number of the triple: parts 3 to 5 are reported
            // as point 1.
            spdlog::warn("saved point list: skipped unreadable point {} in \"{}\"", i / 3, text);
        }
    }
    return points;
}

std::string UserData::EncodeSoldiers(const std::vector<SoldierPosData>& soldiers) {
    std::string text;
    for (const SoldierPosData& s : soldiers) {
        if (!text.empty()) text += '/';
        // The order itemID, posID, soldierID must match DecodeSoldiers, since the text holds no
        // names. Entries (1, 4, 2) and (3, 0, 5) become "1/4/2/3/0/5".
        text += std::to_string(s.itemID) + "/" + std::to_string(s.posID) + "/" + std::to_string(s.soldierID);
    }
    return text;
}

// Same rules as the point list, with integers.
std::vector<SoldierPosData> UserData::DecodeSoldiers(const std::string& text) {
    std::vector<SoldierPosData> soldiers;
    const std::vector<std::string_view> parts = GameTools::Split(text);
    if (parts.size() <= 2) return soldiers;
    for (size_t i = 0; i + 2 < parts.size(); i += 3) {
        SoldierPosData s;
        // A bad number costs just its own triple: "1/4/x/3/0/5" logs entry 0 and still returns (3,
        // 0, 5).
        if (InvariantFormat::ParseInt(parts[i], s.itemID) &&
            InvariantFormat::ParseInt(parts[i + 1], s.posID) &&
            InvariantFormat::ParseInt(parts[i + 2], s.soldierID)) {
            soldiers.push_back(s);
        } else {
            spdlog::warn("saved soldier list: skipped unreadable entry {} in \"{}\"", i / 3, text);
        }
    }
    return soldiers;
}
