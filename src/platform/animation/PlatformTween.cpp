/*
 * Plays tweens and sequences from records kept in slots, which Tween objects reach by a handle
 * that stops matching once the record is released. AfterUpdate advances each top-level record, and
 * PutAt turns its position into a loop and an eased value and writes it to the object or setter. A
 * sequence has no value of its own: RenderSequence and Goto place its nested tweens on its
 * timeline, and those are never advanced by themselves. Start values are read when a tween first
 * plays, so settings belong before that. Callbacks may kill or create tweens at any point, so
 * released records wait in a graveyard until the outermost DepthGuard closes.
 */
#include "platform/animation/PlatformTween.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"

namespace platform {

namespace {

// Selects which property CaptureStart reads and ApplyValue writes, and with it which of the V, Q
// or F values in the record are in use.
enum Kind { kPosition, kLocalPosition, kRotation, kLocalRotation, kScale, kFloat, kSequence };

// Frame times are floats: 18 frames of 1/60 s must count as 0.3 s, not one frame short.
constexpr double kEndSlack = 1e-5;

}  // namespace

// The state of one tween or sequence. Pointers to it stay valid when the slots grow, because each
// slot owns its record through a unique_ptr, and after Release they last only as long as the
// current DepthGuard.
struct PlatformTween::Data {
    TweenHandle self;
    int kind = kFloat;
    Ref<SceneObject> target;
    // Separates a tween that needs no object from one whose object is gone: TargetsAlive lets the
    // first play on and ends the second.
    bool hasTarget = false;  // float tweens without a link have none
    Ref<SceneObject> link;   // SetLink: an object it lives and dies with, beside its target
    bool hasLink = false;

    // Start and end values are fixed when the tween starts; `param` is what the caller gave.
    glm::vec3 startV{0.0f}, endV{0.0f}, paramV{0.0f};
    glm::quat startQ{1, 0, 0, 0}, endQ{1, 0, 0, 0}, paramQ{1, 0, 0, 0};
    float startF = 0, endF = 0, paramF = 0;
    std::function<float()> getter;
    std::function<void(float)> setter;

    float duration = 0;
    float delay = 0;
    int loops = 1;  // < 0: for ever
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    bool relative = false;
    bool unscaled = false;
    // Set once start and end are fixed. From sets it early, which keeps the first step from
    // reading the start again.
    bool captured = false;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;

    TweenHandle parent;  // set while nested in a sequence
    uint64_t createdFrame = 0;
    bool advanced = false;  // has taken a step: it can no longer be nested, nor a sequence changed
    double position = 0;    // seconds along its own timeline, delay included (top level only)
    bool killed = false;
    bool updating = false;           // its step is on the stack
    bool completeRequested = false;  // Complete asked for from inside its own step

