/*
 * Registers the decal's sprite, size and colour under their member names.
 */
#include "platform/visual/GroundDecal.h"

namespace platform {

void GroundDecal::DescribeFields(FieldList& f) {
    f.Add("sprite", &GroundDecal::sprite);
    f.Add("size", &GroundDecal::size);
    f.Add("color", &GroundDecal::color);
}

}  // namespace platform
