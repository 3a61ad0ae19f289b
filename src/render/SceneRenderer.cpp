/*
 * Turns a live scene into a RenderFrame and hands it to the renderer. Fill walks the object tree
 * depth first and collects the camera, light, meshes, effects, trails and decals, bending limbs by
 * the pose of the nearest animated ancestor. Only then does it cull meshes, because the camera may
 * sit anywhere in the tree, and last it translates the interface's draw list. The frame is reused
 * between calls, so its lists are refilled slot by slot and then cut to length. Visit and AddUi
 * write through `out`, and poses are shared by index, so both work only inside a Fill.
 */
#include "render/SceneRenderer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/animation/AnimationController.h"
#include "platform/core/Behaviour.h"
#include "platform/visual/Camera.h"
#include "platform/visual/Effect.h"
#include "platform/visual/GroundDecal.h"
#include "platform/visual/Light.h"
#include "platform/core/PlatformScene.h"
#include "platform/ui/PlatformUi.h"
#include "platform/core/SceneObject.h"
#include "render/Renderer.h"
#include "render/TrailSource.h"

namespace platform {

namespace {

constexpr float kTwoPi = 6.28318530717959f;
const glm::vec3 kAxisX(1, 0, 0), kAxisY(0, 1, 0), kAxisZ(0, 0, 1);

// Reuses the element at `used` (keeping its strings' and vectors' storage) or appends one.
template <class T>
T& Slot(std::vector<T>& list, size_t& used) {
    // A reused element still holds what an earlier frame wrote, so the caller must overwrite or
    // reset the fields it relies on and finally resize the list to `used`. The reference lasts
    // only until the list grows again.
    if (used == list.size()) list.emplace_back();
    return list[used++];
}

// Scale applies first, then rotation, then translation, relative to the parent.
glm::mat4 LocalMatrix(const SceneObject& object) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), object.LocalPosition());
    m *= glm::mat4_cast(object.LocalRotation());
    return glm::scale(m, object.LocalScale());
}

float Smoothstep(float edge0, float edge1, float x) {
    // The edges must differ, or this divides by zero. With edges 0.4 and 1.0, x = 0.7 gives t =
    // 0.5 and a result of 0.5; outside the edges the result stays at 0 or 1.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

glm::mat4 Rotate(float degrees, const glm::vec3& axis) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), axis);
}
glm::mat4 Move(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)); }

// A rotation about a joint on the part's local Y axis (a shoulder, a hip).
glm::mat4 AboutJoint(float jointY, const glm::mat4& rotation) {
    // Read right to left: the joint is brought to the origin, the rotation applied, and the joint
    // put back, so the point at jointY does not move.
    return Move(0, jointY, 0) * rotation * Move(0, -jointY, 0);
}

// Half the height of each built-in shape: where a limb made of it is hinged.
float TopOf(Primitive primitive) {
    // The result is the distance from the centre to the top at scale 1, so Visit multiplies it by
    // the object's Y scale. A plane has no height and turns about its centre.
    switch (primitive) {
        case Primitive::Capsule:
        case Primitive::Cylinder:
            return 1.0f;
        case Primitive::Plane:
            return 0.0f;
        default:
            return 0.5f;
    }
}

// The radius of a sphere about the shape's centre that holds it, at scale 1.
float BoundingRadius(PrimitiveKind kind) {
    // Each value is a half diagonal rounded up, so the sphere never cuts a corner: a unit box
    // needs sqrt(0.75) = 0.86603, and a cylinder of radius 0.5 and half height 1 needs sqrt(1.25)
    // = 1.11803.
    switch (kind) {
        case PrimitiveKind::Box:
            return 0.8661f;
        case PrimitiveKind::Sphere:
            return 0.5f;
        case PrimitiveKind::Capsule:
            return 1.0f;
        case PrimitiveKind::Cylinder:
            return 1.1181f;
        case PrimitiveKind::Cone:
            return 0.7072f;
        case PrimitiveKind::Plane:
            return 0.7072f;
    }
    // Reached only by a value outside the cases above. It is larger than all of them, so such a
    // mesh is kept too long rather than dropped too early.
    return 1.2f;
}

