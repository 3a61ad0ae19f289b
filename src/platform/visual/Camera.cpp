#include "platform/visual/Camera.h"

namespace platform {

void Camera::DescribeFields(FieldList& f) {
    f.Add("fieldOfView", &Camera::fieldOfView);
    f.Add("nearPlane", &Camera::nearPlane);
    f.Add("farPlane", &Camera::farPlane);
    f.Add("clearColor", &Camera::clearColor);
}

}  // namespace platform