    // ---- sequences ----
    struct Item {
        // Seconds from the start of a pass, without the sequence's own delay. An item holds either
        // a tween or a callback.
        double at = 0;
        TweenHandle tween;
        std::function<void()> callback;
    };
    std::vector<Item> items;  // sorted by `at` (stable) before the first step
    bool sorted = false;
    double length = 0;  // one pass
    double lastAt = 0;  // where Join puts the next item
    int cycle = -1;     // the loop being played; -1 not started
    // The -1 matters because Goto leaves out the position it starts from: starting at 0 would miss
    // a callback placed at 0.
    double prevT = -1;  // last position inside the pass; -1 before its start
};

// Around every entry point that can run game callbacks: dead records stay alive until the
// outermost one returns, because a step further up the stack may still be reading them.
class PlatformTween::DepthGuard {
public:
    explicit DepthGuard(PlatformTween& owner) : owner(owner) { ++owner.depth; }
    // The records are destroyed when `dead` goes out of scope, with depth already back at 0, so a
    // call into the service from a destructor opens an outermost guard of its own on an empty
    // graveyard.
    ~DepthGuard() {
        if (--owner.depth > 0) return;
        // Moved out first: a captured object's destructor may reach the service again.
        std::vector<std::unique_ptr<Data>> dead = std::move(owner.graveyard);
        owner.graveyard.clear();
    }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    PlatformTween& owner;
};

// ---------------------------------------------------------------- Tween (settings)

bool Tween::IsActive() const { return owner && owner->IsActive(handle); }

// Like the other setters, looks the record up again on each call, so a Tween without an owner or
// one that has ended ignores the setting and can still be chained.
Tween& Tween::SetEase(Ease ease) {
    if (auto* d = owner ? owner->Find(handle) : nullptr) d->ease = ease;
    return *this;
}

// Delay and loops should be set before a tween is nested, because AddItem measures its full
// duration at that moment to place it and extend the sequence.
Tween& Tween::SetDelay(float seconds) {
    if (auto* d = owner ? owner->Find(handle) : nullptr) d->delay = std::max(0.0f, seconds);
    return *this;
}

// Counts passes in total, not repeats: 3 plays three times, 0 is raised to 1, and any negative
// count becomes -1 for endless.
Tween& Tween::SetLoops(int count, LoopType type) {
    if (auto* d = owner ? owner->Find(handle) : nullptr) {
        d->loops = count < 0 ? -1 : std::max(1, count);
        d->loopType = type;
    }
    return *this;
}

// Read only by CaptureStart, so it has an effect only before the tween starts and before From.
Tween& Tween::SetRelative(bool relative) {
    if (auto* d = owner ? owner->Find(handle) : nullptr) d->relative = relative;
    return *this;
}

// Applies the new start value at once instead of on the first step. For an object at x = 2, a move
// to 5 with From jumps to 5 now and then travels back to 2; if SetRelative came first, it jumps to
// 7.
Tween& Tween::From() {
    if (!owner) return *this;
    PlatformTween::Data* d = owner->Find(handle);
    if (!d || d->kind == kSequence || d->captured || !owner->TargetsAlive(*d)) return *this;
    // Capturing and applying can run the getter and setter of a float tween, which may release
    // records.
    PlatformTween::DepthGuard guard(*owner);
    owner->CaptureStart(*d);  // current value -> start, the given value (or offset) -> end
    std::swap(d->startV, d->endV);
    std::swap(d->startQ, d->endQ);
    std::swap(d->startF, d->endF);
    owner->ApplyValue(*d, 0);
    return *this;
}

// AfterUpdate reads this for top-level tweens only; a nested one follows the clock of its
// outermost sequence.
Tween& Tween::SetUpdate(bool unscaled) {
    if (auto* d = owner ? owner->Find(handle) : nullptr) d->unscaled = unscaled;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto* d = owner ? owner->Find(handle) : nullptr) d->onComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (auto* d = owner ? owner->Find(handle) : nullptr) d->onUpdate = std::move(callback);
    return *this;
}

// The link joins the target in both checks: once the object is gone TargetsAlive ends the tween,
// and Kill on that object finds it. Null removes the link.
Tween& Tween::SetLink(SceneObject* object) {
    auto* d = owner ? owner->Find(handle) : nullptr;
    if (!d) return *this;
    d->link = Ref<SceneObject>(object);
    d->hasLink = object != nullptr;
    return *this;
}

namespace {
// Tells AddItem how to choose the start time; only kInsert uses the time passed in.
enum Where { kAppend, kPrepend, kInsert, kJoin };
}

Tween& Tween::Append(const Tween& tween) {
    if (owner) owner->AddItem(handle, kAppend, 0, tween.handle, nullptr);
    return *this;
}

Tween& Tween::Prepend(const Tween& tween) {
    if (owner) owner->AddItem(handle, kPrepend, 0, tween.handle, nullptr);
    return *this;
}

Tween& Tween::Insert(float atSeconds, const Tween& tween) {
    if (owner) owner->AddItem(handle, kInsert, atSeconds, tween.handle, nullptr);
    return *this;
}

Tween& Tween::Join(const Tween& tween) {
    if (owner) owner->AddItem(handle, kJoin, 0, tween.handle, nullptr);
    return *this;
}

