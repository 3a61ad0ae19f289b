#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/GameState.h"
#include "platform/core/Assets.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
class Template;
class UiImage;
class UiText;
}  // namespace platform

class MM_LevelManager;

// Owns the running game: the enemy base being fought (the level object), the commander,
// the gold lying on the ground (mirrored in the save) and the game state. Runs the win,
// fail and next-base sequences and answers the units' targeting questions.
class MM_GameManager : public platform::Behaviour {
public:
    static inline MM_GameManager* instance = nullptr;
    // The table lookups start with this distance; a candidate must be strictly nearer.
    static constexpr float kFarDistance = 100000000.0f;
    // Seconds after a level object is built by which it must exist (a broken level otherwise).
    static constexpr float kLevelCheckTime = 10;
    // A gold grant shows at most this many flying icons, and pays out after this many seconds.
    static constexpr int kMaxGoldAnimIcons = 10;
    static constexpr float kGoldAnimGrantDelay = 0.8f;

    GameState gameState = GameState::Init;
    float timeVar = 1;
    glm::vec3 levelStartPos{0.0f};
    platform::Ref<platform::SceneObject> m_PassLevelAnim_Obj;
    const platform::Template* m_Gold_Prefab_1 = nullptr;
    const platform::Template* m_Gold_Prefab_2 = nullptr;
    const platform::Template* m_CreateEffect_Prefab = nullptr;
    std::vector<platform::Sprite> m_Gold_Sprites;
    std::vector<const platform::Template*> m_AddGoldAnim_Prefabs;
    const platform::Template* m_PlayFlag_Prefab = nullptr;
    const platform::Template* m_WinEffect_Prefab = nullptr;
    platform::Ref<platform::SceneObject> m_Player_Obj;
    bool isRiding = false;
    platform::Ref<platform::SceneObject> m_Level_Obj;
    int curLevel = 0;
    int curEnemyID = 0;
    std::vector<std::string> enemyIDs;
    std::vector<glm::vec3> goldPosList_1;
    std::vector<glm::vec3> goldPosList_2;
    bool isAttack = false;
    float curTime = 0;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- building the level and the commander
    void Init();
    void OnInit_LevelObj();
    void OnInit_FallGold();
    void OnInit_Player();
    void OnRefreshPlayer(glm::vec3 _pos);
    void OnRefreshPlayer(int _soldierID, glm::vec3 _pos);
    void OnInit_GameTra();
    void OnGame_IsUnlock();

    // ---- attack and targeting
    void OnGoAttack();
    bool IsHasPlayerSoldier();
    platform::SceneObject* GetPlayerSoldier(glm::vec3 _pos) const;
    platform::SceneObject* GetEnemyManager(glm::vec3 _pos) const;
    void OnRefreshEnemyManager();

    // ---- win and fail
    void OnGame_Win();
    void OnGame_Fail();
    void OnGame_Next_2();

    // ---- dropped gold
    void OnCreateFallGold(int _type, glm::vec3 _pos);
    void OnAddFallGoldPos(int _type, glm::vec3 _pos);
    void OnRemoveFallGoldPos(int _type, glm::vec3 _pos);
    void OnPickUpAllGold();

    // ---- display helpers and time
    // timeVar x the frame time (the fixed step inside physics); every unit, projectile and
    // strike cool-down moves by it. 1 x the frame time when there is no manager.
    static float GetDeltaTime();
    void OnShowGold(int _type, int _num, platform::UiImage* _image, platform::UiText* _text);
    void OnShowGold(int _type, int _num, platform::SceneObject* _imageObj, platform::SceneObject* _textObj);
    void OnShowGold(int _type, platform::UiImage* _image, platform::UiText* _text);
    // Flies up to 10 icons of the gold type from _pos to its HUD counter, then grants _num
    // (carried kinds to the commander, ad gold to the saved balance) and runs _action.
    void OnAddGoldAnim(int _type, int _num, glm::vec3 _pos, std::function<void()> _action);

    // The level object's manager, or null.
    MM_LevelManager* LevelManager() const;

private:
    platform::Routine IOnGame_Win_1();
    platform::Routine IOnGame_Win_2();
    platform::Routine IOnGame_Next_2();

    std::vector<glm::vec3>& GoldPosList(int type) { return type == 2 ? goldPosList_2 : goldPosList_1; }
    const platform::Template* GoldPrefab(int type) const { return type == 2 ? m_Gold_Prefab_2 : m_Gold_Prefab_1; }
    void SaveGoldPosList(int type);
    void ClearFallGold();
    platform::SceneObject* SpawnLooseGold(int type, glm::vec3 pos);
    // The win point's world position, or the level start position when there is none.
    glm::vec3 WinPointPos() const;
    // Flag (and effect) at the win point: steps shared by both win routines.
    platform::Routine IOnWinPointFlag(glm::vec3 pos);
    platform::Routine IOnAddGoldAnim(int _type, int _num, glm::vec3 _pos, std::function<void()> _action);
    void DestroyLevelObj();
};
