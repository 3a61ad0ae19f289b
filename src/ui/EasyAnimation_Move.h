#pragma once
#include <glm/glm.hpp>

#include "ui/EasyAnimationTemplateMethod.h"

// Slides the element in from one rectangle's width or height beside its rest place.
class EasyAnimation_Move : public EasyAnimationTemplateMethod {
public:
    enum class Animation_MoveType : int { MoveLeftIn = 0, MoveRightIn = 1, MoveTopIn = 2, MoveBottomIn = 3 };

    Animation_MoveType moveType = Animation_MoveType::MoveBottomIn;
    glm::vec3 vector_To{0.0f};  // displacement of the whole slide
    glm::vec3 nowPos{0.0f};     // where the slide starts

    static void DescribeFields(platform::FieldList& f);

    bool PrimitiveOperation_UpDate(float time) override;
    void PrimitiveOperation_Start() override;
    void Rese() override;
};
