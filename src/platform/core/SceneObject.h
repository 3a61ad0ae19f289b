#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Handle.h"
#include "platform/core/Ref.h"

namespace platform {

class PlatformScene;

// A node of the scene: name, layer, active flag, parent and ordered children, placement
// (local position, rotation, scale; world values derived) and the behaviours on it.
// Owned by the scene and reached through Ref<SceneObject> across frames.
class SceneObject {
public:
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    int Layer() const { return layer; }
    void SetLayer(int value);

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool value);
    // True from Destroy until the end of the frame, when the object really goes.
    bool IsDestroying() const { return destroying; }
    bool IsTemplate() const { return isTemplate; }

    // ---- hierarchy ----
    SceneObject* Parent() const { return parent; }
    SceneObject* Root();
    int ChildCount() const { return static_cast<int>(children.size()); }
    SceneObject* Child(int index) const { return children[index]; }
    const std::vector<SceneObject*>& Children() const { return children; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // keepWorld: keep the world placement (true) or the local values (false).
    void SetParent(SceneObject* newParent, bool keepWorld = true);
    bool IsChildOf(const SceneObject* ancestor) const;
    // "A/B/C" below this object; includeInactive false skips inactive objects.
    SceneObject* Find(const std::string& path, bool includeInactive = true) const;
    // Depth-first search of the whole subtree (this object included) by name.
    SceneObject* FindDeep(const std::string& objectName, bool includeInactive = true);

    // ---- placement ----
    const glm::vec3& LocalPosition() const { return localPosition; }
    const glm::quat& LocalRotation() const { return localRotation; }
    const glm::vec3& LocalScale() const { return localScale; }
    void SetLocalPosition(const glm::vec3& value);
    void SetLocalRotation(const glm::quat& value);
    void SetLocalScale(const glm::vec3& value);
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 Position() const;
    glm::quat Rotation() const;
    glm::vec3 LossyScale() const;
    glm::vec3 EulerAngles() const;
    void SetPosition(const glm::vec3& value);
    void SetRotation(const glm::quat& value);
    void SetEulerAngles(const glm::vec3& degrees);
    void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

    glm::vec3 Forward() const;
    glm::vec3 Right() const;
    glm::vec3 Up() const;
    const glm::mat4& LocalToWorld() const;
    glm::mat4 WorldToLocal() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
    void Translate(const glm::vec3& worldDelta) { SetPosition(Position() + worldDelta); }
    // Bumped on every placement change of this object or an ancestor (physics sync reads it).
    uint64_t PlacementVersion() const;

    // ---- behaviours ----
    template <class T>
    T* Add() {
        return static_cast<T*>(AddBehaviour(BehaviourType::Of<T>()));
    }
    Behaviour* AddBehaviour(const BehaviourType& type);
    template <class T>
    T* Get() const {
        for (const auto& b : behaviours)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetAll() const {
        std::vector<T*> found;
        for (const auto& b : behaviours)
            if (auto* t = dynamic_cast<T*>(b.get())) found.push_back(t);
        return found;
    }
    // This object first, then its subtree depth-first in sibling order.
    template <class T>
    T* GetInChildren(bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy) return nullptr;
        if (T* t = Get<T>()) return t;
        for (SceneObject* c : children)
            if (T* t = c->GetInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetAllInChildren(bool includeInactive = false) {
        std::vector<T*> found;
        CollectInChildren<T>(found, includeInactive);
        return found;
    }
    template <class T>
    T* GetInParent() {
        for (SceneObject* o = this; o; o = o->parent)
            if (T* t = o->Get<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Behaviour>>& Behaviours() const { return behaviours; }

    PlatformScene& Scene() const { return *scene; }
    Handle GetHandle() const { return handle; }
    const ObjectRegistry* Registry() const;
    int SceneId() const;  // the scene (start, level, kept) the object's root belongs to

private:
    friend class PlatformScene;
    explicit SceneObject(PlatformScene& owner);

    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) {
        if (!includeInactive && !activeInHierarchy) return;
        for (const auto& b : behaviours)
            if (auto* t = dynamic_cast<T*>(b.get())) found.push_back(t);
        for (SceneObject* c : children) c->CollectInChildren<T>(found, includeInactive);
    }
    void MarkPlacementDirty();
    void UpdateWorldMatrix() const;

    PlatformScene* scene;
    Handle handle;
    std::string name;
    int layer = 0;
    bool activeSelf = true;
    bool activeInHierarchy = false;
    bool wasEverActive = false;
    bool destroying = false;
    bool isTemplate = false;
    int sceneId = 0;  // meaningful for roots
    size_t ownedIndex = 0;  // position in the scene's ownership list, for O(1) removal
    SceneObject* parent = nullptr;
    std::vector<SceneObject*> children;
    std::vector<std::unique_ptr<Behaviour>> behaviours;

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1, 0, 0, 0};
    glm::vec3 localScale{1.0f};
    mutable glm::mat4 worldMatrix{1.0f};
    mutable glm::quat worldRotation{1, 0, 0, 0};
    mutable bool worldDirty = true;
    uint64_t placementVersion = 0;
};

template <class T>
nlohmann::json FieldCodec<Ref<T>>::Dump(const Ref<T>& v) {
    T* target = v.Get();
    if (!target) return nullptr;
    if constexpr (std::is_base_of_v<SceneObject, T>) return target->Name();
    else return target->Object().Name() + "#" + BehaviourTypeNameOf(*target);
}

}  // namespace platform
