/*
 * Moves, scales, turns or fades one element by a step per Update. InitData records the rest values
 * and editor speeds, ApplyStartPose builds the start pose from them, and StartPlay restores the
 * speeds and sets isstart. Update then calls Step, which picks the motion by animtype, until it
 * reports done. The rest values must be recorded before a start pose is applied.
 */
#include "ui/UIAnimation.h"

#include "platform/core/FieldList.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

using platform::SceneObject;

namespace {

// Listed in the order of the AnimationType values, 0 to 16; a new type needs its name at the same
// position.
const std::vector<std::string>& TypeNames() {
    static const std::vector<std::string> names = {
        "None",    "MoveLeftIn", "MoveRightIn", "MoveTopIn", "MoveBottomIn", "ZoomIn",
        "ZoomOut", "Bounce",     "RotateZ",     "Forward",   "Alpha",        "Gravity",
        "RotateY", "MoveX",      "RotatePPZ",   "Bubble",    "RotateIn"};
    return names;
}

}  // namespace

void UIAnimation::DescribeFields(platform::FieldList& f) {
    f.AddEnum("animtype", &UIAnimation::animtype, TypeNames());
    f.Add("movespeed", &UIAnimation::movespeed);
    f.Add("addspeed", &UIAnimation::addspeed);
    f.Add("rotateangle", &UIAnimation::rotateangle);
    f.Add("rotatecount", &UIAnimation::rotatecount);
    f.Add("rotatespeed", &UIAnimation::rotatespeed);
    f.Add("rotateaddspeed", &UIAnimation::rotateaddspeed);
    f.Add("bouncesize", &UIAnimation::bouncesize);
    f.Add("bouncecount", &UIAnimation::bouncecount);
    f.Add("panel", &UIAnimation::panel);
    f.Add("swing", &UIAnimation::swing);
    f.Add("alphspeed", &UIAnimation::alphspeed);
    f.Add("alphaddspeed", &UIAnimation::alphaddspeed);
    f.Add("scalespeed", &UIAnimation::scalespeed);
    f.Add("scaleaddspeed", &UIAnimation::scaleaddspeed);
    f.Add("bouncespeed", &UIAnimation::bouncespeed);
    f.Add("bounceaddspeed", &UIAnimation::bounceaddspeed);
    f.Add("isloop", &UIAnimation::isloop);
    f.Add("autoPlay", &UIAnimation::autoPlay);
    f.Add("isplaydone", &UIAnimation::isplaydone);
    f.Add("isstart", &UIAnimation::isstart);
    f.Add("_initdata", &UIAnimation::_initdata);
}

void UIAnimation::Awake() {
    // Recording again after a motion has begun would take a displaced pose as the rest pose.
    if (!_initdata) InitData();
}

// The rest pose every motion returns to, and the editor speeds every start restores.
void UIAnimation::InitData() {
    SceneObject& self = Object();
    recttransform = platform::Ref<platform::UiRect>(self.Get<platform::UiRect>());
    if (recttransform) {
        const glm::vec2 size = recttransform->Size();
        srcrectw = size.x;
        srcrecth = size.y;
        srcposx = recttransform->anchoredPosition.x;
        srcposy = recttransform->anchoredPosition.y;
    }
    const glm::vec3 scale = self.LocalScale();
    srcscalex = scale.x;
    srcscaley = scale.y;
    srcscalez = scale.z;
    const glm::vec3 angles = self.LocalEulerAngles();
    srcrotatex = angles.x;
    srcrotatey = angles.y;
    srcrotatez = angles.z;
    if (auto* image = self.Get<platform::UiImage>()) {
        colorobj = platform::Ref<platform::Behaviour>(image);
        srccolor = image->color;
    } else if (auto* text = self.Get<platform::UiText>()) {
        colorobj = platform::Ref<platform::Behaviour>(text);
        srccolor = text->color;
    }
    // RaiseSpeeds changes the public speeds during a play, so the editor's values are kept apart
    // for StartPlay.
    _mvoespeed = movespeed;
    _rotatespeed = rotatespeed;
    _alphspeed = alphspeed;
    _scalespeed = scalespeed;
    _bouncespeed = bouncespeed;
    _bouncestep = 0;
    SetEnabled(true);
    _initdata = true;
}

void UIAnimation::OnEnable() {
    // Applied even without autoPlay, so the element waits in its start pose until StartPlay is
    // called.
    ApplyStartPose();
    if (autoPlay) StartPlay();
}

