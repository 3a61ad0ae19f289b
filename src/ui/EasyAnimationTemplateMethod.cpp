/*
 * Runs one tween for its subclasses: OnEnable records the rest pose once, Play calls the start
 * listeners and starts the IDrive coroutine, and IDrive passes PrimitiveOperation_UpDate a
 * progress taken from animationNowTime each frame. Both a play that runs out and one cut short by
 * Stop finish in play_end, which sets the final pose and calls the end listeners. isPlaying blocks
 * a second play and stays set across loops.
 */
#include "ui/EasyAnimationTemplateMethod.h"

#include <algorithm>

#include "platform/core/FieldList.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"

void EasyAnimationTemplateMethod::DescribeFields(platform::FieldList& f) {
    f.Add("isAutoPlay", &EasyAnimationTemplateMethod::isAutoPlay);
    f.Add("isReverse", &EasyAnimationTemplateMethod::isReverse);
    f.Add("isBack", &EasyAnimationTemplateMethod::isBack);
    f.Add("isLoop", &EasyAnimationTemplateMethod::isLoop);
    f.AddEnum("easetype", &EasyAnimationTemplateMethod::easetype, EaseAction::Names());
    f.Add("animationTime", &EasyAnimationTemplateMethod::animationTime);
    f.Add("animationNowTime", &EasyAnimationTemplateMethod::animationNowTime);
    f.Add("initPostion", &EasyAnimationTemplateMethod::initPostion);
    f.Add("initRotation", &EasyAnimationTemplateMethod::initRotation);
    f.Add("initScale", &EasyAnimationTemplateMethod::initScale);
    f.Add("playSpeed", &EasyAnimationTemplateMethod::playSpeed);
    f.Add("isInit", &EasyAnimationTemplateMethod::isInit);
    f.Add("isPlaying", &EasyAnimationTemplateMethod::isPlaying);
}

void EasyAnimationTemplateMethod::OnEnable() {
    // Taken once, so a later enable cannot record a half-played pose as the rest pose.
    if (!isInit) {
        initPostion = Object().LocalPosition();
        initRotation = Object().LocalRotation();
        initScale = Object().LocalScale();
        // Runs after the init values are set, because a subclass may derive its own rest values
        // from them.
        Easy_Animation_Awake();
        isInit = true;
    }
    if (!isAutoPlay) return;
    Rese();
    if (!isPlaying && Object().ActiveInHierarchy()) TemplateMethod();
}

void EasyAnimationTemplateMethod::OnDisable() { Stop(); }

void EasyAnimationTemplateMethod::Play() {
    if (!isPlaying && Object().ActiveInHierarchy()) TemplateMethod();
}

void EasyAnimationTemplateMethod::rPlay() {
    Rese();
    Play();
}

void EasyAnimationTemplateMethod::Stop() {
    if (!isPlaying) return;
    // The id is still 0 when a start listener calls Stop, since the routine starts after those
    // listeners.
    if (driveRoutine) StopRoutine(driveRoutine);
    driveRoutine = 0;
    play_end();
}

int EasyAnimationTemplateMethod::addListener(std::function<void()> action, PlayActionType type) {
    const int id = nextListenerId++;
    if (type == PlayActionType::On_Start) {
        start_Actions.push_back(std::move(action));
        startIds.push_back(id);
    } else {
        end_Actions.push_back(std::move(action));
        endIds.push_back(id);
    }
    return id;
}

void EasyAnimationTemplateMethod::removeListener(int id, PlayActionType type) {
    auto& ids = type == PlayActionType::On_Start ? startIds : endIds;
    auto& actions = type == PlayActionType::On_Start ? start_Actions : end_Actions;
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return;
    const auto index = it - ids.begin();
    ids.erase(it);
    // The id and action lists are parallel, so both must lose the same index.
    actions.erase(actions.begin() + index);
}

void EasyAnimationTemplateMethod::TemplateMethod() {
    isPlaying = true;
    // A copy: a listener may add or remove listeners while it runs.
    const auto actions = start_Actions;
    for (const auto& a : actions)
        if (a) a();
    // A start listener may have switched the object off, which already ended the play.
    if (!isPlaying || !Object().ActiveInHierarchy()) return;
    driveRoutine = StartRoutine(IDrive());
}

float EasyAnimationTemplateMethod::Progress() const {
    const float p = animationTime > 0 ? animationNowTime / animationTime : 1;
    return isReverse ? 1 - p : p;
}

platform::Routine EasyAnimationTemplateMethod::IDrive() {
    for (;;) {
        Rese();
        PrimitiveOperation_Start();
        animationNowTime = 0;
        playSpeed = 1;
        PrimitiveOperation_UpDate(0);
        for (;;) {
            if (!PrimitiveOperation_UpDate(Progress())) break;
            co_await platform::WaitFrame();
            // With isBack, animationTime 0.5 and frames of 0.2, the time goes 0.2, 0.4, then 0.6,
            // which turns into 0.49 at speed -1, then 0.29, 0.09, and -0.11, which becomes 0 and
            // ends the run.
            animationNowTime += Scene().GetClock().DeltaTime() * playSpeed;
            if (isBack && Object().ActiveInHierarchy()) {
                if (playSpeed > 0) {
                    if (animationNowTime >= animationTime) {
                        animationNowTime = animationTime - 0.01f;
                        playSpeed = -1;
                    }
                } else if (animationNowTime <= 0) {
                    animationNowTime = 0;
                    break;
                }
            } else {
                // Restores forward play if isBack was cleared during the way back; otherwise the
                // time would keep falling and never reach animationTime.
                if (playSpeed <= 0) playSpeed = 1;
                if (animationNowTime >= animationTime) break;
            }
        }
        // Also keeps a looping play from spinning forever within one frame when
        // PrimitiveOperation_UpDate returns false at once.
        co_await platform::WaitFrame();
        if (!isLoop) break;
    }
    // Cleared before play_end, because an end listener may call Play, and clearing later would
    // wipe the new routine's id.
    driveRoutine = 0;
    play_end();
}

// A back-and-forth play ends where it began, a one-way play at the far end: progress 1 for a plain
// run, 0 for a reversed one, and the opposite of each with isBack.
void EasyAnimationTemplateMethod::play_end() {
    if (!isBack) {
        animationNowTime = isReverse ? 0 : animationTime;
        PrimitiveOperation_UpDate(isReverse ? 0.0f : 1.0f);
    } else {
        animationNowTime = isReverse ? animationTime : 0;
        PrimitiveOperation_UpDate(isReverse ? 1.0f : 0.0f);
    }
    // Must be false before the listeners run, or a Play called from one would be ignored.
    isPlaying = false;
    const auto actions = end_Actions;
    for (const auto& a : actions)
        if (a) a();
}
