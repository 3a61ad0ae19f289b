#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/animation/Ease.h"
#include "platform/core/FrameSystem.h"
#include "platform/core/Ref.h"

namespace platform {

class PlatformScene;
class SceneObject;
class PlatformTween;

// Index + generation of one tween or sequence; zero means none. A plain value: keep it in
// fields and ask the service whether it is still running. It never dangles: once the
// tween has finished or been killed the handle just reads as inactive.
struct TweenHandle {
    uint32_t index = 0;
    uint32_t generation = 0;

    bool IsNone() const { return index == 0; }
    bool operator==(const TweenHandle&) const = default;
};

enum class LoopType {
    Restart,  // every loop runs start -> end
    Yoyo,     // loops alternate start -> end, end -> start
};

// The settings side of a tween or sequence just made by PlatformTween:
//   tweens.LocalMove(piece, target, 0.3f).SetEase(Ease::InOutQuad).OnComplete([] { ... });
// Every call is a no-op once the tween is gone, so a stored Tween is safe to poke later.
// Settings are read when the tween starts (after its delay), so set them in the same frame.
class Tween {
public:
    Tween() = default;
    Tween(PlatformTween* owner, TweenHandle handle) : owner(owner), handle(handle) {}

    TweenHandle Handle() const { return handle; }
    operator TweenHandle() const { return handle; }
    bool IsActive() const;

    Tween& SetEase(Ease ease);
    // Seconds before the tween starts; inside a sequence it shifts the tween's slot.
    Tween& SetDelay(float seconds);
    // count: total number of runs (1 = play once); -1 loops forever (OnComplete never fires).
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    // The value given is an offset from the start value (a rotation: applied after it).
    Tween& SetRelative(bool relative = true);
    // Plays from the given value to the current one; the target jumps to it at once.
    Tween& From();
    // Real time instead of scaled time: UI that must move while the game is slowed down.
    Tween& SetUpdate(bool unscaled);
    // Fires once when the end is reached (for a nested tween: each time its sequence passes
    // it); never on Kill. A top-level tween is already inactive when this runs, so the
    // callback may start the next tween on the same object.
    Tween& OnComplete(std::function<void()> callback);
    // Fires after every applied step.
    Tween& OnUpdate(std::function<void()> callback);
    // Ties the tween or sequence to an object besides its targets: once that object is destroyed
    // (or being destroyed) it stops quietly with no callback, and Kill(object) kills it. Link the
    // object whose behaviours the callbacks reach, above all for callback-only sequences (delayed
    // calls), which have no target to stop them.
    Tween& SetLink(SceneObject* object);

    // ---- sequences (made with PlatformTween::Sequence) ----
    // The tween added must be new (not yet advanced) and not in another sequence; the
    // sequence then owns it, with its delay and loops as they are when it is added.
    // Nothing can be added once the sequence has started.
    Tween& Append(const Tween& tween);                   // after everything so far
    Tween& Prepend(const Tween& tween);                  // at 0, shifting everything later
    Tween& Insert(float atSeconds, const Tween& tween);  // at an absolute time
    Tween& Join(const Tween& tween);                     // at the start of the last item added
    Tween& AppendInterval(float seconds);
    Tween& PrependInterval(float seconds);
    Tween& AppendCallback(std::function<void()> callback);
    Tween& InsertCallback(float atSeconds, std::function<void()> callback);

