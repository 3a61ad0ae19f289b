/*
 * Registers the light's direct and ambient colours by name.
 */
#include "platform/visual/Light.h"

namespace platform {

void Light::DescribeFields(FieldList& f) {
    f.Add("color", &Light::color);
    f.Add("ambient", &Light::ambient);
}

}  // namespace platform
