#pragma once
#include <functional>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class Collider;
class FieldList;
class SceneObject;
class UiImage;
class UiText;
}  // namespace platform

// A pay zone: while the commander stands in it, his stack pays out piece by piece until the
// target is reached, then the owner is called back. Progress lives in the save under
// "UnlockProgress_" + updateName, so a half-paid zone survives rebuilds and restarts.
//
// Two counters: `curPro` runs ahead (it counts pieces still flying) and stops the sending;
// the landed progress is what the bar and number show and what completion tests. The save
// is credited in the same step as the gold leaves the stack, so quitting while a piece is in
// the air loses nothing; pieces still flying are held back from the display until they land.
class MM_UpdateCollider : public platform::Behaviour {
public:
    platform::Ref<platform::UiImage> m_Progress_Img;
    platform::Ref<platform::UiText> m_Progress_Text;
    platform::Ref<platform::UiImage> m_Gold_Img;
    std::function<void()> callBack;
    std::string updateName;
    int addPro = 1;
    int targetPro = 10;
    int curPro = 0;
    int proType = 0;
    float addInterval = 0.5f;

    static void DescribeFields(platform::FieldList& f);

    // The owner calls this each time it shows the zone; a zone already paid calls back at once.
    void Init(std::string _name, int _targetPro, int _proType, std::function<void()> _callBack);
    void SetCallBack(std::function<void()> _action);
    // Refreshes bar and number from the landed progress; runs the owner's handler once it is full.
    void OnShowCurProgress();
    // Landing of one paid piece worth `_credit` units.
    void OnAddProgress(int _credit = 1);
    void OnUpdate_AddProgress();

    void Update() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerStay(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;

    // Progress that has landed (saved progress minus what is still in the air), clamped to target.
    int GetShownProgress() const;
    int GetFlyingPro() const { return flyingPro; }
    bool IsAdd() const { return isAdd; }
    bool HasPlayer() const { return static_cast<bool>(playerObj); }

private:
    bool IsPlayer(platform::Collider& other) const;
    int SavedProgress() const;

    float curTime = 0.0f;
    bool isAdd = false;
    platform::Ref<platform::SceneObject> playerObj;
    // Units already written to the save whose pieces have not landed yet.
    int flyingPro = 0;
    // Bumped by Init, so landings of pieces sent before it only reset the timer.
    int initEpoch = 0;
    bool sending = false;       // inside the commander's pay-out call
    bool landedAtOnce = false;  // the piece landed before that call returned
};
