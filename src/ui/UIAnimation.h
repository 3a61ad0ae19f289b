#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
class UiRect;
}  // namespace platform

// A frame-stepped motion of one interface element: slides in from a side, zooms, pulses,
// spins, swings or fades. Speeds are per frame (so a motion lasts a number of frames, not
// seconds) and their gains per second of scaled frame time. Records the element's rest pose
// when created and applies the motion's start pose every time it is enabled.
class UIAnimation : public platform::Behaviour {
public:
    enum class AnimationType : int {
        None = 0,
        MoveLeftIn = 1,
        MoveRightIn = 2,
        MoveTopIn = 3,
        MoveBottomIn = 4,
        ZoomIn = 5,
        ZoomOut = 6,
        Bounce = 7,
        RotateZ = 8,
        Forward = 9,
        Alpha = 10,
        Gravity = 11,
        RotateY = 12,
        MoveX = 13,
        RotatePPZ = 14,
        Bubble = 15,
        RotateIn = 16,
    };
    enum class AnimationState : int { Start = 0, Play = 1, Bounce = 2, Ended = 3 };

    AnimationType animtype = AnimationType::MoveLeftIn;
    float movespeed = 50, addspeed = 0;
    float rotateangle = 0;
    int rotatecount = 0;
    float rotatespeed = 0, rotateaddspeed = 0;
    float bouncesize = 0;
    int bouncecount = 0;
    platform::Ref<platform::SceneObject> panel;  // what RotateIn turns
    platform::Ref<platform::SceneObject> swing;  // shown while RotateIn runs
    float alphspeed = 0, alphaddspeed = 0;
    float scalespeed = 0, scaleaddspeed = 0;
    float bouncespeed = 0, bounceaddspeed = 0;
    bool isloop = false;
    bool autoPlay = false;

    // ---- runtime
    bool isplaydone = false;
    bool isstart = false;
    AnimationState state = AnimationState::Start;
    int rotateppzstep = 0, rotateppziter = 0;
    int bounncstep = 0, bounceiter = 0;
    int _bouncestep = 0;  // settle sub-step of a slide
    float srcposx = 0, srcposy = 0, srcrectw = 0, srcrecth = 0;
    float srcscalex = 1, srcscaley = 1, srcscalez = 1;
    float srcrotatex = 0, srcrotatey = 0, srcrotatez = 0;
    glm::vec4 srccolor{1.0f};
    float startposx = 0, startposy = 0;
    float _mvoespeed = 0, _rotatespeed = 0, _alphspeed = 0, _scalespeed = 0, _bouncespeed = 0;
    platform::Ref<platform::Behaviour> colorobj;  // the element's image, else its text
    platform::Ref<platform::UiRect> recttransform;
    bool _initdata = false;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void StartPlay();
    void SetAnimData(AnimationType t);
    bool GetAnimIsDone() const { return isplaydone; }

private:
    void InitData();
    void ApplyStartPose();
    // One frame of the motion; true once it is over.
    bool Step();
    bool StepSlide(int axis, float direction);
    bool StepZoom(float direction);
    bool StepBounce();
    bool StepRotateZ();
    bool StepAlpha();
    bool StepRotatePPZ();
    bool StepRotateIn();
    bool StepMoveX();
    void RaiseSpeeds(float dt);

    glm::vec2 Anchored() const;
    void SetAnchored(glm::vec2 value);
    void SetAngleZ(platform::SceneObject& object, float z, bool keepXY);
    bool ReadAlpha(float& alpha) const;
    void WriteAlpha(float alpha);

    // The z angle the rotations step, kept here: read back from the rotation a swing to -10
    // degrees would come out as 350.
    float angleZ = 0;
    float panelAngleZ = 0;
};
