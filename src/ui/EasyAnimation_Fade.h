#pragma once
#include "platform/core/Ref.h"
#include "ui/EasyAnimationTemplateMethod.h"

namespace platform {
class UiImage;
}

// Fades the object's image from startAlpha to endAlpha through the ease.
class EasyAnimation_Fade : public EasyAnimationTemplateMethod {
public:
    float startAlpha = 0;
    float endAlpha = 1;
    platform::Ref<platform::UiImage> image;
    bool isImage = false;

    static void DescribeFields(platform::FieldList& f);

    void Easy_Animation_Awake() override;
    bool PrimitiveOperation_UpDate(float time) override;
    void PrimitiveOperation_Start() override;
    void Rese() override;
};