// A shot's kick: up fast, back slowly.
float Recoil(float phase) {
    // Rises in a straight line to 1 at phase 0.12, then falls along a square: phase 0.06 gives
    // 0.5, phase 0.56 gives 0.25, and phase 1 gives 0, which is also the value at the start.
    if (phase < 0.12f) return phase / 0.12f;
    const float back = 1.0f - (phase - 0.12f) / 0.88f;
    return back * back;
}

// The match is case-sensitive and finds the word anywhere in the name, so both sides must already
// be lower case.
bool Contains(const std::string& lowerName, const char* word) {
    return lowerName.find(word) != std::string::npos;
}

}  // namespace

// Both the interface service and the renderer may be null: AddUi then empties the interface lists,
// and Render fills the frame without drawing it.
SceneRenderer::SceneRenderer(PlatformScene& owner, PlatformUi* service, Renderer* target)
    : scene(owner), ui(service), renderer(target) {
    scene.AddSystem(this);
}

// Unregisters from the scene, which must therefore still be alive at this point.
SceneRenderer::~SceneRenderer() { scene.RemoveSystem(this); }

void SceneRenderer::Render() {
    Fill(frame);
    if (renderer) renderer->Render(frame, drawableSize);
}

// Roles are cached by the address of the behaviour's type descriptor, so behaviours that share a
// descriptor must share a role. A type without a role is cached as None too, which spares it the
// chain of casts on later visits.
SceneRenderer::Role SceneRenderer::RoleOf(const Behaviour& behaviour) {
    const BehaviourType* type = &behaviour.Type();
    auto it = roles.find(type);
    if (it != roles.end()) return it->second;
    // Casting once per type also serves game types derived from the engine's.
    Role role = Role::None;
    if (dynamic_cast<const MeshRenderer*>(&behaviour))
        role = Role::Mesh;
    else if (dynamic_cast<const Camera*>(&behaviour))
        role = Role::Camera;
    else if (dynamic_cast<const Light*>(&behaviour))
        role = Role::Light;
    else if (dynamic_cast<const Effect*>(&behaviour))
        role = Role::Effect;
    else if (TrailSource::IsTrail(behaviour))
        role = Role::Trail;
    else if (dynamic_cast<const GroundDecal*>(&behaviour))
        role = Role::Decal;
    else if (dynamic_cast<const AnimationController*>(&behaviour))
        role = Role::Animator;
    // A class that matches several tests keeps the first, so the order of the chain above matters.
    roles.emplace(type, role);
    return role;
}

void SceneRenderer::Fill(RenderFrame& target) {
    // Visit and AddUi reach the frame through this pointer; both exits below reset it to null.
    out = &target;
    target.meshes.clear();
    target.groundMarkers.clear();
    target.effects.clear();
    target.camera = RenderCamera{};
    target.light = RenderLight{};
    // These flags make the first camera and the first light met in the walk win. Without a light
    // the RenderLight defaults stay in force.
    haveCamera = haveLight = false;
    // The trails are not cleared like the lists above: only the count restarts, so Slot can reuse
    // the point storage of earlier strips.
    trailCount = 0;
    poses.clear();

    roots = scene.AllRoots();
    const Branch top;
    for (SceneObject* root : roots) Visit(*root, top);
    // Cuts off strips left from an earlier frame that this walk did not refill.
    target.trails.resize(trailCount);

    if (!haveCamera) {
        // Nothing can be seen without a camera; the screen is simply cleared.
        target.meshes.clear();
        target.groundMarkers.clear();
        target.effects.clear();
        target.trails.clear();
        target.worldCanvases.clear();
        target.screenUi.clear();
        target.clearColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        out = nullptr;
        return;
    }
    // This has to follow the whole walk, since meshes may be visited before the camera is found.
    CullOutsideView(target);
    AddUi();
    out = nullptr;
}