// Resets speeds and flags but not the pose. To replay from the beginning, ApplyStartPose must come
// first, as in OnEnable and the loop in Update; a finished Bounce, for example, still has its full
// bounceiter and would end on the next step.
void UIAnimation::StartPlay() {
    movespeed = _mvoespeed;
    rotatespeed = _rotatespeed;
    alphspeed = _alphspeed;
    scalespeed = _scalespeed;
    bouncespeed = _bouncespeed;
    _bouncestep = 0;
    isplaydone = false;
    isstart = true;
    state = AnimationState::Play;
}

void UIAnimation::SetAnimData(AnimationType t) {
    // Goes through OnEnable so that the new type's start pose is in place at once; the motion
    // itself is started only if autoPlay is set.
    animtype = t;
    OnEnable();
}

void UIAnimation::Update() {
    if (isstart) {
        const bool done = Step();
        isplaydone = done;
        isstart = !done;
        return;
    }
    // Reached on the frame after a motion ends, so isplaydone stays true for one frame between
    // loops. With isloop set this also starts a motion that was never started, even without
    // autoPlay.
    if (isloop) {
        ApplyStartPose();
        StartPlay();
    }
}

void UIAnimation::ApplyStartPose() {
    SceneObject& self = Object();
    switch (animtype) {
        case AnimationType::MoveLeftIn:
        // MoveX shares this start, one width left of rest, but StepMoveX carries it to a different
        // end.
        case AnimationType::MoveX:
            SetAnchored({srcposx - srcrectw, srcposy});
            break;
        case AnimationType::MoveRightIn:
            SetAnchored({srcposx + srcrectw, srcposy});
            break;
        case AnimationType::MoveTopIn:
            SetAnchored({srcposx, srcposy + srcrecth});
            break;
        case AnimationType::MoveBottomIn:
            SetAnchored({srcposx, srcposy - srcrecth});
            break;
        case AnimationType::ZoomIn:
            self.SetLocalScale(glm::vec3(0.0f));
            break;
        case AnimationType::ZoomOut:
            self.SetLocalScale({srcscalex, srcscaley, srcscalez});
            break;
        case AnimationType::Bounce:
            // Only the counters are reset; the pulse grows from whatever scale the element has
            // now.
            bounncstep = 0;
            bounceiter = 0;
            break;
        case AnimationType::RotateZ:
            angleZ = 0;
            self.SetLocalEulerAngles(glm::vec3(0.0f));
            break;
        case AnimationType::Alpha:
            // Fully opaque first; channels run 0..1, so this is 1 (255 would hold the
            // element opaque for hundreds of frames before any fade showed).
            WriteAlpha(1);
            break;
        case AnimationType::RotatePPZ:
            angleZ = 0;
            self.SetLocalEulerAngles(glm::vec3(0.0f));
            rotateppzstep = 0;
            rotateppziter = 0;
            break;
        case AnimationType::RotateIn:
            if (swing) swing->SetActive(true);
            // Upside down; stepped down from 180 (the same turn as -180) to 0.
            panelAngleZ = 180;
            if (panel) panel->SetLocalEulerAngles({0, 0, -180});
            break;
        default:
            break;
    }
    if (recttransform) {
        const glm::vec2 p = recttransform->anchoredPosition;
        startposx = p.x;
        startposy = p.y;
    }
}

bool UIAnimation::Step() {
    // Before the first StartPlay the state is Start and this reports not done; after the end it
    // keeps reporting done without moving anything.
    if (state != AnimationState::Play && state != AnimationState::Bounce)
        return state == AnimationState::Ended;
    bool done = false;
    switch (animtype) {
        case AnimationType::MoveLeftIn:
            done = StepSlide(0, 1);
            break;
        case AnimationType::MoveRightIn:
            done = StepSlide(0, -1);
            break;
        case AnimationType::MoveTopIn:
            done = StepSlide(1, -1);
            break;
        case AnimationType::MoveBottomIn:
            done = StepSlide(1, 1);
            break;
        case AnimationType::ZoomIn:
            done = StepZoom(1);
            break;
        case AnimationType::ZoomOut:
            done = StepZoom(-1);
            break;
        case AnimationType::Bounce:
            done = StepBounce();
            break;
        case AnimationType::RotateZ:
            done = StepRotateZ();
            break;
        case AnimationType::Alpha:
            done = StepAlpha();
            break;
        case AnimationType::RotatePPZ:
            done = StepRotatePPZ();
            break;
        case AnimationType::RotateIn:
            done = StepRotateIn();
            break;
        case AnimationType::MoveX:
            done = StepMoveX();
            break;
        default:
            // The motions without a step keep running and never report done.
            return false;
    }
    if (done) state = AnimationState::Ended;
    // Raised after the step, so the first frame uses the editor's speed. With movespeed 50,
    // addspeed 60 and frames of 1/60 second, the steps are 50, 51, 52.
    RaiseSpeeds(Scene().GetClock().DeltaTime());
    return done;
}