Tween& Tween::AppendInterval(float seconds) {
    PlatformTween::Data* s = owner ? owner->Find(handle) : nullptr;
    if (!s || s->kind != kSequence || s->advanced) {
        spdlog::warn("tween: AppendInterval needs a sequence that has not started");
        return *this;
    }
    // Join after an interval starts together with it. On a 1 s sequence, an interval of 0.5 gives
    // length 1.5; a Join then starts at 1, an Append at 1.5.
    s->lastAt = s->length;
    s->length += std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::PrependInterval(float seconds) {
    PlatformTween::Data* s = owner ? owner->Find(handle) : nullptr;
    if (!s || s->kind != kSequence || s->advanced) {
        spdlog::warn("tween: PrependInterval needs a sequence that has not started");
        return *this;
    }
    // Existing items move back by the same amount the length grows, and a following Join starts at
    // 0, alongside the new gap.
    const double by = std::max(0.0f, seconds);
    owner->ShiftItems(*s, by);
    s->length += by;
    s->lastAt = 0;
    return *this;
}

Tween& Tween::AppendCallback(std::function<void()> callback) {
    if (owner) {
        const PlatformTween::Data* s = owner->Find(handle);
        // A callback has no span, so placing it at the current end leaves the length as it is. A
        // missing sequence passes 0 here and is reported by AddItem.
        owner->AddItem(handle, kInsert, s ? s->length : 0, {}, std::move(callback));
    }
    return *this;
}

// A time past the end extends the sequence: a callback at 2 on a 1 s sequence makes it 2 s long.
Tween& Tween::InsertCallback(float atSeconds, std::function<void()> callback) {
    if (owner) owner->AddItem(handle, kInsert, atSeconds, {}, std::move(callback));
    return *this;
}

void Tween::Kill(bool complete) {
    if (owner) owner->Kill(handle, complete);
}

// ---------------------------------------------------------------- service

PlatformTween::PlatformTween(PlatformScene& scene) : scene(scene) { slots.emplace_back(); }

// Defined here because destroying the slots needs the complete Data type.
PlatformTween::~PlatformTween() = default;

// Slot 0 is a placeholder made by the constructor, so index 0 finds nothing. Release raises the
// generation, which makes older handles fail here even after the slot is reused.
PlatformTween::Data* PlatformTween::Find(TweenHandle handle) const {
    if (handle.index == 0 || handle.index >= slots.size()) return nullptr;
    const Slot& slot = slots[handle.index];
    return slot.generation == handle.generation ? slot.data.get() : nullptr;
}

bool PlatformTween::IsActive(TweenHandle handle) const { return Find(handle) != nullptr; }

// Nested tweens and released handles can linger in `running` until CollectGarbage, so both are
// filtered out here.
int PlatformTween::ActiveCount() const {
    int count = 0;
    for (TweenHandle h : running)
        if (const Data* d = Find(h); d && d->parent.IsNone()) ++count;
    return count;
}

Tween PlatformTween::Make(std::unique_ptr<Data> data) {
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    // Taken only after the slot exists, since emplace_back may move the vector's elements and
    // leave an earlier reference dangling.
    Slot& slot = slots[index];
    data->self = {index, slot.generation};
    // AfterUpdate skips records stamped with the current frame, so a tween takes its first step on
    // a later one.
    data->createdFrame = scene.GetClock().FrameCount();
    slot.data = std::move(data);
    running.push_back(slot.data->self);
    return Tween(this, slot.data->self);
}

// Shared by the object tweens. A null target yields an empty Tween, on which chained settings do
// nothing, and a negative duration becomes 0.
Tween PlatformTween::MakeTarget(int kind, SceneObject* target, float duration) {
    if (!target) {
        spdlog::warn("tween: no target object; nothing will move");
        return {};
    }
    auto data = std::make_unique<Data>();
    data->kind = kind;
    data->target = Ref<SceneObject>(target);
    data->hasTarget = true;
    data->duration = std::max(0.0f, duration);
    return Make(std::move(data));
}

// Stores only the destination. The start position is read when the tween first plays, so a move
// waiting in a sequence begins from wherever the object is by then.
Tween PlatformTween::Move(SceneObject* target, const glm::vec3& to, float duration) {
    Tween t = MakeTarget(kPosition, target, duration);
    if (Data* d = Find(t)) d->paramV = to;
    return t;
}

Tween PlatformTween::LocalMove(SceneObject* target, const glm::vec3& to, float duration) {
    Tween t = MakeTarget(kLocalPosition, target, duration);
    if (Data* d = Find(t)) d->paramV = to;
    return t;
}

Tween PlatformTween::Rotate(SceneObject* target, const glm::quat& to, float duration) {
    Tween t = MakeTarget(kRotation, target, duration);
    // Slerp expects unit quaternions, so the caller's rotation is normalized before it is stored.
    if (Data* d = Find(t)) d->paramQ = glm::normalize(to);
    return t;
}

Tween PlatformTween::LocalRotate(SceneObject* target, const glm::quat& to, float duration) {
    Tween t = MakeTarget(kLocalRotation, target, duration);
    if (Data* d = Find(t)) d->paramQ = glm::normalize(to);
    return t;
}

Tween PlatformTween::Scale(SceneObject* target, const glm::vec3& to, float duration) {
    Tween t = MakeTarget(kScale, target, duration);
    if (Data* d = Find(t)) d->paramV = to;
    return t;
}

Tween PlatformTween::Scale(SceneObject* target, float to, float duration) {
    return Scale(target, glm::vec3(to), duration);
}

// The getter is called when the tween starts, not here. A link is stored as the target, which ends
// the tween with that object.
Tween PlatformTween::Float(std::function<float()> getter, std::function<void(float)> setter, float to,
                           float duration, SceneObject* link) {
    if (!getter || !setter) {
        spdlog::warn("tween: a float tween needs both a getter and a setter");
        return {};
    }
    auto data = std::make_unique<Data>();
    data->kind = kFloat;
    data->getter = std::move(getter);
    data->setter = std::move(setter);
    data->paramF = to;
    data->duration = std::max(0.0f, duration);
    if (link) {
        data->target = Ref<SceneObject>(link);
        data->hasTarget = true;
    }
    return Make(std::move(data));
}

Tween PlatformTween::Float(float from, float to, float duration, std::function<void(float)> setter,
                           SceneObject* link) {
    if (!setter) {
        spdlog::warn("tween: a float tween needs a setter");
        return {};
    }
    auto data = std::make_unique<Data>();
    data->kind = kFloat;
    data->setter = std::move(setter);
    // With no getter, CaptureStart leaves this start value alone. If the tween is relative, `to`
    // is an offset from it: from 2 with 5 ends at 7.
    data->startF = from;
    data->paramF = to;
    data->duration = std::max(0.0f, duration);
    if (link) {
        data->target = Ref<SceneObject>(link);
        data->hasTarget = true;
    }
    return Make(std::move(data));
}

// Starts with length 0 and grows as items are added; an empty sequence finishes on its first step
// once its delay is over.
Tween PlatformTween::Sequence() {
    auto data = std::make_unique<Data>();
    data->kind = kSequence;
    return Make(std::move(data));
}

void PlatformTween::AddItem(TweenHandle sequence, int where, double at, TweenHandle tween,
                            std::function<void()> callback) {
    Data* s = Find(sequence);
    if (!s || s->kind != kSequence) {
        spdlog::warn("tween: items can only be added to a sequence (PlatformTween::Sequence)");
        return;
    }
    if (s->advanced) {
        spdlog::warn("tween: a sequence cannot change once it has started");
        return;
    }
    // Stays 0 for a callback, which marks a moment and takes no time.
    double span = 0;
    if (!callback) {
        Data* c = Find(tween);
        if (!c || c == s || !c->parent.IsNone() || c->advanced) {
            spdlog::warn("tween: only a new tween that is in no other sequence can be added");
            return;
        }
        // The new tween may be an outer sequence that already holds this one. Nesting it here
        // would close a circle, and the recursive walks in Release, TargetsAlive and Targets would
        // not end.
        for (Data* up = s; up; up = Find(up->parent))
            if (up == c) {
                spdlog::warn("tween: a sequence cannot contain itself");
                return;
            }
        // An endless tween has no finite duration to place on a timeline; FullDuration reports it
        // as -1.
        if (c->loops < 0) {
            spdlog::warn("tween: a tween looping for ever cannot be nested; it plays once");
            c->loops = 1;
        }
        // From here on AfterUpdate passes over the tween, and only the sequence moves it.
        c->parent = sequence;
        span = FullDuration(*c);
    }
    at = std::max(0.0, at);
    // After a 1 s tween, appending one of 0.5 s puts it at 1 and makes the length 1.5; joining one
    // of 2 s also puts it at 1 and makes the length 3.
    switch (where) {
        case kAppend:
            at = s->length;
            break;
        case kPrepend:
            ShiftItems(*s, span);
            at = 0;
            break;
        case kJoin:
            at = s->lastAt;
            break;
        default:
            break;
    }
    s->items.push_back({at, tween, std::move(callback)});
    s->lastAt = at;
    // Prepending pushes everything later, so the length grows by the whole span. Elsewhere it
    // grows only if the new item ends after the current last one.
    s->length = where == kPrepend ? s->length + span : std::max(s->length, at + span);
}

// Moves the items only; the callers adjust `length` themselves.
void PlatformTween::ShiftItems(Data& sequence, double by) {
    for (Data::Item& item : sequence.items) item.at += by;
}

// Ends a tween without callbacks. Callers hold a DepthGuard, which frees the record later, so code
// further up the stack can still read `killed` and stop.
void PlatformTween::Release(TweenHandle handle) {
    Data* d = Find(handle);
    if (!d) return;
    d->killed = true;
    // Nested tweens belong to their sequence and go with it. One that was killed before is no
    // longer found and is skipped.
    for (const Data::Item& item : d->items)
        if (!item.tween.IsNone()) Release(item.tween);
    Slot& slot = slots[handle.index];
    // Raised before the slot is offered for reuse, so that old handles cannot reach the next tween
    // stored in it.
    ++slot.generation;
    graveyard.push_back(std::move(slot.data));
    freeSlots.push_back(handle.index);
}

// Runs after the walk in AfterUpdate, since erasing during it would shift the indices. Nested
// tweens are dropped from the list too, because their sequence drives them.
void PlatformTween::CollectGarbage() {
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [this](TweenHandle h) {
                                     const Data* d = Find(h);
                                     return !d || !d->parent.IsNone();
                                 }),
                  running.end());
}

