#include "economy/MM_SoldierPosItem.h"

#include "economy/MM_SoldierPos_Manager.h"
#include "economy/MM_UpdateCollider.h"
#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/SceneObject.h"

void MM_SoldierPosItem::DescribeFields(platform::FieldList& f) {
    f.Add("itemName", &MM_SoldierPosItem::itemName);
    f.Add("itemID", &MM_SoldierPosItem::itemID);
    f.Add("isUnlock", &MM_SoldierPosItem::isUnlock);
    f.Add("isStartUnlock", &MM_SoldierPosItem::isStartUnlock);
    f.Add("subGoldCollider", &MM_SoldierPosItem::subGoldCollider);
    f.Add("unlockGold", &MM_SoldierPosItem::unlockGold);
    f.Add("goldType", &MM_SoldierPosItem::goldType);
    f.Add("m_NoUnlock_Obj", &MM_SoldierPosItem::m_NoUnlock_Obj);
    f.Add("m_Unlock_Obj", &MM_SoldierPosItem::m_Unlock_Obj);
}

void MM_SoldierPosItem::Init(int _id, platform::SceneObject* _obj, const std::string& _name) {
    itemID = _id;
    itemName = _name + "_" + std::to_string(_id);
    managerObj = _obj;
    isUnlock = false;
    if (platform::SceneObject* o = m_NoUnlock_Obj.Get()) o->SetActive(false);
    if (platform::SceneObject* o = m_Unlock_Obj.Get()) o->SetActive(false);

    MM_UpdateCollider* zone = subGoldCollider.Get();
    if (isStartUnlock || !zone) {
        OnIsUhlock();
        return;
    }
    if (platform::SceneObject* o = m_NoUnlock_Obj.Get()) o->SetActive(true);
    // The zone may have been hidden by an earlier purchase check; an offered position shows it.
    zone->Object().SetActive(true);
    zone->Init(itemName, unlockGold, goldType, platform::OwnedBy(this, [this] { OnIsUhlock(); }));
}

void MM_SoldierPosItem::OnIsUhlock() {
    if (platform::SceneObject* o = m_NoUnlock_Obj.Get()) o->SetActive(false);
    if (platform::SceneObject* o = m_Unlock_Obj.Get()) o->SetActive(true);
    isUnlock = true;
    if (MM_UpdateCollider* zone = subGoldCollider.Get()) zone->Object().SetActive(false);
    platform::SceneObject* manager = managerObj.Get();
    if (MM_SoldierPos_Manager* m = manager ? manager->Get<MM_SoldierPos_Manager>() : nullptr)
        m->OnAddPosList(&Object());
}
