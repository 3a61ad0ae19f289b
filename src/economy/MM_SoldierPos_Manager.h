#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "game/IGameEvent.h"
#include "game/ISoldierPosManager.h"
#include "platform/core/Behaviour.h"
#include "platform/core/FieldList.h"
#include "platform/core/Ref.h"

namespace platform {
class SceneObject;
}  // namespace platform

// One tier of standing positions as the editor writes it: child numbers separated by "/"
// ("0/1/2"). A string of its own type so that a scene with a malformed tier fails to load,
// naming the file and the place, instead of offering the wrong positions in play.
struct SoldierPosTier : std::string {
    using std::string::string;
    SoldierPosTier(std::string text) : std::string(std::move(text)) {}
};

// Splits a tier into its child numbers; false with a reason when it does not parse.
bool ParseSoldierPosTier(const std::string& text, std::vector<int>& numbers, std::string& error);

namespace platform {
template <>
struct FieldCodec<SoldierPosTier> {
    static bool Load(const nlohmann::json& j, SoldierPosTier& out, FieldLoadContext&, std::string& error);
    static void Copy(const SoldierPosTier& src, SoldierPosTier& dst, const FieldCopyContext&) { dst = src; }
    static nlohmann::json Dump(const SoldierPosTier& v) { return static_cast<const std::string&>(v); }
};
}  // namespace platform

// The standing positions of one barracks (its children, each an MM_SoldierPosItem). Positions
// are offered in tiers that open with the campaign level and the commander's level; the bought
// ones form posList, which the barracks fills one soldier at a time through curPosID.
class MM_SoldierPos_Manager : public platform::Behaviour, public IGameEvent, public ISoldierPosManager {
public:
    int itemID = 0;
    std::string itemName = "SoldierPos_Manager_1";
    bool isGoAttack = true;
    std::vector<int> unlockPlayerLevelList;
    std::vector<int> unlockGameLevelList;
    std::vector<SoldierPosTier> unlockPosTraList;
    int curPosID = 0;
    std::vector<platform::Ref<platform::SceneObject>> posList;

    static void DescribeFields(platform::FieldList& f);

    void Init() { OnInit_Unlock(); }
    void OnInit_Unlock();
    void OnAddPosList(platform::SceneObject* obj);
    int GetCurPosID() const { return curPosID; }
    void OnResetPosID();
    bool IsHasItemPos() const;
    bool IsStart() const { return isStart; }

    // ---- ISoldierPosManager (the base anchor respawns saved soldiers through it)
    int GetItemID() const override { return itemID; }
    int GetPosCount() const override { return static_cast<int>(posList.size()); }
    glm::vec3 GetCurItemPos() const override;
    void SetCurPosID(int id) override { curPosID = id; }
    void OnAddPosID() override { ++curPosID; }

    // ---- IGameEvent
    void OnInit() override { OnInit_Unlock(); }

private:
    // The highest tier whose thresholds the saved levels meet; 0 when none does.
    int OfferedTier(int recentLevel, int playerLevel) const;

    bool isStart = false;
};