// Meshes wholly outside the camera's view are dropped before the renderer spends vertex work
// on them; levels are larger than the screen. A mesh stays while its bounding sphere or its
// blob shadow on the ground may touch the view.
void SceneRenderer::CullOutsideView(RenderFrame& target) const {
    const RenderCamera& cam = target.camera;
    // Until a drawable size is known, a portrait shape of 540 by 960 (0.5625) stands in, which
    // also avoids dividing by zero.
    const float aspect = drawableSize.x > 0 && drawableSize.y > 0
                             ? static_cast<float>(drawableSize.x) / static_cast<float>(drawableSize.y)
                             : 540.0f / 960.0f;
    // The projection needs a near plane above zero and a far plane beyond it. A near of 0.1 with a
    // far of 0.05 becomes 0.1 and 0.2.
    const float nearPlane = std::max(cam.nearPlane, 1e-3f);
    const float farPlane = std::max(cam.farPlane, nearPlane * 2.0f);
    // The camera looks along its own +Z, which is why the left-handed matrix functions are used
    // below.
    const glm::vec3 forward = cam.rotation * kAxisZ, up = cam.rotation * kAxisY;
    const glm::mat4 viewProj =
        glm::perspectiveLH_NO(glm::radians(std::clamp(cam.fieldOfViewDeg, 1.0f, 170.0f)), aspect, nearPlane,
                              farPlane) *
        glm::lookAtLH(cam.position, cam.position + forward, up);
    // The six planes of the view volume, pointing inwards, normalised (rows of the matrix).
    glm::vec4 planes[6];
    // GLM indexes matrices by column, so after the transpose t[i] is row i. A point is inside when
    // x, y and z each lie between -w and w, which gives w + x >= 0 and w - x >= 0, and so on for
    // the other axes. The near plane built this way holds only for the -1..1 depth range of the NO
    // projection.
    const glm::mat4 t = glm::transpose(viewProj);
    for (int i = 0; i < 3; ++i) {
        planes[2 * i] = t[3] + t[i];
        planes[2 * i + 1] = t[3] - t[i];
    }
    // With a normal of length 1, the plane equation yields a distance in world units that can be
    // compared with a radius.
    for (glm::vec4& plane : planes) plane /= glm::length(glm::vec3(plane));
    // A sphere is rejected only when it lies wholly behind one plane: with radius 0.5, a centre
    // 0.4 outside stays and one 0.6 outside goes. Near the corners of the view a sphere may pass
    // without being visible, which costs only some wasted drawing.
    auto visible = [&planes](const glm::vec3& centre, float radius) {
        for (const glm::vec4& plane : planes)
            if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius) return false;
        return true;
    };
    size_t kept = 0;
    for (size_t i = 0; i < target.meshes.size(); ++i) {
        const MeshInstance& m = target.meshes[i];
        const glm::vec3 centre(m.world[3]);
        // The longest axis of the matrix sets the radius, so a stretched shape still fits: a box
        // scaled to (1, 3, 1) gets 0.8661 * 3, about 2.6.
        const float scale = std::max({glm::length(glm::vec3(m.world[0])), glm::length(glm::vec3(m.world[1])),
                                      glm::length(glm::vec3(m.world[2]))});
        bool keep = visible(centre, BoundingRadius(m.kind) * scale);
        // The renderer widens a blob by 8% per unit of height; measured from the centre, this
        // is never narrower than what it draws.
        if (!keep && m.castsBlobShadow) {
            // The blob is tested where it lies, straight below the mesh at ground height. A mesh
            // 2.5 units up has its shadow radius widened by 1.2; one below the ground counts as
            // height 0.
            const float height = std::max(centre.y - target.groundHeight, 0.0f);
            keep = visible(glm::vec3(centre.x, target.groundHeight, centre.z),
                           m.shadowRadius * (1.0f + 0.08f * height));
        }
        if (!keep) continue;
        // Survivors move down within the same list and keep their order. `kept` never passes `i`,
        // so no unread mesh is overwritten.
        if (kept != i) target.meshes[kept] = m;
        ++kept;
    }
    target.meshes.resize(kept);
}

