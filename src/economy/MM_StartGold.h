#pragma once
#include <string>
#include <vector>

#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class Collider;
class FieldList;
class SceneObject;
}  // namespace platform

// The pile of gold a stage of the base starts with (after a won level, the configured
// amounts; after a cleared enemy group, the gold left on the ground). Walking into it hands
// the pieces over one by one, Gold_2 first; the counts left are saved after every piece so
// an interrupted hand-over resumes after a restart.
class MM_StartGold : public platform::Behaviour, public IGameEvent {
public:
    static inline MM_StartGold* instance = nullptr;

    std::string itemName = "StartGold";
    int goldNum_1 = 10;
    int goldNum_2 = 10;
    float subInterval = 0.1f;
    std::vector<platform::Ref<platform::SceneObject>> goldList_1;
    std::vector<platform::Ref<platform::SceneObject>> goldList_2;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;

    void Init();
    void OnCreateGold();
    void OnStart_SubGold(platform::SceneObject* obj);
    void OnEnd_SubGold();
    void OnSubGold();
    // The game manager hands over the gold left lying when the next enemy group begins.
    void SetNextLevelGold(int _gold_1, int _gold_2);

    // ---- IGameEvent
    void OnInit() override;
    void OnGame_Win() override;

    int GetCurGold(int type) const { return type == 2 ? curGold_2 : curGold_1; }
    bool IsSub() const { return isSub; }
    bool IsStart() const { return isStart; }

private:
    bool IsPlayer(const platform::Collider& other) const;
    void DestroyPieces();

    int curGold_1 = 0;
    int curGold_2 = 0;
    float curTime = 0.0f;
    bool isStart = false;
    bool isSub = false;
    platform::Ref<platform::SceneObject> playerObj;
};
