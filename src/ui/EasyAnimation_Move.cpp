/*
 * Places the object at nowPos plus the eased share of vector_To. Both are worked out again at the
 * start of each run from the current rectangle size and the rest position kept by the base.
 */
#include "ui/EasyAnimation_Move.h"

#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiRect.h"

void EasyAnimation_Move::DescribeFields(platform::FieldList& f) {
    EasyAnimationTemplateMethod::DescribeFields(f);
    // The names must stay in the order of the Animation_MoveType values, 0 to 3.
    f.AddEnum("moveType", &EasyAnimation_Move::moveType,
              {"MoveLeftIn", "MoveRightIn", "MoveTopIn", "MoveBottomIn"});
    f.Add("vector_To", &EasyAnimation_Move::vector_To);
    f.Add("nowPos", &EasyAnimation_Move::nowPos);
}

void EasyAnimation_Move::PrimitiveOperation_Start() {
    ead = EaseAinmationDrive(1, 0, 1, easetype);
    const glm::vec2 size = platform::UiRect::RectOf(Object()).Size();
    const float w = size.x, h = size.y;
    const glm::vec3 rest = initPostion;
    // In each named case nowPos + vector_To equals the rest position. MoveLeftIn with rest x 100
    // and width 300 starts at -200 and moves by 300, so an eased progress of 1 lands on 100.
    switch (moveType) {
        case Animation_MoveType::MoveLeftIn:
            nowPos = rest - glm::vec3(w, 0, 0);
            vector_To = {w, 0, 0};
            break;
        case Animation_MoveType::MoveRightIn:
            nowPos = rest + glm::vec3(w, 0, 0);
            vector_To = {-w, 0, 0};
            break;
        case Animation_MoveType::MoveTopIn:
            nowPos = rest + glm::vec3(0, h, 0);
            vector_To = {0, -h, 0};
            break;
        case Animation_MoveType::MoveBottomIn:
            nowPos = rest - glm::vec3(0, h, 0);
            vector_To = {0, h, 0};
            break;
        default:
            nowPos = glm::vec3(0.0f);
            vector_To = glm::vec3(0.0f);
            break;
    }
}

bool EasyAnimation_Move::PrimitiveOperation_UpDate(float time) {
    Object().SetLocalPosition(nowPos + vector_To * ead.getProgress(time));
    return true;
}

void EasyAnimation_Move::Rese() { Object().SetLocalPosition(initPostion); }
