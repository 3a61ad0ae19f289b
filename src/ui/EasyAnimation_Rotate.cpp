/*
 * Adds the eased share of incrementRotate to the rest angles: from 30 degrees with an increment of
 * 90, an eased 0.5 gives 75. The angles come from initRotation, which the base records before
 * calling Easy_Animation_Awake, and Rese restores that quaternion directly.
 */
#include "ui/EasyAnimation_Rotate.h"

#include "platform/core/FieldList.h"
#include "platform/core/MathUtil.h"
#include "platform/core/SceneObject.h"

void EasyAnimation_Rotate::DescribeFields(platform::FieldList& f) {
    EasyAnimationTemplateMethod::DescribeFields(f);
    f.Add("incrementRotate", &EasyAnimation_Rotate::incrementRotate);
    f.Add("lastRotation", &EasyAnimation_Rotate::lastRotation);
}

void EasyAnimation_Rotate::Easy_Animation_Awake() { lastRotation = platform::QuatToEuler(initRotation); }

void EasyAnimation_Rotate::PrimitiveOperation_Start() { ead = EaseAinmationDrive(1, 0, 1, easetype); }

bool EasyAnimation_Rotate::PrimitiveOperation_UpDate(float time) {
    Object().SetLocalEulerAngles(lastRotation + incrementRotate * ead.getProgress(time));
    return true;
}

void EasyAnimation_Rotate::Rese() { Object().SetLocalRotation(initRotation); }
