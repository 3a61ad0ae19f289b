#pragma once
#include <glm/glm.hpp>

#include "ui/EasyAnimationTemplateMethod.h"

// Grows the object from nothing to its rest scale through the ease (a pop-in).
class EasyAnimation_Enlarge : public EasyAnimationTemplateMethod {
public:
    glm::vec3 rectSize{1.0f};

    static void DescribeFields(platform::FieldList& f);

    void Easy_Animation_Awake() override;
    bool PrimitiveOperation_UpDate(float time) override;
    void PrimitiveOperation_Start() override;
    void Rese() override;
};
