#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "platform/core/Coroutine.h"

namespace platform {

class RoutineScheduler;
struct RoutineEntry;

// What a suspended routine is waiting for. The scheduler checks each kind at its own
// point of the frame (see PlatformScene::Frame).
struct RoutineWait {
    enum class Kind { None, Seconds, RealSeconds, Frame, Condition, FixedStep, EndOfFrame, Routine };
    Kind kind = Kind::None;
    double until = 0;             // scaled or real clock time, for the two second waits
    uint64_t frameSet = 0;        // the frame the wait began in: never resume in that frame
    std::function<bool()> condition;
    uint64_t routineId = 0;       // for Kind::Routine
};

// The return type of every routine: `Routine IOnSomething() { co_await WaitSeconds(1); }`.
// Start it with Behaviour::StartRoutine; its frame then belongs to the scheduler, which
// destroys it when the routine ends or its object is deactivated or destroyed.
class Routine {
public:
    struct promise_type {
        RoutineEntry* entry = nullptr;  // set when the scheduler adopts the routine
        RoutineWait wait;

        Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle) handle.destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }

    // Gives the coroutine frame away (to the scheduler).
    Handle Release() { return std::exchange(handle, {}); }

    // `co_await OtherRoutine()` starts it on the same behaviour and waits for its end.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle awaiting);
    void await_resume() const noexcept {}

private:
    Handle handle;
};

// Base of the wait objects: records the wait in the awaiting routine's promise.
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};

struct WaitSeconds : WaitBase {
    explicit WaitSeconds(double s) : seconds(s) {}
    void await_suspend(Routine::Handle h);
    double seconds;
};

// Counts real (unscaled) seconds: for screens shown while the game runs slowed down.
struct WaitRealSeconds : WaitBase {
    explicit WaitRealSeconds(double s) : seconds(s) {}
    void await_suspend(Routine::Handle h);
    double seconds;
};

struct WaitFrame : WaitBase {
    void await_suspend(Routine::Handle h);
};

struct WaitUntil : WaitBase {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h);
    std::function<bool()> condition;
};

struct WaitFixedStep : WaitBase {
    void await_suspend(Routine::Handle h);
};

struct WaitEndOfFrame : WaitBase {
    void await_suspend(Routine::Handle h);
};

// Waits for a routine started earlier with StartRoutine (by its id) to end.
struct WaitRoutine : WaitBase {
    explicit WaitRoutine(uint64_t id) : routineId(id) {}
    bool await_suspend(Routine::Handle h);  // false (go on at once) when it has already ended
    uint64_t routineId;
};

}  // namespace platform
