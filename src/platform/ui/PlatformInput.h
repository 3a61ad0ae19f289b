#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/FrameSystem.h"

namespace platform {

class PlatformScene;
class PlatformUi;
class SceneObject;

// The one pointer: the first finger or the left mouse button.
//
// Sources push raw events at any time on the main thread (window pixels, top-left origin, +y
// down). In BeforeUpdate the service latches them, so every behaviour's Update sees the same
// state for the whole frame, then lets the UI route them to buttons and sliders. Per frame at
// most one down and one up are latched, the down first: a press and release within one frame
// give one down and one up (held is then false); a release followed by a new press, or a second
// press, waits for the next frame, so no press is lost and consumers see them in order.
class PlatformInput : public FrameSystem {
public:
    // A source pumped once per frame just before latching: scripted input, the autoplay player.
    class Source {
    public:
        virtual ~Source() = default;
        // frame: the scene clock's number of the frame being run.
        virtual void Pump(PlatformInput& input, uint64_t frame) = 0;
    };

    // ui (may be null): the window fit and the hit test, and the routing of the pointer to buttons.
    explicit PlatformInput(PlatformScene& scene, PlatformUi* ui = nullptr);

    // ---- raw events, from the front-end or a source ----
    void PointerDown(float x, float y);
    void PointerMove(float x, float y);
    void PointerUp(float x, float y);
    // The window lost the pointer (focus loss, minimise): it is lifted, but clicks nothing.
    void PointerCancel();
    // Fingers on the screen after this event (a mouse never needs to say: a held button counts as one).
    void SetTouchCount(int count);
    void SetSource(Source* value) { source = value; }

    void BeforeUpdate(float realDt) override;

    // ---- the latched state of this frame ----
    bool IsDown() const { return down; }            // went down this frame
    bool IsHeld() const { return held; }            // is down after this frame's events
    bool IsUp() const { return up; }                // was lifted this frame
    bool IsCancelled() const { return cancelled; }  // lifted by a cancel: buttons do not click
    // Window pixels (top-left origin, +y down) and reference pixels (bottom-left, +y up).
    glm::vec2 Position() const { return position; }
    glm::vec2 ReferencePosition() const { return referencePosition; }
    // Where this frame's (or the last) press and release happened.
    glm::vec2 DownPosition() const { return downPosition; }
    glm::vec2 UpPosition() const { return upPosition; }
    glm::vec2 ReferenceDownPosition() const { return referenceDown; }
    glm::vec2 ReferenceUpPosition() const { return referenceUp; }
    // Fingers reported by the source; at least 1 while the pointer is held or went down this frame.
    int TouchCount() const { return touchCount; }
    uint64_t LatchedFrame() const { return latchedFrame; }

    // The object of the topmost UI raycast target under the pointer now, or nullptr (no UI service).
    SceneObject* ObjectUnderPointer() const;
    bool IsPointerOverUi() const { return ObjectUnderPointer() != nullptr; }

private:
    struct Event {
        enum class Type { Down, Move, Up, Cancel, Count };
        Type type;
        glm::vec2 position;
        int count;
    };

    void Latch();
    glm::vec2 ToReference(glm::vec2 window) const;

    PlatformScene& scene;
    PlatformUi* ui;
    Source* source = nullptr;
    std::vector<Event> queue;

    bool pressedNow = false;  // the pointer's physical state after the events taken so far
    int reportedCount = 0;
    bool down = false, held = false, up = false, cancelled = false;
    glm::vec2 position{0.0f}, referencePosition{0.0f};
    glm::vec2 downPosition{0.0f}, upPosition{0.0f}, referenceDown{0.0f}, referenceUp{0.0f};
    int touchCount = 0;
    uint64_t latchedFrame = 0;
};

}  // namespace platform
