#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/ui/PlatformInput.h"

namespace platform {

class PlatformScene;

// Pointer steps played frame by frame, for tests and the autoplay player. Positions are window
// pixels, like the desktop window's.
//
// Steps go at absolute frame numbers of the scene clock (At variants), or one after another
// from a cursor: Press/Move/Release put a step on the cursor's frame, Wait moves the cursor on.
// The cursor never lies in the past: its first use, and every use after a pause, starts at the
// next frame to run. A step whose frame has passed plays on the next pumped frame.
class ScriptedInput : public PlatformInput::Source {
public:
    explicit ScriptedInput(const PlatformScene& scene);

    void PressAt(uint64_t frame, glm::vec2 window);
    void MoveAt(uint64_t frame, glm::vec2 window);
    void ReleaseAt(uint64_t frame, glm::vec2 window);
    void CancelAt(uint64_t frame);
    void TouchCountAt(uint64_t frame, int count);

    ScriptedInput& Press(glm::vec2 window);
    ScriptedInput& Move(glm::vec2 window);
    ScriptedInput& Release(glm::vec2 window);
    ScriptedInput& Wait(int frames);
    // Down on the next frame, up on the one after.
    ScriptedInput& Tap(float x, float y);
    // Down at from, then one move per frame for `frames` frames ending at to, then up at to on
    // the frame after the last move. frames below 1 reads as 1.
    ScriptedInput& Drag(glm::vec2 from, glm::vec2 to, int frames);

    // Every queued step has been handed to the input.
    bool Done() const { return next >= steps.size(); }
    // The frame the cursor stands on.
    uint64_t CursorFrame();

    void Pump(PlatformInput& input, uint64_t frame) override;

private:
    struct Step {
        enum class Type { Press, Move, Release, Cancel, Count };
        uint64_t frame;
        Type type;
        glm::vec2 position;
        int count;
    };
    void Add(const Step& step);

    const PlatformScene& scene;
    std::vector<Step> steps;  // sorted by frame, in queueing order within a frame
    size_t next = 0;
    uint64_t cursor = 0;
};

}  // namespace platform
