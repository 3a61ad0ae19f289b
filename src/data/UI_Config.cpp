/*
 * Runs start-up, keeps the balance tables and language texts in statics, and offers the lookups,
 * formatting and feedback helpers around them. Awake loads and checks the tables, checks the
 * language file, and after that writes to the save and fills langtxt; Start and resuming run the
 * day check if that succeeded. CheckContent goes through the same LoadTables without publishing.
 * The lookups return pointers into the static tables, so these stop being valid when ClearStatics
 * or a new load replaces the tables.
 */
#include "data/UI_Config.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "data/GameTools.h"
#include "data/StaticData.h"
#include "data/TableCheck.h"
#include "data/Tables.h"
#include "data/TextNode.h"
#include "data/UserData.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"

namespace {

platform::Platform& Engine() { return platform::Platform::Current(); }

// The front-end prints loadError as one line, whatever the underlying message held.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Indexed by the Lang values, so the order must match that enum.
const char* const kLangNames[] = {"Chinese", "English", "TraditionalChinese", "Spain", "Portugal",
                                  "Russian", "Japanese"};

// The key is a pointer to the member to compare, read from each record as r.*key, so one scan
// serves ids and levels alike. The result points into the vector and must not outlive its
// contents.
template <class Record, class Key>
const Record* FindFirst(const std::vector<Record>& records, Key key, int value) {
    for (const Record& r : records)
        if (r.*key == value) return &r;
    return nullptr;
}

// The unsigned angle between two vectors, in degrees; 0 when either is (nearly) zero.
float UnsignedAngle(const glm::vec3& from, const glm::vec3& to) {
    const float lengths = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (lengths < 1e-15f) return 0.0f;
    // Rounding can push the quotient slightly past 1 for parallel vectors, and acos would then
    // give NaN.
    const float cosine = std::clamp(glm::dot(from, to) / lengths, -1.0f, 1.0f);
    return std::acos(cosine) * 57.29578f;
}

void Haptic(platform::PlatformHaptics::Kind kind) {
    if (UserData::IsOpenShake()) Engine().Haptics().Play(kind);
}

}  // namespace

void UI_Config::DescribeFields(platform::FieldList& f) { f.Add("MainCamera", &UI_Config::MainCamera); }

void UI_Config::ClearStatics() {
    instance = nullptr;
    levelConfig = {};
    enemyConfig = {};
    weaponConfig = {};
    bulletConfig = {};
    soldierConfig = {};
    playerLevelConfig = {};
    isloadeddone = false;
    loadError.clear();
    langtxt.clear();
}

// ---------------------------------------------------------------- start-up

bool UI_Config::LoadTables(std::string& error, bool publish, bool checkPaths) {
    // Everything is read into a local set first, so a failure in a later table cannot leave the
    // statics half replaced. References are checked once the six files have been read, as they
    // cross tables.
    Tables t;
    if (!t.ForEach([&](const std::string& path, auto& table) { return GameTools::readJson(path, table, error); }))
        return false;
    const TableCheck::Files files = Tables::FilesOf([](const std::string& path) {
        const auto file = Engine().Resources().Resolve(path);
        return file ? file->string() : path;
    });
    if (!TableCheck::CheckReferences(t.levels, t.enemies, t.weapons, t.bullets, t.soldiers, t.playerLevels, files,
                                     error))
        return false;
    if (checkPaths && !TableCheck::CheckPaths(t.enemies, t.weapons, t.bullets, t.soldiers, t.playerLevels, files,
                                              Engine().Resources(), error))
        return false;
    if (!publish) return true;
    // Published only whole: after a failure every lookup finds nothing.
    levelConfig = std::move(t.levels);
    enemyConfig = std::move(t.enemies);
    weaponConfig = std::move(t.weapons);
    bulletConfig = std::move(t.bullets);
    soldierConfig = std::move(t.soldiers);
    playerLevelConfig = std::move(t.playerLevels);
    return true;
}

bool UI_Config::CheckContent(std::string& error) {
    if (!LoadTables(error, false, true)) return false;
    // These are the values LangFromDevice can return. The default may equal one of the others; its
    // file is then simply read twice.
    for (int lang :
         {static_cast<int>(Lang::Chinese), static_cast<int>(Lang::English), StaticData::defaultLang})
        if (!CheckLanguageFile(lang, error)) return false;
    return true;
}

