#pragma once
#include <glm/glm.hpp>

#include "ui/EaseAction.h"

// One eased run over maxTime seconds: a number from startNum to overNum, or a point from
// startVector to overVector. Time outside 0..maxTime is clamped, so callers may overshoot.
class EaseAinmationDrive {
public:
    float maxTime = 1;
    float startNum = 0;
    float overNum = 1;
    glm::vec3 startVector{0.0f};
    glm::vec3 overVector{0.0f};
    EaseActionMethod easeType = EaseActionMethod::Linear;

    EaseAinmationDrive() = default;
    EaseAinmationDrive(float _maxTime, float _startNum, float _overNum, EaseActionMethod _easeType);
    EaseAinmationDrive(float _maxTime, glm::vec3 _startPos, glm::vec3 _overPos, EaseActionMethod _easeType);

    // The curve at startNum + (time / maxTime) of the way to overNum.
    float getProgress(float time) const;
    // startVector + (overVector - startVector) x the curve at time / maxTime.
    glm::vec3 GetValueForVector3(float time) const;

private:
    float Fraction(float time) const;
};
