#pragma once
#include <cstdint>

namespace platform {

// Index + generation into the scene's registry of live objects and behaviours.
// Index 0 is never used, so a zero handle means "none".
struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;

    bool IsNone() const { return index == 0; }
    bool operator==(const Handle&) const = default;
};

}  // namespace platform
