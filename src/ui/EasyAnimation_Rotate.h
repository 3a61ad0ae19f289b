#pragma once
#include <glm/glm.hpp>

#include "ui/EasyAnimationTemplateMethod.h"

// Turns the object by incrementRotate degrees from its rest angles through the ease.
class EasyAnimation_Rotate : public EasyAnimationTemplateMethod {
public:
    glm::vec3 incrementRotate{0.0f};
    glm::vec3 lastRotation{0.0f};  // rest angles, each in [0, 360)

    static void DescribeFields(platform::FieldList& f);

    void Easy_Animation_Awake() override;
    bool PrimitiveOperation_UpDate(float time) override;
    void PrimitiveOperation_Start() override;
    void Rese() override;
};