// Changes only the speed that the current motion uses. The gain is scaled by dt, while the steps
// add the speed itself once per frame.
void UIAnimation::RaiseSpeeds(float dt) {
    switch (animtype) {
        case AnimationType::MoveLeftIn:
        case AnimationType::MoveRightIn:
        case AnimationType::MoveTopIn:
        case AnimationType::MoveBottomIn:
        case AnimationType::MoveX:
            movespeed += addspeed * dt;
            break;
        case AnimationType::ZoomIn:
        case AnimationType::ZoomOut:
            scalespeed += scaleaddspeed * dt;
            break;
        case AnimationType::Bounce:
            bouncespeed += bounceaddspeed * dt;
            break;
        case AnimationType::RotateZ:
        case AnimationType::RotatePPZ:
        case AnimationType::RotateIn:
            rotatespeed += rotateaddspeed * dt;
            break;
        case AnimationType::Alpha:
            alphspeed += alphaddspeed * dt;
            break;
        default:
            break;
    }
}

glm::vec2 UIAnimation::Anchored() const {
    return recttransform ? recttransform->anchoredPosition : glm::vec2(0.0f);
}

void UIAnimation::SetAnchored(glm::vec2 value) {
    if (recttransform) recttransform->SetAnchoredPosition(value);
}

// direction: +1 when the coordinate grows toward the rest value, -1 when it shrinks.
bool UIAnimation::StepSlide(int axis, float direction) {
    // Without a rectangle there is nothing to slide.
    if (!recttransform) return true;
    // With rest x 0, width 200 and movespeed 50, MoveLeftIn goes from -200 through -150, -100 and
    // -50 to 0 in four frames. The two settle sub-steps take one frame each, so it reports done on
    // the sixth.
    const float rest = axis == 0 ? srcposx : srcposy;
    glm::vec2 p = Anchored();
    // Past the rest value on the side the element travels toward.
    auto beyond = [&](float v, float side) { return side > 0 ? v >= rest : v <= rest; };
    if (state == AnimationState::Play) {
        p[axis] += direction * movespeed;
        if (beyond(p[axis], direction)) {
            p[axis] = rest;
            state = AnimationState::Bounce;
            _bouncestep = 0;
        }
        SetAnchored(p);
        // Arriving is not the end: done is reported only after the settle sub-steps that follow in
        // later frames.
        return false;
    }
    // Settle: a third of the speed on along the travel, then a third back; each sub-step
    // ends clamped at rest once it is at or past it.
    const float side = _bouncestep == 0 ? direction : -direction;
    p[axis] += side * movespeed / 3;
    if (beyond(p[axis], side)) {
        p[axis] = rest;
        ++_bouncestep;
    }
    SetAnchored(p);
    return _bouncestep >= 2;
}

// Adds the same amount to all three axes but tests x alone. ZoomIn ends at a scale of exactly 1
// and ZoomOut at 0, whatever rest scale was recorded. A scalespeed of 0.25 takes ZoomIn from 0 to
// 1 in four frames.
bool UIAnimation::StepZoom(float direction) {
    SceneObject& self = Object();
    glm::vec3 s = self.LocalScale() + glm::vec3(direction * scalespeed);
    const bool done = direction > 0 ? s.x >= 1 : s.x <= 0;
    if (done) s = glm::vec3(direction > 0 ? 1.0f : 0.0f);
    self.SetLocalScale(s);
    return done;
}

bool UIAnimation::StepBounce() {
    SceneObject& self = Object();
    // Catches a bouncecount of 0 or less, which ends on the first frame at scale 1.
    if (bounceiter >= bouncecount) {
        self.SetLocalScale(glm::vec3(1.0f));
        return true;
    }
    glm::vec3 s = self.LocalScale();
    // Step 0 grows to bouncesize and step 1 shrinks back to 1, which completes one pulse. From
    // scale 1 with bouncesize 1.5 and bouncespeed 0.25 the frames are 1.25, 1.5, 1.25, 1, so two
    // pulses take eight frames.
    if (bounncstep == 0) {
        s += glm::vec3(bouncespeed);
        if (s.x >= bouncesize) {
            s = glm::vec3(bouncesize);
            bounncstep = 1;
        }
        self.SetLocalScale(s);
        return false;
    }
    s -= glm::vec3(bouncespeed);
    if (s.x <= 1) {
        s = glm::vec3(1.0f);
        bounncstep = 0;
        ++bounceiter;
    }
    self.SetLocalScale(s);
    return bounceiter >= bouncecount;
}

