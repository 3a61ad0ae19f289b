/*
 * Turns the pointer state latched in a frame into short JSON arrays and feeds such arrays back
 * into an input. Events must run once per latched frame, in order, since it writes only what
 * differs from the state left by its earlier events.
 */
#include "app/PointerTrace.h"

#include <algorithm>

#include "platform/ui/PlatformInput.h"

namespace {

nlohmann::json At(const char* type, glm::vec2 p) {
    return nlohmann::json::array({type, static_cast<double>(p.x), static_cast<double>(p.y)});
}

}  // namespace

nlohmann::json PointerTrace::Events(const platform::PlatformInput& input) {
    nlohmann::json out = nlohmann::json::array();
    if (input.IsDown()) {
        out.push_back(At("d", input.DownPosition()));
        pressed = true;
        position = input.DownPosition();
    }
    if (input.IsUp()) {
        // A cancel event carries no coordinates, so a changed position has to go out as a move
        // before it.
        if (input.IsCancelled()) {
            // A cancel lifts the pointer where it is.
            if (position != input.UpPosition()) out.push_back(At("m", input.UpPosition()));
            out.push_back(nlohmann::json::array({"c"}));
        } else {
            out.push_back(At("u", input.UpPosition()));
        }
        pressed = false;
        position = input.UpPosition();
    }
    if (input.Position() != position) {
        out.push_back(At("m", input.Position()));
        position = input.Position();
    }
    // A press already implies one finger: with reportedCount 0, a count of 1 writes nothing, while
    // 2 writes ["n",2].
    const int modelled = (pressed || input.IsDown()) ? std::max(reportedCount, 1) : reportedCount;
    if (input.TouchCount() != modelled) {
        out.push_back(nlohmann::json::array({"n", input.TouchCount()}));
        reportedCount = input.TouchCount();
    }
    return out;
}

bool PointerTrace::IsPointerEvent(const nlohmann::json& e) {
    if (!e.is_array() || e.empty() || !e[0].is_string()) return false;
    const std::string type = e[0].get<std::string>();
    if (type == "d" || type == "m" || type == "u") return e.size() == 3 && e[1].is_number() && e[2].is_number();
    if (type == "c") return e.size() == 1;
    // The type test comes before the conversion, and the 0 to 64 range lets Apply read the count
    // as an int.
    if (type == "n") return e.size() == 2 && e[1].is_number_integer() && e[1].get<int64_t>() >= 0 && e[1].get<int64_t>() <= 64;
    return false;
}

bool PointerTrace::Apply(const nlohmann::json& e, platform::PlatformInput& input) {
    if (!IsPointerEvent(e)) return false;
    const std::string type = e[0].get<std::string>();
    if (type == "c") {
        input.PointerCancel();
    } else if (type == "n") {
        input.SetTouchCount(e[1].get<int>());
    } else {
        // The doubles were widened from floats, so narrowing them restores the same coordinates.
        const float x = static_cast<float>(e[1].get<double>()), y = static_cast<float>(e[2].get<double>());
        if (type == "d") input.PointerDown(x, y);
        else if (type == "m") input.PointerMove(x, y);
        else input.PointerUp(x, y);
    }
    return true;
}