// Matches top-level tweens only, but Targets looks inside sequences, so one nested tween on the
// object ends its whole sequence. The count is of top-level tweens.
int PlatformTween::Kill(SceneObject* target, bool complete) {
    if (!target) return 0;
    DepthGuard guard(*this);
    // Kept as a handle because completing a tween runs callbacks, which may destroy the object
    // while the loop still compares against it.
    const Handle object = target->GetHandle();
    const std::vector<TweenHandle> snapshot = running;  // completing may start new tweens
    int killed = 0;
    for (TweenHandle h : snapshot) {
        Data* d = Find(h);
        if (!d || !d->parent.IsNone() || !Targets(*d, object)) continue;
        Kill(h, complete);
        ++killed;
    }
    return killed;
}

void PlatformTween::Kill(TweenHandle handle, bool complete) {
    Data* d = Find(handle);
    if (!d) return;
    DepthGuard guard(*this);
    if (!complete || !d->parent.IsNone()) {
        Release(handle);  // a nested tween just drops out of its sequence
        return;
    }
    // Reached when a tween's own callback completes it. Jumping to the end here would re-enter
    // PutAt for a record that is halfway through its step.
    if (d->updating) {
        d->completeRequested = true;  // finishes as soon as its own step returns
        return;
    }
    if (!TargetsAlive(*d)) {
        Release(handle);
        return;
    }
    if (d->loops < 0) {
        // For ever has no end: finish the loop under way, on the end value.
        const double one = d->kind == kSequence ? d->length : d->duration;
        const double q = d->position - d->delay;
        int cycle = one > 0 && q > 0 ? static_cast<int>(std::floor(q / one)) : 0;
        // An odd yoyo pass runs back to the start, so one more is counted to finish on the end
        // value. With 1 s passes at 1.4 s, cycle 1 becomes 2 and loops becomes 3.
        if (d->loopType == LoopType::Yoyo && cycle % 2 == 1) ++cycle;
        d->loops = cycle + 1;
    }
    d->updating = true;
    PutAt(*d, FullDuration(*d), true, *d);
    d->updating = false;
    // A callback may have killed the tween during the jump; it is then already released and its
    // onComplete must not run.
    if (!d->killed) Finish(*d);
}

