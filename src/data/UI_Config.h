#pragma once
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/BulletConfig.h"
#include "data/EnemyConfig.h"
#include "data/LevelConfig.h"
#include "data/PlayerLevelConfig.h"
#include "data/SoldierConfig.h"
#include "data/WeaponConfig.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class SceneObject;
class Template;
}  // namespace platform

class TextNode;

// The process-wide configuration behaviour: start-up (tables, culture, volume, language),
// the table lookups, the language texts, the formatting helpers and device feedback.
// Exactly one lives in the start scene. Its statics are cleared when it is destroyed, so
// one run (or test) never sees another's tables.
//
// Start-up never crashes on broken content: a bad table or a missing language file
// leaves isloadeddone false and the one-line reason in loadError, and nothing has been
// written to the save store by then; the front-end prints the line and exits with 2.
class UI_Config : public platform::Behaviour {
public:
    enum class Lang : int {
        Chinese = 0,
        English = 1,
        TraditionalChinese = 2,
        Spain = 3,
        Portugal = 4,
        Russian = 5,
        Japanese = 6
    };

    static inline UI_Config* instance = nullptr;

    static inline LevelConfig levelConfig;
    static inline EnemyConfig enemyConfig;
    static inline WeaponConfig weaponConfig;
    static inline BulletConfig bulletConfig;
    static inline SoldierConfig soldierConfig;
    static inline PlayerLevelConfig playerLevelConfig;

    static inline bool isloadeddone = false;
    static inline std::string loadError;  // one line, set when start-up stopped on broken content
    static inline std::map<std::string, std::string> langtxt;

    platform::Ref<platform::SceneObject> MainCamera;  // editor-set: health bars face it
    std::vector<platform::Ref<TextNode>> textnodes;   // collected once at creation, inactive ones too

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;                          // the creation step
    void Start() override;                          // the day check
    void OnApplicationPause(bool paused) override;  // resuming runs the day check again
    void OnDestroy() override;

    static bool IsLoadedDone() { return isloadeddone; }
    // Checks the content start-up will read, keeping no tables: the six tables, their
    // references, the templates and sprites they name (the templates stay loaded), and the
    // language files a first start can pick. For front-ends that must stop before they open
    // the save store; set the resources' sprite check first, or sprites go unchecked.
    static bool CheckContent(std::string& error);
    // Day check: a new calendar day counts a login day and a play day, then stores today.
    static void FreshData();

    // ---- lookups: first record in file order whose key matches; nullptr when none
    static const LevelData* GetLevelData(int level);
    static const EnemyData* GetEnemyData(int id);
    static const WeaponData* GetWeaponData(int id);
    static const BulletData* GetBulletData(int id);
    static const SoldierData* GetSoldierData(int id);
    static const PlayerLevelData* GetPlayerLevelData(int level);
    // The template at a resource path; nullptr (logged) when it is missing or broken.
    static const platform::Template* LoadObj(const std::string& path);

    // ---- language
    static void SetLang(int lang);  // store, load its texts, refresh every collected text node
    static void LoadLang();         // merges the saved language's file into langtxt
    // Merges the lines of a language text into langtxt; `path` names it in the log.
    static void MergeLangText(std::string_view text, const std::string& path);
    static std::string GetTxt(const std::string& key);  // empty when the key is unknown
    // "Language/" + the language's name; an unknown value uses defaultLang's file.
    static std::string LangResource(int lang);
    // The language a first start picks from the device's language name.
    static int LangFromDevice(const std::string& deviceLanguage);

    // ---- formatting
    static std::string GetToday();                                     // "yyyy-MM-dd", local date
    static std::string GetTimeText_Minute(float seconds);              // "mm:ss", 75.9 -> "01:15"
    static std::string OnNumConversions(double number, int decimals);  // 1234 -> "1.23K" with 2
    static float GetAngle_360(const glm::vec3& from, const glm::vec3& to);
    static float GetVectorAngle(const glm::vec3& a, const glm::vec3& b, int axis);

    // ---- device feedback, each gated by the vibration setting
    static void PlayShakeType(int type);
    static void PlayShake_Vibrate();
    static void PlayShake_Selection();
    static void PlayShake_Success();
    static void PlayShake_Warning();
    static void PlayShake_Failure();
    static void PlayShake_LightImpact();
    static void PlayShake_MediumImpact();
    static void PlayShake_HeavyImpact();

    // ---- around full-screen ads
    static void IsPauseSound_True();   // volume 0, game time scale 0.1
    static void IsPauseSound_False();  // volume 1 if sound is on, time scale 1

private:
    static void ClearStatics();
    // Steps that can fail on content; run before anything is written to the store.
    static bool LoadTables(std::string& error, bool publish, bool checkPaths);
    static bool CheckLanguageFile(int lang, std::string& error);
};
