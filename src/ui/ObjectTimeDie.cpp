/*
 * Adds up frame time and destroys the object once dieTime is reached, skipping an object whose
 * destruction is already under way.
 */
#include "ui/ObjectTimeDie.h"

#include "platform/core/FieldList.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"

void ObjectTimeDie::DescribeFields(platform::FieldList& f) {
    f.Add("dieTime", &ObjectTimeDie::dieTime);
    f.Add("time", &ObjectTimeDie::time);
}

void ObjectTimeDie::Update() {
    if (Object().IsDestroying()) return;
    time += Scene().GetClock().DeltaTime();
    if (time >= dieTime) Scene().Destroy(&Object());
}