// Adds one object to the frame, then its children. `here` carries the world matrix, the index of
// the governing pose and whether a pose has moved this branch. Returning early hides the whole
// subtree, including any camera or light in it.
void SceneRenderer::Visit(SceneObject& object, const Branch& parent) {
    // A destroyed object lingers until the end of the frame; it is no longer shown.
    if (!object.ActiveInHierarchy() || object.IsDestroying()) return;
    Branch here;
    // A part without an animator of its own follows the pose of the nearest animated ancestor.
    // Once a pose has moved an ancestor, the scene's LocalToWorld no longer matches what is drawn,
    // so the matrix is built from the parent's instead.
    here.pose = parent.pose;
    here.posed = parent.posed;
    here.world =
        parent.posed ? parent.world * LocalMatrix(object) : object.LocalToWorld();  // composed again if posed

    const AnimationController* animator = nullptr;
    bool hasMesh = false;
    MeshRenderer::Part part = MeshRenderer::Part::None;
    Primitive partShape = Primitive::Box;
    RenderFrame& f = *out;
    for (const auto& owned : object.Behaviours()) {
        const Behaviour& b = *owned;
        if (!b.Enabled()) continue;
        switch (RoleOf(b)) {
            case Role::Mesh: {
                const auto& mesh = static_cast<const MeshRenderer&>(b);
                hasMesh = true;
                // The first mesh that names a part decides the part for the whole object, and its
                // shape decides where the hinge is.
                if (part == MeshRenderer::Part::None && mesh.partKind != MeshRenderer::Part::None) {
                    part = mesh.partKind;
                    partShape = mesh.primitive;
                }
                break;
            }
            case Role::Camera:
                if (!haveCamera) {
                    const auto& camera = static_cast<const Camera&>(b);
                    haveCamera = true;
                    // Position and rotation come from the scene's own transform, not from
                    // here.world, so a pose does not move the camera. The same holds for lights,
                    // effects and decals below.
                    f.camera.position = object.Position();
                    f.camera.rotation = object.Rotation();
                    f.camera.fieldOfViewDeg = camera.fieldOfView;
                    f.camera.nearPlane = camera.nearPlane;
                    f.camera.farPlane = camera.farPlane;
                    f.clearColor = camera.clearColor;
                }
                break;
            case Role::Light:
                if (!haveLight) {
                    const auto& light = static_cast<const Light&>(b);
                    haveLight = true;
                    f.light.direction = object.Forward();
                    f.light.color = glm::vec3(light.color);
                    f.light.ambient = glm::vec3(light.ambient);
                }
                break;
            case Role::Effect: {
                const auto& effect = static_cast<const Effect&>(b);
                BillboardEffect& e = f.effects.emplace_back();
                // The cast carries the number over, so both enums must give the same kinds the
                // same values. The cast to PrimitiveKind further down relies on this too.
                e.kind = static_cast<EffectKind>(effect.kind);
                e.position = object.Position();
                // Only the X scale counts, and its sign is dropped so that a mirrored object does
                // not yield a negative size.
                e.size = effect.size * std::fabs(object.LossyScale().x);
                e.color = effect.color;
                e.age = std::clamp(effect.Age(), 0.0f, 1.0f);
                e.seed = effect.Seed();
                e.groundAligned = effect.groundAligned;
                break;
            }
            case Role::Trail: {
                TrailStrip& t = Slot(f.trails, trailCount);  // the draw list's ribbon, not the behaviour
                TrailSource::Read(b, t.points, t.width, t.color);
                if (t.points.size() < 2) --trailCount;  // nothing to draw yet: the slot is reused
                break;
            }
            case Role::Decal: {
                const auto& decal = static_cast<const GroundDecal&>(b);
                GroundMarker& m = f.groundMarkers.emplace_back();
                m.position = object.Position();
                m.size = decal.size * std::fabs(object.LossyScale().x);
                const glm::vec3 forward = object.Forward();
                // Heading about the vertical axis: forward (0, 0, 1) gives 0 degrees and (1, 0, 0)
                // gives 90.
                m.rotationDeg = glm::degrees(std::atan2(forward.x, forward.z));
                m.color = decal.color;
                m.sprite = decal.sprite.name;
                break;
            }
            case Role::Animator:
                if (!animator) animator = static_cast<const AnimationController*>(&b);
                break;
            case Role::None:
                break;
        }
    }

    // A pose turns the object between its rotation and its scale, so a squashed capsule limb
    // still swings as a rigid limb and the pose's distances are in its parent's units.
    glm::mat4 pose(1.0f);
    bool hasPose = false;
    // Sampling waits until all behaviours have been read, so their order on the object does not
    // matter. An animator without a current state adds no pose, and the inherited one stays in
    // force.
    if (animator && animator->CurrentStateInfo()) {
        PoseSample sample = SamplePose(*animator);
        if (parent.pose >= 0)
            sample.alpha *= poses[static_cast<size_t>(parent.pose)].alpha;  // a dying rider's gun fades too
        // An index is kept rather than a pointer, because `poses` can reallocate as descendants
        // add their own.
        here.pose = static_cast<int>(poses.size());
        poses.push_back(sample);
        // An identity root is left out, so the object and its children can go on using the scene's
        // matrices.
        if (sample.root != glm::mat4(1.0f)) {
            pose = sample.root;
            hasPose = true;
        }
    }
    if (part != MeshRenderer::Part::None && here.pose >= 0) {
        // The pose is applied after the scale, so the hinge height must be scaled here: a capsule
        // with Y scale 0.4 hinges 0.4 above its centre.
        const float joint = TopOf(partShape) * object.LocalScale().y;
        const glm::mat4 offset = PartPose(poses[static_cast<size_t>(here.pose)], part, joint);
        if (offset != glm::mat4(1.0f)) {
            // The part's offset applies first, in the object's own frame, and the root motion then
            // carries the result.
            pose = pose * offset;
            hasPose = true;
        }
    }
    if (hasPose) {
        glm::mat4 placed =
            glm::translate(glm::mat4(1.0f), object.LocalPosition()) * glm::mat4_cast(object.LocalRotation());
        here.world = parent.world * placed * pose * glm::scale(glm::mat4(1.0f), object.LocalScale());
        here.posed = true;
    }
    if (hasMesh) {
        const float alpha = here.pose >= 0 ? poses[static_cast<size_t>(here.pose)].alpha : 1.0f;
        // A faded object adds no meshes, but its children are still visited.
        if (alpha > 0.002f) {
            // A second pass is needed because the matrix and the alpha are known only once the
            // animator and the part have been found. All enabled meshes of the object share both.
            for (const auto& owned : object.Behaviours()) {
                if (!owned->Enabled() || RoleOf(*owned) != Role::Mesh) continue;
                const auto& mesh = static_cast<const MeshRenderer&>(*owned);
                MeshInstance& m = f.meshes.emplace_back();
                m.kind = static_cast<PrimitiveKind>(mesh.primitive);
                m.world = here.world;
                m.color = glm::vec4(glm::vec3(mesh.color), mesh.color.a * alpha);
                m.castsBlobShadow = mesh.castShadow;
                m.shadowRadius = mesh.shadowRadius;
            }
        }
    }
    for (SceneObject* child : object.Children()) Visit(*child, here);
}

