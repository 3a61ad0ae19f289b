#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "data/BulletData.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "units/AttackType.h"

namespace platform {
class AnimationController;
class FieldList;
class SceneObject;
class Template;
}  // namespace platform

// A weapon a unit carries, or a strike's launcher. One request to fire is one volley: an
// optional firing effect, delayLaunchTime, then eachBulletNum projectiles of the row's kind
// from the muzzle toward the target point (or, for a blade, an immediate hit). Pacing is
// the owner's; there is no magazine and no reload.
class MM_Weapon : public platform::Behaviour {
public:
    int weaponID = 0;
    AttackType attackType = AttackType::Bullet;
    platform::Ref<platform::AnimationController> animator;  // read by the support weapon only
    platform::Ref<platform::SceneObject> m_Launch_Pos;
    float delayLaunchTime = 0;
    const platform::Template* m_ShootEffect_Prefab = nullptr;
    float shootEffectTime = 1;
    std::string bulletPrefabName;
    BulletData bulletData;
    float attackScope = 0;
    platform::Ref<platform::SceneObject> m_Weapon_Obj;
    bool isShowWeapon = true;
    int layerType = 0;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    // A routine cut off between hiding and showing the model would leave it hidden for
    // good once the owner comes back (a pooled or re-enabled unit): show it again.
    void OnDisable() override;

    void Init(float _attackScope, platform::SceneObject* _LaunchPosTra, int _layerType);
    bool IsStart() const { return isStart; }

    // Fire at a unit: the point is its position plus _offset, taken now.
    void OnStartShoot(platform::SceneObject* _obj, const glm::vec3& _offset);
    // Fire at a point; a blade has nothing to hit this way.
    void OnStartShoot(const glm::vec3& _endPos);

    void OnStartLaunch_Buttle(const glm::vec3& _endPos);
    void OnStartLaunch_Cannon(const glm::vec3& _endPos);
    void OnStartLaunch_Missile(const glm::vec3& _endPos);
    void OnStartLaunch_PointAttack(const glm::vec3& _endPos);
    void OnStartLaunch_Sword(platform::SceneObject* _obj);

    // Forgets the latest volleys; projectiles in flight fly on.
    void OnDestroyProjectile();

    // Headings (Euler triples) of a volley: an even fan (deflectionType 1) starting half a
    // fan-width to the left, else each heading within +-deflection/2 at random.
    std::vector<glm::vec3> GetRotationVector3(float angle, int _deflectionType, float _deflection, int sum);
    // Target points of a volley: a row along world x with the fan's offsets (deflectionType 1),
    // else each point within a square of side deflection around endPos at random.
    std::vector<glm::vec3> GetPositionVector3(const glm::vec3& endPos, int _deflectionType, float _deflection, int sum);

    const std::vector<platform::Ref<platform::SceneObject>>& BulletObjList() const { return bulletObj_List; }
    platform::SceneObject* ShootEffectObj() const { return shootEffectObj.Get(); }
    int EachBulletNum() const { return eachBulletNum; }

private:
    platform::Routine IOnState_StartShoot(platform::Ref<platform::SceneObject> _obj, glm::vec3 _offset);
    platform::Routine IOnState_StartShoot(glm::vec3 _endPos);
    // The steps both routines share once the target point is known.
    platform::Routine IShootAt(glm::vec3 point, platform::Ref<platform::SceneObject> target, bool hasTarget);
    void ShowShootEffect();
    void Launch(const glm::vec3& point, platform::SceneObject* target, bool hasTarget);
    // One projectile from the pool under the projectiles anchor, or nullptr.
    platform::SceneObject* TakeProjectile();
    void Keep(int index, platform::SceneObject* projectile);
    // A volley of straight flyers of kind T (bullets, missiles), one per heading of the fan.
    template <class T>
    void LaunchStraight(const glm::vec3& _endPos);
    glm::vec3 MuzzlePosition() const;

    platform::Ref<platform::SceneObject> shootEffectObj;
    int bulletSum = 0;
    int eachBulletNum = 0;
    int deflectionType = 0;
    float deflection = 0;
    float launchInterval = 1;
    int curBulletNum = 0;
    float curTime = 0;
    std::vector<platform::Ref<platform::SceneObject>> bulletObj_List;
    bool isStart = false;
};