void UIAnimation::SetAngleZ(SceneObject& object, float z, bool keepXY) {
    // Without keepXY the x and y tilt is set to 0 instead of being read back from the object.
    const glm::vec3 a = keepXY ? object.LocalEulerAngles() : glm::vec3(0.0f);
    object.SetLocalEulerAngles({a.x, a.y, z});
}

// Makes one full turn and ends at angle 0. A rotatespeed of 90 shows 90, 180 and 270, and the
// fourth frame reaches 360, which is written as 0 and reported as done.
bool UIAnimation::StepRotateZ() {
    angleZ += rotatespeed;
    if (angleZ >= 360) {
        angleZ = 0;
        Object().SetLocalEulerAngles(glm::vec3(0.0f));
        return true;
    }
    SetAngleZ(Object(), angleZ, true);
    return false;
}

bool UIAnimation::ReadAlpha(float& alpha) const {
    // A dynamic_cast of a null pointer gives null, so an element with neither image nor text falls
    // through to false and leaves alpha untouched.
    platform::Behaviour* target = colorobj.Get();
    if (auto* image = dynamic_cast<platform::UiImage*>(target)) return alpha = image->color.a, true;
    if (auto* text = dynamic_cast<platform::UiText*>(target)) return alpha = text->color.a, true;
    return false;
}

void UIAnimation::WriteAlpha(float alpha) {
    platform::Behaviour* target = colorobj.Get();
    if (auto* image = dynamic_cast<platform::UiImage*>(target))
        image->color.a = alpha;
    else if (auto* text = dynamic_cast<platform::UiText*>(target))
        text->color.a = alpha;
}

// Fades out only, from the 1 set by the start pose: an alphspeed of 0.25 reaches 0 on the fourth
// frame. With nothing to fade it is done at once.
bool UIAnimation::StepAlpha() {
    float alpha = 0;
    if (!ReadAlpha(alpha)) return true;
    alpha -= alphspeed;
    const bool done = alpha <= 0;
    WriteAlpha(done ? 0 : alpha);
    return done;
}

bool UIAnimation::StepRotatePPZ() {
    SceneObject& self = Object();
    // Catches a rotatecount of 0 or less before the first swing.
    if (rotateppziter >= rotatecount) {
        angleZ = 0;
        self.SetLocalEulerAngles(glm::vec3(0.0f));
        return true;
    }
    // Swings up to rotateangle, then down to -rotateangle, where the swing is counted. With
    // rotateangle 10, rotatespeed 5 and rotatecount 1 the angles are 5, 10, 5, 0, -5, and the
    // sixth frame reaches -10 and is written as 0, done. Each further swing starts from -10 and
    // takes eight frames.
    if (rotateppzstep == 0) {
        angleZ += rotatespeed;
        if (angleZ >= rotateangle) {
            angleZ = rotateangle;
            rotateppzstep = 1;
        }
    } else {
        angleZ -= rotatespeed;
        if (angleZ <= -rotateangle) {
            angleZ = -rotateangle;
            rotateppzstep = 0;
            ++rotateppziter;
            // Tested here as well as on entry, so the last swing ends upright on this frame
            // instead of showing -rotateangle first.
            if (rotateppziter >= rotatecount) {
                angleZ = 0;
                self.SetLocalEulerAngles(glm::vec3(0.0f));
                return true;
            }
        }
    }
    SetAngleZ(self, angleZ, false);
    return false;
}

bool UIAnimation::StepRotateIn() {
    // With no panel to turn, the motion ends at once but still hides swing, which the start pose
    // had shown.
    if (!panel) {
        if (swing) swing->SetActive(false);
        return true;
    }
    // Counts down from the 180 set by the start pose: a rotatespeed of 45 gives 135, 90, 45, and
    // on the fourth frame 0, where the panel is set upright and swing is hidden.
    panelAngleZ -= rotatespeed;
    if (panelAngleZ <= 0) {
        panelAngleZ = 0;
        panel->SetLocalEulerAngles(glm::vec3(0.0f));
        if (swing) swing->SetActive(false);
        return true;
    }
    SetAngleZ(*panel, panelAngleZ, true);
    return false;
}

bool UIAnimation::StepMoveX() {
    if (!recttransform) return true;
    glm::vec2 p = Anchored();
    p.x += movespeed;
    // The end is the x coordinate srcrectw itself, not the rest position, and there is no
    // settling. With rest x 0, width 200 and movespeed 50 the element goes from -200 to 200 in
    // eight frames.
    const bool done = p.x >= srcrectw;
    if (done) p.x = srcrectw;
    SetAnchored(p);
    return done;
}
