#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/FieldList.h"

namespace platform {

// One state of a controller, declared in the template:
//   {"name": "Walk", "length": 0.8, "loop": true, "parameter": "AnimState", "value": 1}
// `parameter`/`value` are optional: such a state is entered whenever that integer
// parameter takes that value (the looping poses); states without them are only played
// by name (an attack, a death).
struct AnimationStateInfo {
    std::string name;
    float length = 1;  // seconds at speed 1
    bool loop = true;
    std::string parameter;
    int value = 0;
};

template <>
struct FieldCodec<AnimationStateInfo> {
    static bool Load(const nlohmann::json& j, AnimationStateInfo& out, FieldLoadContext& ctx,
                     std::string& error);
    static void Copy(const AnimationStateInfo& src, AnimationStateInfo& dst, const FieldCopyContext&) {
        dst = src;
    }
    static nlohmann::json Dump(const AnimationStateInfo& v);
};

// A model's animation state on one layer (layer 0): named integer parameters, a playback
// speed and the state being played with its time. It poses nothing itself: the renderer
// reads CurrentState(), StateTime()/NormalizedTime(), the parameters and Speed().
//
// Which state plays:
// - Play(name) starts that state from its beginning, even if it is already playing.
// - Setting a parameter to a new value enters the state it selects (if one does and it is
//   not already playing), interrupting a played state. Setting the value it already has
//   changes nothing, so callers may set it every step.
// - A non-looping state holds its last pose when it ends; a played one then hands over to
//   the state the parameters select, if any.
// - On enable the controller starts over in the selected state, or the default one.
// Time advances in Update by the scaled frame time times Speed(), so nothing moves while
// the object is inactive.
class AnimationController : public Behaviour {
public:
    static void DescribeFields(FieldList& f);

    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;  // 0 for a parameter never set
    const std::map<std::string, int>& Integers() const { return integers; }

    void SetSpeed(float value) { speed = value; }
    float Speed() const { return speed; }

    // Starts the state from its beginning; false (and nothing changes) for an unknown name.
    bool Play(const std::string& stateName);
    bool HasState(const std::string& stateName) const { return IndexOf(stateName) >= 0; }

    // Empty when the controller has no states.
    const std::string& CurrentState() const;
    const AnimationStateInfo* CurrentStateInfo() const;
    bool IsInState(const std::string& stateName) const { return current >= 0 && CurrentState() == stateName; }
    // Seconds into the current pass of the state (wrapped for a loop, held at the end otherwise).
    float StateTime() const { return stateTime; }
    // StateTime as a fraction of the state's length, 0..1.
    float NormalizedTime() const;
    // A non-looping state has reached its end.
    bool IsStateFinished() const { return finished; }

    const std::vector<AnimationStateInfo>& States() const { return states; }
    // For controllers built in code rather than in a template.
    void AddState(const AnimationStateInfo& state) { states.push_back(state); }
    void SetDefaultState(const std::string& stateName) { defaultState = stateName; }

    void OnEnable() override;
    void Update() override;

private:
    int IndexOf(const std::string& stateName) const;
    int Selected() const;  // the state the parameters select, or -1
    int DefaultIndex() const;
    void Enter(int index, bool byName);
    // Advances the current state by `seconds` of animation time.
    void Advance(float seconds);

    // Template fields.
    std::vector<AnimationStateInfo> states;
    std::string defaultState;  // empty: the first state
    float speed = 1;

    std::map<std::string, int> integers;
    int current = -1;
    bool played = false;  // entered by Play rather than by the parameters
    float stateTime = 0;
    bool finished = false;
};

}  // namespace platform