// Ends everything without completing it. Nested tweens in the snapshot may already be gone with
// their sequence, and Release ignores those.
void PlatformTween::KillAll() {
    DepthGuard guard(*this);
    const std::vector<TweenHandle> snapshot = running;
    for (TweenHandle h : snapshot) Release(h);
}

// ---------------------------------------------------------------- playback

void PlatformTween::AfterUpdate(float dt) {
    DepthGuard guard(*this);
    const Clock& clock = scene.GetClock();
    const uint64_t frame = clock.FrameCount();
    const double scaled = dt;
    const double real = clock.UnscaledDeltaTime();
    // Index loop: callbacks append to `running` while we walk it.
    for (size_t i = 0; i < running.size(); ++i) {
        Data* d = Find(running[i]);
        // Besides delaying the first step, the frame test bounds this loop: a tween created by a
        // callback is appended to `running`, and without the test a chain of zero-length tweens
        // could keep it going.
        if (!d || !d->parent.IsNone() || d->createdFrame == frame) continue;
        Advance(*d, d->unscaled ? real : scaled);
    }
    CollectGarbage();
}

void PlatformTween::Advance(Data& tween, double dt) {
    if (!TargetsAlive(tween)) {
        Release(tween.self);  // quietly: a destroyed target gets no callbacks
        return;
    }
    tween.advanced = true;
    tween.position += dt;
    const double full = FullDuration(tween);
    // Endless tweens have a full duration of -1 and are never done. A finished one is set to
    // exactly its full duration, so overshoot from a long frame does not reach PutAt.
    const bool done = full >= 0 && tween.position >= full - kEndSlack;
    if (done) tween.position = full;
    tween.updating = true;
    PutAt(tween, tween.position, true, tween);
    tween.updating = false;
    // Killed from a callback: the record is already in the graveyard, readable only because the
    // guard in AfterUpdate is still open.
    if (tween.killed) return;
    // The step has returned, so the postponed completion can run. Testing it before `done` leaves
    // a single route to onComplete when both hold.
    if (tween.completeRequested) {
        tween.completeRequested = false;
        Kill(tween.self, true);
    } else if (done) {
        Finish(tween);
    }
}

