#pragma once
#include <string>

#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// On every level object (an enemy base): starts its enemy groups and decides when the stage
// is won, opening the win point then. The check runs after each enemy death and, as a
// safety net, every refreshTime seconds of physics while the game is playing.
class MM_LevelManager : public platform::Behaviour, public IGameEvent {
public:
    static inline const std::string GAMEWIN = "GameWin";

    platform::Ref<platform::SceneObject> m_GameWin_Obj;
    platform::Ref<platform::SceneObject> m_GameWinUI_Obj;
    platform::Ref<platform::SceneObject> m_EnemyManager_Tra;
    int soldierSum = 0;
    int curNum = 0;
    float refreshTime = 2;
    float curTime = 0;

    static void DescribeFields(platform::FieldList& f);

    void Start() override;
    void FixedUpdate() override;

    // ---- IGameEvent
    void OnGame_Win() override;  // the stage is over: the win point shrinks away

    bool IsGameWin();
    // Enemy soldiers still alive in all groups together.
    int LivingCount() const;
    bool IsStarted() const { return isStarted; }

private:
    bool isStarted = false;
};