// ---------------------------------------------------------------- poses

PoseKind SceneRenderer::PoseKindOf(const AnimationController& controller) {
    // The groups are tested in order and the first hit wins: "WalkShoot" is a Shoot, and
    // "RunDeath" is a Death.
    std::string name = controller.CurrentState();
    // The cast to unsigned char matters, since std::tolower is undefined for negative values other
    // than EOF.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (Contains(name, "death") || Contains(name, "die") || Contains(name, "dead") || Contains(name, "dying"))
        return PoseKind::Death;
    if (Contains(name, "shoot") || Contains(name, "attack") || Contains(name, "fire")) return PoseKind::Shoot;
    if (Contains(name, "walk") || Contains(name, "run") || Contains(name, "move")) return PoseKind::Walk;
    if (Contains(name, "fly") || Contains(name, "hover")) return PoseKind::Flying;
    if (Contains(name, "idle") || Contains(name, "aim") || Contains(name, "rest")) return PoseKind::Idle;
    // A state named otherwise: the units' shared parameter says what it is.
    switch (controller.GetInteger("AnimState")) {
        case 1:
            return PoseKind::Walk;
        case 2:
            return PoseKind::Flying;
        case 5:
            return PoseKind::Death;
        default:
            return PoseKind::Idle;
    }
}

