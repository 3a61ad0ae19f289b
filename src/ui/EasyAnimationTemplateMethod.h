#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "ui/EaseAinmationDrive.h"

namespace platform {
class FieldList;
}

enum class PlayActionType : int { On_Start = 0, On_End = 1 };

// The base of the eased tween components (scale, slide, rotate, fade): one run of
// animationTime seconds of scaled frame time through an ease, optionally reversed, played
// back and forth, or looped. Subclasses say what a step at progress p does to the object.
class EasyAnimationTemplateMethod : public platform::Behaviour {
public:
    bool isAutoPlay = false;
    bool isReverse = false;
    bool isBack = false;
    bool isLoop = false;
    EaseActionMethod easetype = EaseActionMethod::InOutBack;
    float animationTime = 0.5f;
    float animationNowTime = 0;
    EaseAinmationDrive ead;
    glm::vec3 initPostion{0.0f};
    glm::quat initRotation{1, 0, 0, 0};
    glm::vec3 initScale{1.0f};
    float playSpeed = 1;
    bool isInit = false;
    bool isPlaying = false;
    std::vector<std::function<void()>> start_Actions;
    std::vector<std::function<void()>> end_Actions;

    // Every derived component calls this first from its own DescribeFields.
    static void DescribeFields(platform::FieldList& f);

    void OnEnable() override;
    void OnDisable() override;

    // Starts a play when none is running and the object is active.
    void Play();
    // Back to the start pose, then Play.
    void rPlay();
    // Ends a running play at once on its final pose.
    void Stop();
    // Callbacks run at the start or the end of every play. The id removes it again.
    int addListener(std::function<void()> action, PlayActionType type);
    void removeListener(int id, PlayActionType type);
    bool isPlay() const { return true; }
    float getPlayValue(float a, float b) const { return isReverse ? b - a : a; }

    // ---- the steps a component fills in
    virtual void Easy_Animation_Awake() {}
    // The pose at progress p; false ends the play.
    virtual bool PrimitiveOperation_UpDate(float time) = 0;
    virtual void PrimitiveOperation_Start() {}
    virtual void Rese() {}

private:
    void TemplateMethod();
    platform::Routine IDrive();
    void play_end();
    float Progress() const;

    uint64_t driveRoutine = 0;
    std::vector<int> startIds, endIds;
    int nextListenerId = 1;
};
