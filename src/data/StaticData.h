#pragma once
#include <string>

// Fixed process-wide settings: start values, switches, physics layer names and table paths.
// Everything here is constant for a run. rateUrl is a setting: the start-up code replaces this
// placeholder with the store page from Settings/Services.json.
struct StaticData {
    static inline int deleteall = 0;
    static inline int defaultLang = 1;
    static inline int startLevel = 1;
    static inline int startEnemyID = 0;
    static inline int startPlayerLevel = 1;
    static inline int startRandomLevel = 4;
    static inline int startLoadID = 1;
    static inline int loadSum = 3;
    static inline int detectionNetwork = 0;
    static inline int isOpenRate = 1;
    static inline int firstRateLevel = 1;
    static inline int rateLevelInterval = 1;
    static inline std::string rateUrl = "https://garrison.example/store";

    static inline const std::string GOLD = "Gold";
    static inline const std::string PLANE = "Plane";
    static inline const std::string WALL = "Wall";
    static inline const std::string PLAYER = "Player";
    static inline const std::string PLAYERSOLDIER = "PlayerSoldier";
    static inline const std::string PLAYERBULLET = "PlayerBullet";
    static inline const std::string ENEMY = "Enemy";
    static inline const std::string ENEMYSOLDIER = "EnemySoldier";
    static inline const std::string ENEMYBULLET = "EnemyBullet";
    static inline const std::string GAMEWIN = "GameWin";

    static inline const std::string URL_LEVEL = "Config/LevelConfig";
    static inline const std::string URL_ENEMY = "Config/EnemyConfig";
    static inline const std::string URL_WEAPON = "Config/WeaponConfig";
    static inline const std::string URL_BULLET = "Config/BulletConfig";
    static inline const std::string URL_SOLDIER = "Config/SoldierConfig";
    static inline const std::string URL_PLAYERLEVEL = "Config/PlayerLevelConfig";
};
