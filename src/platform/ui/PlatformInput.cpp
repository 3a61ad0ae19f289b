/*
 * Turns raw pointer events into one steady state per frame. The push functions only append to a
 * queue. BeforeUpdate notes the frame number, lets the source add its events, latches the queue
 * and then hands the result to the UI, so an event pushed after that waits for the next frame.
 * Latching may also stop early, and what it leaves keeps its order at the front of the queue.
 */
#include "platform/ui/PlatformInput.h"

#include <algorithm>

#include "platform/core/PlatformScene.h"
#include "platform/ui/PlatformUi.h"

namespace platform {

PlatformInput::PlatformInput(PlatformScene& owner, PlatformUi* service) : scene(owner), ui(service) {}

void PlatformInput::PointerDown(float x, float y) { queue.push_back({Event::Type::Down, {x, y}, 0}); }

void PlatformInput::PointerMove(float x, float y) { queue.push_back({Event::Type::Move, {x, y}, 0}); }

void PlatformInput::PointerUp(float x, float y) { queue.push_back({Event::Type::Up, {x, y}, 0}); }

void PlatformInput::PointerCancel() { queue.push_back({Event::Type::Cancel, {}, 0}); }

void PlatformInput::SetTouchCount(int count) {
    queue.push_back({Event::Type::Count, {}, std::max(count, 0)});
}

glm::vec2 PlatformInput::ToReference(glm::vec2 window) const {
    return ui ? ui->WindowToReference(window) : UiScreenFit{}.WindowToReference(window);
}

void PlatformInput::BeforeUpdate(float) {
    latchedFrame = scene.GetClock().FrameCount();
    if (source) source->Pump(*this, latchedFrame);
    Latch();
    if (ui) ui->RoutePointer(*this);
}

void PlatformInput::Latch() {
    down = up = cancelled = false;
    size_t taken = 0;
    for (; taken < queue.size(); ++taken) {
        const Event& e = queue[taken];
        if (e.type == Event::Type::Down) {
            if (pressedNow) {  // a repeated down while held: only a move
                position = e.position;
                continue;
            }
            // Down, Up, Down, Up in one queue latches the first pair now and leaves the second
            // pair for the next frame.
            if (down || up) break;  // a second press this frame waits for the next one
            down = true;
            pressedNow = true;
            position = downPosition = e.position;
        } else if (e.type == Event::Type::Move) {
            position = e.position;
        } else if (e.type == Event::Type::Up) {
            position = e.position;
            if (!pressedNow) continue;  // a stray release (the press was never seen)
            up = true;
            pressedNow = false;
            upPosition = e.position;
        } else if (e.type == Event::Type::Cancel) {
            if (!pressedNow) continue;
            // A cancel carries no point, so the release is placed at the last known position.
            // Setting up as well lets consumers end the press the usual way.
            up = cancelled = true;
            pressedNow = false;
            upPosition = position;
        } else {
            reportedCount = e.count;
        }
    }
    queue.erase(queue.begin(), queue.begin() + static_cast<long>(taken));
    held = pressedNow;
    // A mouse that never reports a count still gives 1 here. Testing down too covers a tap that
    // began and ended within this frame, when held is already false.
    touchCount = (held || down) ? std::max(reportedCount, 1) : reportedCount;
    // Reference positions use this frame's window fit.
    referencePosition = ToReference(position);
    referenceDown = ToReference(downPosition);
    referenceUp = ToReference(upPosition);
}

SceneObject* PlatformInput::ObjectUnderPointer() const {
    return ui ? ui->TopmostAt(referencePosition) : nullptr;
}

}  // namespace platform
