/*
 * Queues pointer steps by frame number and replays them into a PlatformInput when pumped. The
 * chained calls take their frame from the cursor and go through the At variants to Add, which
 * keeps the pending part of the queue sorted. Pump walks that queue with next, which only moves
 * forward, so played steps stay in the vector but do not run again.
 */
#include "platform/ui/ScriptedInput.h"

#include <algorithm>

#include "platform/core/PlatformScene.h"

namespace platform {

ScriptedInput::ScriptedInput(const PlatformScene& owner) : scene(owner) {}

// The search starts at next, so a step queued for a frame already passed lands among the pending
// ones. Placed before next, it would be skipped and would shift a played step back into play.
void ScriptedInput::Add(const Step& step) {
    // After every queued step of the same frame, so same-frame steps keep their order.
    auto at = std::upper_bound(steps.begin() + static_cast<long>(next), steps.end(), step.frame,
                               [](uint64_t frame, const Step& s) { return frame < s.frame; });
    steps.insert(at, step);
}

void ScriptedInput::PressAt(uint64_t frame, glm::vec2 window) { Add({frame, Step::Type::Press, window, 0}); }
void ScriptedInput::MoveAt(uint64_t frame, glm::vec2 window) { Add({frame, Step::Type::Move, window, 0}); }
void ScriptedInput::ReleaseAt(uint64_t frame, glm::vec2 window) {
    Add({frame, Step::Type::Release, window, 0});
}
void ScriptedInput::CancelAt(uint64_t frame) { Add({frame, Step::Type::Cancel, {}, 0}); }
void ScriptedInput::TouchCountAt(uint64_t frame, int count) { Add({frame, Step::Type::Count, {}, count}); }

// Pulls a cursor that has fallen behind up to the next frame and stores it: with the clock at 10,
// a cursor at 4 becomes 11, while one at 15 stays.
uint64_t ScriptedInput::CursorFrame() {
    cursor = std::max(cursor, scene.GetClock().FrameCount() + 1);
    return cursor;
}

ScriptedInput& ScriptedInput::Press(glm::vec2 window) {
    PressAt(CursorFrame(), window);
    return *this;
}

ScriptedInput& ScriptedInput::Move(glm::vec2 window) {
    MoveAt(CursorFrame(), window);
    return *this;
}

ScriptedInput& ScriptedInput::Release(glm::vec2 window) {
    ReleaseAt(CursorFrame(), window);
    return *this;
}

ScriptedInput& ScriptedInput::Wait(int frames) {
    cursor = CursorFrame() + static_cast<uint64_t>(std::max(frames, 0));
    return *this;
}

ScriptedInput& ScriptedInput::Tap(float x, float y) { return Press({x, y}).Wait(1).Release({x, y}).Wait(1); }

ScriptedInput& ScriptedInput::Drag(glm::vec2 from, glm::vec2 to, int frames) {
    frames = std::max(frames, 1);
    Press(from);
    // From x 0 to x 100 in 4 frames, the moves give 25, 50, 75 and 100 on the four frames after
    // the press.
    for (int i = 1; i <= frames; ++i) Wait(1).Move(from + (to - from) * (static_cast<float>(i) / frames));
    return Wait(1).Release(to).Wait(1);
}

void ScriptedInput::Pump(PlatformInput& input, uint64_t frame) {
    for (; next < steps.size() && steps[next].frame <= frame; ++next) {
        const Step& s = steps[next];
        switch (s.type) {
            case Step::Type::Press:
                input.PointerDown(s.position.x, s.position.y);
                break;
            case Step::Type::Move:
                input.PointerMove(s.position.x, s.position.y);
                break;
            case Step::Type::Release:
                input.PointerUp(s.position.x, s.position.y);
                break;
            case Step::Type::Cancel:
                input.PointerCancel();
                break;
            case Step::Type::Count:
                input.SetTouchCount(s.count);
                break;
        }
    }
}

}  // namespace platform
