#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {

class Behaviour;
class Clock;

struct RoutineEntry {
    uint64_t id = 0;
    Routine::Handle handle;
    Behaviour* owner = nullptr;  // identity only; reach it through `alive`
    Ref<Behaviour> alive;        // a routine whose owner is gone is dropped, never resumed
    class RoutineScheduler* scheduler = nullptr;
    bool running = false;
    bool stopped = false;
    std::vector<uint64_t> waiters;  // routines waiting for this one to end
};

// Owns every running routine's frame. Stopping a routine that is running right now (it
// deactivated its own object) takes effect when it next suspends.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Clock& clock) : clock(clock) {}
    ~RoutineScheduler();

    uint64_t Start(Behaviour* owner, Routine routine);
    void Stop(uint64_t id);
    void StopAllOf(Behaviour* owner);
    bool IsRunning(uint64_t id) const { return entries.count(id) != 0; }
    void AddWaiter(uint64_t target, uint64_t waiter) { entries.at(target)->waiters.push_back(waiter); }

    // Resumes the routines whose wait of the given kinds is over; a routine is visited at
    // most once per call, so one that waits again is left for the next point.
    void ResumeFixedStep();
    void ResumeFrame();  // frames, seconds, real seconds, conditions
    void ResumeEndOfFrame();
    size_t Count() const { return entries.size(); }

    const Clock& GetClock() const { return clock; }

private:
    void Resume(RoutineEntry& entry);
    void Finish(uint64_t id);
    template <class Ready>
    void ResumeWhere(Ready ready);

    const Clock& clock;
    uint64_t nextId = 1;
    std::unordered_map<uint64_t, std::unique_ptr<RoutineEntry>> entries;
    std::vector<uint64_t> order;  // start order, for a stable resume order
};

}  // namespace platform