bool UI_Config::CheckLanguageFile(int lang, std::string& error) {
    return GameTools::readTxt(LangResource(lang), error).has_value();
}

void UI_Config::Awake() {
    if (instance && instance != this)
        spdlog::warn("a second UI_Config on '{}' replaces the first", Object().Name());
    // Drops what an earlier run or instance left. It also resets instance, so the assignment has
    // to follow.
    ClearStatics();
    instance = this;                                                                  // 1
    Engine().App().SetSleepTimeout(platform::PlatformApp::SleepTimeout::NeverSleep);  // 2
    Engine().App().UseInvariantCulture();                                             // 3
    Engine().Audio().SetGlobalVolume(UserData::IsOpenSound() ? 1.0f : 0.0f);          // 4

    std::string error;
    // The paths the tables name were checked by CheckContent, with the sprite library at hand.
    bool ok = LoadTables(error, true, false);  // 5

    textnodes.clear();  // 6
    for (TextNode* node : Object().GetAllInChildren<TextNode>(true)) textnodes.emplace_back(node);

    // The language steps below write save data, so their file is checked first: broken
    // content must stop start-up before anything is written.
    const bool firstStart = StaticData::deleteall == 1 || UserData::GetFirstLoginGame() == 0;
    const int lang = firstStart ? LangFromDevice(Engine().App().DeviceLanguage()) : UserData::GetLang();
    if (ok) ok = CheckLanguageFile(lang, error);
    if (!ok) {
        ClearStatics();  // no half-started state: every lookup finds nothing
        instance = this;
        loadError = OneLine(error);
        spdlog::error("start-up stopped: {}", loadError);
        return;
    }

    // Wiping before the first-login test makes that test read 0, so the language is chosen again.
    if (StaticData::deleteall == 1) Engine().Prefs().DeleteAll();  // 7
    if (UserData::GetFirstLoginGame() == 0) {                      // 8
        SetLang(LangFromDevice(Engine().App().DeviceLanguage()));
        UserData::SetFirstLoginGame(1);
    }
    // On a first start this repeats the load with the language just stored; on later starts it is
    // the step that loads the texts.
    SetLang(UserData::GetLang());  // 9
    isloadeddone = true;           // 10
}

void UI_Config::Start() {
    if (isloadeddone) FreshData();  // after a failed start-up nothing may be written
}

void UI_Config::OnApplicationPause(bool paused) {
    if (!paused && isloadeddone) FreshData();
}

void UI_Config::OnDestroy() {
    // A replaced instance that is destroyed late must not clear the tables of its successor.
    if (instance == this) ClearStatics();
}

void UI_Config::FreshData() {
    // With no date stored yet the saved one is empty and differs from today, so the first run
    // counts as a day. SetToday then makes this test return early until the date changes.
    if (!UserData::IsPassDay()) return;
    UserData::AddLoginDays();
    UserData::SetFirstGame();
    UserData::SetToday();
}

// ---------------------------------------------------------------- lookups

const LevelData* UI_Config::GetLevelData(int level) {
    return FindFirst(levelConfig.levels, &LevelData::level, level);
}
const EnemyData* UI_Config::GetEnemyData(int id) {
    return FindFirst(enemyConfig.enemies, &EnemyData::id, id);
}
const WeaponData* UI_Config::GetWeaponData(int id) {
    return FindFirst(weaponConfig.weapons, &WeaponData::id, id);
}
const BulletData* UI_Config::GetBulletData(int id) {
    return FindFirst(bulletConfig.bullets, &BulletData::id, id);
}
const SoldierData* UI_Config::GetSoldierData(int id) {
    return FindFirst(soldierConfig.soldiers, &SoldierData::id, id);
}
const PlayerLevelData* UI_Config::GetPlayerLevelData(int level) {
    return FindFirst(playerLevelConfig.levelDatas, &PlayerLevelData::level, level);
}

const platform::Template* UI_Config::LoadObj(const std::string& path) {
    std::string error;
    const platform::Template* t = Engine().Resources().LoadTemplate(path, error);
    if (!t) spdlog::warn("template not loaded: {}", error);
    return t;
}

// ---------------------------------------------------------------- language

