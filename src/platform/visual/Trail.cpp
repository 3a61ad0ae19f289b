/*
 * Records the object's position each late update and drops those older than the trail's time.
 */
#include "platform/visual/Trail.h"

#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"

namespace platform {

void Trail::LateUpdate() {
    const double now = Scene().GetClock().Time();
    // Both deques grow and shrink together, so equal indices describe one point.
    points.push_back(Object().Position());
    times.push_back(now);
    while (!times.empty() && now - times.front() > time) {
        times.pop_front();
        points.pop_front();
    }
}

void Trail::DescribeFields(FieldList& f) {
    f.Add("width", &Trail::width);
    f.Add("time", &Trail::time);
    f.Add("color", &Trail::color);
}

}  // namespace platform
