/*
 * Runs coroutines on behalf of behaviours, from adoption to destruction of their frames. Start
 * wraps a frame in an entry and runs it to its first wait; the await_suspend methods store that
 * wait in the promise, and the ResumeFixedStep, ResumeFrame and ResumeEndOfFrame passes test it
 * and run the body on. Finish removes an ended routine and wakes those waiting for it. A body may
 * start or stop routines while it runs, so code that calls into one looks entries up again by id
 * instead of keeping iterators.
 */
#include "platform/core/RoutineScheduler.h"

#include <algorithm>
#include <cassert>

#include "platform/core/Behaviour.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

namespace platform {

RoutineScheduler::~RoutineScheduler() {
    for (auto& [id, entry] : entries)
        if (entry->handle) entry->handle.destroy();
}

// Returns 0 for an empty routine. Real ids begin at 1, so 0 never names one.
uint64_t RoutineScheduler::Start(Behaviour* owner, Routine routine) {
    Routine::Handle handle = routine.Release();
    if (!handle) return 0;
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = nextId++;
    entry->handle = handle;
    entry->owner = owner;
    entry->alive = Ref<Behaviour>(owner);
    entry->scheduler = this;
    // Must be set before the first Resume: the wait objects find the scheduler and its clock
    // through this pointer.
    handle.promise().entry = entry.get();
    const uint64_t id = entry->id;
    // The entry lives on the heap, so this reference survives the move into the map and any later
    // rehash.
    RoutineEntry& ref = *entry;
    entries.emplace(id, std::move(entry));
    order.push_back(id);
    ++owner->routineCount;
    Resume(ref);  // the body runs at once up to its first wait
    return id;  // unique even when the routine already ended
}

// While running is true, Stop only sets a flag, so the entry is still in the map after the body
// returns, however many other routines it started or stopped.
void RoutineScheduler::Resume(RoutineEntry& entry) {
    const uint64_t id = entry.id;
    // Clears the wait that has just ended, so it cannot match again; the body records a new one
    // when it suspends.
    entry.handle.promise().wait = RoutineWait{};
    entry.running = true;
    entry.handle.resume();
    auto it = entries.find(id);
    assert(it != entries.end());
    RoutineEntry& after = *it->second;
    after.running = false;
    if (after.stopped || after.handle.done()) Finish(id);
}

// Takes the entry out of both containers before waking anyone, so a resumed waiter already sees
// this id as ended and a repeated Stop does nothing.
void RoutineScheduler::Finish(uint64_t id) {
    auto it = entries.find(id);
    if (it == entries.end()) return;
    std::unique_ptr<RoutineEntry> entry = std::move(it->second);
    entries.erase(it);
    order.erase(std::find(order.begin(), order.end(), id));
    if (Behaviour* owner = entry->alive.Get()) --owner->routineCount;
    const bool completed = !entry->stopped;
    entry->handle.destroy();
    // A stopped routine wakes no one; its waiters stay suspended until they are stopped too.
    if (!completed) return;
    // A routine waiting for this one goes on at once, in the same frame.
    for (uint64_t waiter : entry->waiters) {
        auto w = entries.find(waiter);
        if (w == entries.end() || w->second->stopped || w->second->running) continue;
        if (w->second->alive) Resume(*w->second);
        else Stop(waiter);
    }
}

void RoutineScheduler::Stop(uint64_t id) {
    auto it = entries.find(id);
    if (it == entries.end()) return;
    RoutineEntry& entry = *it->second;
    entry.stopped = true;
    // A running frame cannot be destroyed under its own feet; Resume finishes it once it suspends.
    if (!entry.running) Finish(id);
}

void RoutineScheduler::StopAllOf(Behaviour* owner) {
    if (owner->routineCount == 0) return;
    // A copy, because Finish erases from order during the loop.
    const std::vector<uint64_t> snapshot = order;
    for (uint64_t id : snapshot) {
        auto it = entries.find(id);
        if (it != entries.end() && it->second->owner == owner) Stop(id);
    }
}

template <class Ready>
void RoutineScheduler::ResumeWhere(Ready ready) {
    // Routines started during the pass are not in the copy and wait for a later pass; ones that
    // ended are skipped by the lookup.
    const std::vector<uint64_t> snapshot = order;
    for (uint64_t id : snapshot) {
        auto it = entries.find(id);
        if (it == entries.end()) continue;
        RoutineEntry& entry = *it->second;
        if (entry.running || entry.stopped) continue;
        // Normally stopped when the owner goes inactive; never resume (or ask a condition of) a
        // routine whose owner went some other way.
        if (!entry.alive) {
            Stop(id);
            continue;
        }
        if (ready(entry.handle.promise().wait)) Resume(entry);
    }
}

// Tests only the kind, not frameSet, so a wait begun earlier in the same frame can end here.
void RoutineScheduler::ResumeFixedStep() {
    ResumeWhere([](const RoutineWait& w) { return w.kind == RoutineWait::Kind::FixedStep; });
}

void RoutineScheduler::ResumeFrame() {
    // The clock is read once, so the whole pass is judged by the same moment.
    const uint64_t frame = clock.FrameCount();
    const double time = clock.Time();
    const double realTime = clock.UnscaledTime();
    ResumeWhere([&](const RoutineWait& w) {
        if (w.frameSet == frame) return false;  // a wait begun this frame ends in a later one
        switch (w.kind) {
            case RoutineWait::Kind::Frame: return true;
            case RoutineWait::Kind::Seconds: return time >= w.until;
            case RoutineWait::Kind::RealSeconds: return realTime >= w.until;
            case RoutineWait::Kind::Condition: return w.condition();
            // Fixed-step and end-of-frame waits have their own passes, and routine waits are ended
            // by Finish.
            default: return false;
        }
    });
}

void RoutineScheduler::ResumeEndOfFrame() {
    ResumeWhere([](const RoutineWait& w) { return w.kind == RoutineWait::Kind::EndOfFrame; });
}

// ---- the awaitables ----

void Routine::promise_type::unhandled_exception() {
    // Exceptions never cross a frame boundary in this engine: a throwing routine is a bug.
    spdlog::critical("a routine threw an exception; stopping");
    std::terminate();
}

static RoutineWait WaitOfKind(RoutineWait::Kind kind) {
    RoutineWait w;
    w.kind = kind;
    return w;
}

static void SetWait(Routine::Handle h, RoutineWait wait) {
    RoutineEntry* entry = h.promise().entry;
    assert(entry && "routines must be started with Behaviour::StartRoutine");
    wait.frameSet = entry->scheduler->GetClock().FrameCount();
    h.promise().wait = std::move(wait);
}

void WaitSeconds::await_suspend(Routine::Handle h) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Seconds;
    // Begun at time 5.0, a wait of 1 second ends in the first frame whose time is at least 6.0.
    // Even 0 seconds last until a later frame, because of frameSet.
    w.until = h.promise().entry->scheduler->GetClock().Time() + seconds;
    SetWait(h, std::move(w));
}

