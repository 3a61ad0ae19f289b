/*
 * Drives the alpha of the image found on the object at the first enable, leaving its other
 * channels alone. Nothing changes unless isImage is set, and Rese goes to startAlpha rather than
 * to the alpha the image had before.
 */
#include "ui/EasyAnimation_Fade.h"

#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiImage.h"

void EasyAnimation_Fade::DescribeFields(platform::FieldList& f) {
    EasyAnimationTemplateMethod::DescribeFields(f);
    f.Add("startAlpha", &EasyAnimation_Fade::startAlpha);
    f.Add("endAlpha", &EasyAnimation_Fade::endAlpha);
    f.Add("image", &EasyAnimation_Fade::image);
    f.Add("isImage", &EasyAnimation_Fade::isImage);
}

void EasyAnimation_Fade::Easy_Animation_Awake() {
    image = platform::Ref<platform::UiImage>(Object().Get<platform::UiImage>());
}

void EasyAnimation_Fade::PrimitiveOperation_Start() { ead = EaseAinmationDrive(1, 0, 1, easetype); }

bool EasyAnimation_Fade::PrimitiveOperation_UpDate(float time) {
    // Set to fade an image but without one: nothing to show, so the play ends here.
    if (!isImage || !image) return false;
    // With startAlpha 0.2, endAlpha 1 and an eased progress of 0.5, the alpha is 0.6.
    image->color.a = startAlpha + (endAlpha - startAlpha) * ead.getProgress(time);
    return true;
}

void EasyAnimation_Fade::Rese() {
    if (isImage && image) image->color.a = startAlpha;
}
