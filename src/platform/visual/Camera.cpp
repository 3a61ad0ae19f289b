/*
 * Registers the camera's lens and clear colour by name, and finds the main camera by searching the
 * scene's object trees anew on each call.
 */
#include "platform/visual/Camera.h"

#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"

namespace platform {

void Camera::DescribeFields(FieldList& f) {
    f.Add("fieldOfView", &Camera::fieldOfView);
    f.Add("nearPlane", &Camera::nearPlane);
    f.Add("farPlane", &Camera::farPlane);
    f.Add("clearColor", &Camera::clearColor);
}

// Tries the object's own cameras before its children's, so a parent wins over its descendants.
static Camera* FirstEnabledCamera(SceneObject& object) {
    // An inactive object rules out its whole subtree.
    if (!object.ActiveInHierarchy()) return nullptr;
    for (Camera* c : object.GetAll<Camera>())
        if (c->Enabled()) return c;
    for (SceneObject* child : object.Children())
        if (Camera* c = FirstEnabledCamera(*child)) return c;
    return nullptr;
}

Camera* Camera::Main(const PlatformScene& scene) {
    for (SceneObject* root : scene.AllRoots())
        if (Camera* c = FirstEnabledCamera(*root)) return c;
    return nullptr;
}

}  // namespace platform