void WaitRealSeconds::await_suspend(Routine::Handle h) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::RealSeconds;
    w.until = h.promise().entry->scheduler->GetClock().UnscaledTime() + seconds;
    SetWait(h, std::move(w));
}

void WaitFrame::await_suspend(Routine::Handle h) { SetWait(h, WaitOfKind(RoutineWait::Kind::Frame)); }

void WaitUntil::await_suspend(Routine::Handle h) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Condition;
    // The first test was made in await_ready, so a condition that already holds never gets here.
    w.condition = condition;
    SetWait(h, std::move(w));
}

void WaitFixedStep::await_suspend(Routine::Handle h) { SetWait(h, WaitOfKind(RoutineWait::Kind::FixedStep)); }

void WaitEndOfFrame::await_suspend(Routine::Handle h) { SetWait(h, WaitOfKind(RoutineWait::Kind::EndOfFrame)); }

// Returning false lets the caller go on without suspending. A caller stopped in the meantime
// returns true instead, so that it suspends and Resume can destroy it.
bool WaitRoutine::await_suspend(Routine::Handle h) {
    RoutineEntry* self = h.promise().entry;
    RoutineScheduler& scheduler = *self->scheduler;
    if (!scheduler.IsRunning(routineId)) return self->stopped;  // already over: go on, unless stopped
    RoutineWait w;
    w.kind = RoutineWait::Kind::Routine;
    w.routineId = routineId;
    SetWait(h, std::move(w));
    scheduler.AddWaiter(routineId, self->id);
    return true;
}

// Start runs the child to its first wait before returning. If the child ended in that run, its id
// is gone and the caller continues at once. Both share one owner, so StopAllOf ends them together.
bool Routine::await_suspend(Handle awaiting) {
    RoutineEntry* self = awaiting.promise().entry;
    assert(self && "routines must be started with Behaviour::StartRoutine");
    const uint64_t child = self->scheduler->Start(self->owner, std::move(*this));
    return WaitRoutine(child).await_suspend(awaiting);
}

}  // namespace platform