std::string UI_Config::LangResource(int lang) {
    // The default goes straight into the index below, so it must itself lie within the list. With
    // seven names, 7 or -1 falls back to it.
    if (lang < 0 || lang >= static_cast<int>(std::size(kLangNames))) lang = StaticData::defaultLang;
    return std::string("Language/") + kLangNames[lang];
}

int UI_Config::LangFromDevice(const std::string& deviceLanguage) {
    if (deviceLanguage == "Chinese" || deviceLanguage == "ChineseSimplified")
        return static_cast<int>(Lang::Chinese);
    if (deviceLanguage == "English") return static_cast<int>(Lang::English);
    return StaticData::defaultLang;
}

void UI_Config::SetLang(int lang) {
    // Stored first because LoadLang reads the language back from UserData. The labels come last,
    // as they take their words from the merged texts; nodes that no longer exist are skipped.
    UserData::SetLang(lang);
    LoadLang();
    if (!instance) return;
    for (const platform::Ref<TextNode>& node : instance->textnodes)
        if (TextNode* n = node.Get()) n->UpdateText();
}

void UI_Config::LoadLang() {
    const std::string path = LangResource(UserData::GetLang());
    std::string error;
    const std::optional<std::string> text = GameTools::readTxt(path, error);
    // On failure the texts already in langtxt stay, and SetLang refreshes the labels from those.
    if (!text) {
        spdlog::warn("language texts not loaded: {}", error);
        return;
    }
    MergeLangText(*text, path);
}

