/*
 * Registers a primitive's shape, colour, shadow settings and body part by name.
 */
#include "platform/visual/MeshRenderer.h"

namespace platform {

void MeshRenderer::DescribeFields(FieldList& f) {
    f.AddEnum("primitive", &MeshRenderer::primitive, {"Box", "Sphere", "Capsule", "Cylinder", "Cone", "Plane"});
    f.Add("color", &MeshRenderer::color);
    f.Add("castShadow", &MeshRenderer::castShadow);
    f.Add("shadowRadius", &MeshRenderer::shadowRadius);
    // The field is registered as "part" although the member is partKind; labels follow the
    // enumerators' order.
    f.AddEnum("part", &MeshRenderer::partKind, {"None", "Body", "Head", "ArmL", "ArmR", "LegL", "LegR", "Gun", "Rotor"});
}

}  // namespace platform
