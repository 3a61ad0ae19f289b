/*
 * Plays one icon's flight: OnAnimInit places the icon at zero scale and queues a tween sequence,
 * and the end of that sequence calls OnObjDestroy, which removes the icon and runs the stored
 * callback. With the default times it lasts 0.2 + 0.2 + 0.5 = 0.9 seconds. The growth runs beside
 * the hop and adds nothing to that.
 */
#include "ui/AddItem_Anim.h"

#include <cmath>

#include "platform/animation/PlatformTween.h"
#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"

void AddItem_Anim::DescribeFields(platform::FieldList& f) {
    f.Add("offset", &AddItem_Anim::offset);
    f.Add("startOffset", &AddItem_Anim::startOffset);
    f.Add("time_Create", &AddItem_Anim::time_Create);
    f.Add("time_StayInterval", &AddItem_Anim::time_StayInterval);
    f.Add("time_Move", &AddItem_Anim::time_Move);
    f.Add("time_Scale", &AddItem_Anim::time_Scale);
}

void AddItem_Anim::OnAnimInit(glm::vec3 startPos, glm::vec3 endPos, platform::SceneObject* parent,
                              std::function<void()> _action) {
    action = std::move(_action);
    platform::SceneObject& self = Object();
    if (parent) self.SetParent(parent, false);
    platform::Random& rng = Ctx().Rng();
    // A negative startOffset would turn the range round, so -30 is read as 30 and scatters from
    // -30 to 30.
    const float scatter = std::abs(startOffset);
    const float dx = rng.Range(-scatter, scatter);
    const float dy = rng.Range(-scatter, scatter);
    self.SetPosition(startPos + glm::vec3(dx, dy, 0));
    self.SetLocalScale(glm::vec3(0.0f));

    platform::PlatformTween& tweens = Ctx().Tween();
    platform::Tween flight = tweens.Sequence();
    // Relative, so the hop starts from the scattered position, while the later Move heads for a
    // fixed end point.
    flight.Append(
        tweens.LocalMove(&self, offset, time_Create).SetRelative().SetEase(platform::Ease::InOutQuad));
    flight.AppendInterval(time_StayInterval);
    flight.Append(tweens.Move(&self, endPos, time_Move).SetEase(platform::Ease::InOutQuad));
    flight.Insert(0, tweens.Scale(&self, 1.0f, time_Scale).SetEase(platform::Ease::InQuad));
    flight.OnComplete(platform::OwnedBy(this, [this] { OnObjDestroy(); }));
}

void AddItem_Anim::OnObjDestroy() {
    if (destroyed) return;
    destroyed = true;
    Scene().Destroy(&Object());
    // Moved out first: the callback may start another grant that reuses this behaviour's slot.
    std::function<void()> done = std::move(action);
    action = nullptr;
    if (done) done();
}
