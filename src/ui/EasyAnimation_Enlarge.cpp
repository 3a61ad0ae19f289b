/*
 * Scales the object by rectSize times the eased progress. Rese puts the full rest scale back, but
 * IDrive writes the progress 0 pose straight after it, before waiting for a frame.
 */
#include "ui/EasyAnimation_Enlarge.h"

#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"

void EasyAnimation_Enlarge::DescribeFields(platform::FieldList& f) {
    EasyAnimationTemplateMethod::DescribeFields(f);
    f.Add("rectSize", &EasyAnimation_Enlarge::rectSize);
}

void EasyAnimation_Enlarge::Easy_Animation_Awake() { rectSize = Object().LocalScale(); }

// The drive spans 0 to 1 because the base already passes a share of the run, not seconds.
void EasyAnimation_Enlarge::PrimitiveOperation_Start() { ead = EaseAinmationDrive(1, 0, 1, easetype); }

bool EasyAnimation_Enlarge::PrimitiveOperation_UpDate(float time) {
    Object().SetLocalScale(rectSize * ead.getProgress(time));
    return true;
}

void EasyAnimation_Enlarge::Rese() { Object().SetLocalScale(initScale); }
