#pragma once
#include <string>

#include "platform/core/Behaviour.h"

// The single analytics reporter. Every operation sends one event with one parameter to
// both sinks of PlatformAnalytics: first the plain logger, then the attribution service
// with the map {parameter: value}. First-time events are guarded by save keys that are
// set before the send and stay set.
//
// The operations are static so that save-data code (the login-day count) can report
// without reaching for the instance; `StatisticData::instance->...` works as well.
class StatisticData : public platform::Behaviour {
public:
    static inline StatisticData* instance = nullptr;

    // Settings, filled by the start-up code from the services settings file; never logged.
    static inline std::string appKey;         // attribution developer key
    static inline std::string appID_Android;  // package identifier
    static inline std::string appID_IOS;      // numeric store identifier

    void Awake() override;
    void Start() override;  // initialises and starts attribution, then the first-day event
    void OnDestroy() override;

    static void OnStatistic_FirstEvent(const std::string& name);
    static void OnStatistic_LevelWin(const std::string& level);
    static void OnStatistic_FixedGameLevel(const std::string& level);
    static void OnStatistic_LevelFail(const std::string& level);
    static void OnStatistic_PlayerDeath();
    static void OnStatistic_PlayerDeath(int _level, int _num);
    static void OnStatistic_NoHasLevel(int _level, int _enemyID);
    static void OnStatistic_FirstAttack();
    static void OnStatistic_UnlockBarrack(const std::string& _name, int _level);
    static void OnStatistic_UpgradeSoldier_AddGold();
    static void OnStatistic_LoginDays(int day, int level);
    static void OnStatistic_RewardAd_Show(const std::string& name);
    static void OnStatistic_RewardAd_PlayComplete(const std::string& name);
    static void OnStatistic_RewardAd_FailShow(const std::string& name);
    static void OnStatistic_OnClick_Rate();
    static void OnStatistic_OnClick_Rate(int star);
    static void OnStatistic_NoClickStar();
    static void OnStatistic_OnClick(const std::string& _name);
    static void OnStatistic_OnClick_Button(const std::string& _name);
    static void OnStatistic_Newbie(int step);
    static void OnStatistic_BannerView();
    static void OnStatistic_RewardAd_NoAD(const std::string& name);
    static void OnStatistic_LookADSum(const std::string& name_1, const std::string& name_2);
    static void OnStatistic_Event(const std::string& name_1, const std::string& name_2);  // sends nothing

private:
    void EnsureAttribution();  // initialises and starts the service once
    static void Attribution(const std::string& event, const std::string& param, const std::string& value);
    static void Send(const std::string& event, const std::string& param, const std::string& value);
    // True the first time for `key`; marks the key first, so a failed send is not retried.
    static bool TakeFirstTime(const std::string& key);

    bool attributionStarted = false;
};
