/*
 * Implements a scene node's place in the tree and its placement. Local position, rotation and
 * scale are the stored values; the world matrix and rotation are caches, rebuilt on the first read
 * after a change. Each placement setter writes local values, converting world input through the
 * parent, and then calls MarkPlacementDirty, which invalidates the subtree. Changes of activity,
 * root status and layer, and new behaviours, are reported to the scene.
 */
#include "platform/core/SceneObject.h"

#include <algorithm>
#include <cassert>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/MathUtil.h"
#include "platform/core/PlatformScene.h"

namespace platform {

SceneObject::SceneObject(PlatformScene& owner) : scene(&owner) {}
SceneObject::~SceneObject() = default;

const ObjectRegistry* SceneObject::Registry() const { return &scene->Registry(); }

// Changes only this object's own flag; the flag must be written before the scene is told.
void SceneObject::SetActive(bool value) {
    if (activeSelf == value) return;
    activeSelf = value;
    scene->OnActiveChanged(*this);
}

SceneObject* SceneObject::Root() {
    SceneObject* o = this;
    while (o->parent) o = o->parent;
    return o;
}

// Only the root's sceneId counts, so a whole tree changes scene when it is moved under another
// root, without visiting its nodes.
int SceneObject::SceneId() const {
    const SceneObject* o = this;
    while (o->parent) o = o->parent;
    return o->sceneId;
}

// A root gives 0, whatever its place among the roots.
int SceneObject::SiblingIndex() const {
    if (!parent) return 0;
    auto it = std::find(parent->children.begin(), parent->children.end(), this);
    return static_cast<int>(it - parent->children.begin());
}

void SceneObject::SetSiblingIndex(int index) {
    if (!parent) return;
    auto& siblings = parent->children;
    // Removed first, so index means the final place: in A, B, C, moving A to 1 gives B, A, C, and
    // moving it to 9 is clamped to 2 and gives B, C, A.
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

// The walk starts at the parent, so an object does not count as its own child.
bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* o = parent; o; o = o->parent)
        if (o == ancestor) return true;
    return false;
}

void SceneObject::SetParent(SceneObject* newParent, bool keepWorld) {
    assert(newParent != this && !(newParent && newParent->IsChildOf(this)) && "a parent cannot be its own descendant");
    if (newParent == parent) return;
    // World values and the scene id must be read before the links change, since both are derived
    // from the old ancestors.
    const glm::vec3 worldPosition = Position();
    const glm::quat worldRotation = Rotation();
    const glm::vec3 worldScale = LossyScale();
    const int oldScene = SceneId();

    if (parent) {
        auto& siblings = parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    } else {
        scene->DetachRoot(this);
    }
    parent = newParent;
    if (parent) {
        parent->children.push_back(this);
    } else {
        // An object cut loose stays in the scene it was in; with id 0 it goes to the active one.
        scene->AttachRoot(this, oldScene ? oldScene : scene->ActiveSceneId());
    }
    if (keepWorld) {
        if (parent) {
            // These conversions use only the new parent's world values, so this object's own
            // outdated cache does no harm before it is marked below.
            localPosition = parent->InverseTransformPoint(worldPosition);
            localRotation = glm::normalize(glm::inverse(parent->Rotation()) * worldRotation);
            // Scale is divided per axis: world scale 6 under a parent scale of 2 stores 3, and a
            // parent axis of 0 stores 0 to avoid dividing by zero. With rotated, unevenly scaled
            // parents this keeps LossyScale but not necessarily the exact shape.
            const glm::vec3 ps = parent->LossyScale();
            localScale = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                                   ps.z != 0 ? worldScale.z / ps.z : 0);
        } else {
            localPosition = worldPosition;
            localRotation = worldRotation;
            localScale = worldScale;
        }
    }
    MarkPlacementDirty();
    // Activity in the hierarchy depends on the ancestors, so a new parent can change it although
    // activeSelf stays the same.
    scene->OnActiveChanged(*this);
}

// Empty parts are skipped, so "A//B/" equals "A/B" and an empty path returns this object. The
// first matching child is taken without going back: if two children are called A and only the
// second has a B, "A/B" finds nothing.
SceneObject* SceneObject::Find(const std::string& path, bool includeInactive) const {
    const SceneObject* current = this;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            const SceneObject* next = nullptr;
            for (SceneObject* c : current->children) {
                if (c->name == part && (includeInactive || c->activeInHierarchy)) {
                    next = c;
                    break;
                }
            }
            if (!next) return nullptr;
            current = next;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<SceneObject*>(current);
}

SceneObject* SceneObject::FindDeep(const std::string& objectName, bool includeInactive) {
    // An inactive object hides its whole subtree from the search.
    if (!includeInactive && !activeInHierarchy) return nullptr;
    if (name == objectName) return this;
    for (SceneObject* c : children)
        if (SceneObject* found = c->FindDeep(objectName, includeInactive)) return found;
    return nullptr;
}

