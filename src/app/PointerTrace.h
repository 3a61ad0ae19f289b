#pragma once
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace platform {
class PlatformInput;
}

// The pointer as the game saw it, written as the fewest raw events that make a fresh input
// latch the same frame after frame: a press, a release or a cancel, the last position and
// the finger count. Everything the game reads of the pointer is latched once a frame, so
// these events reproduce it exactly, whether a mouse, a finger or the built-in player moved it.
class PointerTrace {
public:
    // The events (as in ReplayFormat) that took `input` to the state it latched this frame.
    nlohmann::json Events(const platform::PlatformInput& input);

    // Pushes recorded pointer events into `input`; false for an event it does not know.
    static bool Apply(const nlohmann::json& event, platform::PlatformInput& input);
    static bool IsPointerEvent(const nlohmann::json& event);

private:
    // What a fresh input that got the events so far holds.
    bool pressed = false;
    glm::vec2 position{0.0f};
    int reportedCount = 0;
};