// Ends a top-level tween. The onComplete of a nested tween is called from Goto instead.
void PlatformTween::Finish(Data& tween) {
    std::function<void()> callback = std::move(tween.onComplete);
    Release(tween.self);  // inactive before the callback, which may start the next tween
    if (callback) callback();
}

// Length of the whole timeline, or -1 if it has no end. The delay counts once, not per loop: a
// delay of 0.5 with three loops of 2 s gives 6.5.
double PlatformTween::FullDuration(const Data& tween) const {
    const double one = tween.kind == kSequence ? tween.length : tween.duration;
    if (tween.loops < 0) return one > 0 ? -1 : tween.delay;  // zero length for ever would never yield
    return tween.delay + one * tween.loops;
}

// An object already being destroyed counts as gone. One dead target inside a sequence, at any
// depth, fails the whole sequence, while nested tweens that were killed are not considered.
bool PlatformTween::TargetsAlive(const Data& tween) const {
    if (tween.hasLink) {
        const SceneObject* linked = tween.link.Get();
        if (!linked || linked->IsDestroying()) return false;
    }
    if (tween.kind == kSequence) {
        for (const Data::Item& item : tween.items)
            if (const Data* c = Find(item.tween); c && !TargetsAlive(*c)) return false;
        return true;
    }
    if (!tween.hasTarget) return true;
    const SceneObject* object = tween.target.Get();
    return object && !object->IsDestroying();
}

bool PlatformTween::Targets(const Data& tween, Handle object) const {
    if (tween.hasLink && tween.link.GetHandle() == object) return true;
    if (tween.kind == kSequence) {
        for (const Data::Item& item : tween.items)
            if (const Data* c = Find(item.tween); c && Targets(*c, object)) return true;
        return false;
    }
    return tween.hasTarget && tween.target.GetHandle() == object;
}