// Works out the motion of the whole figure; PartPose adds the limbs from the same kind and phase,
// which keeps the two in step.
PoseSample SceneRenderer::SamplePose(const AnimationController& controller) {
    PoseSample pose;
    pose.kind = PoseKindOf(controller);
    const AnimationStateInfo* state = controller.CurrentStateInfo();
    pose.length = state ? state->length : 1.0f;
    // Time past the end holds the last pose. For Death that is phase 1, where alpha is 0, so the
    // body stays hidden.
    pose.phase = std::clamp(controller.NormalizedTime(), 0.0f, 1.0f);
    const float phase = pose.phase;
    // Loops use whole cycles per pass, so a wrap never jumps.
    switch (pose.kind) {
        case PoseKind::Idle:
            break;
        case PoseKind::Walk: {
            // The absolute value makes two humps per pass: 0.06 at phase 0.25, 0 at 0.5 and 0.06
            // again at 0.75.
            const float bob = 0.06f * std::fabs(std::sin(kTwoPi * phase));  // two steps per stride
            pose.root = Move(0, bob, 0) * Rotate(6.0f, kAxisX);             // leaning into the walk
            break;
        }
        case PoseKind::Shoot: {
            const float k = Recoil(phase);
            pose.root = Move(0, 0, -0.05f * k) * Rotate(-4.0f * k, kAxisX);
            break;
        }
        case PoseKind::Death: {
            // Falls backwards about the feet, sinks a little, and fades out.
            const float fall = std::min(phase / 0.45f, 1.0f);
            const float sink = Smoothstep(0.55f, 1.0f, phase);
            // Squaring makes the fall speed up: phase 0.225 is half the fall time but only 22.5
            // degrees, and the full 90 come at 0.45.
            pose.root = Move(0, -0.25f * sink, 0) * Rotate(-90.0f * fall * fall, kAxisX);
            // Fading starts at 0.4, just before the body is down; at phase 0.7 alpha is 0.5.
            pose.alpha = 1.0f - Smoothstep(0.4f, 1.0f, phase);
            break;
        }
        case PoseKind::Flying: {
            const float s = std::sin(kTwoPi * phase);
            pose.root = Move(0, 0.12f * s, 0) * Rotate(3.0f * s, kAxisZ);
            break;
        }
    }
    return pose;
}