// Lines are split at line feeds only (a carriage return stays in the text); each line is
// cut at its first '='. A line without '=' (an empty last line, for one) carries no text:
// it is skipped, and logged unless it is empty.
void UI_Config::MergeLangText(std::string_view all, const std::string& path) {
    // Assignment overwrites existing keys, so a newly chosen language replaces the old one's
    // texts, but a key missing from its file keeps the previous text. A line "a=b=c" gives key "a"
    // and text "b=c".
    size_t start = 0;
    for (int line = 1;; ++line) {
        const size_t feed = all.find('\n', start);
        const std::string_view piece =
            all.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
        const size_t equals = piece.find('=');
        if (equals != std::string_view::npos)
            langtxt[std::string(piece.substr(0, equals))] = std::string(piece.substr(equals + 1));
        else if (!piece.empty())
            spdlog::warn("{} line {}: no '=', skipped", path, line);
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
}

std::string UI_Config::GetTxt(const std::string& key) {
    const auto it = langtxt.find(key);
    return it == langtxt.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------- formatting

std::string UI_Config::GetToday() { return Engine().App().Today(); }

// A count-down never shows negative time, and a huge value must not overflow the int math.
std::string UI_Config::GetTimeText_Minute(float seconds) {
    if (!(seconds > 0.0f)) seconds = 0.0f;  // negatives and NaN
    seconds = std::min(seconds, 1.0e9f);
    // For 75.9 the minutes are 1 and the rest is 15, cut rather than rounded. There is no hour
    // part, so 3600 gives "60:00". For large values float rounding can place minutes * 60 above
    // seconds, hence the lower bound on the rest.
    const int minutes = static_cast<int>(seconds / 60.0f);
    const int rest = static_cast<int>(seconds - static_cast<float>(minutes * 60));
    return fmt::format("{:02}:{:02}", minutes, std::max(rest, 0));
}

// Works on the two-decimal, comma-grouped text of the number ("1,234,567.00"): the first
// group is the whole part, the number of groups picks the suffix, and the start of the
// second group is the fraction, cut (not rounded) to `decimals` digits.
std::string UI_Config::OnNumConversions(double number, int decimals) {
    if (!std::isfinite(number)) number = 0;
    decimals = std::clamp(decimals, 0, 3);
    // Rounding happens here, before grouping: 999.999 becomes "1000.00" and so ends as "1K".
    const std::string fixed = fmt::format("{:.2f}", std::fabs(number));
    const size_t dot = fixed.find('.');
    const std::string whole = fixed.substr(0, dot);  // the cents only matter through rounding
    // No "-0": a negative that rounds to zero shows as 0.
    const bool negative = number < 0 && fixed.find_first_not_of("0.") != std::string::npos;
    const std::string sign = negative ? "-" : "";

    // Digits divided by three, rounded up. 1234567 has 7 digits and 3 groups, so the first group
    // is 7 - 6 = 1 digit long; with 2 decimals the fraction is "23" and the result "1.23M".
    const size_t groupCount = (whole.size() + 2) / 3;
    if (groupCount == 1) return sign + whole;
    const size_t firstLength = whole.size() - (groupCount - 1) * 3;
    std::string result = sign + whole.substr(0, firstLength);
    std::string fraction = whole.substr(firstLength, static_cast<size_t>(decimals));  // the second group
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) result += "." + fraction;
    // Indexed by group count, 2 to 5 here because a single group has returned already. Six groups
    // or more take an exponent: 1e15 has 16 digits, so 6 groups, and gives "1E+15".
    static const char* const suffixes[] = {"", "", "K", "M", "B", "T"};
    if (groupCount < 6)
        result += suffixes[groupCount];
    else
        result += "E+" + std::to_string(3 * groupCount - 3);
    return result;
}

// Clockwise angle of `from` measured from `to`, in (0, 360]: with to = up, right is 90.
float UI_Config::GetAngle_360(const glm::vec3& from, const glm::vec3& to) {
    const float angle = UnsignedAngle(from, to);
    // The sign of the x/y cross product tells the side; z affects the angle but not the side. With
    // to = up, left gives 360 - 90 = 270, and equal directions give 360, not 0.
    return from.x * to.y - from.y * to.x > 0 ? angle : 360.0f - angle;
}

// Signed by the y of a x b times axis, then folded into [0, 360).
float UI_Config::GetVectorAngle(const glm::vec3& a, const glm::vec3& b, int axis) {
    float angle = UnsignedAngle(a, b);
    // The axis picks the turning sense. From +x to +z the cross product has y = -1, so axis 1
    // gives -90 and then 270, while axis -1 gives 90. With axis 0 the angle stays unsigned.
    if (glm::cross(a, b).y * static_cast<float>(axis) < 0) angle = -angle;
    if (angle < 0) angle += 360.0f;
    return angle;
}

// ---------------------------------------------------------------- device feedback

void UI_Config::PlayShakeType(int type) {
    using Kind = platform::PlatformHaptics::Kind;
    // The type is an index into this list, so its order fixes what a caller's number plays;
    // numbers outside it do nothing.
    static const Kind kinds[] = {Kind::Vibrate,     Kind::Default,      Kind::Selection,
                                 Kind::Success,     Kind::Warning,      Kind::Failure,
                                 Kind::LightImpact, Kind::MediumImpact, Kind::HeavyImpact};
    if (type < 0 || type >= static_cast<int>(std::size(kinds))) return;
    Haptic(kinds[type]);
}

void UI_Config::PlayShake_Vibrate() { Haptic(platform::PlatformHaptics::Kind::Vibrate); }
void UI_Config::PlayShake_Selection() { Haptic(platform::PlatformHaptics::Kind::Selection); }
void UI_Config::PlayShake_Success() { Haptic(platform::PlatformHaptics::Kind::Success); }
void UI_Config::PlayShake_Warning() { Haptic(platform::PlatformHaptics::Kind::Warning); }
void UI_Config::PlayShake_Failure() { Haptic(platform::PlatformHaptics::Kind::Failure); }
void UI_Config::PlayShake_LightImpact() { Haptic(platform::PlatformHaptics::Kind::LightImpact); }
void UI_Config::PlayShake_MediumImpact() { Haptic(platform::PlatformHaptics::Kind::MediumImpact); }
void UI_Config::PlayShake_HeavyImpact() { Haptic(platform::PlatformHaptics::Kind::HeavyImpact); }

// ---------------------------------------------------------------- ads

void UI_Config::IsPauseSound_True() {
    // Changes the current volume but not the saved setting, which IsPauseSound_False consults to
    // decide whether sound comes back. The time scale is restored there in either case.
    Engine().Audio().SetGlobalVolume(0);
    Engine().Scene().GetClock().SetTimeScale(0.1f);
}

void UI_Config::IsPauseSound_False() {
    if (UserData::IsOpenSound()) Engine().Audio().SetGlobalVolume(1);
    Engine().Scene().GetClock().SetTimeScale(1.0f);
}