// Fixes start and end. Callers make sure the target exists first, because the object kinds
// dereference it unchecked.
void PlatformTween::CaptureStart(Data& t) {
    SceneObject* object = t.target.Get();
    switch (t.kind) {
        case kPosition:
        case kLocalPosition:
        case kScale:
            t.startV = t.kind == kPosition        ? object->Position()
                       : t.kind == kLocalPosition ? object->LocalPosition()
                                                  : object->LocalScale();
            t.endV = t.relative ? t.startV + t.paramV : t.paramV;
            break;
        case kRotation:
        case kLocalRotation:
            t.startQ = t.kind == kRotation ? object->Rotation() : object->LocalRotation();
            // Multiplying on the right applies the offset in the object's own axes as they are at
            // the start.
            t.endQ = t.relative ? glm::normalize(t.startQ * t.paramQ) : t.paramQ;
            break;
        case kFloat:
            if (t.getter) t.startF = t.getter();
            t.endF = t.relative ? t.startF + t.paramF : t.paramF;
            break;
        default:
            break;
    }
    t.captured = true;
}

// `eased` may lie outside 0..1, and the value then goes past the end: from 2 to 6 at 1.1 gives
// 6.4.
void PlatformTween::ApplyValue(Data& t, float eased) {
    SceneObject* object = t.target.Get();
    switch (t.kind) {
        case kPosition:
            object->SetPosition(glm::mix(t.startV, t.endV, eased));
            break;
        case kLocalPosition:
            object->SetLocalPosition(glm::mix(t.startV, t.endV, eased));
            break;
        case kScale:
            object->SetLocalScale(glm::mix(t.startV, t.endV, eased));
            break;
        // Unclamped slerp: Back and Elastic overshoot the turn as they do a move.
        case kRotation:
            object->SetRotation(glm::normalize(glm::slerp(t.startQ, t.endQ, eased)));
            break;
        case kLocalRotation:
            object->SetLocalRotation(glm::normalize(glm::slerp(t.startQ, t.endQ, eased)));
            break;
        case kFloat:
            t.setter(t.startF + (t.endF - t.startF) * eased);
            break;
        default:
            break;
    }
}

// Shows a tween at position q of its own timeline, delay included. `fire` allows callbacks and is
// off while rewinding; `root` is the top-level tween being stepped, whose `killed` flag stops the
// work further down.
void PlatformTween::PutAt(Data& t, double q, bool fire, Data& root) {
    if (t.kind == kSequence) {
        RenderSequence(t, q, fire, root);
        return;
    }
    // Checked again because a callback earlier in the same step may have destroyed the object.
    if (t.hasTarget && !t.target.Get()) return;
    if (q < t.delay) {
        if (t.captured) ApplyValue(t, 0);  // a sequence rewinding over it
        return;
    }
    // Capturing this late lets a tween in a sequence start from the value the items before it left
    // behind.
    if (!t.captured) CaptureStart(t);
    const double d = t.duration;
    const double local = q - t.delay;
    int cycle = 0;
    double u = 1;
    // Holds the last loop at its end. Two loops of 1 s at local 2 give cycle 1 with u = 1; the
    // division below would give cycle 2 with u = 0, back at the start. Zero durations end up here
    // too.
    if (t.loops >= 0 && local >= d * t.loops - kEndSlack) {
        cycle = t.loops - 1;
    } else if (d > 0) {
        cycle = static_cast<int>(std::floor(local / d));
        u = (local - cycle * d) / d;
    }
    if (t.loopType == LoopType::Yoyo && cycle % 2 == 1) u = 1 - u;
    ApplyValue(t, EaseValue(t.ease, static_cast<float>(u)));
    // The setter called by ApplyValue may have killed the root, in which case no further callback
    // runs.
    if (fire && t.onUpdate && !root.killed) {
        std::function<void()> callback = t.onUpdate;  // it may replace itself
        callback();
    }
}