void SceneObject::SetLayer(int value) {
    if (layer == value) return;
    layer = value;
    scene->NoteLayerChange();
}

// ---- placement ----

void SceneObject::MarkPlacementDirty() {
    // Taken even when the cache is already dirty, so two moves without a read between them still
    // give different versions.
    placementVersion = scene->NextPlacementVersion();
    if (worldDirty) {
        // Descendants are already dirty, and their versions are newer than any reader's.
        bool allDirty = true;
        for (SceneObject* c : children) allDirty = allDirty && c->worldDirty;
        if (allDirty) return;
    }
    worldDirty = true;
    // After one full walk, further moves before any read stop at the check of the direct children.
    for (SceneObject* c : children) c->MarkPlacementDirty();
}

uint64_t SceneObject::PlacementVersion() const { return placementVersion; }

// Scale applies first, then rotation, then translation: the local point (1,0,0) with scale 2 and
// position (5,0,0) lands at (7,0,0). Asking the parent for its matrix refreshes dirty ancestors on
// the way.
void SceneObject::UpdateWorldMatrix() const {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                      glm::scale(glm::mat4(1.0f), localScale);
    worldMatrix = parent ? parent->LocalToWorld() * local : local;
    // Kept with the matrix: units and projectiles read their rotation many times a step.
    worldRotation = parent ? glm::normalize(parent->Rotation() * localRotation) : localRotation;
    worldDirty = false;
}

const glm::mat4& SceneObject::LocalToWorld() const {
    if (worldDirty) UpdateWorldMatrix();
    return worldMatrix;
}

// Computed anew on every call, so keep the result when converting many points. A zero scale on any
// axis leaves no inverse.
glm::mat4 SceneObject::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

void SceneObject::SetLocalPosition(const glm::vec3& value) {
    localPosition = value;
    MarkPlacementDirty();
}
void SceneObject::SetLocalRotation(const glm::quat& value) {
    // Normalized on entry because a root's world rotation is this value unchanged.
    localRotation = glm::normalize(value);
    MarkPlacementDirty();
}
void SceneObject::SetLocalScale(const glm::vec3& value) {
    localScale = value;
    MarkPlacementDirty();
}
glm::vec3 SceneObject::LocalEulerAngles() const { return QuatToEuler(localRotation); }
void SceneObject::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }

// The fourth column of a GLM matrix holds the translation.
glm::vec3 SceneObject::Position() const { return glm::vec3(LocalToWorld()[3]); }
glm::quat SceneObject::Rotation() const {
    if (worldDirty) UpdateWorldMatrix();
    return worldRotation;
}
// A per-axis product up the chain that ignores rotations between levels.
glm::vec3 SceneObject::LossyScale() const { return parent ? parent->LossyScale() * localScale : localScale; }
glm::vec3 SceneObject::EulerAngles() const { return QuatToEuler(Rotation()); }

void SceneObject::SetPosition(const glm::vec3& value) {
    // Under an unrotated, unscaled parent at (10,0,0), the world position (12,0,0) is stored as
    // (2,0,0).
    localPosition = parent ? parent->InverseTransformPoint(value) : value;
    MarkPlacementDirty();
}
void SceneObject::SetRotation(const glm::quat& value) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    localRotation = parent ? glm::normalize(glm::inverse(parent->Rotation()) * value) : glm::normalize(value);
    MarkPlacementDirty();
}
void SceneObject::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
// The order is free, as each setter converts through the parent and not through this object's
// other values.
void SceneObject::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

// Local +Z is forward. Only the rotation is applied, so scale does not change the length.
glm::vec3 SceneObject::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 SceneObject::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 SceneObject::Up() const { return Rotation() * glm::vec3(0, 1, 0); }

glm::vec3 SceneObject::TransformPoint(const glm::vec3& local) const {
    // The 1 in w makes the translation count, unlike in TransformDirection, which only rotates.
    return glm::vec3(LocalToWorld() * glm::vec4(local, 1.0f));
}
glm::vec3 SceneObject::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(WorldToLocal() * glm::vec4(world, 1.0f));
}
glm::vec3 SceneObject::TransformDirection(const glm::vec3& local) const { return Rotation() * local; }

void SceneObject::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    const glm::vec3 forward = target - Position();
    // A target closer than about 1e-6 units gives no usable direction, so the rotation is left
    // alone.
    if (glm::dot(forward, forward) < 1e-12f) return;
    SetRotation(LookRotation(forward, worldUp));
}

// ---- behaviours ----

Behaviour* SceneObject::AddBehaviour(const BehaviourType& type) {
    std::unique_ptr<Behaviour> made = type.create();
    Behaviour* b = made.get();
    // Set after create, so a behaviour's constructor cannot reach its object yet, but before
    // RegisterBehaviour, so the scene receives it complete.
    b->owner = this;
    // Only the address is kept, so the type must outlive the behaviour.
    b->type = &type;
    behaviours.push_back(std::move(made));
    scene->RegisterBehaviour(*b);
    return b;
}

}  // namespace platform
