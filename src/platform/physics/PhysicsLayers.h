#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// How hard the solver works and how soon still bodies go to sleep. Fewer iterations and an
// earlier sleep are cheaper; too few and stacks sag or creep, too early and slow bodies freeze.
struct PhysicsTuning {
    int solverIterations = 10;     // constraint solver passes per step, 1..100
    float deactivationTime = 2.0f; // seconds a body must stay below the sleep speeds, 0..60; 0 never sleeps

    bool operator==(const PhysicsTuning&) const = default;
};

// The named physics layers (at most 32) and the symmetric matrix of which layers meet.
// Loaded from the project settings, a JSON object:
//   "layers":    the layer names in number order (layer 0 first);
//   "onlyMeets": optional, layer name -> the only layers it meets (an empty list: it meets nothing);
//   "ignore":    optional, list of [name, name] pairs that never meet;
//   "physics":   optional, {"solverIterations": int, "deactivationTime": seconds} (PhysicsTuning).
// Every pair meets unless one of the two rules keeps it apart; a rule given for either side applies
// to both, so the matrix is always symmetric.
class PhysicsLayers {
public:
    static constexpr int kMaxLayers = 32;

    // One layer, "Default", that meets itself: enough for worlds that do not care about layers.
    PhysicsLayers();

    // Parses the settings text. On failure returns nothing and sets `error` to one line naming the
    // file, the place (JSON pointer, or line:column for malformed JSON) and the reason.
    static std::optional<PhysicsLayers> Parse(const std::string& jsonText, const std::string& fileName,
                                              std::string& error);

    int Count() const { return static_cast<int>(names.size()); }
    // Layer number by name; -1 when there is no such layer.
    int LayerOf(const std::string& name) const;
    // Name by number; an empty string for numbers outside the table.
    const std::string& NameOf(int layer) const;
    // False when either number is outside the table.
    bool Collides(int a, int b) const;
    // Bit i set when `layer` meets layer i; 0 for numbers outside the table.
    uint32_t MaskOf(int layer) const;

    const PhysicsTuning& Tuning() const { return tuning; }
    void SetTuning(const PhysicsTuning& value) { tuning = value; }

    bool operator==(const PhysicsLayers&) const = default;

private:
    std::vector<std::string> names;
    std::array<uint32_t, kMaxLayers> masks{};
    PhysicsTuning tuning;
};

}  // namespace platform