// Returns the extra movement of one part in its object's frame, with `joint` as the hinge height
// above the centre. Identity means the part has no motion of its own, and Visit then skips it.
glm::mat4 SceneRenderer::PartPose(const PoseSample& pose, MeshRenderer::Part part, float joint) {
    using Part = MeshRenderer::Part;
    const float s = std::sin(kTwoPi * pose.phase);
    // Runs at twice the rate of `s`, once per step rather than once per stride, and still returns
    // to 0 at the end of the pass.
    const float s2 = std::sin(2.0f * kTwoPi * pose.phase);
    switch (pose.kind) {
        case PoseKind::Idle:
            switch (part) {
                case Part::Body:
                    return Move(0, 0.012f * s, 0);  // breathing
                case Part::Head:
                    return Move(0, 0.015f * s, 0);
                case Part::ArmL:
                    return AboutJoint(joint, Rotate(-2.0f * s, kAxisZ));
                case Part::ArmR:
                    return AboutJoint(joint, Rotate(2.0f * s, kAxisZ));
                default:
                    return glm::mat4(1.0f);
            }
        case PoseKind::Walk:
            switch (part) {
                case Part::LegL:
                    return AboutJoint(joint, Rotate(30.0f * s, kAxisX));
                case Part::LegR:
                    return AboutJoint(joint, Rotate(-30.0f * s, kAxisX));
                // Each arm against the leg on its side, with the other one.
                case Part::ArmL:
                    return AboutJoint(joint, Rotate(-25.0f * s, kAxisX));
                case Part::ArmR:
                    return AboutJoint(joint, Rotate(25.0f * s, kAxisX));
                case Part::Body:
                    return Rotate(4.0f * s, kAxisY);
                case Part::Head:
                    return Rotate(3.0f * s2, kAxisX);
                case Part::Gun:
                    return Move(0, 0.02f * s2, 0);
                default:
                    return glm::mat4(1.0f);
            }
        case PoseKind::Shoot: {
            // The same curve drives the root in SamplePose, so gun, arms and body peak together at
            // phase 0.12.
            const float k = Recoil(pose.phase);
            switch (part) {
                case Part::Gun:
                    return Move(0, 0, -0.2f * k) * Rotate(-10.0f * k, kAxisX);  // kicks back, muzzle up
                case Part::ArmL:
                case Part::ArmR:
                    return AboutJoint(joint, Rotate(12.0f * k, kAxisX));
                case Part::Body:
                    return Rotate(-3.0f * k, kAxisX);
                case Part::Head:
                    return Rotate(-4.0f * k, kAxisX);
                default:
                    return glm::mat4(1.0f);
            }
        }
        case PoseKind::Death: {
            // The limbs are fully limp at phase 0.4, slightly before the fall ends at 0.45.
            const float limp = Smoothstep(0.0f, 0.4f, pose.phase);
            switch (part) {
                case Part::ArmL:
                    return AboutJoint(joint, Rotate(-35.0f * limp, kAxisZ));
                case Part::ArmR:
                    return AboutJoint(joint, Rotate(35.0f * limp, kAxisZ));
                case Part::LegL:
                    return AboutJoint(joint, Rotate(-10.0f * limp, kAxisZ));
                case Part::LegR:
                    return AboutJoint(joint, Rotate(10.0f * limp, kAxisZ));
                case Part::Head:
                    return Rotate(-20.0f * limp, kAxisX);
                default:
                    return glm::mat4(1.0f);
            }
        }
        case PoseKind::Flying:
            if (part == Part::Rotor) {
                // About five turns a second at speed 1, a whole number of them per pass.
                const float turns = std::max(1.0f, std::round(pose.length * 5.0f));
                // A pass of 0.3 s gives 1.5, rounded to 2 turns; a very short one would round to 0
                // and is raised to 1. Whole turns bring the rotor back to its starting angle when
                // the pass wraps.
                return Rotate(360.0f * turns * pose.phase, kAxisY);
            }
            return glm::mat4(1.0f);
    }
    return glm::mat4(1.0f);
}

// ---------------------------------------------------------------- interface

