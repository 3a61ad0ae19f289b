#pragma once
#include <string>

namespace platform {

// A sprite by name, declared in assets/Sprites; the renderer draws it.
struct Sprite {
    std::string name;
    bool IsNone() const { return name.empty(); }
    bool operator==(const Sprite&) const = default;
};

// A synthesised sound clip by name.
struct AudioClip {
    std::string name;
    bool IsNone() const { return name.empty(); }
    bool operator==(const AudioClip&) const = default;
};

}  // namespace platform
