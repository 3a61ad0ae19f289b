#pragma once

namespace platform {
class PhysicsLayers;
}

// The layer numbers the units test contacts and targets against. Looked up by name once per
// unit: the physics callbacks then compare numbers instead of layer names. -1 stands for a
// layer the project does not have (small test worlds), which no object is on.
struct UnitLayers {
    int player = -1;
    int playerSoldier = -1;
    int enemySoldier = -1;
    int wall = -1;
    int gold = -1;
    int gameWin = -1;

    static UnitLayers Of(const platform::PhysicsLayers& table);
};