void SceneRenderer::TranslateItem(const UiDrawItem& item, float canvasTop, UiCommand& out) {
    out.x = item.rectMin.x;
    // The top edge in +y up becomes the smallest y in +y down: with canvasTop 100, a rectMax.y of
    // 90 gives 10. World panels pass 0, so a top edge at 40 gives -40.
    out.y = canvasTop - item.rectMax.y;  // +y up -> +y down
    out.width = item.rectMax.x - item.rectMin.x;
    out.height = item.rectMax.y - item.rectMin.y;
    out.color = item.color;
    out.rotationDeg = item.rotationDeg;  // counter-clockwise as seen in both conventions
    // The pivot's y is flipped as well, so that rotation turns about the same point of the
    // rectangle.
    out.pivot = glm::vec2(item.pivot.x, 1.0f - item.pivot.y);
    if (item.kind == UiDrawItem::Kind::Image) {
        out.kind = UiCommand::Kind::Rect;
        out.sprite = item.sprite;
        // The command may be a reused slot that held a text or a filled image, so the text and
        // fill fields are reset before this item's fill is applied.
        out.text.clear();
        out.fill = FillMethod::None;
        out.fillAmount = 1.0f;
        out.fillReverse = false;
        if (item.filled) {
            out.fillAmount = item.fillAmount;
            switch (item.fillMethod) {
                case UiImage::FillMethod::Horizontal:
                    out.fill = FillMethod::Horizontal;
                    out.fillReverse = item.fillOrigin == 1;  // from the right edge
                    break;
                case UiImage::FillMethod::Vertical:
                    out.fill = FillMethod::Vertical;
                    out.fillReverse = item.fillOrigin == 1;  // from the top edge
                    break;
                case UiImage::FillMethod::Radial360:
                    out.fill = FillMethod::Radial;
                    out.fillReverse = !item.fillClockwise;
                    if (item.fillOrigin != 0) {
                        // Being static, the flag limits the warning to one per process, not one
                        // per frame or per item.
                        static bool warned = false;
                        if (!warned)
                            spdlog::warn(
                                "radial fills start at 12 o'clock; fillOrigin {} is drawn from there",
                                item.fillOrigin);
                        warned = true;
                    }
                    break;
            }
        }
        return;
    }
    out.kind = UiCommand::Kind::Text;
    // Clears what an image may have left in a reused slot.
    out.sprite.clear();
    out.fill = FillMethod::None;
    out.fillAmount = 1.0f;
    out.fillReverse = false;
    out.text = item.text;
    out.fontSize = item.fontSize;
    out.outlineColor = item.outlineColor;
    out.outlineWidth = item.outlineWidth;
    const int align = static_cast<int>(item.align);  // TopLeft .. BottomRight, row by row
    static constexpr TextAlignH kH[3] = {TextAlignH::Left, TextAlignH::Center, TextAlignH::Right};
    static constexpr TextAlignV kV[3] = {TextAlignV::Top, TextAlignV::Middle, TextAlignV::Bottom};
    // Column is the remainder and row the quotient by 3: 5 gives column 2 (right) and row 1
    // (middle). Clamping keeps an unexpected value inside both tables.
    out.alignH = kH[std::clamp(align, 0, 8) % 3];
    out.alignV = kV[std::clamp(align, 0, 8) / 3];
}

void SceneRenderer::AddUi() {
    RenderFrame& f = *out;
    if (!ui) {
        // The frame is reused, so without a service the lists must be emptied, or old interface
        // elements would be drawn again.
        f.screenUi.clear();
        f.worldCanvases.clear();
        return;
    }
    const UiDrawList& list = ui->DrawList();
    size_t used = 0;
    // Each canvas owns a contiguous range of list.items. The screen canvases are flattened into
    // one command list, in canvas order.
    for (const UiDrawCanvas& canvas : list.screenCanvases)
        for (size_t i = canvas.firstItem; i < canvas.firstItem + canvas.itemCount; ++i)
            TranslateItem(list.items[i], UiCanvas::kReferenceHeight, Slot(f.screenUi, used));
    f.screenUi.resize(used);

    size_t panels = 0;
    for (const UiDrawCanvas& canvas : list.worldCanvases) {
        // Skipped before a slot is claimed, so an empty canvas leaves no panel behind.
        if (canvas.itemCount == 0) continue;
        WorldCanvas& panel = Slot(f.worldCanvases, panels);
        panel.position = canvas.position;
        panel.rotation = canvas.rotation;
        panel.unitsPerPixel = canvas.unitsPerPixel;
        panel.faceCamera = canvas.faceCamera;
        panel.depthTest = canvas.depthTest;
        // Counted afresh for each panel, because a reused panel brings its own command list from
        // an earlier frame, which is trimmed after the loop.
        size_t commands = 0;
        for (size_t i = canvas.firstItem; i < canvas.firstItem + canvas.itemCount; ++i)
            TranslateItem(list.items[i], 0.0f, Slot(panel.commands, commands));
        panel.commands.resize(commands);
    }
    f.worldCanvases.resize(panels);
}

}  // namespace platform
