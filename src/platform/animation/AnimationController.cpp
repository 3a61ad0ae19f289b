/*
 * Plays a list of timed states, chosen either by integer parameters or directly by name.
 * SetInteger and OnEnable look for the state matching the parameters, Play overrides that choice,
 * and Enter resets the clock for whichever state starts. Update then advances the time, and
 * Advance returns to the parameters' choice once a state played by name has ended. The codec above
 * them reads and writes the state descriptions as JSON.
 */
#include "platform/animation/AnimationController.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"

namespace platform {

bool FieldCodec<AnimationStateInfo>::Load(const nlohmann::json& j, AnimationStateInfo& out, FieldLoadContext&,
                                          std::string& error) {
    if (!j.is_object()) return error = "expected a state {\"name\", \"length\", \"loop\"}", false;
    // Starts from defaults, so keys absent from the JSON do not keep values from an earlier load.
    out = AnimationStateInfo{};
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        if (key == "name") {
            if (!v.is_string() || v.get<std::string>().empty())
                return error = "\"name\": expected a state name", false;
            out.name = v.get<std::string>();
        } else if (key == "length") {
            if (!v.is_number() || v.get<double>() < 0)
                return error = "\"length\": expected seconds, 0 or more", false;
            out.length = v.get<float>();
        } else if (key == "loop") {
            if (!v.is_boolean()) return error = "\"loop\": expected true or false", false;
            out.loop = v.get<bool>();
        } else if (key == "parameter") {
            if (!v.is_string()) return error = "\"parameter\": expected a parameter name", false;
            out.parameter = v.get<std::string>();
        } else if (key == "value") {
            if (!v.is_number_integer()) return error = "\"value\": expected an integer", false;
            out.value = v.get<int>();
        } else {
            // Unknown keys are errors, so a misspelt optional key is reported instead of silently
            // giving a default.
            return error = "\"" + key + "\": unknown key of a state", false;
        }
    }
    if (out.name.empty()) return error = "missing required field \"name\"", false;
    return true;
}

nlohmann::json FieldCodec<AnimationStateInfo>::Dump(const AnimationStateInfo& v) {
    nlohmann::json j = {{"name", v.name}, {"length", v.length}, {"loop", v.loop}};
    // The value means nothing without a parameter, so the two are written together or not at all.
    if (!v.parameter.empty()) {
        j["parameter"] = v.parameter;
        j["value"] = v.value;
    }
    return j;
}

void AnimationController::DescribeFields(FieldList& f) {
    f.Add("states", &AnimationController::states);
    f.Add("defaultState", &AnimationController::defaultState);
    f.Add("speed", &AnimationController::speed);
}

// Only a changed value can switch states, so repeating the same call every frame does not restart
// the animation. If no state matches the new parameters, the current one goes on.
void AnimationController::SetInteger(const std::string& name, int value) {
    // A parameter never set reads as 0, so setting 0 first is no change either.
    const bool changed = GetInteger(name) != value;
    integers[name] = value;
    if (!changed) return;
    const int selected = Selected();
    if (selected < 0) return;
    if (selected != current)
        Enter(selected, false);
    else
        played = false;  // the parameters now hold the state that was played by name
}

int AnimationController::GetInteger(const std::string& name) const {
    auto it = integers.find(name);
    return it == integers.end() ? 0 : it->second;
}

// Enters the state even when it is already current, which restarts it from time 0. It holds until
// a parameter change selects another state or, if it does not loop, until it ends.
bool AnimationController::Play(const std::string& stateName) {
    const int index = IndexOf(stateName);
    if (index < 0) {
        spdlog::warn("animation: {} has no state \"{}\"", Object().Name(), stateName);
        return false;
    }
    Enter(index, true);
    return true;
}

const std::string& AnimationController::CurrentState() const {
    // Returned by reference, so the empty name has to outlive the call.
    static const std::string none;
    return current >= 0 ? states[current].name : none;
}

const AnimationStateInfo* AnimationController::CurrentStateInfo() const {
    return current >= 0 ? &states[current] : nullptr;
}

float AnimationController::NormalizedTime() const {
    const AnimationStateInfo* state = CurrentStateInfo();
    if (!state) return 0;
    // Avoids dividing by a zero length: such a state reads 0 or 1 depending on whether it has
    // finished.
    if (state->length <= 0) return finished ? 1.0f : 0.0f;
    return stateTime / state->length;
}

// Parameters set earlier are still in integers, so enabling again picks the state they select, but
// from its beginning. The default state is used only when none matches.
void AnimationController::OnEnable() {
    const int selected = Selected();
    const int start = selected >= 0 ? selected : DefaultIndex();
    if (start >= 0)
        Enter(start, false);
    else
        current = -1;
}

void AnimationController::Update() { Advance(Scene().GetClock().DeltaTime() * speed); }

int AnimationController::IndexOf(const std::string& stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

int AnimationController::Selected() const {
    for (size_t i = 0; i < states.size(); ++i) {
        const AnimationStateInfo& s = states[i];
        if (s.parameter.empty()) continue;
        auto it = integers.find(s.parameter);
        // An unset parameter counts as 0, so a state with value 0 can match before any SetInteger
        // call. When several states match, the first in the list wins.
        if ((it == integers.end() ? 0 : it->second) == s.value) return static_cast<int>(i);
    }
    return -1;
}

int AnimationController::DefaultIndex() const {
    if (states.empty()) return -1;
    if (defaultState.empty()) return 0;
    const int index = IndexOf(defaultState);
    if (index < 0) {
        spdlog::warn("animation: {} has no default state \"{}\"; using \"{}\"", Object().Name(), defaultState,
                     states[0].name);
        return 0;
    }
    return index;
}

void AnimationController::Enter(int index, bool byName) {
    current = index;
    played = byName;
    stateTime = 0;
    finished = false;
    // A one-shot state without length is over on entry; if it was played by name, the next Advance
    // can already leave it.
    if (!states[index].loop && states[index].length <= 0) finished = true;
}

void AnimationController::Advance(float seconds) {
    if (current < 0) return;
    const AnimationStateInfo& state = states[current];
    if (state.loop) {
        if (state.length <= 0) return;
        // fmod keeps a long frame (or a high speed) from leaving the time outside the loop.
        stateTime = std::fmod(stateTime + seconds, state.length);
        // For example, length 2, time 0.5 and a step of -1 leave -0.5 after fmod, which wraps to
        // 1.5.
        if (stateTime < 0) stateTime += state.length;  // played backwards
        return;
    }
    if (!finished) {
        // The time stops at the end: with length 1, going from 0.9 by 0.3 gives 1.0 and finishes
        // the state. Played backwards, it stops at 0 instead.
        stateTime = std::clamp(stateTime + seconds, 0.0f, state.length);
        if (stateTime >= state.length) finished = true;
    }
    if (finished && played) {
        // Cleared first, so the return to the parameters is tried once per Play. If they select
        // nothing or this same state, it stays at its end.
        played = false;
        const int selected = Selected();
        if (selected >= 0 && selected != current) Enter(selected, false);
    }
}

}  // namespace platform
