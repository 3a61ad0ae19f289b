#include "sandbox/SandboxMarker.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"

using namespace platform;

void SandboxMarker::DescribeFields(FieldList& f) {
    f.Add("height", &SandboxMarker::height);
    f.Add("bobSeconds", &SandboxMarker::bobSeconds);
    f.Add("spinSeconds", &SandboxMarker::spinSeconds);
}

void SandboxMarker::Awake() { base = Object().LocalPosition(); }

void SandboxMarker::Start() {
    PlatformTween& tweens = Ctx().Tween();
    SceneObject* self = &Object();
    bob = tweens.LocalMove(self, base + glm::vec3(0, height, 0), bobSeconds)
              .SetEase(Ease::InOutSine)
              .SetLoops(-1, LoopType::Yoyo);

    // Relative thirds: each starts from where the previous one left the marker, and after the
    // third the rotation is back where the first began, so restarting the loop is seamless.
    const glm::quat third = glm::angleAxis(glm::radians(120.0f), glm::vec3(0, 1, 0));
    const float step = spinSeconds / 3.0f;
    spin = tweens.Sequence();
    for (int i = 0; i < 3; ++i)
        spin.Append(tweens.LocalRotate(self, third, step).SetRelative().SetEase(Ease::Linear));
    spin.SetLoops(-1, LoopType::Restart);
}

void SandboxMarker::OnDestroy() {
    // The service would stop them with the object anyway; killing them says so at once.
    bob.Kill();
    spin.Kill();
}
