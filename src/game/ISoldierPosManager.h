#pragma once
#include <glm/glm.hpp>

// What the base anchor needs of a barracks' set of standing positions to put saved soldiers
// back: its number, how many positions it has, and a cursor over them. The position manager
// of the economy implements it; the base anchor finds it on its children by this interface.
class ISoldierPosManager {
public:
    virtual ~ISoldierPosManager() = default;
    virtual int GetItemID() const = 0;
    virtual int GetPosCount() const = 0;     // standing positions bought so far
    virtual glm::vec3 GetCurItemPos() const = 0;  // position of slot curPosID, origin past the end
    virtual void SetCurPosID(int id) = 0;
    virtual void OnAddPosID() = 0;
};