// Finds the pass and the place in it for position q, then moves there from `prevT` through Goto,
// so that whatever lies between is played and not skipped.
void PlatformTween::RenderSequence(Data& s, double q, bool fire, Data& root) {
    if (!s.sorted) {
        // Done once, since items cannot change after the first step. The stable sort keeps items
        // with equal times in the order they were added.
        std::stable_sort(s.items.begin(), s.items.end(),
                         [](const Data::Item& a, const Data::Item& b) { return a.at < b.at; });
        s.sorted = true;
    }
    s.advanced = true;
    const double d = s.length;
    const bool yoyo = s.loopType == LoopType::Yoyo;
    if (q < s.delay) {
        // Puts the nested tweens back to their start values and marks the sequence as not started,
        // so the next forward move plays it from the beginning.
        if (s.cycle >= 0) {  // an outer sequence rewinding over this one
            Goto(s, s.prevT, 0, false, root);
            s.cycle = -1;
            s.prevT = -1;
        }
        return;
    }
    const double local = q - s.delay;
    // A zero-length endless sequence is treated as one pass; with endless loops neither branch
    // below would select a cycle.
    const int loops = s.loops < 0 && d <= 0 ? 1 : s.loops;
    int cycle = 0;
    double pos = d;
    if (loops >= 0 && local >= d * loops - kEndSlack) {
        cycle = loops - 1;
    } else if (d > 0) {
        cycle = static_cast<int>(std::floor(local / d));
        pos = local - cycle * d;
    }
    // On odd yoyo passes time runs backward: 0.3 into a 1 s pass is shown at 0.7.
    const double target = yoyo && cycle % 2 == 1 ? d - pos : pos;

    if (cycle < s.cycle) {  // an outer yoyo went back past our loops: start again
        Goto(s, s.prevT, 0, false, root);
        s.cycle = -1;
    }
    if (s.cycle < 0) {
        s.cycle = 0;
        s.prevT = -1;
    }
    // Plays out each pass that a long step jumps over. With length 1, going from 0.9 to 2.2
    // finishes the first pass, plays the second in full, and leaves 0.2 of the third to the call
    // after the loop.
    while (s.cycle < cycle) {
        const double end = yoyo && s.cycle % 2 == 1 ? 0 : d;
        Goto(s, s.prevT, end, fire, root);
        if (root.killed) return;
        ++s.cycle;
        if (!yoyo) {
            Goto(s, d, 0, false, root);  // rewind everything to its start values
            s.prevT = -1;
        } else {
            // A forward pass starts before 0 so that items at 0 run again.
            s.prevT = s.cycle % 2 == 0 ? -1 : end;
        }
    }
    Goto(s, s.prevT, target, fire, root);
    if (!root.killed) s.prevT = target;
}

// Moves a sequence's pass from `from` to `to`. Forward: items whose span meets (from, to]
// are put at their time, in start order, so a later item wins over an earlier one on the
// same property; callbacks between the two run. Backward: in reverse order, no callbacks.
void PlatformTween::Goto(Data& s, double from, double to, bool fire, Data& root) {
    // Callbacks cannot change this: additions are refused once a sequence has started, and a
    // killed sequence keeps its items in the graveyard.
    const size_t count = s.items.size();
    if (to >= from) {
        for (size_t i = 0; i < count && !root.killed; ++i) {
            const Data::Item& item = s.items[i];
            if (item.callback) {
                // Leaving out `from` and including `to` makes a callback on the boundary of two
                // steps run once, in the step that reaches it.
                if (fire && item.at > from && item.at <= to) {
                    std::function<void()> callback = item.callback;  // the sequence may die inside
                    callback();
                }
                continue;
            }
            Data* c = Find(item.tween);
            if (!c) continue;
            const double span = FullDuration(*c);
            const double end = item.at + span;
            // Skips tweens that ended by the old position, which must not overwrite later values
            // again, and those that have not begun.
            if (end <= from || item.at > to) continue;
            // The clamp lands a passed tween on its end: an item at 1 lasting 0.5 is put at 0.5
            // when the pass moves from 0.8 to 2.
            PutAt(*c, std::clamp(to - item.at, 0.0, span), fire, root);
            // The test above already ensured that the end lies after `from`, so onComplete runs
            // once per forward pass.
            if (fire && to >= end && c->onComplete && !root.killed) {
                std::function<void()> callback = c->onComplete;
                callback();
            }
        }
        return;
    }
    // Going in reverse order makes the earliest item on a property write last, which restores the
    // value it had before the pass.
    for (size_t i = count; i-- > 0 && !root.killed;) {
        const Data::Item& item = s.items[i];
        if (item.callback) continue;
        Data* c = Find(item.tween);
        if (!c) continue;
        const double span = FullDuration(*c);
        // Leaves alone items that had not begun at `from` and those that end before `to`. The rest
        // are put at `to`, or at their own start if that is later.
        if (item.at >= from || item.at + span < to) continue;
        PutAt(*c, std::clamp(to - item.at, 0.0, span), fire, root);
    }
}

}  // namespace platform
