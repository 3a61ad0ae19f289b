#pragma once
#include <glm/glm.hpp>

namespace platform {

// What the desktop window reports to the app, in arrival order. The left mouse button and the
// touch fingers are one pointer: the app feeds these into the engine's input.
struct WindowEvent {
    enum class Type {
        PointerDown,  // the first finger (or the left button) went down
        PointerMove,  // it moved while held
        PointerUp,    // it was lifted, or the window lost it (focus loss, minimise)
        Pause,        // focus lost or minimised
        Resume,       // focus back and visible again
        Quit,         // the window was closed
        Resized,      // new window size in position (window pixels)
    };
    Type type = Type::PointerMove;
    glm::vec2 position{0.0f};  // window pixels, top-left origin, +y down
    int touchCount = 0;        // fingers down after this event; the held mouse counts as one
};

}  // namespace platform
