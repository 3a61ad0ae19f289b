#pragma once

// One soldier standing at a barracks position, as kept in the saved soldier list.
struct SoldierPosData {
    int itemID = 0;     // position manager (one barracks) in the base anchor's list
    int posID = 0;      // standing position within that barracks
    int soldierID = 0;  // SoldierData id of the soldier

    SoldierPosData() = default;
    SoldierPosData(int itemID, int posID, int soldierID);

    bool operator==(const SoldierPosData&) const = default;
};
