/*
 * Turns game events into analytics reports, each made of an event name, one parameter and its
 * value. Most operations format their value and pass it to Send, which feeds the plain logger and
 * then Attribution. Attribution lets an existing instance start its service before the event goes
 * out. Reports meant to happen once pass through TakeFirstTime, which keeps its marks in the saved
 * preferences, so they hold across runs.
 */
#include "services/StatisticData.h"

#include "data/UserData.h"
#include "platform/core/Platform.h"
#include "platform/services/PlatformAnalytics.h"

namespace {
// Looked up on every call, so the static operations need no instance and hold no stored reference.
platform::PlatformAnalytics& Analytics() { return platform::Platform::Current().Analytics(); }
}  // namespace

void StatisticData::Awake() { instance = this; }

void StatisticData::Start() {
    EnsureAttribution();
    // Guarded twice: by the first-game test here and by the saved key "FirstEvent_Game", so a
    // second Start in the first game sends nothing.
    if (UserData::IsFirstGame()) OnStatistic_FirstEvent("Game");
}

void StatisticData::EnsureAttribution() {
    if (attributionStarted) return;
    // The flag belongs to the instance, not the class. appKey and appID_Android must be filled
    // before the first call, because later calls return early and would not pass new values on.
    attributionStarted = true;
    Analytics().InitAttribution(appKey, appID_Android);
    Analytics().StartAttribution();
}

// The attribution service drops events sent before it starts. The day check of the start
// scene can report a login day before this behaviour's own start step, so an existing
// reporter starts the service first.
void StatisticData::Attribution(const std::string& event, const std::string& param,
                                const std::string& value) {
    // Without an instance the event is still handed over, but nothing here starts the service for
    // it.
    if (instance) instance->EnsureAttribution();
    Analytics().SendAttributionEvent(event, {{param, value}});
}

void StatisticData::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void StatisticData::Send(const std::string& event, const std::string& param, const std::string& value) {
    Analytics().LogEvent(event, param, value);
    Attribution(event, param, value);
}

bool StatisticData::TakeFirstTime(const std::string& key) {
    platform::PlatformPrefs& store = platform::Platform::Current().Prefs();
    // A key that was never saved reads as 0 and counts as the first time.
    if (store.GetInt(key, 0) == 1) return false;
    store.SetInt(key, 1);
    return true;
}

void StatisticData::OnStatistic_FirstEvent(const std::string& name) {
    // The prefix keeps these keys apart from the others: "Game" is saved as "FirstEvent_Game",
    // while OnStatistic_FirstAttack uses plain "FirstAttack".
    if (TakeFirstTime("FirstEvent_" + name)) Send("FirstEvent", name, "1");
}

void StatisticData::OnStatistic_LevelWin(const std::string& level) {
    Send("GameLevel", "Win", "level_" + level);
    // The second report uses the saved campaign level, not the `level` argument, and goes out for
    // odd levels only: 7 also sends "GameLevel_7", 8 sends nothing more. The result depends on
    // whether the saved level has already moved on when this is called.
    const int campaignLevel = UserData::GetRecentLevel();
    if (campaignLevel % 2 != 0) OnStatistic_FixedGameLevel(std::to_string(campaignLevel));
}

void StatisticData::OnStatistic_FixedGameLevel(const std::string& level) {
    // The level is part of the event name here, so each level becomes an event of its own.
    Send("GameLevel_" + level, "level", "1");
}

void StatisticData::OnStatistic_LevelFail(const std::string& level) {
    Send("GameLevel", "Fail", "level_" + level);
}

void StatisticData::OnStatistic_PlayerDeath() { Send("PlayerDeath", "PlayerDeath", "1"); }

void StatisticData::OnStatistic_PlayerDeath(int _level, int _num) {
    // Two numbers share the one value: level 12 with num 3 is sent as "12_3".
    Send("PlayerDeath", "PlayerDeath_Level", std::to_string(_level) + "_" + std::to_string(_num));
}

void StatisticData::OnStatistic_NoHasLevel(int _level, int _enemyID) {
    Send("NoHasLevel", "NoHasLevel", std::to_string(_level) + "_" + std::to_string(_enemyID));
}

void StatisticData::OnStatistic_FirstAttack() {
    if (TakeFirstTime("FirstAttack")) Send("FirstEvent", "FirstAttack", "1");
}

void StatisticData::OnStatistic_UnlockBarrack(const std::string& _name, int _level) {
    // The pair serves as both key and value, so each level of each name reports once: "A" at level
    // 2 saves "UnlockBarrack_A*2" and sends "A*2".
    const std::string pair = _name + "*" + std::to_string(_level);
    if (TakeFirstTime("UnlockBarrack_" + pair)) Send("FirstEvent", "UnlockBarrack", pair);
}

void StatisticData::OnStatistic_UpgradeSoldier_AddGold() {
    if (TakeFirstTime("UpgradeSoldier_AddGold")) Send("FirstEvent", "UpgradeSoldier_AddGold", "1");
}

// The one event whose plain-logger value is an integer; the day itself is not sent.
void StatisticData::OnStatistic_LoginDays(int /*day*/, int level) {
    // Bypasses Send, which carries text only; the attribution side still gets the level as a
    // string.
    Analytics().LogEvent("LoginDays", "PassLevel", level);
    Attribution("LoginDays", "PassLevel", std::to_string(level));
}

void StatisticData::OnStatistic_RewardAd_Show(const std::string& name) {
    // GameAdvert reports this just before it calls Show, so a video that then fails to show counts
    // here and in Advert_FailShow.
    Send("Show_Advert", "Advert", name);
}
void StatisticData::OnStatistic_RewardAd_PlayComplete(const std::string& name) {
    Send("Advert_Reward", "Advert", name);
}
void StatisticData::OnStatistic_RewardAd_FailShow(const std::string& name) {
    Send("Advert_FailShow", "Advert", name);
}
// The three rating reports share one event and parameter and differ by value: "Rate", "Rate_5" for
// five stars, or "NoClickStar".
void StatisticData::OnStatistic_OnClick_Rate() { Send("OnClick_Rate", "Rate", "Rate"); }
void StatisticData::OnStatistic_OnClick_Rate(int star) {
    Send("OnClick_Rate", "Rate", "Rate_" + std::to_string(star));
}
void StatisticData::OnStatistic_NoClickStar() { Send("OnClick_Rate", "Rate", "NoClickStar"); }
// Shares the event "OnClick" with OnStatistic_OnClick_Button; the parameter, "OpenUI" or "Button",
// tells them apart.
void StatisticData::OnStatistic_OnClick(const std::string& _name) { Send("OnClick", "OpenUI", _name); }
void StatisticData::OnStatistic_OnClick_Button(const std::string& _name) { Send("OnClick", "Button", _name); }
void StatisticData::OnStatistic_Newbie(int step) { Send("Newbie", "step", "step_" + std::to_string(step)); }
void StatisticData::OnStatistic_BannerView() { Send("Show_BannerView", "BannerView", "1"); }
void StatisticData::OnStatistic_RewardAd_NoAD(const std::string& name) {
    Send("Advert_NoAD", "Advert", name);
}
void StatisticData::OnStatistic_LookADSum(const std::string& name_1, const std::string& name_2) {
    // Here the caller also chooses the parameter name: name_1 is the parameter and name_2 its
    // value.
    Send("LookADSum", name_1, name_2);
}
void StatisticData::OnStatistic_Event(const std::string& /*name_1*/, const std::string& /*name_2*/) {}