    // Stops it; complete = first jump to the end and fire the completion callbacks.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }

private:
    PlatformTween* owner = nullptr;
    TweenHandle handle;
};

// The tween service. Tweens advance once per frame on scaled frame time (AfterUpdate), or on
// real time with SetUpdate(true). A tween made during a frame takes its first step in the
// next frame, so it ends exactly when a seconds-wait of the same length started at the same
// moment ends. Within that frame routines resume first (the frame order puts tweens after
// them), so a routine's code after the wait sees the tween one step short and the tween's
// final write comes after it. Start values are read when a tween starts (after its delay;
// inside a sequence, when the sequence reaches it), so chained moves continue from each other.
//
// Targets: a tween whose object is destroyed (or being destroyed) stops quietly, with no
// callback; a sequence stops as a whole when any of its targets goes. A deactivated
// target keeps being tweened: flights end on the frame their object is switched off, and a
// paused tween would yank a pooled object later when it is reused.
//
// Callbacks may create, kill and complete tweens (their own included) at any time: dead
// records are kept until the pass ends, and tweens made during a pass wait for the next frame.
class PlatformTween : public FrameSystem {
public:
    explicit PlatformTween(PlatformScene& scene);
    ~PlatformTween() override;
    PlatformTween(const PlatformTween&) = delete;
    PlatformTween& operator=(const PlatformTween&) = delete;

    // ---- tweens of a scene object's placement ----
    Tween Move(SceneObject* target, const glm::vec3& to, float duration);
    Tween LocalMove(SceneObject* target, const glm::vec3& to, float duration);
    Tween Rotate(SceneObject* target, const glm::quat& to, float duration);  // slerp, shortest way
    Tween LocalRotate(SceneObject* target, const glm::quat& to, float duration);
    Tween Scale(SceneObject* target, const glm::vec3& to, float duration);  // local scale
    Tween Scale(SceneObject* target, float to, float duration);             // uniform

    // ---- a float, for UI fill amounts, alphas, slider values ----
    // `link`: the tween stops with that object (and Kill(link) kills it). Pass the object of
    // whatever the setter writes to, so it never writes into something destroyed.
    Tween Float(std::function<float()> getter, std::function<void(float)> setter, float to, float duration,
                SceneObject* link = nullptr);
    Tween Float(float from, float to, float duration, std::function<void(float)> setter,
                SceneObject* link = nullptr);

    // An empty sequence; fill it with Append / Insert / Join / intervals / callbacks.
    Tween Sequence();

    // Every tween on the object, and every sequence that tweens it. Returns how many were killed.
    int Kill(SceneObject* target, bool complete = false);
    // A nested tween's handle just drops that tween from its sequence.
    void Kill(TweenHandle handle, bool complete = false);
    void Complete(TweenHandle handle) { Kill(handle, true); }
    void KillAll();
    bool IsActive(TweenHandle handle) const;
    // Running top-level tweens and sequences (nested ones are counted by their sequence).
    int ActiveCount() const;

    void AfterUpdate(float dt) override;

private:
    friend class Tween;
    struct Data;
    class DepthGuard;
    struct Slot {
        uint32_t generation = 1;
        std::unique_ptr<Data> data;
    };

    Data* Find(TweenHandle handle) const;
    Tween Make(std::unique_ptr<Data> data);
    Tween MakeTarget(int kind, SceneObject* target, float duration);
    void Release(TweenHandle handle);
    void CollectGarbage();
    void AddItem(TweenHandle sequence, int where, double at, TweenHandle tween,
                 std::function<void()> callback);
    void ShiftItems(Data& sequence, double by);

    // Playback.
    void Advance(Data& tween, double dt);
    void Finish(Data& tween);
    bool TargetsAlive(const Data& tween) const;
    bool Targets(const Data& tween, Handle object) const;
    void CaptureStart(Data& tween);
    void ApplyValue(Data& tween, float eased);
    // Puts a tween at time q of its own timeline (delay included); fire: run callbacks.
    void PutAt(Data& tween, double q, bool fire, Data& root);
    void RenderSequence(Data& sequence, double q, bool fire, Data& root);
    void Goto(Data& sequence, double from, double to, bool fire, Data& root);
    double FullDuration(const Data& tween) const;  // delay + every loop; -1 for ever

    PlatformScene& scene;
    std::vector<Slot> slots;  // index 0 unused: a zero handle is none
    std::vector<uint32_t> freeSlots;
    std::vector<TweenHandle> running;              // top-level tweens in creation order
    std::vector<std::unique_ptr<Data>> graveyard;  // dead records, freed when no pass is running
    int depth = 0;                                 // > 0 while callbacks may be on the stack
};

}  // namespace platform
