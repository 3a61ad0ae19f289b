#pragma once
// ZoneWorld: the small unit battlefield (real layers, pool, anchors, game manager, a
// commander built in code) plus pay zones, exchange zones and piles placed by hand. Every
// frame is one physics step of 0.02 s, so trigger stays come once a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "units/SoldierWorld.h"

#include "data/ObjPool.h"
#include "economy/MM_ChangeGold.h"
#include "economy/MM_StartGold.h"
#include "economy/MM_UpdateCollider.h"
#include "platform/services/PlatformPool.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "units/MM_CollisionEvent.h"

class ZoneWorld : public SoldierWorld {
protected:
    // Far from the origin so the commander starts outside every zone.
    static constexpr glm::vec3 kZonePos{10, 0, 0};
    static constexpr glm::vec3 kOutside{-10, 0, 0};

    // A 2 x 2 trigger area on the ground with its bar and number.
    platform::SceneObject* Area(const std::string& name, glm::vec3 pos) {
        platform::SceneObject* o = Scene().CreateObject(name);
        o->SetPosition(pos);
        auto* box = o->Add<platform::BoxCollider>();
        box->size = glm::vec3(2, 2, 2);
        box->isTrigger = true;
        return o;
    }
    MM_UpdateCollider* Zone(const std::string& name = "Zone", glm::vec3 pos = kZonePos) {
        platform::SceneObject* o = Area(name, pos);
        MM_UpdateCollider* zone = o->Add<MM_UpdateCollider>();
        zone->m_Progress_Img = Scene().CreateObject("Bar", o)->Add<platform::UiImage>();
        zone->m_Progress_Text = Scene().CreateObject("Number", o)->Add<platform::UiText>();
        return zone;
    }
    MM_ChangeGold* Exchange(glm::vec3 pos = kZonePos) {
        platform::SceneObject* o = Scene().CreateObject("ChangeGold");
        o->SetPosition(pos + glm::vec3(0, 0, 3));  // given pieces start here, off the area
        MM_ChangeGold* change = o->Add<MM_ChangeGold>();
        platform::SceneObject* area = Area("ChangeArea", pos);
        area->SetParent(o, true);
        area->Add<MM_CollisionEvent>();
        change->m_ChangeCollider_Obj = area;
        return change;
    }
    MM_StartGold* Pile(int gold_1, int gold_2, glm::vec3 pos = kZonePos) {
        platform::SceneObject* o = Area("StartGold", pos);
        o->SetActive(false);  // fields first, then the creation step reads them
        MM_StartGold* pile = o->Add<MM_StartGold>();
        pile->goldNum_1 = gold_1;
        pile->goldNum_2 = gold_2;
        o->SetActive(true);
        return pile;
    }

    void Walk(MM_Player* player, glm::vec3 to) { player->Object().SetPosition(to); }

    // Every gold piece the pool holds for this template: out or returned.
    int PoolFree(int type) {
        return Ctx().Pool().FreeCount((type == 2 ? gm->m_Gold_Prefab_2 : gm->m_Gold_Prefab_1)->Name());
    }
    int PoolLive(int type) {
        return Ctx().Pool().LiveCount((type == 2 ? gm->m_Gold_Prefab_2 : gm->m_Gold_Prefab_1)->Name());
    }
};
